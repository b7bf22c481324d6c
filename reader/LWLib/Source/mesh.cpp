// mesh: model records, their building from LightWave records, and ".msh" files.
#include "mesh.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "Dbug.h"
#include "File.h"
#include "lw.h"
#include "uv.h"

// Converts mesh data between LightWave points, polygons and surfaces, binary "MESH" files,
// retained scene meshes and immediate-mode vertex and index arrays, with Model as the record in
// the middle. A LightWave build allocates one group per surface name, sorts the polygons by
// surface, numbers and splits the vertices of each group, and then sets materials and texture
// coordinates, which need the finished vertices. The creating functions clear their output first
// and free it again on failure, so an output record must not still own anything. Model_PlanarFlips
// is read each time a planar wrap is made, so a change affects the wraps made after it.
PlanarWrapFlips Model_PlanarFlips = {{
    {0, 0, 1, 1},  // X
    {0, 0, 1, 1},  // Y
    {0, 0, 0, 1},  // Z
}};

// Marks a point that has no vertex yet in the group being numbered. Vertex numbers start at 0, so
// zero cannot serve as the empty mark, and the map is filled by a loop instead of a cleared
// allocation.
static const uint32_t MODEL_NONE = 0xFFFFFFFFu;
// Surface words are 16-bit, so no polygon names a surface above this.
static const uint32_t MODEL_MAX_SURFACE = 0xFFFF;

// Copes with a half-built model: either array may be null, and the fields inside are null until
// set because both arrays are allocated cleared. The record holds a reference to its materials and
// textures, which is given back here before the arrays that store the pointers go.
void Model_Free(Model* model) {
  if (model->materials != nullptr) {
    for (uint32_t g = 0; g < model->groupCount; g++) {
      if (model->materials[g].material != nullptr) model->materials[g].material->Release();
      if (model->materials[g].texture != nullptr) model->materials[g].texture->Release();
    }
  }
  if (model->groups != nullptr) {
    for (uint32_t g = 0; g < model->groupCount; g++) {
      LIBMEM_FREE(model->groups[g].faceData);
      LIBMEM_FREE(model->groups[g].vertices);
    }
    LIBMEM_FREE(model->groups);
  }
  if (model->materials != nullptr) {
    for (uint32_t g = 0; g < model->groupCount; g++) LIBMEM_FREE(model->materials[g].textureName);
    LIBMEM_FREE(model->materials);
  }
  // With the pointers and the count zeroed, a second call finds nothing to free.
  std::memset(model, 0, sizeof *model);
}

// The count is stored before the allocations, and one of the two may succeed alone. The callers
// hand a failed model to Model_Free, which checks the arrays separately. Cleared memory is
// required: later steps and Model_Free take a null pointer to mean not set.
static bool Model_AllocGroups(Model* model, uint32_t count) {
  model->groupCount = count;
  model->groups = static_cast<ModelGroup*>(LIBMEM_ALLOC_CLEARED(static_cast<size_t>(count) * sizeof(ModelGroup)));
  model->materials =
      static_cast<ModelMaterial*>(LIBMEM_ALLOC_CLEARED(static_cast<size_t>(count) * sizeof(ModelMaterial)));
  return model->groups != nullptr && model->materials != nullptr;
}

// Moves start past each separator it meets, so the part after the last one remains:
// "maps\wood.old.tga" gives "wood.old.tga", or "wood.old" without the extension, since the cut is
// at the last dot. A path that ends in a separator gives an empty name.
void Model_FileNamePart(const char* path, bool keepExtension, char* out, size_t size) {
  const char* start = path;
  for (const char* p = path; *p != 0; p++)
    if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
  size_t length = std::strlen(start);
  if (!keepExtension) {
    // Searched from the start of the name, not of the path, so a dot in a folder name does not cut
    // anything: "a.b/c" gives "c".
    const char* dot = std::strrchr(start, '.');
    if (dot != nullptr) length = static_cast<size_t>(dot - start);
  }
  // Leaves room for the end byte and cuts a longer name without notice. The size must be at least
  // 1, because size - 1 would wrap round at 0.
  if (length > size - 1) length = size - 1;
  std::memcpy(out, start, length);
  out[length] = 0;
}

// ---------------------------------------------------------------------------------------
// Vector helpers

static void Model_Sub(float* out, const float* a, const float* b) {
  for (int i = 0; i < 3; i++) out[i] = a[i] - b[i];
}

// The order of the operands sets the sign: X cross Y gives Z, Y cross X gives minus Z. The output
// must not be one of the inputs, because its first component is written while the inputs are still
// needed.
static void Model_Cross(float* out, const float* a, const float* b) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

static float Model_Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector stays zero rather than becoming a division by zero.
static void Model_Normalise(float* v) {
  // A length that is not a number fails the test below as well, so such a vector is left as it is.
  const float length = std::sqrt(Model_Dot(v, v));
  if (length > 0.0f)
    for (int i = 0; i < 3; i++) v[i] /= length;
}

// ---------------------------------------------------------------------------------------
// Building the groups

struct UvPair {
  // Pairs are taken from the build's pairPool and not allocated singly. Their links hold for one
  // group: the pool is used from its start again when the next surface is numbered.
  float u, v;
  UvPair* next;
  // The number of this pair's vertex in the finished group. It means nothing until Model_AddGroup
  // has numbered the pairs of the whole group.
  uint32_t outputIndex;
};

// A point as the current group uses it. If two polygons give the point different texture
// coordinates, it is still one record here with two pairs, and it becomes two output vertices in
// Model_AddGroup.
struct BuildVertex {
  float position[3];
  float normal[3];
  UvPair* pairs;  // distinct texture coordinates at this vertex, newest first
  uint32_t pairCount;
};

// The work arrays of one build, each sized once for the worst case.
struct ModelBuild {
  const LwPoints* points;
  const LwPolygons* polygons;
  const UvData* uv;
  uint32_t flags;
  uint32_t* polygonStart;     // word offset of every polygon
  uint32_t* surfaceFirst;     // per surface number, its first entry in bySurface
  uint32_t surfaceSlots;      // entries of surfaceFirst: the highest surface number + 2
  uint32_t* bySurface;        // polygon numbers grouped by surface, file order within each
  float* pointNormals;        // 3 per point
  uint32_t* pointToVertex;    // per point, its vertex in the current group or MODEL_NONE
  BuildVertex* vertices;
  uint32_t vertexCount;
  // For each polygon of the current group its corner count, then one word per corner.
  // Model_NumberVertices writes vertex numbers there and Model_AddGroup replaces them in place by
  // output indices.
  uint32_t* faceWords;
  uint32_t faceWordCount;
  UvPair* pairPool;           // one pair per corner at most
  uint32_t pairCount;
};

// A polygon is stored as its corner count, that many point numbers and the surface word. For the
// words 4, 7, 8, 9, 10, 2 the surface is at start + 4 + 1, which is 2. Needs polygonStart, so
// Model_CheckPolygons must have run.
static uint32_t Model_PolygonSurface(const ModelBuild* build, uint32_t polygon) {
  const uint32_t start = build->polygonStart[polygon];
  return Lw_GetWord(build->polygons, start + Lw_GetWord(build->polygons, start) + 1);
}

// Every polygon's point indices must name points the object has.
static bool Model_CheckPolygons(ModelBuild* build) {
  const LwPolygons* polygons = build->polygons;
  uint32_t offset = 0;
  for (uint32_t p = 0; p < polygons->polygonCount; p++) {
    // The offsets are noted during the check because polygons differ in length and cannot be found
    // by multiplying. The later steps of the build rely on this table.
    build->polygonStart[p] = offset;
    const uint32_t count = Lw_GetWord(polygons, offset);
    for (uint32_t j = 1; j <= count; j++) {
      const uint32_t point = Lw_GetWord(polygons, offset + j);
      // The later steps use point numbers to index pointNormals and pointToVertex without testing
      // them again, so one bad number stops the build here.
      if (point >= build->points->pointCount) {
        DBUG_WARNING(Dbug_Format("Polygon %u uses point %u of %u", p, point, build->points->pointCount));
        return false;
      }
    }
    // The count word, the points and the surface word: a triangle takes 5 words, a quad 6.
    offset += count + 2;
  }
  return true;
}

// Scaling both edges to length 1 takes the size of the face out of the result: a right angle at p0
// gives a normal of length 1 for a small face and a large one alike. Three points on a line give
// zero, which adds nothing to a point's sum. Swapping p1 and p2 turns the normal round.
static void Model_FaceNormal(float* normal, const float* p0, const float* p1, const float* p2) {
  float a[3], b[3];
  Model_Sub(a, p1, p0);
  Model_Sub(b, p2, p0);
  Model_Normalise(a);
  Model_Normalise(b);
  Model_Cross(normal, a, b);
}

// Each polygon adds its face normal (not normalised, so it weighs by the sine of its first
// corner's angle) to each of its points; then every point normal is normalised.
static void Model_ComputeNormals(ModelBuild* build) {
  const LwPolygons* polygons = build->polygons;
  for (uint32_t p = 0; p < polygons->polygonCount; p++) {
    const uint32_t start = build->polygonStart[p];
    const uint32_t count = Lw_GetWord(polygons, start);
    // Two points span no plane, and reading a third corner would take the surface word for a point
    // number.
    if (count < 3) continue;
    float corner[3][3];
    for (uint32_t j = 0; j < 3; j++)
      Lw_GetPoint(build->points, Lw_GetWord(polygons, start + 1 + j), &corner[j][0], &corner[j][1], &corner[j][2]);
    float normal[3];
    // The first three corners decide the normal, also for a polygon with more corners or one that
    // is not flat.
    Model_FaceNormal(normal, corner[0], corner[1], corner[2]);
    for (uint32_t j = 1; j <= count; j++) {
      float* target = build->pointNormals + 3 * static_cast<size_t>(Lw_GetWord(polygons, start + j));
      for (int i = 0; i < 3; i++) target[i] += normal[i];
    }
  }
  // A point that no face uses, or whose face normals cancel out, keeps a zero normal.
  for (uint32_t i = 0; i < build->points->pointCount; i++) Model_Normalise(build->pointNormals + 3 * static_cast<size_t>(i));
}

// Groups the polygons by surface word (a counting sort keeps file order inside a surface).
// Polygons of fewer than three points make no face and join no group.
static void Model_GatherSurfacePolygons(ModelBuild* build) {
  const uint32_t polygonCount = build->polygons->polygonCount;
  for (uint32_t p = 0; p < polygonCount; p++) {
    if (Lw_GetWord(build->polygons, build->polygonStart[p]) < 3) continue;
    // The count of surface s goes into slot s + 1, so that the running sum below turns slot s into
    // the number of polygons of lower surfaces, which is where s starts. With polygons on surfaces
    // 1, 1, 2 the slots are 0, 0, 2, 1 and become 0, 0, 2, 3: surface 1 covers 0 to 2, surface 2
    // covers 2 to 3, end excluded.
    build->surfaceFirst[Model_PolygonSurface(build, p) + 1]++;
  }
  for (uint32_t s = 1; s < build->surfaceSlots; s++) build->surfaceFirst[s] += build->surfaceFirst[s - 1];
}

// Keeps equal coordinates of a vertex once. The comparison is exact, so values that differ in
// their last bit make separate output vertices, and a coordinate that is not a number matches
// nothing and is added again each time.
static bool Model_AddUvPair(ModelBuild* build, BuildVertex* vertex, float u, float v) {
  for (const UvPair* pair = vertex->pairs; pair != nullptr; pair = pair->next)
    if (pair->u == u && pair->v == v) return true;
  // The pool cannot run out within a group, since a corner adds one pair at most and the pool's
  // count restarts with each surface.
  UvPair* pair = &build->pairPool[build->pairCount++];
  pair->u = u;
  pair->v = v;
  pair->next = vertex->pairs;
  pair->outputIndex = 0;
  vertex->pairs = pair;
  vertex->pairCount++;
  return true;
}

// Must be asked with the same values that were added, which holds because both passes take them
// from Model_CornerUv. The vertex has at least one pair, as numbering adds one for the corner that
// created it.
static uint32_t Model_FindUvPairIndex(const BuildVertex* vertex, float u, float v) {
  for (const UvPair* pair = vertex->pairs; pair != nullptr; pair = pair->next)
    if (pair->u == u && pair->v == v) return pair->outputIndex;
  // A NaN coordinate equals nothing, not even itself: it takes the vertex's newest pair.
  return vertex->pairs->outputIndex;
}

// The texture coordinates of corner j of a polygon: from the UV data when it has them,
// otherwise (0, 0).
static void Model_CornerUv(const ModelBuild* build, uint32_t polygon, uint32_t corner, float* u, float* v) {
  *u = 0.0f;
  *v = 0.0f;
  // UV entries are matched by polygon number and corner position in file order, not by point
  // number. The data may cover fewer polygons or corners than the object, so each step is tested
  // before it is followed.
  const UvData* uv = build->uv;
  if (uv == nullptr || polygon >= uv->polygonCount || uv->polygons[polygon] == nullptr) return;
  const UvPolygon* entry = uv->polygons[polygon];
  if (corner >= static_cast<uint32_t>(entry->pointCount)) return;
  *u = entry->u[corner];
  *v = entry->v[corner];
}

// Numbers the vertices of one surface's polygons and collects their texture coordinates.
static void Model_NumberVertices(ModelBuild* build, uint32_t first, uint32_t last) {
  const LwPolygons* polygons = build->polygons;
  // With this flag a corner gets a vertex of its own even where the point is already in the group,
  // so neighbouring faces share no vertices.
  const bool ownVertices = (build->flags & MODEL_FLAG_CORNER_VERTICES) != 0;
  // The work arrays are reused from their start for each surface; only the counters are reset, and
  // the old contents are overwritten before they are read.
  build->vertexCount = 0;
  build->faceWordCount = 0;
  build->pairCount = 0;
  for (uint32_t k = first; k < last; k++) {
    const uint32_t polygon = build->bySurface[k];
    const uint32_t start = build->polygonStart[polygon];
    const uint32_t count = Lw_GetWord(polygons, start);
    // The count goes in front of the corners, the layout in which the finished face data is stored
    // and walked.
    build->faceWords[build->faceWordCount++] = count;
    for (uint32_t j = 0; j < count; j++) {
      const uint32_t point = Lw_GetWord(polygons, start + 1 + j);
      uint32_t vertex = build->pointToVertex[point];
      // A point met again in the same group reuses its vertex. Triangles over points 5, 6, 7 and
      // 5, 7, 8 get vertices 0, 1, 2 and 0, 2, 3; with own vertices they get 0, 1, 2 and 3, 4, 5.
      if (ownVertices || vertex == MODEL_NONE) {
        vertex = build->vertexCount++;
        BuildVertex* record = &build->vertices[vertex];
        Lw_GetPoint(build->points, point, &record->position[0], &record->position[1], &record->position[2]);
        // The normal was summed over the faces of the whole object, so a point on the border of
        // two surfaces has the same normal in both groups and the shading shows no seam there.
        std::memcpy(record->normal, build->pointNormals + 3 * static_cast<size_t>(point), sizeof record->normal);
        record->pairs = nullptr;
        record->pairCount = 0;
        build->pointToVertex[point] = vertex;
      }
      build->faceWords[build->faceWordCount++] = vertex;
      float u, v;
      Model_CornerUv(build, polygon, j, &u, &v);
      Model_AddUvPair(build, &build->vertices[vertex], u, v);
    }
  }
}

// Every distinct (vertex, u, v) becomes one output vertex, numbered vertex by vertex and,
// within a vertex, newest pair first.
static bool Model_AddGroup(ModelBuild* build, ModelGroup* group, uint32_t first, uint32_t last) {
  uint32_t outputCount = 0;
  // The whole group must be numbered before a corner can be translated, since the index of a pair
  // depends on how many pairs the vertices before it have. If vertex 0 has two pairs and vertex 1
  // has one, they take the indices 0 and 1, then 2.
  for (uint32_t i = 0; i < build->vertexCount; i++)
    for (UvPair* pair = build->vertices[i].pairs; pair != nullptr; pair = pair->next) pair->outputIndex = outputCount++;
  // Corner words become output indices.
  uint32_t word = 0;
  // Walks the polygons in the order Model_NumberVertices used, so that word stays in step with the
  // counts and corners written there.
  for (uint32_t k = first; k < last; k++) {
    const uint32_t polygon = build->bySurface[k];
    const uint32_t count = build->faceWords[word++];
    for (uint32_t j = 0; j < count; j++, word++) {
      float u, v;
      Model_CornerUv(build, polygon, j, &u, &v);
      // The word is read as a vertex number and then overwritten with an output index, so this
      // pass may run only once per group.
      build->faceWords[word] = Model_FindUvPairIndex(&build->vertices[build->faceWords[word]], u, v);
    }
  }
  // Zero means that the faces have no common corner count and that each face's count stands in
  // front of its corners in the face data.
  group->verticesPerFace = 0;
  // Polygons of fewer than three points were left out of bySurface, so the range length is the
  // number of faces.
  group->faceCount = last - first;
  group->faceDataLength = build->faceWordCount;
  group->vertexCount = outputCount;
  // A surface without faces is a valid, empty group: its counts are 0, its pointers stay null, and
  // the group numbers of later surfaces do not shift.
  if (build->faceWordCount == 0) return true;
  group->faceData = static_cast<uint32_t*>(LIBMEM_ALLOC(build->faceWordCount * sizeof(uint32_t)));
  group->vertices = static_cast<ModelVertex*>(LIBMEM_ALLOC(outputCount * sizeof(ModelVertex)));
  // If one allocation succeeded, it stays in the group, and the caller's Model_Free releases it
  // with the rest.
  if (group->faceData == nullptr || group->vertices == nullptr) return false;
  std::memcpy(group->faceData, build->faceWords, build->faceWordCount * sizeof(uint32_t));
  for (uint32_t i = 0; i < build->vertexCount; i++) {
    const BuildVertex* vertex = &build->vertices[i];
    for (const UvPair* pair = vertex->pairs; pair != nullptr; pair = pair->next) {
      // A vertex is written once per pair: the copies share position and normal and differ in
      // their texture coordinates.
      ModelVertex* out = &group->vertices[pair->outputIndex];
      std::memcpy(out->position, vertex->position, sizeof out->position);
      std::memcpy(out->normal, vertex->normal, sizeof out->normal);
      out->tu = pair->u;
      out->tv = pair->v;
      out->colour = 0;
    }
  }
  return true;
}

// Forgets the point-to-vertex entries of one group, so the next starts clean without
// clearing the whole map.
static void Model_ResetPoints(ModelBuild* build, uint32_t first, uint32_t last) {
  for (uint32_t k = first; k < last; k++) {
    const uint32_t start = build->polygonStart[build->bySurface[k]];
    const uint32_t count = Lw_GetWord(build->polygons, start);
    for (uint32_t j = 1; j <= count; j++) build->pointToVertex[Lw_GetWord(build->polygons, start + j)] = MODEL_NONE;
  }
}

static bool Model_AllocBuild(ModelBuild* build) {
  const size_t points = build->points->pointCount;
  const size_t polygons = build->polygons->polygonCount;
  const size_t indices = build->polygons->indexCount;
  build->polygonStart = static_cast<uint32_t*>(LIBMEM_ALLOC_CLEARED(polygons * sizeof(uint32_t)));
  build->bySurface = static_cast<uint32_t*>(LIBMEM_ALLOC_CLEARED(polygons * sizeof(uint32_t)));
  build->pointNormals = static_cast<float*>(LIBMEM_ALLOC_CLEARED(points * 3 * sizeof(float)));
  build->pointToVertex = static_cast<uint32_t*>(LIBMEM_ALLOC(points * sizeof(uint32_t)));
  // Vertices, face words and pairs are each written before they are read.
  build->vertices = static_cast<BuildVertex*>(LIBMEM_ALLOC(indices * sizeof(BuildVertex)));
  build->faceWords = static_cast<uint32_t*>(LIBMEM_ALLOC(indices * sizeof(uint32_t)));
  build->pairPool = static_cast<UvPair*>(LIBMEM_ALLOC(indices * sizeof(UvPair)));
  if (build->pointToVertex != nullptr)
    for (size_t i = 0; i < points; i++) build->pointToVertex[i] = MODEL_NONE;
  // Tested together at the end, so an early failure needs no clean-up here. Model_BuildGroups
  // calls Model_FreeBuild whatever the outcome.
  return build->polygonStart != nullptr && build->bySurface != nullptr &&
         build->pointNormals != nullptr && build->pointToVertex != nullptr && build->vertices != nullptr &&
         build->faceWords != nullptr && build->pairPool != nullptr;
}

static void Model_FreeBuild(ModelBuild* build) {
  LIBMEM_FREE(build->polygonStart);
  LIBMEM_FREE(build->surfaceFirst);
  LIBMEM_FREE(build->bySurface);
  LIBMEM_FREE(build->pointNormals);
  LIBMEM_FREE(build->pointToVertex);
  LIBMEM_FREE(build->vertices);
  LIBMEM_FREE(build->faceWords);
  LIBMEM_FREE(build->pairPool);
}

// The table of surface starts covers the surfaces that the groups are built for and every
// surface number that a face uses, so that its size follows the object, not the format.
static bool Model_AllocSurfaceTable(ModelBuild* build, uint32_t lastSurface) {
  // Starting from the last surface to build gives surfaces without polygons a slot too, so reading
  // their start and end stays inside the table.
  uint32_t highest = lastSurface;
  for (uint32_t p = 0; p < build->polygons->polygonCount; p++)
    if (Lw_GetWord(build->polygons, build->polygonStart[p]) >= 3) highest = std::max(highest, Model_PolygonSurface(build, p));
  // One slot for each number from 0 to the highest and one more for the end of the last surface: a
  // highest surface of 3 needs 5 slots, and surfaceFirst[4] is where surface 3 ends.
  build->surfaceSlots = highest + 2;
  build->surfaceFirst = static_cast<uint32_t*>(LIBMEM_ALLOC_CLEARED(build->surfaceSlots * sizeof(uint32_t)));
  return build->surfaceFirst != nullptr;
}

static void Model_SortBySurface(ModelBuild* build) {
  Model_GatherSurfacePolygons(build);
  // surfaceFirst[s] is now where surface s starts; it serves as the fill cursor, and once
  // every surface is filled each entry holds the next one's start and is moved back.
  const uint32_t polygonCount = build->polygons->polygonCount;
  // Polygons are placed in ascending number, which keeps the file order within a surface.
  for (uint32_t p = 0; p < polygonCount; p++) {
    if (Lw_GetWord(build->polygons, build->polygonStart[p]) < 3) continue;
    build->bySurface[build->surfaceFirst[Model_PolygonSurface(build, p)]++] = p;
  }
  // Runs from the top down so that a value is read before it is overwritten. For polygons on
  // surfaces 1, 1, 2 the cursors stand at 0, 2, 3, 3 after filling, and the move restores 0, 0, 2,
  // 3.
  for (uint32_t s = build->surfaceSlots - 1; s > 0; s--) build->surfaceFirst[s] = build->surfaceFirst[s - 1];
  build->surfaceFirst[0] = 0;
}

// Surfaces are numbered from 1, so surface s fills model->groups[s - 1], and the model must
// already have surfaceCount groups. Polygons on surface 0 or on one above the count are sorted
// like the rest but end up in no group, although they do add to the point normals.
bool Model_BuildGroups(Model* model, uint32_t surfaceCount, const LwPoints* points, const LwPolygons* polygons,
                       const UvData* uv, uint32_t flags) {
  ModelBuild build = {};
  build.points = points;
  build.polygons = polygons;
  build.uv = uv;
  build.flags = flags;
  const uint32_t lastSurface = std::min(surfaceCount, MODEL_MAX_SURFACE);
  // The order matters: the check needs the offset array, and the surface table needs the offsets
  // that the check writes. A failing step keeps the later ones from running.
  bool built = Model_AllocBuild(&build) && Model_CheckPolygons(&build) && Model_AllocSurfaceTable(&build, lastSurface);
  if (built) {
    // Done once for the whole object, before it is split, because the vertex numbering copies the
    // finished point normals.
    Model_ComputeNormals(&build);
    Model_SortBySurface(&build);
    for (uint32_t s = 1; s <= lastSurface && built; s++) {
      const uint32_t first = build.surfaceFirst[s];
      const uint32_t last = build.surfaceFirst[s + 1];
      Model_NumberVertices(&build, first, last);
      built = Model_AddGroup(&build, &model->groups[s - 1], first, last);
      Model_ResetPoints(&build, first, last);
    }
  }
  // Frees the work arrays on success and failure alike. Groups filled before a failure stay in the
  // model, for the caller to free.
  Model_FreeBuild(&build);
  return built;
}

// Counts words of face data, not corners alone: a triangle and a quad on the surface give 4 + 5 =
// 9. Polygons of fewer than three points are counted here too, although the build leaves them out.
uint32_t Model_CountSurfaceIndices(uint32_t surfaceNumber, const LwPolygons* polygons) {
  uint32_t total = 0;
  for (uint32_t offset = 0; offset < polygons->wordCount;) {
    const uint32_t count = Lw_GetWord(polygons, offset);
    if (Lw_GetWord(polygons, offset + count + 1) == surfaceNumber) total += count + 1;
    offset += count + 2;
  }
  return total;
}

// ---------------------------------------------------------------------------------------
// Surfaces

const char* Model_FindSurfaceName(uint32_t surfaceNumber, const LwSurfaceNames* names) {
  // The first match from the head wins if a number occurs twice. The name still belongs to the
  // list, and a number without an entry gives null.
  for (const LwSurfaceName* entry = names->head; entry != nullptr; entry = entry->next)
    if (entry->index == surfaceNumber) return entry->name;
  return nullptr;
}

// Polygons carry surface numbers while surfaces are known by name, so a lookup goes from number to
// name and then here. The match is exact, including case, and the first in the list wins.
const LwSurface* Model_FindSurface(const LwSurfaces* surfaces, const char* name) {
  for (const LwSurface* surface = surfaces->head; surface != nullptr; surface = surface->next)
    if (std::strcmp(surface->name, name) == 0) return surface;
  return nullptr;
}

// Surface lookups of one build: names by number, surfaces sorted by name (the first in file
// order first among equal names), so that many surfaces cost no quadratic walk.
struct SortedSurface {
  const LwSurface* surface;
  uint32_t position;  // in the list
};

struct SurfaceIndex {
  // The strings and the surfaces pointed to belong to the LightWave lists, which must outlive the
  // index.
  const char** names;  // by surface number, 0 unused
  uint32_t nameSlots;
  SortedSurface* sorted;
  uint32_t surfaceCount;
};

// The position breaks ties because std::sort does not keep equal entries in order. A binary search
// then lands on the earliest of equal names, the one that Model_FindSurface would return.
static bool Model_SurfaceBefore(const SortedSurface& a, const SortedSurface& b) {
  const int order = std::strcmp(a.surface->name, b.surface->name);
  return order != 0 ? order < 0 : a.position < b.position;
}

static bool Model_IndexSurfaces(SurfaceIndex* index, uint32_t surfaceCount, const LwSurfaceNames* names,
                                const LwSurfaces* surfaces) {
  // Surface numbers start at 1, so slot 0 stays empty and the highest number still fits.
  index->nameSlots = surfaceCount + 1;
  index->names = static_cast<const char**>(LIBMEM_ALLOC_CLEARED(static_cast<size_t>(index->nameSlots) * sizeof(char*)));
  uint32_t count = 0;
  for (const LwSurface* surface = surfaces->head; surface != nullptr; surface = surface->next) count++;
  index->sorted = static_cast<SortedSurface*>(LIBMEM_ALLOC_CLEARED(static_cast<size_t>(count) * sizeof(SortedSurface)));
  // What was allocated stays in the index on failure; Model_ApplySurfaces frees it either way.
  if (index->names == nullptr || index->sorted == nullptr) return false;
  // The list's head holds the newest entry; keeping the first match of each number leaves
  // what a search from the head finds.
  for (const LwSurfaceName* entry = names->head; entry != nullptr; entry = entry->next)
    if (entry->index < index->nameSlots && index->names[entry->index] == nullptr) index->names[entry->index] = entry->name;
  uint32_t i = 0;
  for (const LwSurface* surface = surfaces->head; surface != nullptr; surface = surface->next, i++)
    index->sorted[i] = {surface, i};
  index->surfaceCount = count;
  std::sort(index->sorted, index->sorted + count, Model_SurfaceBefore);
  return true;
}

static void Model_FreeSurfaceIndex(SurfaceIndex* index) {
  LIBMEM_FREE(index->names);
  LIBMEM_FREE(index->sorted);
}

// Gives the same result as Model_FindSurfaceName followed by Model_FindSurface, without walking
// the lists.
static const LwSurface* Model_LookUpSurface(const SurfaceIndex* index, uint32_t surfaceNumber) {
  if (surfaceNumber >= index->nameSlots || index->names[surfaceNumber] == nullptr) return nullptr;
  const char* name = index->names[surfaceNumber];
  const SortedSurface* end = index->sorted + index->surfaceCount;
  const SortedSurface* begin = index->sorted;
  const SortedSurface* found = std::lower_bound(begin, end, name, [](const SortedSurface& entry, const char* key) {
    return std::strcmp(entry.surface->name, key) < 0;
  });
  // lower_bound returns the first name that is not smaller than the key, which may be a different
  // name or the end, so the match still has to be confirmed.
  if (found == end || std::strcmp(found->surface->name, name) != 0) return nullptr;
  return found->surface;
}

static void Model_SurfaceValues(float* specular, float* power, float* emissive, float* colour,
                                const LwSurface* surface, uint32_t flags) {
  *specular = 1.0f;
  *power = 0.0f;
  *emissive = 0.0f;
  // The defaults are set first, so a value that the surface does not give keeps its default. A
  // missing surface or the default-materials flag keeps them all.
  colour[0] = colour[1] = colour[2] = 1.0f;
  if (surface == nullptr || (flags & MODEL_FLAG_DEFAULT_MATERIALS) != 0) return;
  // These three values count 256 as 1.0, so a stored 128 gives 0.5.
  if (surface->present & LWSURF_SPECULAR) *specular = surface->specular / 256.0f;
  if (surface->present & LWSURF_GLOSSINESS) *power = surface->glossiness / 256.0f;
  if (surface->present & LWSURF_LUMINOSITY) *emissive = surface->luminosity / 256.0f;
  if (surface->present & LWSURF_COLOUR) {
    // Red is the top byte, then green, then blue; the lowest byte is not used. 0xFF800000 gives
    // red 1.0, green about 0.5 and blue 0.
    colour[0] = ((surface->colour >> 24) & 0xFF) / 255.0f;
    colour[1] = ((surface->colour >> 16) & 0xFF) / 255.0f;
    colour[2] = ((surface->colour >> 8) & 0xFF) / 255.0f;
  }
}

void Model_GetSurfaceMaterial(float* specular, float* power, float* emissive, float* red, float* green,
                              float* blue, uint32_t surfaceNumber, const LwSurfaces* surfaces,
                              const LwSurfaceNames* names, uint32_t flags) {
  // Walks both lists, which suits a single question; for a whole model Model_ApplySurfaces uses
  // the sorted index instead. A number without a name or surface gives the default values.
  const char* name = Model_FindSurfaceName(surfaceNumber, names);
  const LwSurface* surface = name == nullptr ? nullptr : Model_FindSurface(surfaces, name);
  float colour[3];
  Model_SurfaceValues(specular, power, emissive, colour, surface, flags);
  *red = colour[0];
  *green = colour[1];
  *blue = colour[2];
}

// Writes its outputs only when it returns true. Model_ApplySurfaces depends on this, because the
// wrap it passes in still holds that of an earlier group, to be used again if this surface has
// none.
static bool Model_WrapOfSurface(ModelFlatWrap* out, const char** image, const LwSurface* surface) {
  if (surface == nullptr) return false;
  const LwTexture* slot = &surface->textures[LW_SLOT_COLOUR];
  const uint32_t needed = LWTEX_TYPE | LWTEX_IMAGE | LWTEX_FLAGS;
  // The texture slot must state its type, its image and its flags, since the axis is read from the
  // flags. Size and centre may be missing and then default to 1 and to the origin.
  if ((slot->present & needed) != needed || std::strcmp(slot->typeName, "Planar Image Map") != 0) return false;
  float size[3] = {1.0f, 1.0f, 1.0f};
  if (slot->present & LWTEX_SIZE) std::memcpy(size, slot->size, sizeof size);
  ModelFlatWrap made = {};
  ModelFlatWrap* wrap = &made;
  if (slot->present & LWTEX_CENTRE) std::memcpy(wrap->origin, slot->centre, sizeof wrap->origin);
  int axis;
  // If several axis flags are set, X goes before Y and Y before Z. Without one there is no wrap.
  if (slot->flags & LWTEX_AXIS_X) axis = 0;
  else if (slot->flags & LWTEX_AXIS_Y) axis = 1;
  else if (slot->flags & LWTEX_AXIS_Z) axis = 2;
  else return false;
  const PlanarWrapAxisFlips& flips = Model_PlanarFlips.axis[axis];
  const float direction = flips.direction ? -1.0f : 1.0f;
  const float up = flips.up ? -1.0f : 1.0f;
  const float u = flips.uScale ? -1.0f : 1.0f;
  const float v = flips.vScale ? -1.0f : 1.0f;
  // Per axis: the direction it looks along, the up axis, and the sizes across and up.
  static const int kUpAxis[3] = {1, 2, 1};
  // Indexes into size, chosen by axis. For axis X the picture runs across along Z and up along Y,
  // so a size of (2, 4, 8) gives a scale of 1/8 across and 1/4 up, before the flips set the signs.
  static const int kAcross[3] = {2, 0, 0};
  static const int kUpward[3] = {1, 2, 1};
  wrap->direction[axis] = direction;
  wrap->up[kUpAxis[axis]] = up;
  // A zero size would scale by infinity; its coordinates stay at the wrap's origin instead.
  wrap->scaleU = size[kAcross[axis]] != 0.0f ? u / size[kAcross[axis]] : 0.0f;
  wrap->scaleV = size[kUpward[axis]] != 0.0f ? v / size[kUpward[axis]] : 0.0f;
  // Puts the middle of the picture at the wrap's origin. With a size of 4, a vertex 2 units from
  // the origin is at 2/4 + 0.5 = 1, the picture's edge.
  wrap->originU = 0.5f;
  wrap->originV = 0.5f;
  *out = made;
  *image = slot->image;
  return true;
}

// Answers for a single surface by walking the lists. On false the wrap and the image are left as
// they were; on true the image is the surface's own string, not a copy.
bool Model_PlanarMapping(ModelFlatWrap* wrap, const char** image, uint32_t surfaceNumber,
                         const LwSurfaces* surfaces, const LwSurfaceNames* names) {
  const char* name = Model_FindSurfaceName(surfaceNumber, names);
  return Model_WrapOfSurface(wrap, image, name == nullptr ? nullptr : Model_FindSurface(surfaces, name));
}

void Model_ApplyFlatWrap(ModelGroup* group, const ModelFlatWrap* wrap) {
  // The wrap's axes: forward along the direction, right = up x forward, upward = forward x right.
  float forward[3], right[3], upward[3];
  std::memcpy(forward, wrap->direction, sizeof forward);
  Model_Normalise(forward);
  // With direction Z and up Y this gives right = X, and the next cross product gives upward = Y.
  // Right is normalised because up need not be at right angles to the direction. If the two are
  // parallel, right becomes zero and all vertices get the origin's coordinates.
  Model_Cross(right, wrap->up, forward);
  Model_Normalise(right);
  Model_Cross(upward, forward, right);
  for (uint32_t i = 0; i < group->vertexCount; i++) {
    ModelVertex* vertex = &group->vertices[i];
    float offset[3];
    Model_Sub(offset, vertex->position, wrap->origin);
    // The distance along the axis times the scale, plus the origin. For a vertex 3 units to the
    // right, a scale of 0.25 and an origin of 0.5 this gives 1.25.
    vertex->tu = wrap->scaleU * Model_Dot(offset, right) + wrap->originU;
    vertex->tv = wrap->scaleV * Model_Dot(offset, upward) + wrap->originV;
  }
}

void Model_ShiftTextureCoordinates(ModelGroup* group) {
  // Starting at 0 makes the minimum matter only when it is negative, so a group without negative
  // coordinates, or without vertices, is left alone.
  float minU = 0.0f;
  float minV = 0.0f;
  for (uint32_t i = 0; i < group->vertexCount; i++) {
    minU = std::min(minU, group->vertices[i].tu);
    minV = std::min(minV, group->vertices[i].tv);
  }
  if (!(minU < 0.0f) && !(minV < 0.0f)) return;
  // Moves by whole numbers, so a repeating texture looks the same afterwards. A smallest value of
  // -1.25 shifts the group by 2 and becomes 0.75.
  const float shiftU = minU < 0.0f ? std::ceil(-minU) : 0.0f;
  const float shiftV = minV < 0.0f ? std::ceil(-minV) : 0.0f;
  for (uint32_t i = 0; i < group->vertexCount; i++) {
    group->vertices[i].tu += shiftU;
    group->vertices[i].tv += shiftV;
  }
}

// Drops the folder but keeps the extension, and cuts the name to UV_LINE_SIZE - 1 characters. The
// copy belongs to the material record and is freed by Model_Free.
static char* Model_TextureName(const char* image) {
  char name[UV_LINE_SIZE];
  Model_FileNamePart(image, true, name, sizeof name);
  return LIBMEM_COPY_TEXT(name, std::strlen(name));
}

// Without UV data, a group takes the coordinates of the latest planar wrap of its own or an
// earlier group (each wrap recomputes every vertex of the model's working copy), and only a
// group whose own surface has a planar image map gets that image as its texture.
bool Model_ApplySurfaces(Model* model, uint32_t surfaceCount, const LwSurfaceNames* names,
                         const LwSurfaces* surfaces, const UvData* uv, uint32_t flags) {
  SurfaceIndex index = {};
  // If the index cannot be allocated, the groups get default values and no planar wrap, and the
  // call still succeeds.
  const bool indexed = Model_IndexSurfaces(&index, surfaceCount, names, surfaces);
  ModelFlatWrap wrap = {};
  bool wrapped = false;
  for (uint32_t g = 0; g < model->groupCount; g++) {
    const uint32_t surfaceNumber = g + 1;
    const LwSurface* surface = indexed ? Model_LookUpSurface(&index, surfaceNumber) : nullptr;
    ModelMaterial* material = &model->materials[g];
    float specular, emissive;
    Model_SurfaceValues(&specular, &material->power, &emissive, material->colour, surface, flags);
    for (int i = 0; i < 3; i++) {
      // LightWave gives one strength for the whole surface; the record keeps three channels, so it
      // is repeated.
      material->specular[i] = specular;
      material->emissive[i] = emissive;
    }
    ModelGroup* group = &model->groups[g];
    if (uv != nullptr) {
      // UV data names its images by group position. The text "NULL" stands for no image, and
      // groups beyond the list get no texture name.
      if (g < uv->nameCount && std::strcmp(uv->imageNames[g], "NULL") != 0)
        material->textureName = Model_TextureName(uv->imageNames[g]);
    } else {
      const char* image = nullptr;
      if (Model_WrapOfSurface(&wrap, &image, surface)) {
        wrapped = true;
        material->textureName = Model_TextureName(image);
      }
      if (wrapped) Model_ApplyFlatWrap(group, &wrap);
    }
    // Has to follow the wrap, which can produce negative coordinates. The wrap computes from the
    // positions and not from earlier coordinates, so the shift does not pile up from group to
    // group.
    Model_ShiftTextureCoordinates(group);
  }
  Model_FreeSurfaceIndex(&index);
  return true;
}

bool Model_CreateFromLightWave(Model* out, const LwPoints* points, const LwSurfaces* surfaces,
                               const LwSurfaceNames* names, const LwPolygons* polygons, const UvData* uv,
                               uint32_t flags) {
  std::memset(out, 0, sizeof *out);
  // The number of names decides the number of groups, used by polygons or not, so group g stands
  // for surface g + 1 throughout.
  const uint32_t surfaceCount = names->count;
  if (!Model_AllocGroups(out, surfaceCount) || !Model_BuildGroups(out, surfaceCount, points, polygons, uv, flags)) {
    Model_Free(out);
    return false;
  }
  Model_ApplySurfaces(out, surfaceCount, names, surfaces, uv, flags);
  return true;
}

// ---------------------------------------------------------------------------------------
// ".msh" files, written and read field by field in little-endian order

enum {
  MSH_HEADER_SIZE = 8,
  // Two reserved words, specular, emissive, power and colour: 8 + 12 + 12 + 4 + 12 bytes. The
  // sizes here must change together with Msh_WriteGroup and Msh_ReadGroup.
  MSH_MATERIAL_SIZE = 48,
  MSH_GROUP_RECORD_SIZE = 24,
  MSH_FIXED_GROUP_SIZE = MSH_MATERIAL_SIZE + 4 + MSH_GROUP_RECORD_SIZE,  // 76, no name or data
  // Position, normal, two texture coordinates and a colour word, nine fields of 4 bytes. This is
  // the size in the file; in memory sizeof(ModelVertex) is used.
  MSH_VERTEX_SIZE = 36,
  MSH_MAX_NAME = 1023,
};

// Once ok is false the later writes are skipped, so the put functions need no return value and the
// writing code can run on without a test after each field.
struct MshWriter {
  FILE* file;
  bool ok;
  platform::ReplacingFile out;
};

static void Msh_PutU32(MshWriter* writer, uint32_t value) {
  // Split by shifts, so the file is the same whatever the byte order of the machine: 0x0102 is
  // written as 02 01 00 00.
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  if (writer->ok && LibFile_Write(bytes, 1, 4, writer->file) != 4) writer->ok = false;
}

static void Msh_PutFloat(MshWriter* writer, float value) {
  uint32_t bits;
  // Copies the bits unchanged, so a value comes back from the file exactly as it was saved.
  std::memcpy(&bits, &value, 4);
  Msh_PutU32(writer, bits);
}

static void Msh_PutFloats(MshWriter* writer, const float* values, int count) {
  for (int i = 0; i < count; i++) Msh_PutFloat(writer, values[i]);
}

// The texture's own name when the group has a named texture, else the name the record keeps.
static const char* Model_GroupTextureName(const ModelMaterial* material) {
  if (material->texture != nullptr && material->texture->GetName()[0] != 0) return material->texture->GetName();
  return material->textureName == nullptr ? "" : material->textureName;
}

// The order and the width of the fields are the format, and Msh_ReadGroup takes them in the same
// order. The reserved words are written as zero and skipped on reading, but they cannot be dropped
// without moving the fields behind them.
static void Msh_WriteGroup(MshWriter* writer, const ModelGroup* group, const ModelMaterial* material) {
  Msh_PutU32(writer, 0);  // reserved: material reference
  Msh_PutU32(writer, 0);  // reserved: texture reference
  Msh_PutFloats(writer, material->specular, 3);
  Msh_PutFloats(writer, material->emissive, 3);
  Msh_PutFloat(writer, material->power);
  Msh_PutFloats(writer, material->colour, 3);
  const char* name = Model_GroupTextureName(material);
  // Cuts the name to the longest that the reader accepts; a longer one would make the whole file
  // unreadable. The name is written without an end byte, since its length stands in front.
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(std::strlen(name), MSH_MAX_NAME));
  Msh_PutU32(writer, length);
  if (writer->ok && length > 0 && LibFile_Write(name, 1, length, writer->file) != length) writer->ok = false;
  Msh_PutU32(writer, 0);  // reserved: face data pointer
  Msh_PutU32(writer, group->verticesPerFace);
  Msh_PutU32(writer, group->vertexCount);
  Msh_PutU32(writer, group->faceCount);
  Msh_PutU32(writer, group->faceDataLength);
  Msh_PutU32(writer, 0);  // reserved: vertices pointer
  for (uint32_t i = 0; i < group->faceDataLength; i++) Msh_PutU32(writer, group->faceData[i]);
  for (uint32_t i = 0; i < group->vertexCount; i++) {
    const ModelVertex* vertex = &group->vertices[i];
    Msh_PutFloats(writer, vertex->position, 3);
    Msh_PutFloats(writer, vertex->normal, 3);
    Msh_PutFloat(writer, vertex->tu);
    Msh_PutFloat(writer, vertex->tv);
    Msh_PutU32(writer, vertex->colour);
  }
}

bool Model_WriteMsh(const Model* model, const char* path) {
  if (model == nullptr) return false;
  MshWriter writer = {nullptr, true, {}};
  writer.file = LibFile_OpenReplacing(path, &writer.out);
  if (writer.file == nullptr) return false;
  writer.ok = LibFile_Write("MESH", 1, 4, writer.file) == 4;
  Msh_PutU32(&writer, model->groupCount);
  for (uint32_t g = 0; g < model->groupCount; g++) Msh_WriteGroup(&writer, &model->groups[g], &model->materials[g]);
  // The old file is replaced only by a whole new one; a full disk may show only at the close.
  if (!writer.ok) platform::FailReplace(writer.out, errno);
  return LibFile_CloseReplacing(&writer.out);
}

struct MshReader {
  const uint8_t* data;
  uint64_t size;
  uint64_t position;
};

// Subtracts instead of adding to the position, so a huge request cannot wrap round and seem to
// fit. This needs a position that never passes the size, which holds as long as each read is
// covered by such a test.
static bool Msh_Has(const MshReader* reader, uint64_t bytes) { return bytes <= reader->size - reader->position; }

// Does not test the length itself: the caller must have asked Msh_Has for these 4 bytes, usually
// for a whole record at once.
static uint32_t Msh_GetU32(MshReader* reader) {
  const uint8_t* p = reader->data + reader->position;
  reader->position += 4;
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

static float Msh_GetFloat(MshReader* reader) {
  const uint32_t bits = Msh_GetU32(reader);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

static void Msh_GetFloats(MshReader* reader, float* values, int count) {
  for (int i = 0; i < count; i++) values[i] = Msh_GetFloat(reader);
}

// A vertex at infinity or not a number has no place a view can fit, nor a picture point.
static bool Model_VertexIsFinite(const ModelVertex* vertex) {
  for (int i = 0; i < 3; i++)
    if (!std::isfinite(vertex->position[i]) || !std::isfinite(vertex->normal[i])) return false;
  return std::isfinite(vertex->tu) && std::isfinite(vertex->tv);
}

// Every face must lie inside the face data, have at least three vertices and name only
// vertices the group has.
static bool Model_CheckFaces(const ModelGroup* group) {
  // Handles both layouts: with verticesPerFace 0 the data reads count, corners, count, corners;
  // otherwise the corners simply follow one another. For two faces, 3 0 1 2 4 0 2 3 4 passes if
  // the group has at least 5 vertices. Words left over after the last face are accepted.
  uint64_t word = 0;
  for (uint32_t f = 0; f < group->faceCount; f++) {
    uint64_t count = group->verticesPerFace;
    if (count == 0) {
      if (word >= group->faceDataLength) return false;
      count = group->faceData[word++];
    }
    // Since word never passes the length, the subtraction cannot wrap. The lower limit matters
    // later: Model_CountTriangles computes count - 2 without a sign. A face uses up at least three
    // words, so a huge face count ends here as soon as the data runs out.
    if (count < 3 || count > group->faceDataLength - word) return false;
    for (uint64_t j = 0; j < count; j++)
      if (group->faceData[word++] >= group->vertexCount) return false;
  }
  return true;
}

static bool Msh_ReadGroup(MshReader* reader, ModelGroup* group, ModelMaterial* material) {
  // Covers the material fields and the name length in one test, so the reads up to nameLength need
  // none of their own.
  if (!Msh_Has(reader, MSH_MATERIAL_SIZE + 4)) return false;
  reader->position += 8;  // reserved references
  Msh_GetFloats(reader, material->specular, 3);
  Msh_GetFloats(reader, material->emissive, 3);
  material->power = Msh_GetFloat(reader);
  Msh_GetFloats(reader, material->colour, 3);
  const uint32_t nameLength = Msh_GetU32(reader);
  // The length is limited first, then the name and the fixed group fields behind it are tested
  // together.
  if (nameLength > MSH_MAX_NAME || !Msh_Has(reader, static_cast<uint64_t>(nameLength) + MSH_GROUP_RECORD_SIZE))
    return false;
  material->textureName = LIBMEM_COPY_TEXT(reinterpret_cast<const char*>(reader->data + reader->position), nameLength);
  if (material->textureName == nullptr) return false;
  reader->position += nameLength;
  reader->position += 4;  // reserved face data pointer
  group->verticesPerFace = Msh_GetU32(reader);
  group->vertexCount = Msh_GetU32(reader);
  group->faceCount = Msh_GetU32(reader);
  group->faceDataLength = Msh_GetU32(reader);
  reader->position += 4;  // reserved vertices pointer
  // Computed in 64 bits, because in 32 bits a count of 0x40000000 times 4 would come out as 0 and
  // pass the test. As the data must be in the file before memory is taken, the file's length also
  // limits the allocations.
  const uint64_t faceBytes = 4ull * group->faceDataLength;
  const uint64_t vertexBytes = static_cast<uint64_t>(MSH_VERTEX_SIZE) * group->vertexCount;
  if (!Msh_Has(reader, faceBytes + vertexBytes)) return false;
  if (group->faceDataLength > 0) {
    group->faceData = static_cast<uint32_t*>(LIBMEM_ALLOC(faceBytes));
    if (group->faceData == nullptr) return false;
    for (uint32_t i = 0; i < group->faceDataLength; i++) group->faceData[i] = Msh_GetU32(reader);
  }
  if (group->vertexCount > 0) {
    group->vertices = static_cast<ModelVertex*>(LIBMEM_ALLOC(group->vertexCount * sizeof(ModelVertex)));
    if (group->vertices == nullptr) return false;
    for (uint32_t i = 0; i < group->vertexCount; i++) {
      ModelVertex* vertex = &group->vertices[i];
      Msh_GetFloats(reader, vertex->position, 3);
      Msh_GetFloats(reader, vertex->normal, 3);
      vertex->tu = Msh_GetFloat(reader);
      vertex->tv = Msh_GetFloat(reader);
      vertex->colour = Msh_GetU32(reader);
      if (!Model_VertexIsFinite(vertex)) return false;
    }
  }
  // Comes last because it needs both the face data and the vertex count. On any false return the
  // group keeps what it has, and Model_ReadMsh frees the model.
  return Model_CheckFaces(group);
}

static bool Msh_ReadModel(Model* out, MshReader* reader) {
  if (!Msh_Has(reader, MSH_HEADER_SIZE) || std::memcmp(reader->data, "MESH", 4) != 0) return false;
  reader->position = 4;
  // For the limit tested below: a file of 160 bytes has 152 left after the header, which is room
  // for 2 groups at most.
  const uint32_t groupCount = Msh_GetU32(reader);
  // Every group takes at least its fixed fields, so the file's length bounds the count.
  if (groupCount > (reader->size - reader->position) / MSH_FIXED_GROUP_SIZE) return false;
  if (!Model_AllocGroups(out, groupCount)) return false;
  for (uint32_t g = 0; g < groupCount; g++)
    if (!Msh_ReadGroup(reader, &out->groups[g], &out->materials[g])) return false;
  return true;
}

// Every group's texture name, "" too, is offered; only a delivered texture is kept.
static void Msh_LoadTextures(Model* model, platform::scene::SceneLayer* rm, ModelTextureCallback callback, void* arg) {
  // With neither source the model keeps its texture names and has no texture objects.
  if (rm == nullptr && callback == nullptr) return;
  for (uint32_t g = 0; g < model->groupCount; g++) {
    ModelMaterial* material = &model->materials[g];
    const char* name = material->textureName;
    if (callback != nullptr) {
      platform::scene::Texture* texture = nullptr;
      // The callback may report Ok and still deliver nothing. Where there is a callback, the scene
      // layer is not tried, even for a texture that was not delivered.
      if (callback(name, arg, &texture) == platform::Result::Ok && texture != nullptr) {
        texture->SetName(name);
        // The reference that the callback hands over now belongs to the model, and Model_Free
        // releases it.
        material->texture = texture;
      }
    } else {
      material->texture = Model_LoadTexture(nullptr, nullptr, name, rm);
    }
  }
}

bool Model_ReadMsh(Model* out, const char* path, platform::scene::SceneLayer* rm, ModelTextureCallback callback,
                   void* arg) {
  if (out == nullptr) return false;
  // What the record held before is overwritten, not released, so a model in use must be freed
  // before it is read into again.
  std::memset(out, 0, sizeof *out);
  uint32_t length = 0;
  uint8_t* bytes = LibFile_Load(path, "rb", 0, &length);
  if (bytes == nullptr) return false;
  MshReader reader = {bytes, length, 0};
  const bool read = Msh_ReadModel(out, &reader);
  // The model has its own copies of names, faces and vertices by now, so the file's bytes can go
  // before the textures are loaded.
  LIBMEM_FREE(bytes);
  if (read) Msh_LoadTextures(out, rm, callback, arg);
  if (!read) {
    DBUG_WARNING(Dbug_Format("%s is not a mesh file or is damaged", path));
    Model_Free(out);
  }
  return read;
}

// ---------------------------------------------------------------------------------------
// Retained meshes

using platform::Result;
using platform::scene::SceneVertex;

static void Model_ToSceneVertex(SceneVertex* out, const ModelVertex* in) {
  out->position = {in->position[0], in->position[1], in->position[2]};
  out->normal = {in->normal[0], in->normal[1], in->normal[2]};
  out->tu = in->tu;
  out->tv = in->tv;
  out->color = in->colour;
}

static void Model_FromSceneVertex(ModelVertex* out, const SceneVertex* in) {
  out->position[0] = in->position.x, out->position[1] = in->position.y, out->position[2] = in->position.z;
  out->normal[0] = in->normal.x, out->normal[1] = in->normal.y, out->normal[2] = in->normal.z;
  out->tu = in->tu;
  out->tv = in->tv;
  out->colour = in->color;
}

// Adds the group's faces and vertices to the mesh; -1 when the mesh refuses them.
static int Model_AddMeshGroup(platform::scene::Mesh* mesh, const ModelGroup* group) {
  int index = -1;
  if (mesh->AddGroup(group->vertexCount, group->faceCount, group->verticesPerFace, group->faceData, &index) !=
      Result::Ok)
    return -1;
  // An empty group is a success: it keeps its place in the mesh and there are no vertices to set.
  if (group->vertexCount == 0) return index;
  SceneVertex* vertices = static_cast<SceneVertex*>(LIBMEM_ALLOC(group->vertexCount * sizeof(SceneVertex)));
  if (vertices == nullptr) return -1;
  for (uint32_t i = 0; i < group->vertexCount; i++) Model_ToSceneVertex(&vertices[i], &group->vertices[i]);
  const Result set = mesh->SetVertices(index, 0, group->vertexCount, vertices);
  LIBMEM_FREE(vertices);
  return set == Result::Ok ? index : -1;
}

platform::scene::Texture* Model_LoadTexture(ModelTextureCallback callback, void* arg, const char* fileName,
                                            platform::scene::SceneLayer* rm) {
  char name[UV_LINE_SIZE];
  // Textures are looked up by the bare file name; a folder stored in the model is ignored.
  Model_FileNamePart(fileName, true, name, sizeof name);
  platform::scene::Texture* texture = nullptr;
  if (callback != nullptr) {
    // An empty name is still offered to the callback, while the scene layer below is not asked for
    // one.
    if (callback(name, arg, &texture) != Result::Ok) return nullptr;
  } else if (rm != nullptr && name[0] != 0) {
    // The scene layer opens names as given; a name from a file may differ in case.
    char resolved[LIBFILE_NAME_SIZE];
    texture = rm->LoadTexture(LibFile_ResolveName(name, resolved, sizeof resolved, true) ? resolved : name);
  }
  // The name is set so that it survives in the mesh: Model_CopyMeshGroup and
  // Model_GroupTextureName read it back from the texture. The caller gets a reference to release.
  if (texture != nullptr) texture->SetName(name);
  return texture;
}

// A material of the record's values for the group, and its colour.
static void Model_ApplyGroupValues(platform::scene::Mesh* mesh, int index, const ModelMaterial* values,
                                   platform::scene::SceneLayer* rm) {
  // Without a material the group still gets its colour, so this failure does not stop the mesh.
  platform::scene::Material* material = rm->CreateMaterial(values->power);
  if (material != nullptr) {
    material->SetSpecular(values->specular[0], values->specular[1], values->specular[2]);
    material->SetEmissive(values->emissive[0], values->emissive[1], values->emissive[2]);
    mesh->SetGroupMaterial(index, material);
    // Gives back the reference from creating the material, now that it has been handed to the
    // group.
    material->Release();
  }
  mesh->SetGroupColorRGB(index, values->colour[0], values->colour[1], values->colour[2]);
}

// The group's material of its values, colour, perspective mapping and texture.
static void Model_ApplyGroupLook(platform::scene::Mesh* mesh, int index, const ModelMaterial* values,
                                 platform::scene::SceneLayer* rm, ModelTextureCallback callback, void* arg) {
  Model_ApplyGroupValues(mesh, index, values, rm);
  mesh->SetGroupMapping(index, platform::scene::Mapping::PerspectiveCorrect);
  // A group without a texture name is drawn in its material and colour alone, and so is one whose
  // texture does not load.
  if (values->textureName == nullptr) return;
  platform::scene::Texture* texture = Model_LoadTexture(callback, arg, values->textureName, rm);
  if (texture == nullptr) return;
  mesh->SetGroupTexture(index, texture);
  texture->Release();
}

// Loads the textures afresh by the names in the records and ignores texture objects that the model
// may hold. A refused group gives up the whole mesh, whereas Model_ToD3DRMMesh goes on without it.
platform::scene::Mesh* Model_CreateD3DRMMesh(const Model* model, platform::scene::SceneLayer* rm,
                                             ModelTextureCallback callback, void* arg) {
  if (model == nullptr || rm == nullptr) return nullptr;
  platform::scene::Mesh* mesh = rm->CreateMesh();
  if (mesh == nullptr) return nullptr;
  for (uint32_t g = 0; g < model->groupCount; g++) {
    const int index = Model_AddMeshGroup(mesh, &model->groups[g]);
    if (index < 0) {
      mesh->Release();
      return nullptr;
    }
    Model_ApplyGroupLook(mesh, index, &model->materials[g], rm, callback, arg);
  }
  return mesh;
}

// Puts the model's own material and texture objects on the mesh and loads nothing, so a group that
// has a texture name but no texture object is shown untextured.
platform::scene::Mesh* Model_ToD3DRMMesh(const Model* model, platform::scene::SceneLayer* rm) {
  if (model == nullptr || rm == nullptr) return nullptr;
  platform::scene::Mesh* mesh = rm->CreateMesh();
  if (mesh == nullptr) return nullptr;
  for (uint32_t g = 0; g < model->groupCount; g++) {
    // The mesh's own index is used from here on, because it can differ from g once a group has
    // been left out.
    const int index = Model_AddMeshGroup(mesh, &model->groups[g]);
    if (index < 0) continue;  // a refused group is left out, as the mesh refuses it
    // A model read from a .msh file has its material values and colours but no material
    // object: it shows them as the model it was saved from did.
    const ModelMaterial& record = model->materials[g];
    if (record.material != nullptr) mesh->SetGroupMaterial(index, record.material);
    else Model_ApplyGroupValues(mesh, index, &record, rm);
    if (record.texture != nullptr) mesh->SetGroupTexture(index, record.texture);
  }
  return mesh;
}

// Brings the record's values up to date with the material object. A group without one gets zeros,
// and a group number out of range is ignored.
void Model_ReadGroupMaterial(Model* model, uint32_t group) {
  if (model == nullptr || group >= model->groupCount) return;
  ModelMaterial* record = &model->materials[group];
  if (record->material == nullptr) {
    // Only the material values: the texture reference and colour stay with the record.
    std::memset(record->specular, 0, sizeof record->specular);
    std::memset(record->emissive, 0, sizeof record->emissive);
    record->power = 0.0f;
    return;
  }
  record->material->GetSpecular(&record->specular[0], &record->specular[1], &record->specular[2]);
  record->material->GetEmissive(&record->emissive[0], &record->emissive[1], &record->emissive[2]);
  record->power = record->material->GetPower();
}

static bool Model_CopyMeshGroup(Model* model, uint32_t g, const platform::scene::Mesh* mesh) {
  ModelGroup* group = &model->groups[g];
  const int index = static_cast<int>(g);
  size_t words = 0;
  // The first call passes no buffer and asks for the counts and the number of face words; the
  // second, below, fills a buffer of that size.
  if (mesh->GetGroup(index, &group->vertexCount, &group->faceCount, &group->verticesPerFace, &words, nullptr) !=
      Result::Ok)
    return false;
  group->faceDataLength = static_cast<uint32_t>(words);
  if (words > 0) {
    group->faceData = static_cast<uint32_t*>(LIBMEM_ALLOC(words * sizeof(uint32_t)));
    if (group->faceData == nullptr ||
        mesh->GetGroup(index, nullptr, nullptr, nullptr, &words, group->faceData) != Result::Ok)
      return false;
  }
  if (group->vertexCount > 0) {
    const std::vector<platform::scene::MeshGroup>& groups = mesh->GetGroups();
    group->vertices = static_cast<ModelVertex*>(LIBMEM_ALLOC(group->vertexCount * sizeof(ModelVertex)));
    if (group->vertices == nullptr) return false;
    for (uint32_t i = 0; i < group->vertexCount; i++) Model_FromSceneVertex(&group->vertices[i], &groups[g].vertices[i]);
  }
  ModelMaterial* record = &model->materials[g];
  // The model keeps the material and texture it gets here, and Model_Free releases them.
  mesh->GetGroupMaterial(index, &record->material);
  mesh->GetGroupTexture(index, &record->texture);
  if (record->texture != nullptr && record->texture->GetName()[0] != 0) {
    const char* name = record->texture->GetName();
    record->textureName = LIBMEM_COPY_TEXT(name, std::strlen(name));
  }
  const uint32_t colour = mesh->GetGroupColor(index);
  // A mesh colour has red in bits 16 to 23, one byte lower than a LightWave surface colour.
  // 0x00FF8000 gives red 1.0, green about 0.5 and blue 0; the top byte is dropped.
  record->colour[0] = ((colour >> 16) & 0xFF) / 255.0f;
  record->colour[1] = ((colour >> 8) & 0xFF) / 255.0f;
  record->colour[2] = (colour & 0xFF) / 255.0f;
  // Must follow GetGroupMaterial, as it reads the values from the material stored there.
  Model_ReadGroupMaterial(model, g);
  return true;
}

bool Model_FromD3DRMMesh(Model* out, const platform::scene::Mesh* mesh) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof *out);
  // A mesh without groups counts as a failure, with the output left cleared.
  if (mesh == nullptr || mesh->GetGroupCount() == 0) return false;
  bool copied = Model_AllocGroups(out, mesh->GetGroupCount());
  for (uint32_t g = 0; copied && g < out->groupCount; g++) copied = Model_CopyMeshGroup(out, g, mesh);
  // A group that fails halfway leaves the earlier ones filled, so the whole model is freed and the
  // caller gets an empty record.
  if (!copied) Model_Free(out);
  return copied;
}

bool Model_SaveX(const platform::scene::Mesh* mesh, platform::scene::SceneLayer* rm, const char* path) {
  if (mesh == nullptr || rm == nullptr || path == nullptr) return false;
  platform::scene::MeshBuilder* builder = rm->CreateMeshBuilder();
  if (builder == nullptr) return false;
  // The builder is a temporary copy to save from, so the mesh's name has to be carried over. If
  // AddMesh fails, nothing is written, and the builder is released in either case.
  builder->SetName(mesh->GetName());
  bool saved = builder->AddMesh(mesh) == Result::Ok;
  // Written on the name as given: '\' as '/', folders matched ignoring case.
  char resolved[LIBFILE_NAME_SIZE];
  if (saved) saved = builder->Save(LibFile_ResolveName(path, resolved, sizeof resolved, false) ? resolved : path,
                                   platform::scene::XSave::All) == Result::Ok;
  builder->Release();
  return saved;
}

// ---------------------------------------------------------------------------------------
// Immediate objects

bool D3DTexture_Load(D3DTexture* texture, platform::render::Device* device, platform::scene::Texture* source) {
  // Cleared first, so that D3DTexture_Release does no harm after a failed load.
  std::memset(texture, 0, sizeof *texture);
  if (device == nullptr || source == nullptr) return false;
  // The picture: a texture made from a surface (a bitmap chosen by the user) holds it there.
  const platform::display::Surface* from = source->GetSurface();
  const int width = from != nullptr ? static_cast<int>(from->GetWidth()) : source->GetImageData().width;
  const int height = from != nullptr ? static_cast<int>(from->GetHeight()) : source->GetImageData().height;
  if (width <= 0 || height <= 0) return false;
  const std::vector<uint32_t> pixels = source->GetArgbPixels();
  // The row copy below trusts width times height, so a picture with a different number of pixels
  // is refused before a surface is made.
  if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
  platform::display::SurfaceDesc desc = {};
  desc.width = static_cast<uint32_t>(width);
  desc.height = static_cast<uint32_t>(height);
  desc.caps = platform::display::SURFACECAPS_TEXTURE | platform::display::SURFACECAPS_SYSTEMMEMORY;
  desc.hasPixelFormat = true;
  desc.pixelFormat = platform::display::PixelFormat::Argb8888();
  Result result = Result::Ok;
  platform::display::Surface* surface = platform::display::Surface::Create(desc, &result);
  if (surface == nullptr) return false;
  uint8_t* bits = surface->RawBits();
  // Copied row by row because the surface's rows are a pitch apart, which can be more than width
  // times 4 bytes, while the source rows follow each other without a gap.
  for (int y = 0; y < height; y++)
    std::memcpy(bits + static_cast<size_t>(y) * surface->GetPitch(), pixels.data() + static_cast<size_t>(y) * width,
                static_cast<size_t>(width) * 4);
  // The pixels were written through a raw pointer, which the surface cannot notice by itself, so
  // it is told which area changed.
  surface->MarkMemoryChanged({0, 0, width, height});
  platform::render::Texture* made = platform::render::Texture::FromSurface(surface, &result);
  // The surface is not in the record yet, so it has to be released here or nobody would do it.
  if (made == nullptr) {
    surface->Release();
    return false;
  }
  texture->surface = surface;
  texture->texture = made;
  texture->handle = made->GetHandle();
  return true;
}

uint32_t D3DTexture_GetHandle(const D3DTexture* texture) { return texture == nullptr ? 0 : texture->handle; }

// The texture goes before the surface it was made from. Clearing the record sets the handle to 0
// and makes a second call do nothing.
void D3DTexture_Release(D3DTexture* texture) {
  if (texture == nullptr) return;
  if (texture->texture != nullptr) texture->texture->Release();
  if (texture->surface != nullptr) texture->surface->Release();
  std::memset(texture, 0, sizeof *texture);
}

// The texture handle becomes part of the material's description, so a texture must be loaded
// before the material that uses it is made. On failure the handle stays 0.
bool Model_CreateMaterial(platform::render::Device* device, const platform::render::ColourValue& diffuse,
                          const platform::render::ColourValue& ambient, const platform::render::ColourValue& specular,
                          const platform::render::ColourValue& emissive, float power, uint32_t textureHandle,
                          uint32_t rampSize, platform::render::Material** material, uint32_t* handle) {
  *material = nullptr;
  *handle = 0;
  if (device == nullptr || device->CreateMaterial(material) != Result::Ok || *material == nullptr) return false;
  platform::render::MaterialDesc desc = {diffuse, ambient, specular, emissive, power, textureHandle, rampSize};
  (*material)->SetMaterial(desc);
  *handle = (*material)->GetHandle();
  return true;
}

// Triangles of a group's faces: a face of n vertices is a fan of n - 2 triangles.
static uint32_t Model_CountTriangles(const ModelGroup* group) {
  uint32_t triangles = 0;
  uint32_t word = 0;
  for (uint32_t f = 0; f < group->faceCount; f++) {
    // Reads the count word and steps over it when the faces differ in size; otherwise the corners
    // start at once. Faces need at least three corners, since count - 2 is unsigned. Faces of 3
    // and 5 corners give 1 + 3 = 4 triangles.
    const uint32_t count = group->verticesPerFace != 0 ? group->verticesPerFace : group->faceData[word++];
    triangles += count - 2;
    word += count;
  }
  return triangles;
}

// Each triangle joins the first corner to one following edge, so a quad 0 1 2 3 gives 0 1 2 and 0
// 2 3, with the winding of the face kept. It writes three indices for each triangle that
// Model_CountTriangles counts, and the buffer must have that size.
static void Model_FanIndices(const ModelGroup* group, uint16_t* indices) {
  uint32_t word = 0;
  for (uint32_t f = 0; f < group->faceCount; f++) {
    const uint32_t count = group->verticesPerFace != 0 ? group->verticesPerFace : group->faceData[word++];
    const uint32_t* corners = group->faceData + word;
    for (uint32_t k = 1; k + 1 < count; k++) {
      *indices++ = static_cast<uint16_t>(corners[0]);
      *indices++ = static_cast<uint16_t>(corners[k]);
      *indices++ = static_cast<uint16_t>(corners[k + 1]);
    }
    word += count;
  }
}

static bool Model_FillImmediateGroup(ImmediateGroup* out, const ModelGroup* group, bool prelit) {
  // Tested before anything is allocated, because Model_FanIndices narrows the indices to 16 bits
  // and a larger number would quietly name another vertex.
  if (group->vertexCount > MODEL_MAX_IMMEDIATE_VERTICES) {
    DBUG_WARNING(Dbug_Format("A group of %u vertices is more than an immediate object can address", group->vertexCount));
    return false;
  }
  out->vertexCount = group->vertexCount;
  out->triangleCount = Model_CountTriangles(group);
  if (out->triangleCount > 0) {
    out->indices = static_cast<uint16_t*>(LIBMEM_ALLOC(static_cast<size_t>(out->triangleCount) * 3 * sizeof(uint16_t)));
    if (out->indices == nullptr) return false;
    Model_FanIndices(group, out->indices);
  }
  if (group->vertexCount == 0) return true;
  if (prelit) {
    out->litVertices = static_cast<platform::render::LitVertex*>(
        LIBMEM_ALLOC_CLEARED(group->vertexCount * sizeof(platform::render::LitVertex)));
    if (out->litVertices == nullptr) return false;
  } else {
    out->vertices = static_cast<platform::render::Vertex*>(LIBMEM_ALLOC(group->vertexCount * sizeof(platform::render::Vertex)));
    if (out->vertices == nullptr) return false;
  }
  for (uint32_t i = 0; i < group->vertexCount; i++) {
    const ModelVertex* v = &group->vertices[i];
    if (prelit) {
      // A prelit vertex carries the colour stored in the model in place of a normal. Only one of
      // the two vertex arrays is made; the other stays null.
      out->litVertices[i] = {v->position[0], v->position[1], v->position[2], 0, v->colour, 0xFF000000u, v->tu, v->tv};
    } else {
      out->vertices[i] = {v->position[0], v->position[1], v->position[2], v->normal[0], v->normal[1], v->normal[2],
                          v->tu, v->tv};
    }
  }
  return true;
}

static void Model_MakeGroupMaterial(ImmediateGroup* out, const ModelMaterial* values, platform::render::Device* device,
                                    const platform::render::ColourValue& ambient) {
  const platform::render::ColourValue diffuse = {values->colour[0], values->colour[1], values->colour[2], 0.0f};
  const platform::render::ColourValue specular = {values->specular[0], values->specular[1], values->specular[2], 0.0f};
  const platform::render::ColourValue emissive = {values->emissive[0], values->emissive[1], values->emissive[2], 0.0f};
  // The group's colour becomes the diffuse colour, while the ambient colour is the caller's and
  // the same for all groups. The result is not passed on: without a material the group keeps its
  // geometry and a handle of 0.
  Model_CreateMaterial(device, diffuse, ambient, specular, emissive, values->power, out->textureHandle, 8,
                       &out->material, &out->materialHandle);
}

static bool Model_BuildImmediate(ImmediateObject* out, const Model* model, platform::scene::Device* device,
                                 const platform::render::ColourValue& ambient, bool prelit) {
  // The geometry does not need a device. Without one, the textures and materials are left out and
  // the object is still built.
  platform::render::Device* immediate = device != nullptr ? device->GetImmediateDevice() : nullptr;
  out->groups = static_cast<ImmediateGroup*>(LIBMEM_ALLOC_CLEARED(model->groupCount * sizeof(ImmediateGroup)));
  if (out->groups == nullptr && model->groupCount > 0) return false;
  // Set once the array exists, so that freeing a half-built object walks only groups that are
  // there; those not reached yet are all zero.
  out->groupCount = model->groupCount;
  for (uint32_t g = 0; g < model->groupCount; g++) {
    ImmediateGroup* group = &out->groups[g];
    if (!Model_FillImmediateGroup(group, &model->groups[g], prelit)) return false;
    // A texture without a name is drawn untextured, as one whose picture does not load.
    platform::scene::Texture* texture = model->materials[g].texture;
    if (!prelit && texture != nullptr && texture->GetName()[0] != 0 && D3DTexture_Load(&group->texture, immediate, texture))
      group->textureHandle = D3DTexture_GetHandle(&group->texture);
    // Follows the texture step because the material takes over the group's texture handle, which
    // is 0 for prelit and untextured groups.
    Model_MakeGroupMaterial(group, &model->materials[g], immediate, ambient);
  }
  return true;
}

bool Model_CreateImmediateObject(ImmediateObject* out, const platform::scene::Mesh* mesh,
                                 platform::scene::Device* device, float ambientRed, float ambientGreen,
                                 float ambientBlue, float ambientAlpha) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof *out);
  Model model = {};
  if (!Model_FromD3DRMMesh(&model, mesh)) return false;
  const bool built =
      Model_BuildImmediate(out, &model, device, {ambientRed, ambientGreen, ambientBlue, ambientAlpha}, false);
  // The model was a temporary copy of the mesh. The object has its own arrays and textures, so the
  // copy goes whether or not the build succeeded.
  Model_Free(&model);
  if (!built) Model_FreeImmediateObject(out);
  return built;
}

bool Model_CreatePrelitObject(ImmediateObject* out, const Model* model, platform::scene::Device* device,
                              float ambientRed, float ambientGreen, float ambientBlue, float ambientAlpha) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof *out);
  if (model == nullptr) return false;
  // Works straight from the caller's model, which is only read and stays the caller's to free.
  const bool built =
      Model_BuildImmediate(out, model, device, {ambientRed, ambientGreen, ambientBlue, ambientAlpha}, true);
  if (!built) Model_FreeImmediateObject(out);
  return built;
}

// Serves finished, half-built and prelit objects alike, since what was not made is null. The
// material, which holds the texture's handle, is released before the texture.
void Model_FreeImmediateObject(ImmediateObject* object) {
  if (object == nullptr) return;
  if (object->groups != nullptr) {
    for (uint32_t g = 0; g < object->groupCount; g++) {
      ImmediateGroup* group = &object->groups[g];
      LIBMEM_FREE(group->indices);
      LIBMEM_FREE(group->vertices);
      LIBMEM_FREE(group->litVertices);
      if (group->material != nullptr) group->material->Release();
      D3DTexture_Release(&group->texture);
    }
    LIBMEM_FREE(object->groups);
  }
  std::memset(object, 0, sizeof *object);
}

void Model_FreePrelitObject(ImmediateObject* object) { Model_FreeImmediateObject(object); }
