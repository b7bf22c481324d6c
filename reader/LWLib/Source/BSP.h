// BSP: a binary space partitioning tree of a model's triangles. The splitter of every node is
// the polygon on top of the stack (no heuristic), so the tree follows the input order. Builds
// run on an explicit stack of pending lists, and nodes and list items come from tracked chunks
// rather than one tracked block each, so a deep or wide tree fits the allocation table.
#pragma once

#include <cstdint>

struct Model;

struct BspPolygon {
  float p0[3], p1[3], p2[3];
  float normal[3];  // (p1 - p0) unit x (p2 - p0) unit, not normalised
};

struct BspItem {
  BspPolygon polygon;
  BspItem* next;
};

// A stack of polygon copies.
struct BspList {
  BspItem* top;
  uint32_t count;
};

struct BspNode {
  BspPolygon splitter;
  BspNode* front;  // side 0: where the normal points
  BspNode* back;   // side 1
  void* attachment;  // always null
};

// A built tree: its root and the chunks that hold its nodes.
struct BspTree {
  BspNode* root;
  struct BspChunk* chunks;
};

// Point sides against a splitter.
enum { BSP_FRONT = 0, BSP_BACK = 1, BSP_SPANNING = 2, BSP_ON_PLANE = 3 };

// Build types: bit 1 builds a tree; bit 2 alone builds nothing.
enum { BSP_TYPE_TREE = 0x1, BSP_TYPE_OTHER = 0x2 };

// The counters of the last build.
struct BspStats {
  uint32_t nodes;
  uint32_t splits;
  uint32_t polygons;
};

// Triangles of every face (fans for faces of more than three vertices), then the tree; the
// report "Model with %i polys generated %i nodes with %i splits in BSP tree" goes to the debug
// channel. False for an unknown type or when the list cannot be made. With a null `out` the
// tree is freed right after its report.
bool Bsp_GenerateFromModel(BspTree* out, const Model* model, uint32_t type);
bool Bsp_PolygonsFromModel(BspList* out, const Model* model);
// Consumes the list. Type 1: builds, reports, true (an empty list gives no root, still true).
bool Bsp_Build(BspList* list, BspTree* out, uint32_t type);
void Bsp_FreeTree(BspTree* tree);
const BspStats* Bsp_GetStats(void);

int Bsp_ClassifyPoint(const BspPolygon* splitter, const float* point);
// Sides of the three points, with points on the plane resolved as the other points lie.
void Bsp_ResolveOnPlane(int* sides);
int Bsp_ClassifyTriangle(const BspPolygon* splitter, const BspPolygon* polygon);
// The point where edge a-b meets the splitter's plane; the parameter t through `t`.
void Bsp_IntersectEdge(const BspPolygon* splitter, const float* a, const float* b, float* out, float* t);
bool Bsp_IsValidTriangle(const BspPolygon* polygon);
void Bsp_MakeTriangle(BspPolygon* out, const float* p0, const float* p1, const float* p2);
void Bsp_ComputeNormal(BspPolygon* polygon);

void Bsp_InitList(BspList* list);
bool Bsp_PushPolygon(BspList* list, const BspPolygon* polygon);
bool Bsp_PopPolygon(BspList* list, BspPolygon* out);
uint32_t Bsp_ListCount(const BspList* list);
void Bsp_FreeList(BspList* list);
