// BSP: binary space partitioning trees of a model's triangles.
#include "BSP.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Dbug.h"
#include "mesh.h"

static const float BSP_EPSILON = 0.001f;

// Items and nodes come in chunks of this many, so that a tree of tens of thousands of nodes
// takes a few dozen tracked blocks instead of one each.
enum { BSP_CHUNK_RECORDS = 4096 };

struct BspChunk {
  BspChunk* next;
  uint32_t used;
};

static BspStats g_stats;

const BspStats* Bsp_GetStats(void) { return &g_stats; }

// The text may sit in Dbug_Format's buffer, so the line is made in one of its own.
static void Bsp_Error(const char* text) {
  char line[1024];
  std::snprintf(line, sizeof line, "BSP Tree Error : %s\n", text);
  DBUG_WARNING(line);
}

// A record of `size` bytes from the head chunk of a chain, a new chunk when it is full.
static void* Bsp_ChunkRecord(BspChunk** chain, size_t size) {
  BspChunk* chunk = *chain;
  if (chunk == nullptr || chunk->used == BSP_CHUNK_RECORDS) {
    chunk = static_cast<BspChunk*>(LIBMEM_ALLOC(sizeof(BspChunk) + size * BSP_CHUNK_RECORDS));
    if (chunk == nullptr) return nullptr;
    chunk->next = *chain;
    chunk->used = 0;
    *chain = chunk;
  }
  return reinterpret_cast<uint8_t*>(chunk + 1) + size * chunk->used++;
}

static void Bsp_FreeChunks(BspChunk** chain) {
  while (*chain != nullptr) {
    BspChunk* next = (*chain)->next;
    LIBMEM_FREE(*chain);
    *chain = next;
  }
}

// ---------------------------------------------------------------------------------------
// Lists: items come from one pool with a free list; when the last item in use goes back,
// the pool's chunks are freed, so no block outlives the lists.

static struct {
  BspChunk* chunks;
  BspItem* free;
  uint32_t live;
} g_items;

static BspItem* Bsp_NewItem(void) {
  BspItem* item = g_items.free;
  if (item != nullptr) g_items.free = item->next;
  else item = static_cast<BspItem*>(Bsp_ChunkRecord(&g_items.chunks, sizeof(BspItem)));
  if (item != nullptr) g_items.live++;
  return item;
}

static void Bsp_FreeItem(BspItem* item) {
  item->next = g_items.free;
  g_items.free = item;
  if (--g_items.live == 0) {
    Bsp_FreeChunks(&g_items.chunks);
    g_items.free = nullptr;
  }
}

void Bsp_InitList(BspList* list) {
  list->top = nullptr;
  list->count = 0;
}

bool Bsp_PushPolygon(BspList* list, const BspPolygon* polygon) {
  BspItem* item = Bsp_NewItem();
  if (item == nullptr) return false;
  item->polygon = *polygon;
  item->next = list->top;
  list->top = item;
  list->count++;
  return true;
}

bool Bsp_PopPolygon(BspList* list, BspPolygon* out) {
  BspItem* item = list->top;
  if (item == nullptr) return false;
  *out = item->polygon;
  list->top = item->next;
  list->count--;
  Bsp_FreeItem(item);
  return true;
}

uint32_t Bsp_ListCount(const BspList* list) { return list->count; }

void Bsp_FreeList(BspList* list) {
  BspPolygon dropped;
  while (Bsp_PopPolygon(list, &dropped)) {
  }
}

// ---------------------------------------------------------------------------------------
// Geometry

static void Bsp_Sub(float* out, const float* a, const float* b) {
  for (int i = 0; i < 3; i++) out[i] = a[i] - b[i];
}

static float Bsp_Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

static float Bsp_Length(const float* v) { return std::sqrt(Bsp_Dot(v, v)); }

static void Bsp_Unit(float* v) {
  const float length = Bsp_Length(v);
  if (length > 0.0f)
    for (int i = 0; i < 3; i++) v[i] /= length;
}

static float Bsp_Distance(const float* a, const float* b) {
  float d[3];
  Bsp_Sub(d, a, b);
  return Bsp_Length(d);
}

void Bsp_ComputeNormal(BspPolygon* polygon) {
  float a[3], b[3];
  Bsp_Sub(a, polygon->p1, polygon->p0);
  Bsp_Sub(b, polygon->p2, polygon->p0);
  Bsp_Unit(a);
  Bsp_Unit(b);
  polygon->normal[0] = a[1] * b[2] - a[2] * b[1];
  polygon->normal[1] = a[2] * b[0] - a[0] * b[2];
  polygon->normal[2] = a[0] * b[1] - a[1] * b[0];
}

void Bsp_MakeTriangle(BspPolygon* out, const float* p0, const float* p1, const float* p2) {
  std::memcpy(out->p0, p0, sizeof out->p0);
  std::memcpy(out->p1, p1, sizeof out->p1);
  std::memcpy(out->p2, p2, sizeof out->p2);
  Bsp_ComputeNormal(out);
}

bool Bsp_IsValidTriangle(const BspPolygon* polygon) {
  return Bsp_Distance(polygon->p0, polygon->p1) >= BSP_EPSILON && Bsp_Distance(polygon->p1, polygon->p2) >= BSP_EPSILON &&
         Bsp_Distance(polygon->p2, polygon->p0) >= BSP_EPSILON;
}

// The side is the sign of d = (unit vector from the point to the splitter's first point) .
// normal; |d| < 0.001 is compared as dot^2 < 0.001^2 |p0 - q|^2, which needs no root.
static inline int Bsp_PointSide(const BspPolygon* splitter, const float* point) {
  float towards[3];
  Bsp_Sub(towards, splitter->p0, point);
  const float lengthSquared = Bsp_Dot(towards, towards);
  if (lengthSquared < BSP_EPSILON * BSP_EPSILON) return BSP_ON_PLANE;
  const float dot = Bsp_Dot(towards, splitter->normal);
  if (dot * dot < BSP_EPSILON * BSP_EPSILON * lengthSquared) return BSP_ON_PLANE;
  return dot >= 0.0f ? BSP_BACK : BSP_FRONT;
}

int Bsp_ClassifyPoint(const BspPolygon* splitter, const float* point) { return Bsp_PointSide(splitter, point); }

void Bsp_ResolveOnPlane(int* sides) {
  bool front = false, back = false;
  for (int i = 0; i < 3; i++) {
    front = front || sides[i] == BSP_FRONT;
    back = back || sides[i] == BSP_BACK;
  }
  for (int i = 0; i < 3; i++) {
    if (front && back) {
      if (sides[i] == BSP_ON_PLANE) sides[i] = BSP_FRONT;
    } else {
      sides[i] = back ? BSP_BACK : BSP_FRONT;
    }
  }
}

static void Bsp_PointSides(const BspPolygon* splitter, const BspPolygon* polygon, int* sides) {
  sides[0] = Bsp_PointSide(splitter, polygon->p0);
  sides[1] = Bsp_PointSide(splitter, polygon->p1);
  sides[2] = Bsp_PointSide(splitter, polygon->p2);
  if (sides[0] == BSP_ON_PLANE || sides[1] == BSP_ON_PLANE || sides[2] == BSP_ON_PLANE) Bsp_ResolveOnPlane(sides);
}

int Bsp_ClassifyTriangle(const BspPolygon* splitter, const BspPolygon* polygon) {
  int sides[3];
  Bsp_PointSides(splitter, polygon, sides);
  if (sides[0] == sides[1] && sides[1] == sides[2]) return sides[0];
  return BSP_SPANNING;
}

void Bsp_IntersectEdge(const BspPolygon* splitter, const float* a, const float* b, float* out, float* t) {
  float direction[3];
  Bsp_Sub(direction, b, a);
  const float* n = splitter->normal;
  *t = (Bsp_Dot(n, splitter->p0) - Bsp_Dot(n, a)) / Bsp_Dot(n, direction);
  if (!(*t > 0.0f && *t < 1.0f)) Bsp_Error(Dbug_Format("Invalid t value %f", *t));
  for (int i = 0; i < 3; i++) out[i] = a[i] + *t * direction[i];
}

// ---------------------------------------------------------------------------------------
// Splitting and partitioning

// An intersection that can make smaller pieces: inside the edge and off its corners.
static bool Bsp_IsUsableCut(float t, const float* point, const BspPolygon* polygon) {
  return t > 0.0f && t < 1.0f && Bsp_Distance(point, polygon->p0) >= BSP_EPSILON &&
         Bsp_Distance(point, polygon->p1) >= BSP_EPSILON && Bsp_Distance(point, polygon->p2) >= BSP_EPSILON;
}

// The three pieces of a spanning triangle, in the order they go back on the input (their
// winding is the triangle's). False when the cut falls outside the edges or on a corner:
// then `agreeing` holds the side of the two points that agree and nothing is split.
static bool Bsp_CutTriangle(const BspPolygon* splitter, const BspPolygon* polygon, BspPolygon pieces[3], int* agreeing) {
  int sides[3];
  Bsp_PointSides(splitter, polygon, sides);
  const float* p[3] = {polygon->p0, polygon->p1, polygon->p2};
  const int alone = sides[0] == sides[1] ? 2 : (sides[0] == sides[2] ? 1 : 0);
  *agreeing = sides[(alone + 1) % 3];
  float i1[3], i2[3], t1, t2;
  if (alone == 0) {
    Bsp_IntersectEdge(splitter, p[0], p[1], i1, &t1);
    Bsp_IntersectEdge(splitter, p[0], p[2], i2, &t2);
  } else if (alone == 1) {
    Bsp_IntersectEdge(splitter, p[1], p[0], i1, &t1);
    Bsp_IntersectEdge(splitter, p[1], p[2], i2, &t2);
  } else {
    Bsp_IntersectEdge(splitter, p[2], p[0], i1, &t1);
    Bsp_IntersectEdge(splitter, p[2], p[1], i2, &t2);
  }
  if (!Bsp_IsUsableCut(t1, i1, polygon) || !Bsp_IsUsableCut(t2, i2, polygon)) return false;
  if (alone == 0) {
    Bsp_MakeTriangle(&pieces[0], p[0], i1, i2);
    Bsp_MakeTriangle(&pieces[1], i1, p[1], i2);
    Bsp_MakeTriangle(&pieces[2], i2, p[1], p[2]);
  } else if (alone == 1) {
    Bsp_MakeTriangle(&pieces[0], p[1], i2, i1);
    Bsp_MakeTriangle(&pieces[1], i1, p[2], p[0]);
    Bsp_MakeTriangle(&pieces[2], i1, i2, p[2]);
  } else {
    Bsp_MakeTriangle(&pieces[0], p[2], i1, i2);
    Bsp_MakeTriangle(&pieces[1], i1, p[0], p[1]);
    Bsp_MakeTriangle(&pieces[2], i1, p[1], i2);
  }
  return true;
}

// Splits a spanning triangle onto the input; one that cannot be cut goes whole to the side
// of its agreeing points.
static bool Bsp_SplitOrPlace(const BspPolygon* splitter, const BspPolygon* polygon, BspList* input, BspList* sideLists) {
  BspPolygon pieces[3];
  int agreeing;
  if (!Bsp_CutTriangle(splitter, polygon, pieces, &agreeing)) return Bsp_PushPolygon(&sideLists[agreeing], polygon);
  for (const BspPolygon& piece : pieces)
    if (Bsp_IsValidTriangle(&piece) && !Bsp_PushPolygon(input, &piece)) return false;
  return true;
}

// Items move from the input to their side lists as they are, without copies.
static bool Bsp_Partition(const BspPolygon* splitter, BspList* input, BspList* sideLists) {
  while (input->top != nullptr) {
    BspItem* item = input->top;
    input->top = item->next;
    input->count--;
    const int side = Bsp_ClassifyTriangle(splitter, &item->polygon);
    if (side != BSP_SPANNING) {
      item->next = sideLists[side].top;
      sideLists[side].top = item;
      sideLists[side].count++;
      continue;
    }
    g_stats.splits++;
    const BspPolygon polygon = item->polygon;
    Bsp_FreeItem(item);
    if (!Bsp_SplitOrPlace(splitter, &polygon, input, sideLists)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Building

// A list still to be made into a subtree, and where its root goes.
struct BspTask {
  BspList list;
  BspNode** slot;
};

struct BspTaskStack {
  BspTask* tasks;
  uint32_t count;
  uint32_t capacity;
};

static bool Bsp_PushTask(BspTaskStack* stack, const BspList* list, BspNode** slot) {
  if (stack->count == stack->capacity) {
    const uint32_t capacity = stack->capacity == 0 ? 64 : stack->capacity * 2;
    BspTask* grown = static_cast<BspTask*>(LIBMEM_ALLOC(capacity * sizeof(BspTask)));
    if (grown == nullptr) return false;
    if (stack->count > 0) std::memcpy(grown, stack->tasks, stack->count * sizeof(BspTask));
    LIBMEM_FREE(stack->tasks);
    stack->tasks = grown;
    stack->capacity = capacity;
  }
  stack->tasks[stack->count++] = {*list, slot};
  return true;
}

// One node: the top polygon splits the rest into its two sides, which become tasks (side 1
// first, as the tree is built side 1 before side 0).
static void Bsp_BuildNode(BspTask* task, BspTaskStack* stack, BspTree* tree) {
  *task->slot = nullptr;
  g_stats.nodes++;
  BspPolygon splitter;
  Bsp_PopPolygon(&task->list, &splitter);
  BspList sides[2];
  Bsp_InitList(&sides[BSP_FRONT]);
  Bsp_InitList(&sides[BSP_BACK]);
  BspNode* node = nullptr;
  const bool parted = Bsp_Partition(&splitter, &task->list, sides);
  if (parted) node = static_cast<BspNode*>(Bsp_ChunkRecord(&tree->chunks, sizeof(BspNode)));
  if (node == nullptr || !Bsp_PushTask(stack, &sides[BSP_FRONT], &node->front)) {
    Bsp_Error("An error occured creating the lists required");
    Bsp_FreeList(&task->list);
    Bsp_FreeList(&sides[BSP_FRONT]);
    Bsp_FreeList(&sides[BSP_BACK]);
    return;
  }
  *node = {splitter, nullptr, nullptr, nullptr};
  *task->slot = node;
  if (!Bsp_PushTask(stack, &sides[BSP_BACK], &node->back)) {
    Bsp_Error("An error occured creating the lists required");
    Bsp_FreeList(&sides[BSP_BACK]);
  }
}

static void Bsp_BuildTree(BspList* list, BspTree* tree) {
  BspTaskStack stack = {};
  if (!Bsp_PushTask(&stack, list, &tree->root)) {
    Bsp_Error("An error occured creating the lists required");
    Bsp_FreeList(list);
    return;
  }
  Bsp_InitList(list);  // the task owns the items now
  while (stack.count > 0) {
    BspTask task = stack.tasks[--stack.count];
    if (task.list.count == 0) {
      *task.slot = nullptr;
      continue;
    }
    Bsp_BuildNode(&task, &stack, tree);
  }
  LIBMEM_FREE(stack.tasks);
}

bool Bsp_Build(BspList* list, BspTree* out, uint32_t type) {
  std::memset(out, 0, sizeof *out);
  g_stats = {0, 0, list->count};
  if ((type & BSP_TYPE_TREE) == 0) {
    if ((type & BSP_TYPE_OTHER) == 0) Bsp_Error("Unknown BSP Tree type");
    Bsp_FreeList(list);
    return false;
  }
  Bsp_BuildTree(list, out);
  Dbug_Message(Dbug_Format("Model with %i polys generated %i nodes with %i splits in BSP tree", g_stats.polygons,
                           g_stats.nodes, g_stats.splits),
               "Message:", __FILE_NAME__, __LINE__);
  return true;
}

void Bsp_FreeTree(BspTree* tree) {
  if (tree == nullptr) return;
  Bsp_FreeChunks(&tree->chunks);
  tree->root = nullptr;
}

// ---------------------------------------------------------------------------------------
// From a model

static bool Bsp_PushCorners(BspList* list, const ModelGroup* group, const uint32_t* corners) {
  BspPolygon triangle;
  const ModelVertex* v = group->vertices;
  Bsp_MakeTriangle(&triangle, v[corners[0]].position, v[corners[1]].position, v[corners[2]].position);
  // A triangle with a vanishing edge or no area has no plane to split by.
  const bool degenerate = !Bsp_IsValidTriangle(&triangle) ||
                          (triangle.normal[0] == 0.0f && triangle.normal[1] == 0.0f && triangle.normal[2] == 0.0f);
  if (degenerate) return true;
  if (Bsp_PushPolygon(list, &triangle)) return true;
  Bsp_Error("Could not add polygon to list");
  return false;
}

bool Bsp_PolygonsFromModel(BspList* out, const Model* model) {
  Bsp_InitList(out);
  if (model == nullptr) return false;
  for (uint32_t g = 0; g < model->groupCount; g++) {
    const ModelGroup* group = &model->groups[g];
    uint32_t word = 0;
    for (uint32_t f = 0; f < group->faceCount; f++) {
      const uint32_t count = group->verticesPerFace != 0 ? group->verticesPerFace : group->faceData[word++];
      // A face of more than three vertices is a fan of triangles.
      for (uint32_t k = 1; k + 1 < count; k++) {
        const uint32_t corners[3] = {group->faceData[word], group->faceData[word + k], group->faceData[word + k + 1]};
        Bsp_PushCorners(out, group, corners);
      }
      word += count;
    }
  }
  return true;
}

bool Bsp_GenerateFromModel(BspTree* out, const Model* model, uint32_t type) {
  BspTree tree = {};
  BspList list;
  if (!Bsp_PolygonsFromModel(&list, model)) return false;
  const bool built = Bsp_Build(&list, &tree, type);
  if (out != nullptr) *out = tree;
  else Bsp_FreeTree(&tree);
  return built;
}
