// Mesh: the engine's immediate-mode meshes.
//
// Records come from the module's pool. A clone is a record of its own with its own group
// records (materials, flags, texture per clone) over its source's vertices, indices and
// surface information; the source lives until it and every clone have left their frames.
// Every group record holds one reference on its texture, so that a clone changing texture
// at a draw never frees what another record still draws.
#include "Mesh.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Containers.h"
#include "Error.h"
#include "Files.h"
#include "Lwt.h"
#include "Main.h"
#include "Memory.h"
#include "Pool.h"
#include "Utils.h"
#include "Viewports.h"
#include "platform/display/Surface.h"
#include "platform/scene/Device.h"
#include "platform/scene/Frame.h"
#include "platform/scene/SceneLayer.h"
#include "platform/scene/UserVisual.h"
#include "platform/scene/Viewport.h"

namespace render = platform::render;
namespace scene = platform::scene;
namespace display = platform::display;

namespace {

enum { GROUPS_FIRST = 10, MESH_PATHSIZE = 1024, MESH_STAGESTATES = 50 };

// One draw put off to Mesh_PostRenderAll. The list owns the node but only borrows the mesh, which
// is why ForgetPostRender must run before a mesh goes. The world matrix is copied because the
// device's transform will have changed by the time the node is drawn; hasMatrix tells a real copy
// from the zeroed one stored for a null matrix.
struct MeshPostNode {
  Mesh* mesh;
  render::Matrix world;
  int hasMatrix;
  MeshPostNode* next;
};

struct MeshStageEntry {
  uint32_t saved;
  int changed;
};

// The saved members hold what the scene had on the device before meshes drew, the current ones
// what the device has now, so that Mesh_DrawGroup can skip settings that would change nothing.
// List 0 holds textures found in the directory a caller gave, list 1 those found in
// sharedDirectory.
struct MeshModule {
  char* sharedDirectory;
  MeshPostNode* postRender;
  Pool<Mesh> pool{"Mesh.cpp", MESH_MAXBLOCKS};
  render::Device* materialDevice;  // the device the global material belongs to
  render::Material* material;
  uint32_t materialHandle;
  render::Device* device;  // the device of the draw in progress, else null
  uint32_t savedMaterial, currentMaterial;
  render::Texture* savedTexture;  // one reference while stored
  render::Texture* currentTexture;
  uint32_t savedTextureHandle, currentTextureHandle;
  uint32_t savedAmbient;
  int stored;
  MeshStageEntry stages[MESH_STAGESTATES];
  uint32_t ambient;
  MeshTextureEntry lists[2][MESH_TEXTURELISTSIZE];
  int listCount[2];
};

MeshModule meshModule;

// Chooses between two ways of binding a texture: a handle in a render state, or a texture object
// on stage 0. Texture stage states are set only in the second way.
bool TextureHandleMode() { return (Main_GetFlags() & MAINFLAG_TEXTUREHANDLES) != 0; }

// While RenderMesh or Mesh_PostRenderAll runs, the helpers must all reach the device being drawn
// on, which may differ from the main one. Outside a draw the main immediate device answers, and it
// may be null.
render::Device* DrawDevice() { return meshModule.device ? meshModule.device : Main_GetImmediateDevice(); }

float Clamp01(float value) {
  if (!(value >= 0.0f)) return 0.0f;  // NaN too
  return value > 1.0f ? 1.0f : value;
}

// The group a number names, or null with a warning.
MeshGroup* GroupOf(Mesh* mesh, int group) {
  // The pointer answered points into mesh->groups, which GrowGroups may move, so it must not be
  // kept across a Mesh_AddGroup.
  if (!mesh || group < 0 || static_cast<uint32_t>(group) >= mesh->groupCount) {
    ERROR_WARNING("Mesh group %d does not exist", group);
    return nullptr;
  }
  return &mesh->groups[group];
}

bool VertexRangeOk(const MeshGroup* group, uint32_t first, uint32_t count) {
  // Subtracting after the first test keeps the sum from wrapping. With 10 vertices, first 8 and
  // count 4294967295, first + count would wrap to 7 and look fine, whereas 10 - 8 = 2 refuses it.
  // An empty range at the very end is accepted.
  if (first <= group->vertexCount && count <= group->vertexCount - first) return true;
  ERROR_WARNING("Vertices %u to %u are outside the group's %u", first, first + count, group->vertexCount);
  return false;
}

// Specular, emissive and power stay zero from the cleared struct.
void SetDefaultMaterial(MeshGroup* group) {
  group->material = {};
  group->material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  group->material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
}

// Nulling the slot makes a second call harmless and lets callers pass slots that never had a
// texture.
void ReleaseTexture(render::Texture** texture) {
  if (*texture) (*texture)->Release();
  *texture = nullptr;
}

// A texture record's surface released (records made here hold no scene texture).
void FreeTextureRecord(Container_Texture* record) {
  if (!record) return;
  // Only the surface goes, not the record's own memory: sequence records lie inside one array, so
  // FreeSurfaceInfo frees the memory itself.
  if (record->surface) record->surface->Release();
  record->surface = nullptr;
}

// For sources only. A clone's surfaceInfo is the same pointer as its source's, so freeing it
// through a clone would pull it from under the others.
void FreeSurfaceInfo(Mesh* mesh) {
  for (uint32_t s = 0; s < mesh->surfaceCount; s++) {
    MeshSurfaceInfo& info = mesh->surfaceInfo[s];
    for (uint32_t k = 0; k < info.sequenceCount; k++) FreeTextureRecord(&info.sequence[k]);
    Mem_Free(info.sequence);
    FreeTextureRecord(info.texture);
    Mem_Free(info.texture);
  }
  Mem_Free(mesh->surfaceInfo);
  mesh->surfaceInfo = nullptr;
  mesh->surfaceCount = 0;
}

// Drops the nodes of a mesh that is going away.
void ForgetPostRender(const Mesh* mesh) {
  // Walks the links rather than the nodes, so that removing the head needs no special case. It
  // goes on after a match because a mesh drawn in several viewports is queued once for each.
  for (MeshPostNode** link = &meshModule.postRender; *link;) {
    if ((*link)->mesh == mesh) {
      MeshPostNode* gone = *link;
      *link = gone->next;
      Mem_Free(gone);
    } else {
      link = &(*link)->next;
    }
  }
}

void ReleaseVisual(Mesh* mesh) {
  if (!mesh->visual) return;
  mesh->visual->SetAppData(0);  // a frame that still shows it finds no mesh
  mesh->visual->Release();
  mesh->visual = nullptr;
}

// Frees what a clone owns: its group array and one texture reference per group. The vertices and
// indices the groups point to are left alone, since they belong to the source.
void FreeGroupRecords(Mesh* mesh) {
  for (uint32_t g = 0; g < mesh->groupCount; g++) ReleaseTexture(&mesh->groups[g].texture);
  Mem_Free(mesh->groups);
  mesh->groups = nullptr;
  mesh->groupCount = mesh->groupCapacity = 0;
}

// Frees a mesh that is no clone, once nothing counts on it any more. The vertex and index blocks
// go first because their only pointers lie in the group array that FreeGroupRecords frees, and the
// record goes back to the pool last because every step before it still reads it.
void FreeSource(Mesh* mesh) {
  ReleaseVisual(mesh);
  for (uint32_t g = 0; g < mesh->groupCount; g++) {
    Mem_Free(mesh->groups[g].vertices);
    Mem_Free(mesh->groups[g].indices);
  }
  FreeGroupRecords(mesh);
  FreeSurfaceInfo(mesh);
  ForgetPostRender(mesh);
  Mesh_Remove(mesh);
}

// The mesh goes in twice, as the creation argument and as the visual's data. Mesh_RenderCallback
// reads only the data, as that can be cleared later by ReleaseVisual. Without a scene layer the
// visual is created on its own.
scene::UserVisual* NewVisual(Mesh* mesh) {
  scene::SceneLayer* layer = Main_GetD3DRM();
  scene::UserVisual* visual = layer ? layer->CreateUserVisual(Mesh_RenderCallback, mesh)
                                    : scene::UserVisual::Create(Mesh_RenderCallback, mesh);
  if (visual) visual->SetAppData(reinterpret_cast<uintptr_t>(mesh));
  return visual;
}

bool GrowGroups(Mesh* mesh) {
  if (mesh->groupCount < mesh->groupCapacity) return true;
  // Capacities run 10, 15, 22, 33 and so on. The start must be at least 2, because 1 * 3 / 2 is 1
  // again and the array would never grow.
  const uint32_t capacity = mesh->groups ? mesh->groupCapacity * 3 / 2 : uint32_t{GROUPS_FIRST};
  void* grown = Mem_ReAlloc(mesh->groups, sizeof(MeshGroup) * capacity);
  // A failed realloc leaves the old block alone, so the mesh keeps its groups and its capacity.
  if (!grown) {
    ERROR_FATAL("Memory allocation error");
    return false;
  }
  mesh->groups = static_cast<MeshGroup*>(grown);
  mesh->groupCapacity = capacity;
  return true;
}

char* CopyPath(const char* directory, const char* fileName) {
  // The two parts are joined with nothing between them, so a directory must already end in a
  // separator. Without a directory the result is the file name alone. The caller frees the copy.
  const size_t a = directory ? std::strlen(directory) : 0, b = std::strlen(fileName);
  char* path = static_cast<char*>(Mem_Alloc(a + b + 1));
  if (!path) return nullptr;
  if (a) std::memcpy(path, directory, a);
  std::memcpy(path + a, fileName, b + 1);
  return path;
}

// Looks a path up in one list, loading and appending it when it is not there.
display::Surface* FindOrLoad(int list, const char* directory, const char* fileName, int* width, int* height,
                             int* colourKeyed) {
  char* path = CopyPath(directory, fileName);
  if (!path) return nullptr;
  MeshTextureEntry* entries = meshModule.lists[list];
  for (int i = 0; i < meshModule.listCount[list]; i++) {
    // Ignoring case makes Wood.bmp and wood.bmp share one surface.
    if (strcasecmp(entries[i].path, path) != 0) continue;
    Mem_Free(path);
    // This reference is the caller's, on top of the one the list holds, so releasing it never
    // empties the list's entry.
    entries[i].surface->AddRef();
    *colourKeyed = entries[i].colourKeyed;
    return entries[i].surface;
  }
  int w = 0, h = 0, keyed = 0;
  display::Surface* surface = Container_LoadTextureSurface(path, 1, &w, &h, &keyed);
  if (!surface) {
    Mem_Free(path);
    return nullptr;
  }
  // A full list refuses new pictures, though paths already listed are still found by the loop
  // above. The surface just loaded has a single reference, so the release drops it altogether.
  if (meshModule.listCount[list] >= MESH_TEXTURELISTSIZE) {
    ERROR_FATAL("MESH_TEXTURELISTSIZE too small");
    surface->Release();
    Mem_Free(path);
    return nullptr;
  }
  // The path now belongs to the list and is freed in Mesh_Shutdown, which is why this way out has
  // no Mem_Free.
  entries[meshModule.listCount[list]++] = {surface, path, keyed};
  surface->AddRef();  // the list's own reference
  if (width) *width = w;
  if (height) *height = h;
  *colourKeyed = keyed;
  return surface;
}

}  // namespace

// ---- Records -----------------------------------------------------------------------------------

int Mesh_Initialise(const char* sharedTextureDirectory) {
  Mesh_ClearPostRenderList();
  meshModule.pool.Clear();
  Mem_Free(meshModule.sharedDirectory);
  meshModule.sharedDirectory = nullptr;
  if (sharedTextureDirectory) {
    const size_t length = std::strlen(sharedTextureDirectory);
    const bool ends = length && (sharedTextureDirectory[length - 1] == '\\' || sharedTextureDirectory[length - 1] == '/');
    // Two spare bytes: one for the terminator and one for a backslash that may be added. CopyPath
    // adds no separator, so the stored text must end in one: "tex" takes 5 bytes and becomes
    // "tex\", while "tex/" stays as it is.
    meshModule.sharedDirectory = static_cast<char*>(Mem_Alloc(length + 2));
    if (meshModule.sharedDirectory) {
      std::memcpy(meshModule.sharedDirectory, sharedTextureDirectory, length);
      std::strcpy(meshModule.sharedDirectory + length, ends ? "" : "\\");
    }
  }
  // Without a device yet this returns 0, which does no harm: Mesh_StoreTextureAndMaterial asks
  // again before meshes draw.
  Mesh_CreateGlobalMaterial();
  return 1;
}

void Mesh_Shutdown(void) {
  // Clones go first and by themselves. FreeSource frees vertices, indices and surface information,
  // which a clone shares with its source, so running it on both would free them twice. Reference
  // counts are ignored here, as everything goes.
  meshModule.pool.ForEachInUse([](Mesh* mesh) {
    if (mesh->cloneOf) {
      ReleaseVisual(mesh);
      FreeGroupRecords(mesh);
      Mesh_Remove(mesh);
    }
  });
  meshModule.pool.ForEachInUse([](Mesh* mesh) { FreeSource(mesh); });
  meshModule.pool.FreeBlocks();
  // The clone pass does not call ForgetPostRender, so the nodes of clones are still listed at this
  // point and are dropped here.
  Mesh_ClearPostRenderList();
  for (int list = 0; list < 2; list++) {
    for (int i = 0; i < meshModule.listCount[list]; i++) {
      meshModule.lists[list][i].surface->Release();
      Mem_Free(meshModule.lists[list][i].path);
    }
    meshModule.listCount[list] = 0;
  }
  if (meshModule.material) meshModule.material->Release();
  if (meshModule.savedTexture) meshModule.savedTexture->Release();
  Mem_Free(meshModule.sharedDirectory);
  meshModule.sharedDirectory = nullptr;
  meshModule.material = nullptr;
  meshModule.materialDevice = nullptr;
  meshModule.materialHandle = 0;
  meshModule.savedTexture = nullptr;
  meshModule.device = nullptr;
  meshModule.stored = 0;
}

// One material object serves every group: Mesh_RenderGroup rewrites its contents before each draw
// while its handle stays the same. It belongs to a device, so a change of device makes a new one,
// and calling again on the same device costs only the comparison.
int Mesh_CreateGlobalMaterial(void) {
  render::Device* device = DrawDevice();
  if (!device) return 0;
  if (meshModule.material && meshModule.materialDevice == device) return 1;
  if (meshModule.material) meshModule.material->Release();
  meshModule.material = nullptr;
  meshModule.materialDevice = nullptr;
  render::Material* material = nullptr;
  if (platform::Failed(device->CreateMaterial(&material)) || !material) {
    ERROR_WARNING("Cannot 'CreateMaterial'.");
    return 0;
  }
  meshModule.material = material;
  meshModule.materialDevice = device;
  meshModule.materialHandle = material->GetHandle();
  if (!meshModule.materialHandle) ERROR_WARNING("Cannot 'GetHandle' for material.");
  render::MaterialDesc white = {};
  white.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  Mesh_SetMaterial(&white);
  return 1;
}

int Mesh_SetMaterial(const render::MaterialDesc* material) {
  if (!material || !meshModule.material || platform::Failed(meshModule.material->SetMaterial(*material))) {
    ERROR_WARNING("Cannot 'SetMaterial'.");
    return 0;
  }
  return 1;
}

// A null frame is allowed and gives a mesh that is shown nowhere yet. Type 1 puts the whole mesh
// off to Mesh_PostRenderAll; type 2 marks a LightWave mesh, the only kind whose texture time
// Mesh_ApplyTextureTime accepts.
Mesh* Mesh_CreateOnFrame(scene::Frame* frame, MeshRenderCallbackFn renderCallback, uint32_t renderFlags,
                         void* renderData, int type) {
  Mesh* mesh = meshModule.pool.Take(__LINE__);
  if (!mesh) return nullptr;
  mesh->visual = NewVisual(mesh);
  if (!mesh->visual) {
    ERROR_WARNING("Cannot 'CreateUserVisual'.");
    Mesh_Remove(mesh);
    return nullptr;
  }
  if (frame) frame->AddVisual(mesh->visual);
  mesh->frame = frame;
  mesh->renderCallback = renderCallback;
  mesh->renderData = renderData;
  mesh->renderFlags = renderFlags;
  if (type == 1) mesh->flags |= MESH_POSTRENDER;
  if (type == 2) mesh->flags |= MESH_LIGHTWAVE;
  // The count starts at one for this creation, even without a frame, and the matching
  // Mesh_RemoveFromFrame takes it back.
  mesh->refCount = 1;
  return mesh;
}

Mesh* Mesh_Clone(Mesh* mesh, scene::Frame* frame) {
  if (!mesh) return nullptr;
  // Cloning a clone goes back to its source, so cloneOf is never more than one step deep. It also
  // means that the new clone starts with the source's materials and textures, not with those of
  // the clone passed in.
  Mesh* source = mesh->cloneOf ? mesh->cloneOf : mesh;
  Mesh* clone = meshModule.pool.Take(__LINE__);
  if (!clone) return nullptr;
  *clone = *source;
  // The struct copy brought the source's next along, so it is pointed at the clone again.
  clone->next = clone;
  clone->cloneOf = source;
  // A clone's own count is not used: lifetime is counted on the source, by Mesh_Clone,
  // Mesh_AddToContainer and Mesh_RemoveFromFrame.
  clone->refCount = 0;
  clone->frame = frame;
  // Until it has an array of its own, the clone must not hold the source's, or clean-up after a
  // failure could reach the source's groups.
  clone->groups = nullptr;
  clone->groupCapacity = clone->groupCount = 0;
  if (source->groupCount) {
    clone->groups = static_cast<MeshGroup*>(Mem_Alloc(sizeof(MeshGroup) * source->groupCapacity));
    if (!clone->groups) {
      ERROR_FATAL("Memory allocation error");
      Mesh_Remove(clone);
      return nullptr;
    }
    // The copy duplicates the vertex and index pointers, which is how the geometry is shared, and
    // the texture pointers, for which the clone then needs references of its own. These must be
    // taken before FreeGroupRecords can run on the clone in the failure path below.
    std::memcpy(clone->groups, source->groups, sizeof(MeshGroup) * source->groupCount);
    clone->groupCount = source->groupCount;
    clone->groupCapacity = source->groupCapacity;
    for (uint32_t g = 0; g < clone->groupCount; g++)
      if (clone->groups[g].texture) clone->groups[g].texture->AddRef();
  }
  clone->visual = NewVisual(clone);
  if (!clone->visual) {
    ERROR_WARNING("Cannot 'CreateUserVisual'.");
    FreeGroupRecords(clone);
    Mesh_Remove(clone);
    return nullptr;
  }
  if (frame) frame->AddVisual(clone->visual);
  // Counted last, after everything that can fail, so a failed clone leaves its source as it was.
  source->refCount++;
  // From here on Mesh_AddGroup refuses the source, because its clones copied the group list as it
  // stood.
  source->flags |= MESH_CLONED;
  return clone;
}

void Mesh_AddToContainer(Container* container, Mesh* mesh) {
  if (!container || !mesh || !mesh->visual) return;
  container->activityFrame->AddVisual(mesh->visual);
  (mesh->cloneOf ? mesh->cloneOf : mesh)->refCount++;
}

// A clone is taken apart at once, and then the source loses one count. For a source with one clone
// the count is 2: removing the source first leaves 1, so its vertices stay for the clone, and
// removing the clone then brings 0 and FreeSource. A record already back in the pool is ignored.
void Mesh_RemoveFromFrame(Mesh* mesh, scene::Frame* frame) {
  if (!mesh || !Pool<Mesh>::InUse(mesh)) return;
  if (frame && mesh->visual) frame->DeleteVisual(mesh->visual);
  if (Mesh* source = mesh->cloneOf) {
    ReleaseVisual(mesh);
    FreeGroupRecords(mesh);
    ForgetPostRender(mesh);
    Mesh_Remove(mesh);
    mesh = source;
  }
  if (--mesh->refCount <= 0) FreeSource(mesh);
}

// Gives back the bare record. Whatever the mesh owns must have been released before.
void Mesh_Remove(Mesh* mesh) {
  if (!mesh) {
    ERROR_FATAL("NULL passed to Mesh_Remove()");
    return;
  }
  meshModule.pool.Give(mesh);
}

// ---- Groups --------------------------------------------------------------------------------------

int Mesh_AddGroup(Mesh* mesh, uint32_t vertexCount, uint32_t faceCount, uint32_t verticesPerFace,
                  const uint32_t* faceData) {
  if (!mesh) return -1;
  if (verticesPerFace != 3) {
    ERROR_FATAL("Only triangles supported so far.");
    return -1;
  }
  // Clones hold a copy of the group array with its length at the time of cloning, so neither side
  // may add a group afterwards.
  if (mesh->cloneOf || (mesh->flags & MESH_CLONED)) {
    ERROR_FATAL("Cannot AddGroup() to a cloned mesh");
    return -1;
  }
  // 16-bit indices reach 65,536 vertices; each index must name one of them.
  const uint64_t indexCount = uint64_t{faceCount} * 3;
  // The count is worked out in 64 bits because 1431655766 faces * 3 is 4294967298, which would
  // wrap to 2 in 32 bits and pass as a tiny group. Vertices without faces are allowed, and so is a
  // group with neither.
  if (vertexCount > MESH_MAXGROUPVERTICES || indexCount > UINT32_MAX || (indexCount && !faceData)) {
    ERROR_WARNING("Mesh group of %u vertices and %u faces refused", vertexCount, faceCount);
    return -1;
  }
  // Checked before anything is allocated, so a refused group leaves the mesh unchanged. It also
  // makes the narrowing to 16 bits further down exact.
  for (uint64_t i = 0; i < indexCount; i++) {
    if (faceData[i] >= vertexCount) {
      ERROR_WARNING("Mesh group index %u is outside its %u vertices", faceData[i], vertexCount);
      return -1;
    }
  }
  if (!GrowGroups(mesh)) return -1;
  MeshGroup group = {};
  group.indexCount = static_cast<uint32_t>(indexCount);
  group.vertexCount = vertexCount;
  // At least one element is asked for, because malloc may answer null for zero bytes and an empty
  // group would then look like a failed allocation. BuildSurface depends on empty groups being
  // accepted.
  group.indices = static_cast<uint16_t*>(Mem_Alloc(sizeof(uint16_t) * (indexCount ? indexCount : 1)));
  group.vertices = static_cast<MeshVertex*>(Mem_Alloc(sizeof(MeshVertex) * (vertexCount ? vertexCount : 1)));
  if (!group.indices || !group.vertices) {
    Mem_Free(group.indices);
    Mem_Free(group.vertices);
    ERROR_FATAL("Memory allocation error");
    return -1;
  }
  for (uint64_t i = 0; i < indexCount; i++) group.indices[i] = static_cast<uint16_t>(faceData[i]);
  std::memset(group.vertices, 0, sizeof(MeshVertex) * vertexCount);
  SetDefaultMaterial(&group);
  // The group is stored and counted only when it is complete, so a failure above leaves at most
  // some spare capacity. The number answered is the count before the increment.
  mesh->groups[mesh->groupCount] = group;
  return static_cast<int>(mesh->groupCount++);
}

uint32_t Mesh_GetGroupCount(Mesh* mesh) { return mesh ? mesh->groupCount : 0; }

// Every output is optional, so a caller can ask for faceDataSize first, make room for that many
// 32-bit indices and call again with faceData.
int Mesh_GetGroup(Mesh* mesh, int group, uint32_t* vertexCount, uint32_t* faceCount, uint32_t* verticesPerFace,
                  uint32_t* faceDataSize, uint32_t* faceData) {
  const MeshGroup* g = GroupOf(mesh, group);
  if (!g) return 0;
  if (vertexCount) *vertexCount = g->vertexCount;
  if (faceCount) *faceCount = g->indexCount / 3;
  if (verticesPerFace) *verticesPerFace = 3;
  if (faceDataSize) *faceDataSize = g->indexCount;
  if (faceData)
    for (uint32_t i = 0; i < g->indexCount; i++) faceData[i] = g->indices[i];
  return 1;
}

// Zero means that the group draws with the mesh's flags; any other value replaces them for this
// group. Set this before the alpha value, because Mesh_SetGroupMaterialValue reads these flags
// when it classes the group.
void Mesh_SetGroupRenderDesc(Mesh* mesh, int group, uint32_t renderFlags) {
  if (MeshGroup* g = GroupOf(mesh, group)) g->renderFlags = renderFlags;
}

// Writes into the vertices themselves, which clones share, so scaling any of them scales the
// source and all its clones.
void Mesh_Scale(Mesh* mesh, float x, float y, float z) {
  if (!mesh) return;
  for (uint32_t g = 0; g < mesh->groupCount; g++) {
    MeshGroup& group = mesh->groups[g];
    for (uint32_t v = 0; v < group.vertexCount; v++) {
      group.vertices[v].x *= x;
      group.vertices[v].y *= y;
      group.vertices[v].z *= z;
    }
  }
}

// The incoming array counts from 0 while first counts within the group: with first 4, vertices[0]
// lands in vertex 4. The vertices are shared, so clones change too.
int Mesh_SetVertices(Mesh* mesh, int group, uint32_t first, uint32_t count, const scene::SceneVertex* vertices) {
  MeshGroup* g = GroupOf(mesh, group);
  if (!g || !vertices || !VertexRangeOk(g, first, count)) return 0;
  for (uint32_t i = 0; i < count; i++) {
    const scene::SceneVertex& from = vertices[i];
    g->vertices[first + i] = {from.position.x, from.position.y, from.position.z, from.normal.x,
                              from.normal.y,   from.normal.z,   from.tu,         from.tv};
  }
  return 1;
}

int Mesh_GetVertices(Mesh* mesh, int group, uint32_t first, uint32_t count, scene::SceneVertex* vertices) {
  MeshGroup* g = GroupOf(mesh, group);
  if (!g || !vertices || !VertexRangeOk(g, first, count)) return 0;
  for (uint32_t i = 0; i < count; i++) {
    const MeshVertex& from = g->vertices[first + i];
    vertices[i].position = {from.x, from.y, from.z};
    vertices[i].normal = {from.nx, from.ny, from.nz};
    vertices[i].tu = from.tu;
    vertices[i].tv = from.tv;
  }
  return 1;
}

namespace {

// Positions and texture coordinates of a vertex range; the normals are the caller's.
MeshGroup* SetPositions(Mesh* mesh, int group, uint32_t first, uint32_t count, const Vec3* positions,
                        const float* uvs) {
  // A group, pointer or range that does not fit is refused before the first write, so a call
  // changes the whole range or nothing. Without uvs the old texture coordinates stay; with them,
  // vertex i takes the pair at 2 * i and 2 * i + 1.
  MeshGroup* g = GroupOf(mesh, group);
  if (!g || !positions || !VertexRangeOk(g, first, count)) return nullptr;
  for (uint32_t i = 0; i < count; i++) {
    MeshVertex& to = g->vertices[first + i];
    to.x = positions[i].x, to.y = positions[i].y, to.z = positions[i].z;
    if (uvs) to.tu = uvs[2 * i], to.tv = uvs[2 * i + 1];
  }
  return g;
}

void SetNormal(MeshVertex* vertex, const Vec3& normal) {
  vertex->nx = normal.x, vertex->ny = normal.y, vertex->nz = normal.z;
}

}  // namespace

// Normals come as an array of pointers, so that several vertices can share one. A null entry keeps
// that vertex's normal, and a null array keeps them all.
int Mesh_SetVerticesVNT(Mesh* mesh, int group, uint32_t first, uint32_t count, const Vec3* positions,
                        const Vec3* const* normals, const float* uvs) {
  MeshGroup* g = SetPositions(mesh, group, first, count, positions, uvs);
  if (!g) return 0;
  for (uint32_t i = 0; normals && i < count; i++)
    if (normals[i]) SetNormal(&g->vertices[first + i], *normals[i]);
  return 1;
}

// Each normal is the direction from the vertex to the point: a vertex at the origin and a point at
// (0, 5, 0) give Vec3_Normalise the difference (0, 5, 0). A null point leaves the normals alone
// and still counts as success if the positions were written.
int Mesh_SetVerticesPointNormals(Mesh* mesh, int group, uint32_t first, uint32_t count, const Vec3* positions,
                                 const Vec3* point, const float* uvs) {
  MeshGroup* g = SetPositions(mesh, group, first, count, positions, uvs);
  if (!g || !point) return g != nullptr;
  for (uint32_t i = 0; i < count; i++) {
    Vec3 towards = {point->x - positions[i].x, point->y - positions[i].y, point->z - positions[i].z};
    Vec3_Normalise(&towards);
    SetNormal(&g->vertices[first + i], towards);
  }
  return 1;
}

int Mesh_SetVerticesSameNormal(Mesh* mesh, int group, uint32_t first, uint32_t count, const Vec3* positions,
                               const Vec3* normal, const float* uvs) {
  MeshGroup* g = SetPositions(mesh, group, first, count, positions, uvs);
  if (!g || !normal) return g != nullptr;
  for (uint32_t i = 0; i < count; i++) SetNormal(&g->vertices[first + i], *normal);
  return 1;
}

// Tells only whether the group was hidden by Mesh_HideGroup. A group that is not drawn because its
// alpha is 0 answers 0 here; Mesh_IsGroupVisible covers both cases.
int Mesh_IsGroupHidden(Mesh* mesh, int group) {
  const MeshGroup* g = GroupOf(mesh, group);
  return g && (g->flags & MESHGROUP_HIDDEN) ? 1 : 0;
}

// The flag lies in the group record, which each clone has for itself, so hiding a group in one
// clone leaves it visible in the others.
void Mesh_HideGroup(Mesh* mesh, int group, int hide) {
  MeshGroup* g = GroupOf(mesh, group);
  if (!g) return;
  g->flags = hide ? g->flags | MESHGROUP_HIDDEN : g->flags & ~MESHGROUP_HIDDEN;
}

// A hidden mesh is turned away when the scene asks whether it can be seen, and tested again in
// Mesh_PostRenderAll for meshes hidden after they were queued.
void Mesh_Hide(Mesh* mesh, int hide) {
  if (mesh) mesh->flags = hide ? mesh->flags | MESH_HIDDEN : mesh->flags & ~MESH_HIDDEN;
}

namespace {

// Answers null for an unknown type, which makes both colour functions do nothing.
render::ColourValue* MaterialColour(MeshGroup* group, int type) {
  switch (type) {
    case MESHCOLOUR_DIFFUSE: return &group->material.diffuse;
    case MESHCOLOUR_AMBIENT: return &group->material.ambient;
    case MESHCOLOUR_SPECULAR: return &group->material.specular;
    case MESHCOLOUR_EMISSIVE: return &group->material.emissive;
    default: return nullptr;
  }
}

}  // namespace

void Mesh_SetGroupColour(Mesh* mesh, int group, float r, float g, float b, int type) {
  MeshGroup* target = GroupOf(mesh, group);
  render::ColourValue* colour = target ? MaterialColour(target, type) : nullptr;
  if (!colour) return;
  // Alpha is left alone, as it belongs to Mesh_SetGroupMaterialValue.
  colour->r = Clamp01(r), colour->g = Clamp01(g), colour->b = Clamp01(b);
  if (type != MESHCOLOUR_DIFFUSE) return;
  // The exact comparison works because Clamp01 brings anything above 1 to exactly 1.0: (1.5, 1, 1)
  // counts as white. Mesh_SetGroupRenderStates uses the flag to draw a textured group with the
  // texture's colour alone.
  const bool white = colour->r == 1.0f && colour->g == 1.0f && colour->b == 1.0f;
  target->flags = white ? target->flags | MESHGROUP_WHITE : target->flags & ~MESHGROUP_WHITE;
}

void Mesh_GetGroupColour(Mesh* mesh, int group, float* r, float* g, float* b, int type) {
  MeshGroup* target = GroupOf(mesh, group);
  const render::ColourValue* colour = target ? MaterialColour(target, type) : nullptr;
  if (!colour) return;
  if (r) *r = colour->r;
  if (g) *g = colour->g;
  if (b) *b = colour->b;
}

void Mesh_SetGroupMaterialValue(Mesh* mesh, int group, float value, int type) {
  MeshGroup* g = GroupOf(mesh, group);
  if (!g) return;
  value = Clamp01(value);
  if (type == MESHVALUE_POWER) {
    g->material.power = value;
    return;
  }
  if (type != MESHVALUE_ALPHA) return;
  g->material.diffuse.a = value;
  // The classes are worked out afresh on each call. In a group with flags of its own, alpha 0
  // makes it INVISIBLE, so it is not drawn at all, 0.5 makes it ALPHA, so it can wait for the
  // post-render pass, and 1 gives neither.
  g->flags &= ~(MESHGROUP_ALPHA | MESHGROUP_INVISIBLE);
  if (g->renderFlags || (mesh->renderFlags & MESHRENDER_ALPHAMASK)) {
    if (value == 0.0f) g->flags |= MESHGROUP_INVISIBLE;
    if (value > 0.0f && value < 1.0f) g->flags |= MESHGROUP_ALPHA;
  }
  const uint32_t flags = g->renderFlags ? g->renderFlags : mesh->renderFlags;
  // Groups that add to what is behind them count as alpha even at full opacity, because they need
  // that background to be drawn first. The group's own flags win over the mesh's.
  if (flags & (MESHRENDER_ADD | MESHRENDER_ALPHAADD)) g->flags |= MESHGROUP_ALPHA;
}

void Mesh_GetGroupMaterialValue(Mesh* mesh, int group, float* value, int type) {
  const MeshGroup* g = GroupOf(mesh, group);
  if (!g || !value) return;
  if (type == MESHVALUE_ALPHA) *value = g->material.diffuse.a;
  if (type == MESHVALUE_POWER) *value = g->material.power;
}

// The pointer leads into the group array, so it is good only until the groups move or are freed.
const render::MaterialDesc* Mesh_GetGroupMaterial(Mesh* mesh, int group) {
  const MeshGroup* g = GroupOf(mesh, group);
  return g ? &g->material : nullptr;
}

// ---- Textures ------------------------------------------------------------------------------------

Container_Texture* Mesh_LoadTexture(const char* directory, const char* fileName, int* width, int* height) {
  // The caller's directory is tried first and the shared one only when that fails. The record
  // answered is the caller's to free, and it carries one reference on the surface, which must be
  // released with it.
  if (!fileName) return nullptr;
  int colourKeyed = 0;
  display::Surface* surface = FindOrLoad(0, directory, fileName, width, height, &colourKeyed);
  if (!surface && meshModule.sharedDirectory)
    surface = FindOrLoad(1, meshModule.sharedDirectory, fileName, width, height, &colourKeyed);
  if (!surface) return nullptr;
  Container_Texture* record = static_cast<Container_Texture*>(Mem_Alloc(sizeof(Container_Texture)));
  if (!record) {
    surface->Release();
    return nullptr;
  }
  *record = {surface, nullptr, colourKeyed};
  return record;
}

void Mesh_SetGroupTexture(Mesh* mesh, int group, const Container_Texture* texture) {
  if (!texture) return;
  MeshGroup* g = GroupOf(mesh, group);
  if (!g) return;
  g->flags = texture->colourKeyed ? g->flags | MESHGROUP_COLOURKEY : g->flags & ~MESHGROUP_COLOURKEY;
  if (!texture->surface) return;
  // The texture of a surface is one object: asking again would only churn references.
  if (g->texture && g->texture->GetSurface() == texture->surface) return;
  render::Texture* made = render::Texture::FromSurface(texture->surface, nullptr);
  if (!made) {
    ERROR_WARNING("Cannot 'QueryInterface' 'IID_IDirect3DTexture2'.");
    return;
  }
  // The old texture goes only once the new one exists, so a failure above leaves the group with a
  // texture it can still draw. The group takes over the reference that came with the new one.
  ReleaseTexture(&g->texture);
  g->texture = made;
}

void Mesh_FreeGroupTexture(Mesh* mesh, int group) {
  if (MeshGroup* g = GroupOf(mesh, group)) ReleaseTexture(&g->texture);
}

// The new texture gets its reference before the old one is released, so the group never points at
// a texture it does not hold. Null takes the texture away.
void Mesh_SetGroupD3DTexture(Mesh* mesh, int group, render::Texture* texture) {
  MeshGroup* g = GroupOf(mesh, group);
  if (!g || g->texture == texture) return;
  if (texture) texture->AddRef();
  ReleaseTexture(&g->texture);
  g->texture = texture;
}

namespace {

// Puts a newly loaded picture into an old surface: palette, pixels and colour key.
bool OverwriteSurface(display::Surface* old, display::Surface* fresh) {
  // The picture is replaced inside the old surface, so everything that holds that surface shows
  // the new picture without being told. This works only between equal pixel formats; otherwise
  // nothing is touched.
  if (!(old->GetPixelFormat() == fresh->GetPixelFormat())) return false;
  display::Palette* oldPalette = old->PeekPalette();
  display::Palette* newPalette = fresh->PeekPalette();
  if (oldPalette && newPalette) oldPalette->SetEntries(0, 256, newPalette->Entries());
  old->Blt(nullptr, fresh, nullptr, display::BLT_WAIT, nullptr);
  display::ColourKey key = {};
  // The key follows the new picture: one without a colour key clears the old key, or pixels of
  // that colour would still be left out.
  const bool keyed = platform::Succeeded(fresh->GetColourKey(display::COLOURKEY_SRCBLT, &key));
  old->SetColourKey(display::COLOURKEY_SRCBLT, keyed ? &key : nullptr);
  return true;
}

}  // namespace

int Mesh_ReplaceTextures(const char* prefix, const char* directory, const char* newPrefix) {
  if (!prefix || !directory || !newPrefix) return 0;
  const size_t prefixLength = std::strlen(prefix);
  int replaced = 0;
  for (int i = 0; i < meshModule.listCount[0]; i++) {
    MeshTextureEntry& entry = meshModule.lists[0][i];
    // The rest of the path starts one character after the prefix.
    if (std::strlen(entry.path) <= prefixLength || strncasecmp(entry.path, prefix, prefixLength) != 0) continue;
    char path[MESH_PATHSIZE];
    const int length = std::snprintf(path, sizeof path, "%s\\%s%s", directory, newPrefix, entry.path + prefixLength + 1);
    // A path that did not fit is skipped, since its cut form could name another file.
    if (length < 0 || length >= static_cast<int>(sizeof path)) continue;
    // Loaded past the texture list on purpose: the surface only lends its pixels and is released
    // right after the copy. An entry without a replacement file keeps its picture and is not
    // counted.
    display::Surface* fresh = Container_LoadTextureSurface(path, 1, nullptr, nullptr, nullptr);
    if (!fresh) continue;
    if (OverwriteSurface(entry.surface, fresh)) replaced++;
    fresh->Release();
  }
  return replaced;
}

int Mesh_GetTextureListCount(int list) { return list == 0 || list == 1 ? meshModule.listCount[list] : 0; }

const MeshTextureEntry* Mesh_GetTextureList(int list) {
  return list == 0 || list == 1 ? meshModule.lists[list] : nullptr;
}

// A mesh with a frame callback takes its time from there whenever a group is drawn, so a time
// given here would be overwritten and is ignored.
void Mesh_SetTextureTime(Mesh* mesh, float time) {
  if (mesh && !mesh->textureFrameCallback) Mesh_ApplyTextureTime(mesh, time);
}

int Mesh_ApplyTextureTime(Mesh* mesh, float time) {
  if (!mesh) return 0;
  if (!(mesh->flags & MESH_LIGHTWAVE)) {
    ERROR_WARNING("Cannot set texture time on non LightWave mesh.");
    return 0;
  }
  for (uint32_t g = 0; g < mesh->groupCount; g++) {
    const MeshSurfaceInfo* info = mesh->groups[g].surfaceInfo;
    if (!info || !(info->textureFlags & LWT_TEXTUREFLAG_SEQUENCE) || !info->sequenceCount) continue;
    // In doubles, so that no time (huge, or not a number) leaves the integers.
    const double frame = std::fmod(std::trunc(static_cast<double>(time)) + info->frameOffset, info->sequenceCount);
    // Time 7.9 with offset 2 and 4 frames gives 7 + 2 = 9, and 9 mod 4 is frame 1. fmod keeps the
    // sign, so a negative time gives a negative remainder and lands on frame 0, and so does NaN,
    // because the comparison is then false.
    const uint32_t index = frame > 0.0 ? static_cast<uint32_t>(frame) : 0;
    // The surface information is shared between clones but the texture goes into this mesh's own
    // group, so clones can show different frames.
    Mesh_SetGroupTexture(mesh, static_cast<int>(g), &info->sequence[index]);
  }
  return 1;
}

// Packs the light as red, green and blue bytes with the fractions cut off: (1, 0.5, 0) becomes
// 255, 127, 0, or 0xFF7F00. It reaches the device at the next Mesh_StoreTextureAndMaterial.
void Mesh_SetAmbientLight(float r, float g, float b) {
  const uint32_t red = static_cast<uint32_t>(Clamp01(r) * 255.0f);
  const uint32_t green = static_cast<uint32_t>(Clamp01(g) * 255.0f);
  const uint32_t blue = static_cast<uint32_t>(Clamp01(b) * 255.0f);
  meshModule.ambient = red << 16 | green << 8 | blue;
}

void Mesh_SetIdentityMatrix(render::Matrix* matrix) {
  if (matrix) *matrix = render::Matrix::Identity();
}

void Mesh_SetTranslationMatrix(render::Matrix* matrix, const Vec3* vector) {
  if (!matrix || !vector) return;
  *matrix = render::Matrix::Identity();
  // The translation goes into the fourth row, as points are row vectors multiplied from the left.
  matrix->m[3][0] = vector->x, matrix->m[3][1] = vector->y, matrix->m[3][2] = vector->z;
}

// ---- Rendering -----------------------------------------------------------------------------------

void Mesh_AddToPostRenderList(Mesh* mesh, const render::Matrix* world) {
  MeshPostNode* node = static_cast<MeshPostNode*>(Mem_Alloc(sizeof(MeshPostNode)));
  if (!node) return;
  *node = {mesh, world ? *world : render::Matrix{}, world != nullptr, meshModule.postRender};
  // New nodes go in at the head, so the post-render pass draws in the reverse order: meshes queued
  // A, B, C are drawn C, B, A.
  meshModule.postRender = node;
}

void Mesh_ClearPostRenderList(void) {
  while (MeshPostNode* node = meshModule.postRender) {
    // The head moves on before the node is freed, because its next pointer cannot be read
    // afterwards.
    meshModule.postRender = node->next;
    Mem_Free(node);
  }
}

namespace {

bool IsAlphaMesh(uint32_t renderFlags) { return (renderFlags & MESHRENDER_ALPHAMASK) != 0; }

// Draws the visible groups of one kind (without own render flags, or with), optionally only
// the alpha ones.
bool RenderGroupsWhere(Mesh* mesh, bool ownFlags, bool alphaOnly, const render::Matrix* matrix, int alphaPass) {
  // Callers run this twice, first for groups without render flags of their own. Those groups set
  // no blend, cull or depth states and count on the ones Mesh_SetMeshRenderDesc left, while a
  // group with flags changes these states and does not put them back.
  bool all = true;
  for (uint32_t g = 0; g < mesh->groupCount; g++) {
    const MeshGroup& group = mesh->groups[g];
    if (!Mesh_IsGroupVisible(&group) || (group.renderFlags != 0) != ownFlags) continue;
    if (alphaOnly && !(group.flags & MESHGROUP_ALPHA)) continue;
    // The draw stands before the && so that it happens even after an earlier group failed.
    all = Mesh_RenderGroup(mesh, static_cast<int>(g), matrix, alphaPass) && all;
  }
  return all;
}

// Storing and setting up wait for the first group that is really drawn. If all groups are put off,
// the device is not touched, and the flag tells RenderMesh that there is nothing to restore.
void StoreOnce(Mesh* mesh, Viewport* viewport, const render::Matrix* matrix, bool* stored) {
  if (*stored) return;
  Mesh_StoreTextureAndMaterial();
  Mesh_SetMeshRenderDesc(mesh, viewport, matrix, 0);
  *stored = true;
}

// An alpha mesh draws its opaque groups now; answers whether any group waits for the
// post-render pass.
bool RenderOpaqueGroups(Mesh* mesh, Viewport* viewport, const render::Matrix* matrix, bool* stored) {
  bool deferred = false;
  // Groups without flags of their own come first, for the same reason as in RenderGroupsWhere.
  for (const bool ownFlags : {false, true}) {
    for (uint32_t g = 0; g < mesh->groupCount; g++) {
      const MeshGroup& group = mesh->groups[g];
      if (!Mesh_IsGroupVisible(&group) || (group.renderFlags != 0) != ownFlags) continue;
      // The same flag picks the groups in Mesh_PostRenderAll, so a visible group is drawn in one
      // of the two passes and not in both.
      if (group.flags & MESHGROUP_ALPHA) {
        deferred = true;
        continue;
      }
      StoreOnce(mesh, viewport, matrix, stored);
      Mesh_RenderGroup(mesh, static_cast<int>(g), matrix, 0);
    }
  }
  return deferred;
}

// A camera-facing mesh turns once per device frame, towards the first viewport that sees
// it: several viewports of one frame see it as the first one turned it.
void TurnToCamera(Mesh* mesh, scene::Device* device, scene::Viewport* viewport) {
  const uint32_t frame = device->GetUpdateCount();
  // The flag is needed beside the number, because a mesh that was never turned could hold a
  // turnedFrame that happens to equal the current count.
  if ((mesh->flags & MESH_TURNED) && mesh->turnedFrame == frame) return;
  const Viewport* record = reinterpret_cast<const Viewport*>(viewport->GetAppData());
  scene::Frame* camera = viewport->GetCamera();
  // Leaving without setting the flag lets a later viewport of the same frame turn the mesh
  // instead.
  if (!record || !record->rendering || !camera || !mesh->frame) return;
  mesh->frame->LookAt(camera, mesh->frame->GetScene(), scene::FrameConstraint::ConstrainZ);
  mesh->flags |= MESH_TURNED;
  mesh->turnedFrame = frame;
}

int RenderMesh(Mesh* mesh, render::Device* device, scene::Viewport* viewport) {
  // Every helper below finds its device through DrawDevice, so this is set first and must be
  // cleared on each way out, or later calls would go on using this device.
  meshModule.device = device;
  render::Matrix world = render::Matrix::Identity();
  // Read before anything is drawn, because the flags of the mesh or a group may replace the
  // device's world transform. This copy is also what a queued node keeps.
  device->GetTransform(render::TRANSFORM_WORLD, &world);
  Mesh_SetCurrentD3DViewport(viewport);
  Viewport* record = reinterpret_cast<Viewport*>(viewport->GetAppData());
  // The whole mesh waits, opaque groups included, so no device state needs to be stored.
  if (mesh->flags & MESH_POSTRENDER) {
    Mesh_AddToPostRenderList(mesh, &world);
    meshModule.device = nullptr;
    return 1;
  }
  bool stored = false;
  if (IsAlphaMesh(mesh->renderFlags)) {
    // The mesh is queued once however many groups wait; the post-render pass picks out its alpha
    // groups itself.
    if (RenderOpaqueGroups(mesh, record, &world, &stored)) Mesh_AddToPostRenderList(mesh, &world);
  } else {
    StoreOnce(mesh, record, &world, &stored);
    Mesh_RenderGroups(mesh, &world, 0);
  }
  // Restoring needs the device of this draw, so it comes before the device is cleared.
  if (stored) {
    Main_RestoreStates(0);
    Mesh_RestoreTextureAndMaterial();
  }
  meshModule.device = nullptr;
  return 1;
}

}  // namespace

// The scene calls this twice over: first to ask whether the visual can be seen, then to draw it.
// Answering 0 to the question turns a hidden or freed mesh away. A camera-facing mesh is turned
// during the question, so that the world transform of the draw already includes the turn.
int Mesh_RenderCallback(scene::UserVisual* visual, void*, scene::UserVisualReason reason, scene::Device* device,
                        scene::Viewport* viewport) {
  // The visual's data, not the creation argument: a freed mesh clears it.
  Mesh* mesh = visual ? reinterpret_cast<Mesh*>(visual->GetAppData()) : nullptr;
  if (!mesh || !Pool<Mesh>::InUse(mesh)) return 0;
  render::Device* immediate = device ? device->GetImmediateDevice() : nullptr;
  if (reason == scene::UserVisualReason::CanSee) {
    if (!immediate || (mesh->flags & MESH_HIDDEN)) return 0;
    if ((mesh->flags & MESH_FACECAMERA) && viewport) TurnToCamera(mesh, device, viewport);
    return 1;
  }
  if (!immediate || !viewport) return 1;
  return RenderMesh(mesh, immediate, viewport);
}

int Mesh_PostRenderAll(Viewport* viewport) {
  // With nothing waiting, the device's states are left untouched.
  if (!meshModule.postRender) return 0;
  meshModule.device = Main_GetImmediateDevice();
  Mesh_SetCurrentViewport(viewport);
  Mesh_StoreTextureAndMaterial();
  for (MeshPostNode* node = meshModule.postRender; node; node = node->next) {
    Mesh* mesh = node->mesh;
    if (mesh->flags & MESH_HIDDEN) continue;
    const render::Matrix* matrix = node->hasMatrix ? &node->world : nullptr;
    // Set again for each mesh, as the one before it left its own states behind. The last argument
    // asks for the blended form of the flags.
    Mesh_SetMeshRenderDesc(mesh, viewport, matrix, 1);
    // A mesh put off as a whole has drawn nothing yet and needs all its groups. Any other mesh
    // here has already drawn its opaque groups in RenderMesh, so only the alpha ones remain.
    if (mesh->flags & MESH_POSTRENDER) {
      Mesh_RenderGroups(mesh, matrix, 1);
    } else {
      RenderGroupsWhere(mesh, false, true, matrix, 1);
      RenderGroupsWhere(mesh, true, true, matrix, 1);
    }
  }
  // The nodes hold matrices of this frame, so they must not last into the next one.
  Mesh_ClearPostRenderList();
  Main_RestoreStates(0);
  Mesh_RestoreTextureAndMaterial();
  meshModule.device = nullptr;
  return 1;
}

void Mesh_SetMeshRenderDesc(Mesh* mesh, Viewport* viewport, const render::Matrix* matrix, int alphaPass) {
  // The callback runs before renderFlags is read, so changes it makes to the mesh take effect in
  // this very draw.
  if (mesh->renderCallback) mesh->renderCallback(mesh, mesh->renderData, viewport);
  Main_ChangeRenderState(render::RENDERSTATE_SPECULARENABLE, 0);
  Main_ChangeRenderState(render::RENDERSTATE_SHADEMODE, render::SHADE_GOURAUD);
  Main_ChangeRenderState(render::RENDERSTATE_DITHERENABLE, 1);
  if (!TextureHandleMode()) {
    Mesh_SetTextureStageState(render::TSS_COLORARG1, render::TA_TEXTURE);
    Mesh_SetTextureStageState(render::TSS_COLORARG2, render::TA_DIFFUSE);
    Mesh_SetTextureStageState(render::TSS_ALPHAARG1, render::TA_TEXTURE);
    Mesh_SetTextureStageState(render::TSS_ALPHAARG2, render::TA_DIFFUSE);
  }
  Mesh_SetRenderDesc(mesh->renderFlags, matrix, alphaPass);
}

// Turns flags into device states, for a whole mesh or for a group that has its own. The blend
// flags are tested in a fixed order and the first match wins: ADD, ALPHAADD, ALPHABLEND, SUBTRACT.
// In the opaque pass an alpha mesh has blending switched off, because only its solid groups are
// drawn then.
void Mesh_SetRenderDesc(uint32_t renderFlags, const render::Matrix* matrix, int alphaPass) {
  const bool alphaMesh = IsAlphaMesh(renderFlags);
  if (alphaMesh && !alphaPass) {
    Main_ChangeRenderState(render::RENDERSTATE_ALPHABLENDENABLE, 0);
  } else if (renderFlags & MESHRENDER_ADD) {
    Mesh_SetAlphaRender(render::BLEND_ONE, render::BLEND_ONE);
  } else if (renderFlags & MESHRENDER_ALPHAADD) {
    Mesh_SetAlphaRender(render::BLEND_SRCALPHA, render::BLEND_ONE);
  } else if (renderFlags & MESHRENDER_ALPHABLEND) {
    Mesh_SetAlphaRender(render::BLEND_SRCALPHA, render::BLEND_INVSRCALPHA);
  } else if (renderFlags & MESHRENDER_SUBTRACT) {
    // The source adds nothing itself and only darkens: a background of 0.8 under a source of 0.25
    // becomes 0.8 * (1 - 0.25) = 0.6.
    Mesh_SetAlphaRender(render::BLEND_ZERO, render::BLEND_INVSRCCOLOR);
  } else {
    Main_ChangeRenderState(render::RENDERSTATE_ALPHABLENDENABLE, 0);
  }
  // Fog would be mixed into the source colour before blending, so an additive group would add the
  // fog's colour to the background.
  if (alphaMesh && alphaPass) Main_ChangeRenderState(render::RENDERSTATE_FOGENABLE, 0);
  Main_ChangeRenderState(render::RENDERSTATE_CULLMODE,
                         (renderFlags & MESHRENDER_NOCULL) ? render::CULL_NONE : render::CULL_CCW);
  if (!TextureHandleMode()) {
    const uint32_t op = (renderFlags & MESHRENDER_ALPHAARG1)   ? render::TOP_SELECTARG1
                        : (renderFlags & MESHRENDER_ALPHAARG2) ? render::TOP_SELECTARG2
                                                               : render::TOP_MODULATE;
    Mesh_SetTextureStageState(render::TSS_ALPHAOP, op);
  }
  Main_ChangeRenderState(render::RENDERSTATE_ZENABLE, 1);
  // Blended groups are still tested against the depth of solid ones but write none, so one of them
  // cannot cut out another that is drawn later behind it.
  Main_ChangeRenderState(render::RENDERSTATE_ZWRITEENABLE, alphaMesh && alphaPass ? 0 : 1);
  // When neither flag applies, or no matrix was given for the first, the world transform stays as
  // the device has it.
  if ((renderFlags & MESHRENDER_DEVICEMATRIX) && matrix) {
    Mesh_SetTransform(render::TRANSFORM_WORLD, matrix);
  } else if (renderFlags & MESHRENDER_IDENTITY) {
    const render::Matrix identity = render::Matrix::Identity();
    Mesh_SetTransform(render::TRANSFORM_WORLD, &identity);
  }
  const uint32_t filter = (renderFlags & MESHRENDER_POINTFILTER) ? render::FILTER_NEAREST : render::FILTER_LINEAR;
  Main_ChangeRenderState(render::RENDERSTATE_TEXTUREMAG, filter);
  Main_ChangeRenderState(render::RENDERSTATE_TEXTUREMIN, filter);
}

void Mesh_SetAlphaRender(uint32_t sourceBlend, uint32_t destinationBlend) {
  Main_ChangeRenderState(render::RENDERSTATE_ALPHABLENDENABLE, 1);
  Main_ChangeRenderState(render::RENDERSTATE_SRCBLEND, sourceBlend);
  Main_ChangeRenderState(render::RENDERSTATE_DESTBLEND, destinationBlend);
}

int Mesh_RenderGroups(Mesh* mesh, const render::Matrix* matrix, int alphaPass) {
  // Both results are taken before they are combined; a direct && would leave out the groups with
  // their own flags once a plain one failed.
  const bool plain = RenderGroupsWhere(mesh, false, false, matrix, alphaPass);
  const bool own = RenderGroupsWhere(mesh, true, false, matrix, alphaPass);
  return plain && own;
}

// HIDDEN is the caller's choice and INVISIBLE follows from an alpha of 0. They are separate bits,
// so showing a group again does not undo its transparency.
int Mesh_IsGroupVisible(const MeshGroup* group) {
  return group && !(group->flags & (MESHGROUP_HIDDEN | MESHGROUP_INVISIBLE));
}

int Mesh_RenderGroup(Mesh* mesh, int group, const render::Matrix* matrix, int alphaPass) {
  if (mesh->textureFrameCallback) {
    // Asked before the states are set, because a new frame can change the group's texture and
    // colour-key flag, and both are read below. The callback runs for every group drawn, and its
    // answer is applied to all groups of the mesh; -1 keeps the textures as they are.
    const int frame = mesh->textureFrameCallback(mesh->textureFrameData);
    if (frame != -1) Mesh_ApplyTextureTime(mesh, static_cast<float>(frame));
  }
  Mesh_SetGroupRenderStates(mesh, group, matrix, alphaPass);
  Mesh_SetMaterial(&mesh->groups[group].material);
  return Mesh_DrawGroup(mesh, group);
}

int Mesh_SetGroupRenderStates(Mesh* mesh, int group, const render::Matrix* matrix, int alphaPass) {
  const MeshGroup& g = mesh->groups[group];
  if (!TextureHandleMode()) {
    // Multiplying by white would change nothing, so the texture's colour is taken directly.
    // Without a texture there is no such colour to take, and the group must use its diffuse
    // colour.
    const bool decal = (g.flags & MESHGROUP_WHITE) && g.texture;
    Mesh_SetTextureStageState(render::TSS_COLOROP, decal ? render::TOP_SELECTARG1 : render::TOP_MODULATE);
  }
  Main_ChangeRenderState(render::RENDERSTATE_COLORKEYENABLE, (g.flags & MESHGROUP_COLOURKEY) ? 1 : 0);
  // Without flags of its own the group keeps the states set for the whole mesh, and 0 says so.
  if (!g.renderFlags) return 0;
  Mesh_SetRenderDesc(g.renderFlags, matrix, alphaPass);
  return 1;
}

int Mesh_DrawGroup(Mesh* mesh, int group) {
  render::Device* device = DrawDevice();
  const MeshGroup& g = mesh->groups[group];
  if (!device) return 0;
  if (TextureHandleMode()) {
    // Handle 0 stands for no texture, so an untextured group also clears the one bound before it.
    const uint32_t handle = g.texture ? g.texture->GetHandle() : 0;
    if (handle != meshModule.currentTextureHandle) {
      device->SetRenderState(render::RENDERSTATE_TEXTUREHANDLE, handle);
      meshModule.currentTextureHandle = handle;
    }
  } else if (g.texture != meshModule.currentTexture) {
    if (platform::Failed(device->SetTexture(0, g.texture))) ERROR_WARNING("Cannot 'SetTexture' for new D3DIM texture.");
    meshModule.currentTexture = g.texture;
  }
  // All groups use the same material handle, so this normally sets it once after a store. The
  // differences between groups come from the contents that Mesh_SetMaterial wrote just before.
  if (meshModule.materialHandle != meshModule.currentMaterial) {
    if (platform::Failed(device->SetLightState(render::LIGHTSTATE_MATERIAL, meshModule.materialHandle)))
      ERROR_WARNING("Cannot 'SetLightState' for new D3DIM material.");
    meshModule.currentMaterial = meshModule.materialHandle;
  }
  // A group without indices has nothing to draw and counts as drawn.
  if (!g.indexCount) return 1;
  // A group's vertices rarely change between frames: the device keeps them.
  if (platform::Failed(device->DrawIndexedPrimitiveKept(render::FVF_VERTEX, g.vertices, g.vertexCount, g.indices,
                                                        g.indexCount, 0))) {
    ERROR_WARNING("Cannot 'DrawIndexedPrimitive'.");
    return 0;
  }
  return 1;
}

// The scene's texture, material and ambient light are kept while meshes draw. The ambient
// light is the meshes' own for all of their draws (set here once rather than around every
// draw, so that consecutive groups of equal states can still go to the device together).
void Mesh_StoreTextureAndMaterial(void) {
  render::Device* device = DrawDevice();
  if (!device) return;
  // Called each time because the device may have changed since the material was made.
  Mesh_CreateGlobalMaterial();
  // A store that follows another without a restore between them gives up the first texture
  // reference here, so that it is not lost.
  if (meshModule.stored && meshModule.savedTexture) meshModule.savedTexture->Release();
  meshModule.savedTexture = nullptr;
  if (platform::Failed(device->GetLightState(render::LIGHTSTATE_MATERIAL, &meshModule.savedMaterial)))
    ERROR_WARNING("Cannot 'GetLightState' for current D3DIM material.");
  if (TextureHandleMode()) {
    device->GetRenderState(render::RENDERSTATE_TEXTUREHANDLE, &meshModule.savedTextureHandle);
  } else if (platform::Failed(device->GetTexture(0, &meshModule.savedTexture))) {
    ERROR_WARNING("Cannot 'GetTexture' for current D3DIM texture.");
  }
  // The current values start as what the device really has, so the first group that already
  // matches sets nothing. currentTexture is only a borrowed pointer; the one reference belongs to
  // savedTexture.
  meshModule.currentMaterial = meshModule.savedMaterial;
  meshModule.currentTexture = meshModule.savedTexture;
  meshModule.currentTextureHandle = meshModule.savedTextureHandle;
  device->GetLightState(render::LIGHTSTATE_AMBIENT, &meshModule.savedAmbient);
  device->SetLightState(render::LIGHTSTATE_AMBIENT, meshModule.ambient);
  meshModule.stored = 1;
}

void Mesh_RestoreTextureAndMaterial(void) {
  render::Device* device = DrawDevice();
  // Without a store there are no saved values, so calling this twice changes nothing the second
  // time.
  if (!device || !meshModule.stored) return;
  if (meshModule.savedMaterial != meshModule.currentMaterial &&
      platform::Failed(device->SetLightState(render::LIGHTSTATE_MATERIAL, meshModule.savedMaterial)))
    ERROR_WARNING("Cannot 'SetLightState' for old D3DIM material.");
  if (TextureHandleMode()) {
    device->SetRenderState(render::RENDERSTATE_TEXTUREHANDLE, meshModule.savedTextureHandle);
  } else if (meshModule.savedTexture != meshModule.currentTexture &&
             platform::Failed(device->SetTexture(0, meshModule.savedTexture))) {
    ERROR_WARNING("Cannot 'SetTexture' for old D3DIM texture.");
  }
  device->SetLightState(render::LIGHTSTATE_AMBIENT, meshModule.savedAmbient);
  if (meshModule.savedTexture) meshModule.savedTexture->Release();
  // The saved reference has just been given back, and the borrowed pointer is cleared with it.
  meshModule.savedTexture = meshModule.currentTexture = nullptr;
  meshModule.stored = 0;
}

int Mesh_SetCurrentViewport(Viewport* viewport) {
  return viewport ? Mesh_SetCurrentD3DViewport(viewport->viewport) : 0;
}

int Mesh_SetCurrentD3DViewport(scene::Viewport* viewport) {
  render::Viewport* immediate = viewport ? viewport->GetDirect3DViewport() : nullptr;
  if (!immediate) {
    ERROR_WARNING("Cannot 'GetDirect3DViewport'.");
    return 0;
  }
  render::Device* device = DrawDevice();
  if (!device) return 0;
  // Skips the change when the viewport is already the current one, which is the usual case for the
  // second and later meshes of a viewport.
  if (device->GetCurrentViewport() == immediate) return 1;
  if (platform::Failed(device->SetCurrentViewport(immediate))) {
    ERROR_WARNING("Cannot 'SetCurrentViewport'.");
    return 0;
  }
  return 1;
}

int Mesh_SetTransform(uint32_t type, const render::Matrix* matrix) {
  render::Device* device = DrawDevice();
  if (!device || !matrix) return 0;
  render::Matrix current;
  if (platform::Failed(device->GetTransform(type, &current))) {
    ERROR_WARNING("Cannot 'GetTransform'.");
  } else if (std::memcmp(&current, matrix, sizeof current) == 0) {
    return 1;
  }
  if (platform::Failed(device->SetTransform(type, *matrix))) {
    ERROR_WARNING("Cannot 'SetTransform'.");
    return 0;
  }
  return 1;
}

int Mesh_SetTextureStageState(uint32_t type, uint32_t value) {
  // The type is used as an index into the stages table below, so it must be inside it.
  if (type >= MESH_STAGESTATES) {
    ERROR_FATAL("TextureStageState type is out of range");
    return 0;
  }
  render::Device* device = DrawDevice();
  if (!device) return 0;
  uint32_t current = 0;
  if (platform::Failed(device->GetTextureStageState(0, type, &current))) {
    ERROR_WARNING("Cannot 'GetTextureStageState'.");
    // A failed read must not look like a match, or the state would be left unset.
    current = UINT32_MAX;
  }
  if (current == value) return 1;
  if (platform::Failed(device->SetTextureStageState(0, type, value))) {
    ERROR_WARNING("Cannot 'SetTextureStageState'.");
    return 0;
  }
  MeshStageEntry& entry = meshModule.stages[type];
  if (!entry.changed) {
    entry.saved = current;
    entry.changed = 1;
  } else if (entry.saved == current) {
    entry.changed = 0;
  }
  return 1;
}

// ---- Texture-coordinate files ----------------------------------------------------------------

namespace {

enum { ORVIX_LINESIZE = 1024, ORVIX_WORDS = 8, ORVIX_GROWTH = 11, ORVIX_GROWEVERY = 10, ORVIX_MAXPOINTS = 0x10000 };

// The words of a line; missing words are empty texts.
struct OrvixLine {
  // The words point into text, so they are good only until the next line is read into the same
  // struct, and a copy of the struct would still point into the original.
  char text[ORVIX_LINESIZE];
  char* words[ORVIX_WORDS];
};

// The file being read, its name for messages and the number of the line read last.
struct OrvixReader {
  File* file;
  const char* name;
  // Counts empty lines as well, so the number matches what an editor shows.
  int line;
};

// One line of at most size - 1 characters, ended by a line feed, a carriage return and a
// line feed, or a carriage return alone (files saved with the old Macintosh line ends); the
// end is not kept. False at the end of the file.
bool ReadLine(File* file, char* text, int size) {
  int length = 0, c = File_GetC(file);
  if (c < 0) return false;
  for (; c >= 0 && c != '\n' && c != '\r'; c = File_GetC(file)) {
    // Characters past the size are read and dropped, so the next call starts on the next line and
    // not in the middle of this one. With a size of 1024, 1023 characters are kept.
    if (length < size - 1) text[length++] = static_cast<char>(c);
  }
  if (c == '\r') {
    // The character after a carriage return is read to see whether it is the line feed of the same
    // line end. If not, it begins the next line and is put back by stepping one back.
    const int next = File_GetC(file);
    if (next >= 0 && next != '\n') File_Seek(file, -1, SEEK_CUR);
  }
  text[length] = '\0';
  return true;
}

// The next non-empty line, or false at the end of the file.
bool NextLine(OrvixReader& reader, OrvixLine* line) {
  while (ReadLine(reader.file, line->text, ORVIX_LINESIZE)) {
    reader.line++;
    // Only a line without any character is passed over; one that holds just blanks counts as a
    // line.
    if (line->text[0]) return true;
  }
  return false;
}

// The next non-empty line, split into words at runs of white space.
bool NextWords(OrvixReader& reader, OrvixLine* line) {
  if (!NextLine(reader, line)) return false;
  static char empty[1] = "";
  const int count = Util_WSTokenise(line->text, line->words, ORVIX_WORDS);
  // Every slot gets a text, so callers can read a word the line does not have: as a number it
  // counts as 0. The one empty text is shared and must not be written to.
  for (int i = count; i < ORVIX_WORDS; i++) line->words[i] = empty;
  return true;
}

// A positional file that ends before its last corner: what it gave is kept.
bool EndsEarly(const OrvixReader& reader) {
  ERROR_WARNING("%s ends early at line %d: the corners after it keep no coordinates from it", reader.name, reader.line);
  return true;
}

int64_t WordInteger(const char* word) {
  // strtoll sets errno on overflow but never clears it, so an old value has to be removed first.
  // Text without a number gives 0, as does one too large for 64 bits, and "12abc" gives 12.
  errno = 0;
  const long long value = std::strtoll(word, nullptr, 10);
  return errno == ERANGE ? 0 : value;
}

float WordFloat(const char* word) { return std::strtof(word, nullptr); }

bool StartSplits(const LwtObject* object, OrvixSplits* splits) {
  splits->originalCount = object->pointCount;
  splits->growth = 0;
  // Point numbers are 16-bit in the polygons.
  const uint64_t bound = static_cast<uint64_t>(object->pointCount) * MESH_MAXPOLYSPERVETEX;
  const uint64_t most = ORVIX_MAXPOINTS;
  // New point numbers must stay below this. It is the smaller of what 16 bits can name and the
  // number of pairs ReadCoordinates made room for, so a number under it fits both. The product is
  // taken in 64 bits so that it cannot wrap.
  splits->bound = static_cast<uint32_t>(bound < most ? bound : most);
  // Only the original points need a mark, since points made by splitting count as seen from the
  // start.
  splits->seen = static_cast<uint8_t*>(Mem_Alloc(object->pointCount ? object->pointCount : 1));
  if (!splits->seen) return false;
  std::memset(splits->seen, 0, object->pointCount ? object->pointCount : 1);
  return true;
}

void SetImageName(LwtObject* object, int64_t surface, const char* name) {
  if (surface < 0 || surface >= object->surfaceCount) return;
  // The copy is made before the old name is freed, so a failed copy keeps the old name.
  char* copy = Lwt_StrDup(name);
  if (!copy) return;
  Mem_Free(object->surfaces[surface].textureName);
  object->surfaces[surface].textureName = copy;
}

bool CountMismatch(const OrvixReader& reader, int64_t given, uint32_t held, const char* message) {
  // The file's number is signed and 64 bits wide, so -1 does not pass for a count of 4294967295.
  // True means that the reading must stop.
  if (given == held) return false;
  ERROR_FATAL("%s (%s, line %d)", message, reader.name, reader.line);
  return true;
}

// Keyword lines, the state they set and the corners they give.
bool ReadKeywords(LwtObject* object, float* coordinates, OrvixSplits* splits, OrvixReader& reader) {
  OrvixLine line;
  // What these hold stays in force until a keyword changes it, so a VERT_CUV line applies to the
  // polygon, corner and channel named last. A file that names none works on number 0 of each.
  int64_t surface = 0, polygon = 0, corner = 0, channel = 0;
  if (!NextLine(reader, &line)) return true;  // the first line is not read
  while (NextWords(reader, &line)) {
    const char* keyword = line.words[0];
    const int64_t number = WordInteger(line.words[1]);
    if (std::strcmp(keyword, "VERSION") == 0) {
      if (number != 4) {
        ERROR_FATAL("Incorrect Orvix file version (%s, line %d)", reader.name, reader.line);
        return false;
      }
    } else if (std::strcmp(keyword, "SURFACE_COUNT") == 0) {
      if (CountMismatch(reader, number, object->surfaceCount, "Invalid/Incorrect Orvix file (Surface count mismatch)"))
        return false;
    } else if (std::strcmp(keyword, "SURFACE") == 0) {
      surface = number;
    } else if (std::strcmp(keyword, "SURFACE_IMAGE_FILE") == 0) {
      // The name fills the whole next line and may contain blanks, so it is not split into words.
      // It is read for the other channels too, or it would be taken for a keyword line.
      if (!NextLine(reader, &line)) return true;
      if (channel == 0) SetImageName(object, surface, line.text);
    } else if (std::strcmp(keyword, "POLY_COUNT") == 0) {
      if (CountMismatch(reader, number, object->polygonCount, "Invalid/Incorrect Orvix file (Poly count mismatch)"))
        return false;
    } else if (std::strcmp(keyword, "POLY") == 0) {
      polygon = number;
    } else if (std::strcmp(keyword, "POLY_VERT_COUNT") == 0) {
      // The count of a polygon the object does not have cannot be checked.
      if (polygon >= 0 && polygon < object->polygonCount &&
          CountMismatch(reader, number, static_cast<uint32_t>(object->polygons[polygon].vertexCount),
                        "Invalid/Incorrect Orvix file (Poly vertex count mismatch)"))
        return false;
    } else if (std::strcmp(keyword, "VERT") == 0) {
      corner = number;
    } else if (std::strcmp(keyword, "VERT_CUV") == 0) {
      // The range is tested before the numbers are narrowed, as 4294967296 would otherwise become
      // polygon 0. Only channel 0 is used, and v changes its sign on the way in.
      if (channel == 0 && polygon >= 0 && polygon <= UINT32_MAX && corner >= 0 && corner <= UINT32_MAX &&
          !Mesh_SetVertexUV(object, coordinates, splits, static_cast<uint32_t>(polygon), static_cast<uint32_t>(corner),
                            WordFloat(line.words[1]), -WordFloat(line.words[2])))
        return false;
    } else if (std::strcmp(keyword, "CHANNEL") == 0) {
      channel = number;
    }
  }
  return true;
}

// The positional form: version, surface count, names, image names, polygon count, then
// per polygon a header "index count" and one "u v" line per corner.
bool ReadPositional(LwtObject* object, float* coordinates, OrvixSplits* splits, OrvixReader& reader) {
  OrvixLine line;
  // Two lines are taken in turn: the version, whose value is not used here, and the surface count,
  // which stays in line for the next test.
  if (!NextWords(reader, &line) || !NextWords(reader, &line)) return EndsEarly(reader);
  if (CountMismatch(reader, WordInteger(line.words[0]), object->surfaceCount, "Orvix file corrupt.")) return false;
  // The surface names are only stepped over, because surfaces are matched by their position.
  for (uint32_t s = 0; s < object->surfaceCount; s++)
    if (!NextLine(reader, &line)) return EndsEarly(reader);
  for (uint32_t s = 0; s < object->surfaceCount; s++) {
    if (!NextWords(reader, &line)) return EndsEarly(reader);
    // Only the first word is used, so an image name in this form ends at its first blank.
    SetImageName(object, s, line.words[0]);
  }
  if (!NextWords(reader, &line)) return EndsEarly(reader);
  if (CountMismatch(reader, WordInteger(line.words[0]), object->polygonCount, "Orvix file corrupt.")) return false;
  for (uint32_t p = 0; p < object->polygonCount; p++) {
    if (!NextWords(reader, &line)) return EndsEarly(reader);
    const int64_t index = WordInteger(line.words[0]);
    const int64_t count = WordInteger(line.words[1]);
    const bool known = index >= 0 && index < object->polygonCount;
    // The corners of a polygon the object does not have are passed over.
    if (known && CountMismatch(reader, count, static_cast<uint32_t>(object->polygons[index].vertexCount),
                               "Orvix file corrupt."))
      return false;
    for (int64_t c = 0; c < count; c++) {
      // The line is read even for an unknown polygon, because its corners must be consumed for the
      // next header to be found. A negative count runs the loop no times.
      if (!NextWords(reader, &line)) return EndsEarly(reader);
      if (known && !Mesh_SetVertexUV(object, coordinates, splits, static_cast<uint32_t>(index),
                                     static_cast<uint32_t>(c), WordFloat(line.words[0]), -WordFloat(line.words[1])))
        return false;
    }
  }
  return true;
}

using OrvixForm = bool (*)(LwtObject*, float*, OrvixSplits*, OrvixReader&);

OrvixReader StartReading(const LwtObject* object) {
  // Going back to the start lets the same file be read more than once: Mesh_ReadOrvix looks at two
  // lines and then the chosen form begins again from the first.
  File_Seek(object->uvFile, 0, SEEK_SET);
  return OrvixReader{object->uvFile, object->uvName ? object->uvName : "the .uv file", 0};
}

bool ReadFromStart(LwtObject* object, float* coordinates, OrvixForm form) {
  if (!object || !object->uvFile || !coordinates) return false;
  OrvixReader reader = StartReading(object);
  OrvixSplits splits = {};
  if (!StartSplits(object, &splits)) return false;
  const bool read = form(object, coordinates, &splits, reader);
  // The marks serve a single reading and are freed whether it worked or not. Changes already made
  // to the object stay.
  Mem_Free(splits.seen);
  return read;
}

}  // namespace

// A point holds one texture pair, yet polygons that meet there may want different ones. With 4
// points, a corner on point 2 giving (0.5, 0.5) is simply stored. A later polygon giving (0.25,
// 0.5) for point 2 gets point 4, a copy of point 2, its corner is pointed at 4, and pointCount
// becomes 5. False means that reading must stop.
bool Mesh_SetVertexUV(LwtObject* object, float* coordinates, OrvixSplits* splits, uint32_t polygon, uint32_t corner,
                      float u, float v) {
  // Numbers outside the object write nothing.
  if (polygon >= object->polygonCount || corner >= static_cast<uint32_t>(object->polygons[polygon].vertexCount))
    return true;
  uint16_t* index = &object->polygons[polygon].indices[corner];
  const uint32_t point = *index;
  // Points made by splitting have their coordinates from the start.
  const bool seen = point >= splits->originalCount || splits->seen[point];
  if (!seen) {
    coordinates[2 * point] = u;
    coordinates[2 * point + 1] = v;
    splits->seen[point] = 1;
    return true;
  }
  // A corner that agrees with the pair already stored shares the point. The comparison is with
  // this point only, so another corner on it that repeats a split-off pair gets one more point.
  if (coordinates[2 * point] == u && coordinates[2 * point + 1] == v) return true;
  const uint32_t added = object->pointCount;
  if (added >= splits->bound) {
    ERROR_FATAL("MESH_MAXPOLYSPERVETEX too small");
    return false;
  }
  // Room is made for 11 more points at every tenth split. Starting from 4 points the array holds
  // 15; ten splits bring the count to 14, growth is back to 0 and the next split makes room for
  // 25.
  if (splits->growth == 0) {
    void* grown = Mem_ReAlloc(object->points, (static_cast<size_t>(object->pointCount) + ORVIX_GROWTH) * sizeof(LwtPoint));
    if (!grown) {
      ERROR_FATAL("Memory allocation error");
      return false;
    }
    object->points = static_cast<LwtPoint*>(grown);
  }
  // Copied only after the array may have moved, and by number, since a pointer taken before the
  // realloc could be stale.
  object->points[added] = object->points[point];
  *index = static_cast<uint16_t>(added);
  coordinates[2 * added] = u;
  coordinates[2 * added + 1] = v;
  object->pointCount++;
  splits->growth = (splits->growth + 1) % ORVIX_GROWEVERY;
  return true;
}

bool Mesh_ReadOrvixKeywords(LwtObject* object, float* coordinates) {
  return ReadFromStart(object, coordinates, ReadKeywords);
}

bool Mesh_ReadOrvix(LwtObject* object, float* coordinates) {
  if (!object || !object->uvFile || !coordinates) return false;
  OrvixReader reader = StartReading(object);
  OrvixLine first, second;
  // The keyword form is known by its second non-empty line, which must be exactly this text.
  // Anything else, including a file of one line, is read as the positional form.
  const bool keywords =
      NextLine(reader, &first) && NextLine(reader, &second) && std::strcmp(second.text, "VERSION 4") == 0;
  return keywords ? Mesh_ReadOrvixKeywords(object, coordinates) : ReadFromStart(object, coordinates, ReadPositional);
}

// ---- LightWave mesh build ------------------------------------------------------------------------

namespace {

enum {
  LW_FLAG_COLOURHIGHLIGHTS = 0x8,
  LW_FLAG_KEEPCOLOUR = 0x80,
  LW_FLAG_DOUBLESIDED = 0x100,
  LW_FLAG_ADDITIVE = 0x200,
  LW_TEXTURE_XAXIS = 0x1,
  LW_TEXTURE_YAXIS = 0x2,
  MESH_MAXSEQUENCE = 100,
  MESH_NAMESIZE = 256,
};

// What one build works with: per point its running normal, per surface its vertices (one
// per distinct point) and its triangle corners.
struct MeshBuild {
  // The object is the caller's; the arrays belong to the build and go in FreeBuild. Between two
  // surfaces every entry of vertexOf must be -1.
  LwtObject* object;
  float* coordinates;  // (u, v) per point from the ".uv" file, or null
  Vec3* normals;       // per point
  uint32_t* triangleCounts;  // per surface
  int32_t* vertexOf;   // per point: its vertex in the surface being built, or -1
};

Vec3 PointOf(const LwtObject* object, uint32_t point) {
  const LwtPoint& p = object->points[point];
  return {p.x, p.y, p.z};
}

// The normal of a polygon's first three points; false for a face without area.
bool FaceNormal(const LwtObject* object, const LwtPolygon& polygon, Vec3* normal) {
  const Vec3 p0 = PointOf(object, polygon.indices[0]), p1 = PointOf(object, polygon.indices[1]),
             p2 = PointOf(object, polygon.indices[2]);
  Vec3 e0, e1, cross;
  Vec3_Subtract(&e0, &p1, &p0);
  Vec3_Subtract(&e1, &p2, &p1);
  Vec3_Cross(&cross, &e0, &e1);
  const float length = std::sqrt(cross.x * cross.x + cross.y * cross.y + cross.z * cross.z);
  // Written as a negation so that NaN is refused as well. Points on one line, or two equal
  // neighbours, give length 0 and no normal.
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  Math_TriangleNormal(normal, &p0, &p1, &p2);
  return true;
}

// The triangles a polygon gives: a fan from its first corner; none below three points.
uint32_t TrianglesOf(const LwtPolygon& polygon) { return polygon.vertexCount >= 3 ? polygon.vertexCount - 2 : 0; }

// Corner c of a polygon's triangle list (0, 1, 2, 0, 2, 3, ...).
uint32_t FanCorner(uint32_t triangle, uint32_t corner) { return corner == 0 ? 0 : triangle + corner; }

// Every corner a polygon contributes adds its face normal to the point's running normal,
// which is normalised again at once: later faces weigh more, as the objects were made for.
void SumNormals(MeshBuild* build) {
  LwtObject* object = build->object;
  for (uint32_t p = 0; p < object->polygonCount; p++) {
    const LwtPolygon& polygon = object->polygons[p];
    if (polygon.vertexCount != 3 && polygon.vertexCount != 4)
      ERROR_WARNING("Mesh contains polys which are not triples or quads.");
    Vec3 face;
    // Tested first because FaceNormal reads three corners, which a smaller polygon does not have.
    // Polygons of five or more corners get the warning but are still used as a fan.
    const uint32_t triangles = TrianglesOf(polygon);
    if (!triangles || !FaceNormal(object, polygon, &face)) continue;
    for (uint32_t t = 0; t < triangles; t++) {
      for (uint32_t c = 0; c < 3; c++) {
        Vec3& sum = build->normals[polygon.indices[FanCorner(t, c)]];
        const Vec3 added = {sum.x + face.x, sum.y + face.y, sum.z + face.z};
        const float length = std::sqrt(added.x * added.x + added.y * added.y + added.z * added.z);
        // Faces along x, y and z, in that order, give (1, 0, 0), then about (0.71, 0.71, 0), then
        // (0.5, 0.5, 0.71), so the last weighs most. In a quad, corners 0 and 2 lie in both
        // triangles and take the face twice. Opposite faces cancel to zero instead of dividing by
        // it.
        sum = length > 0.0f ? Vec3{added.x / length, added.y / length, added.z / length} : Vec3{0.0f, 0.0f, 0.0f};
      }
    }
  }
  // A point that no face gave a normal, or whose faces cancel, faces up.
  for (uint32_t i = 0; i < object->pointCount; i++)
    if (build->normals[i].x == 0.0f && build->normals[i].y == 0.0f && build->normals[i].z == 0.0f)
      build->normals[i] = {0.0f, 1.0f, 0.0f};
}

// Polygons without area still give their triangles (so that every surface's index list
// matches its triangle count), only no normal.
void CountTriangles(MeshBuild* build) {
  // The counts fix the room BuildSurface gives to a surface, so they must follow the same fan rule
  // as CollectCorners. Each polygon's surface has to be below surfaceCount, as it is used as an
  // index.
  const LwtObject* object = build->object;
  for (uint32_t s = 0; s < object->surfaceCount; s++) build->triangleCounts[s] = 0;
  for (uint32_t p = 0; p < object->polygonCount; p++)
    build->triangleCounts[object->polygons[p].surface] += TrianglesOf(object->polygons[p]);
}

float PlanarComponent(float value, float centre, float size) {
  // The centre maps to 0.5 and the edges to 0 and 1: with centre 2 and size 4, a value of 3 gives
  // 0.75. A size of 0 puts everything in the middle and avoids the division.
  return size != 0.0f ? (value - centre) / size + 0.5f : 0.5f;
}

void ApplySurface(Mesh* mesh, int group, const LwtSurface& surface, const MeshSurfaceInfo& info) {
  uint32_t renderFlags = (surface.surfaceFlags & LW_FLAG_ADDITIVE) ? 0x2800u : 0x3000u;
  if (surface.surfaceFlags & LW_FLAG_DOUBLESIDED) renderFlags |= MESHRENDER_NOCULL;
  // Must come before the alpha value at the end, which is classed by the group's own flags. They
  // are never zero here, so these groups always draw with their own states.
  Mesh_SetGroupRenderDesc(mesh, group, renderFlags);
  // A sequence shows its first frame until a texture time is applied.
  if ((info.textureFlags & LWT_TEXTUREFLAG_SEQUENCE) && info.sequenceCount)
    Mesh_SetGroupTexture(mesh, group, &info.sequence[0]);
  else if (info.texture)
    Mesh_SetGroupTexture(mesh, group, info.texture);
  const float r = info.red, g = info.green, b = info.blue;
  Mesh_SetGroupColour(mesh, group, r * info.diffuse, g * info.diffuse, b * info.diffuse, MESHCOLOUR_DIFFUSE);
  Mesh_SetGroupColour(mesh, group, r * info.luminosity, g * info.luminosity, b * info.luminosity, MESHCOLOUR_EMISSIVE);
  if (info.surfaceFlags & LW_FLAG_COLOURHIGHLIGHTS)
    Mesh_SetGroupColour(mesh, group, r * info.specular, g * info.specular, b * info.specular, MESHCOLOUR_SPECULAR);
  else
    Mesh_SetGroupColour(mesh, group, info.specular, info.specular, info.specular, MESHCOLOUR_SPECULAR);
  Mesh_SetGroupMaterialValue(mesh, group, info.gloss * 10.0f, MESHVALUE_POWER);
  // A transparency of 0.25 becomes alpha 0.75, which sends the group to the post-render pass; full
  // transparency becomes alpha 0, and the group is not drawn at all.
  Mesh_SetGroupMaterialValue(mesh, group, 1.0f - info.transparency, MESHVALUE_ALPHA);
}

// The corners of one surface's triangles: each distinct point becomes a vertex in the order
// of first use (points), and indices name those vertices. Answers the vertex count.
uint32_t CollectCorners(MeshBuild* build, uint32_t surface, uint32_t* points, uint32_t* indices) {
  const LwtObject* object = build->object;
  uint32_t vertexCount = 0, written = 0;
  for (uint32_t p = 0; p < object->polygonCount; p++) {
    const LwtPolygon& polygon = object->polygons[p];
    if (polygon.surface != surface) continue;
    for (uint32_t t = 0; t < TrianglesOf(polygon); t++) {
      for (uint32_t c = 0; c < 3; c++) {
        const uint32_t point = polygon.indices[FanCorner(t, c)];
        // A quad on points 7, 3, 9, 4 is cut into 7 3 9 and 7 9 4. It fills points with 7, 3, 9, 4
        // and indices with 0 1 2 0 2 3, and the answer is 4. A point used by several polygons of
        // the surface is entered once.
        if (build->vertexOf[point] < 0) {
          build->vertexOf[point] = static_cast<int32_t>(vertexCount);
          points[vertexCount++] = point;
        }
        indices[written++] = static_cast<uint32_t>(build->vertexOf[point]);
      }
    }
  }
  // Only the entries this surface used are reset, which is less work than clearing the table for
  // every surface.
  for (uint32_t v = 0; v < vertexCount; v++) build->vertexOf[points[v]] = -1;  // ready for the next surface
  return vertexCount;
}

// Positions, point normals and texture coordinates (from the ".uv" file, else the surface's
// planar mapping) of a group's vertices.
bool SetSurfaceVertices(MeshBuild* build, Mesh* mesh, uint32_t surface, const uint32_t* points, uint32_t count) {
  const LwtObject* object = build->object;
  // The count must not be zero, since malloc may answer null for zero bytes and that would pass
  // for a failure. BuildSurface calls this only when there are vertices.
  Vec3* positions = static_cast<Vec3*>(Mem_Alloc(sizeof(Vec3) * count));
  const Vec3** normals = static_cast<const Vec3**>(Mem_Alloc(sizeof(Vec3*) * count));
  float* uvs = static_cast<float*>(Mem_Alloc(sizeof(float) * 2 * count));
  const bool made = positions && normals && uvs;
  for (uint32_t v = 0; made && v < count; v++) {
    positions[v] = PointOf(object, points[v]);
    // Normals are kept per point of the object, so where two surfaces meet their separate vertices
    // get the same normal and the shading runs on across the border.
    normals[v] = &build->normals[points[v]];
    if (build->coordinates) uvs[2 * v] = build->coordinates[2 * points[v]], uvs[2 * v + 1] = build->coordinates[2 * points[v] + 1];
  }
  if (made && !build->coordinates) {
    const LwtSurface& s = object->surfaces[surface];
    Mesh_MapPlanarUV(count, positions, uvs, s.textureSize[0], s.textureSize[1], s.textureSize[2], s.textureCentre[0],
                     s.textureCentre[1], s.textureCentre[2], s.textureFlags);
  }
  if (made) Mesh_SetVerticesVNT(mesh, static_cast<int>(surface), 0, count, positions, normals, uvs);
  Mem_Free(positions);
  Mem_Free(normals);
  Mem_Free(uvs);
  return made;
}

// One surface's group, numbered as the surface.
bool BuildSurface(MeshBuild* build, Mesh* mesh, uint32_t surface) {
  const uint32_t indexCount = build->triangleCounts[surface] * 3;
  const size_t room = indexCount ? indexCount : 1;
  uint32_t* indices = static_cast<uint32_t*>(Mem_Alloc(sizeof(uint32_t) * room));
  // As large as the index list, because at worst each corner is a point of its own.
  uint32_t* points = static_cast<uint32_t*>(Mem_Alloc(sizeof(uint32_t) * room));
  bool built = indices && points;
  if (built) {
    const uint32_t vertexCount = CollectCorners(build, surface, points, indices);
    // Mesh_ParseLWO looks groups up by surface number, so the number given must be the surface's.
    // That holds only if the mesh had no groups before and every surface, even one without
    // polygons, gets one.
    built = Mesh_AddGroup(mesh, vertexCount, indexCount / 3, 3, indices) == static_cast<int>(surface) &&
            (!vertexCount || SetSurfaceVertices(build, mesh, surface, points, vertexCount));
  }
  Mem_Free(indices);
  Mem_Free(points);
  return built;
}

void FreeBuild(MeshBuild* build) {
  Mem_Free(build->coordinates);
  Mem_Free(build->normals);
  Mem_Free(build->triangleCounts);
  Mem_Free(build->vertexOf);
}

// The ".uv" file's coordinates, indexed by point number (split points included).
bool ReadCoordinates(MeshBuild* build) {
  LwtObject* object = build->object;
  // Sized from the count before reading, since splitting raises pointCount while the buffer stays
  // where it is. StartSplits limits the new points to the same product.
  const size_t pairs = static_cast<size_t>(object->pointCount) * MESH_MAXPOLYSPERVETEX;
  build->coordinates = static_cast<float*>(Mem_Alloc(sizeof(float) * 2 * (pairs ? pairs : 1)));
  if (!build->coordinates) return false;
  // Corners the file says nothing about keep (0, 0).
  std::memset(build->coordinates, 0, sizeof(float) * 2 * pairs);
  return Mesh_ReadOrvix(object, build->coordinates);
}

// The name of a file without its folder.
const char* FileNameOf(const char* path) {
  const char* name = path;
  // C:\art\wood.bmp gives wood.bmp, a plain name comes back unchanged, and a path that ends in a
  // separator gives an empty name.
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

// Loads the frames of a numbered texture sequence; false after the fatal error for a name
// that has no number.
bool LoadSequence(const char* directory, const char* fileName, MeshSurfaceInfo* info) {
  char name[MESH_NAMESIZE], base[MESH_NAMESIZE], frame[MESH_NAMESIZE];
  Util_StrNCpy(name, fileName, sizeof name);
  char* dot = std::strrchr(name, '.');
  // The name is cut at the dot in the copy, so the extension is taken from the original text at
  // the same place.
  const char* extension = dot ? fileName + (dot - name) : "";
  if (dot) *dot = '\0';
  int number = 0, digits = 0;
  if (!Mesh_GetSequenceBase(name, base, sizeof base, &number, &digits)) {
    ERROR_FATAL("Error loading texture sequence \"%s\".", name);
    return false;
  }
  info->sequence = static_cast<Container_Texture*>(Mem_Alloc(sizeof(Container_Texture) * MESH_MAXSEQUENCE));
  if (!info->sequence) return false;
  for (int k = 0; k < MESH_MAXSEQUENCE; k++) {
    char numbered[MESH_NAMESIZE];
    Mesh_MakeSequenceName(base, numbered, sizeof numbered, &number, digits);
    std::snprintf(frame, sizeof frame, "%s%s", numbered, extension);
    Container_Texture* loaded = Mesh_LoadTexture(directory, frame, nullptr, nullptr);
    // The sequence ends at the first frame that cannot be loaded. For fire07.bmp the frames tried
    // are fire07.bmp, fire08.bmp and so on, up to 100 of them.
    if (!loaded) break;
    // The surface reference moves into the array with the copied record, so only the record's
    // memory is freed and the surface is not released.
    info->sequence[info->sequenceCount++] = *loaded;
    Mem_Free(loaded);
  }
  // An array without frames is dropped, so that sequence and sequenceCount agree. Otherwise it is
  // cut to its length, and should that fail the larger block simply stays.
  if (!info->sequenceCount) {
    Mem_Free(info->sequence);
    info->sequence = nullptr;
  } else if (void* cut = Mem_ReAlloc(info->sequence, sizeof(Container_Texture) * info->sequenceCount)) {
    info->sequence = static_cast<Container_Texture*>(cut);
  }
  return true;
}

}  // namespace

Mesh* Mesh_Load(const char* name, scene::Frame* frame, int noTexture) {
  if (!name) return nullptr;
  LwtObject* object = nullptr;
  if (!Lwt_Load(name, &object, 0) || !object) return nullptr;
  Mesh* mesh = Mesh_CreateOnFrame(frame, nullptr, MESHRENDER_DEVICEMATRIX | MESHRENDER_ALPHABLEND, nullptr, 2);
  char directory[MESH_PATHSIZE];
  Util_StrNCpy(directory, name, sizeof directory);
  // Cuts the path right after its last separator. That separator has to stay, because texture
  // paths are made by putting the file name straight behind the directory.
  directory[FileNameOf(directory) - directory] = '\0';
  if (mesh && !Mesh_ParseLWO(directory, mesh, object, noTexture)) {
    // The mesh has its single count from creation, so this brings it to 0 and FreeSource clears
    // away whatever groups and surface information had been built.
    Mesh_RemoveFromFrame(mesh, frame);
    mesh = nullptr;
  }
  // The mesh has its own copies of everything it took from the object, so the object goes in
  // either case.
  Lwt_Free(object);
  return mesh;
}

int Mesh_ParseLWO(const char* directory, Mesh* mesh, LwtObject* object, int noTexture) {
  if (!mesh || !object) return 0;
  if (!object->surfaceCount) {
    ERROR_FATAL("LightWave object must contain at least one surface.");
    return 0;
  }
  MeshBuild build = {object, nullptr, nullptr, nullptr, nullptr};
  // The coordinates must be read before anything is sized by pointCount, because reading them can
  // add points to the object.
  bool built = !object->uvFile || ReadCoordinates(&build);
  if (built) {
    // One extra entry keeps the request above zero bytes for an object without points.
    build.normals = static_cast<Vec3*>(Mem_Alloc(sizeof(Vec3) * (object->pointCount + 1)));
    build.triangleCounts = static_cast<uint32_t*>(Mem_Alloc(sizeof(uint32_t) * object->surfaceCount));
    build.vertexOf = static_cast<int32_t*>(Mem_Alloc(sizeof(int32_t) * (object->pointCount + 1)));
    mesh->surfaceInfo = static_cast<MeshSurfaceInfo*>(Mem_Alloc(sizeof(MeshSurfaceInfo) * object->surfaceCount));
    built = build.normals && build.triangleCounts && build.vertexOf && mesh->surfaceInfo;
  }
  if (built) {
    std::memset(build.normals, 0, sizeof(Vec3) * object->pointCount);
    std::memset(mesh->surfaceInfo, 0, sizeof(MeshSurfaceInfo) * object->surfaceCount);
    // Set only after the records are cleared, because FreeSurfaceInfo walks this many of them and
    // would otherwise follow stray pointers after a failure.
    mesh->surfaceCount = object->surfaceCount;
    for (uint32_t i = 0; i < object->pointCount; i++) build.vertexOf[i] = -1;
    CountTriangles(&build);
    SumNormals(&build);
    Mesh_GetSurfInfo(directory, object, mesh->surfaceInfo, noTexture);
  }
  for (uint32_t s = 0; built && s < object->surfaceCount; s++) {
    built = BuildSurface(&build, mesh, s);
    if (!built) break;
    ApplySurface(mesh, static_cast<int>(s), object->surfaces[s], mesh->surfaceInfo[s]);
    // Looked up anew in each round, as adding a group can move the array. Mesh_ApplyTextureTime
    // finds the frames of a sequence through this link.
    mesh->groups[s].surfaceInfo = &mesh->surfaceInfo[s];
  }
  FreeBuild(&build);
  // On failure the mesh keeps what was built so far, and the caller has to remove it, as Mesh_Load
  // does.
  return built ? 1 : 0;
}

// Expects cleared records: texture, sequence and sequenceCount are written only for surfaces that
// load a picture, and must read as empty for the rest.
void Mesh_GetSurfInfo(const char* directory, LwtObject* object, MeshSurfaceInfo* info, int noTexture) {
  for (uint32_t s = 0; s < object->surfaceCount; s++) {
    const LwtSurface& surface = object->surfaces[s];
    MeshSurfaceInfo& out = info[s];
    const float red = surface.red / 256.0f, green = surface.green / 256.0f, blue = surface.blue / 256.0f;
    out.red = red, out.green = green, out.blue = blue;
    if (surface.textureName && surface.textureName[0] && !noTexture) {
      const char* fileName = FileNameOf(surface.textureName);
      if (surface.textureFlags & LWT_TEXTUREFLAG_SEQUENCE)
        LoadSequence(directory, fileName, &out);
      else
        out.texture = Mesh_LoadTexture(directory, fileName, nullptr, nullptr);
      // A textured surface starts from white so that its colour does not tint the picture. With a
      // diffuse of 1 the group is then exactly white and draws its texture alone.
      if (!(surface.surfaceFlags & LW_FLAG_KEEPCOLOUR)) out.red = out.green = out.blue = 1.0f;
    }
    out.diffuse = surface.diffuse;
    out.luminosity = surface.luminosity;
    out.specular = surface.specular;
    out.gloss = surface.gloss;
    out.transparency = surface.transparency;
    out.surfaceFlags = surface.surfaceFlags;
    out.textureFlags = surface.textureFlags;
    out.frameOffset = 0;
  }
}

int Mesh_GetSequenceBase(const char* name, char* base, int baseSize, int* start, int* digits) {
  if (!name || !base || baseSize <= 0) return 0;
  const int length = static_cast<int>(std::strlen(name));
  int first = length;
  while (first > 0 && name[first - 1] >= '0' && name[first - 1] <= '9') first--;
  const int count = length - first;
  // fire07 has its digits from position 4, which gives the base fire, start 7 and 2 digits. A name
  // without a number at its end, one made of digits only, or a base that does not fit is refused.
  if (count == 0 || first == 0 || first >= baseSize) return 0;
  std::memcpy(base, name, first);
  base[first] = '\0';
  // A number too long for an int has no frame that could follow it.
  if (count > 9) return 0;
  if (digits) *digits = count;
  if (start) *start = std::atoi(name + first);
  return 1;
}

void Mesh_MakeSequenceName(const char* base, char* out, int outSize, int* number, int digits) {
  if (!out || outSize <= 0 || !number) return;
  // The number keeps all its digits when it outgrows the width (99, then 100).
  const int length =
      std::snprintf(out, static_cast<size_t>(outSize), "%s%0*d", base ? base : "", digits > 0 ? digits : 1, *number);
  if (length < 0 || length >= outSize) out[0] = '\0';  // a cut name would name another file
  (*number)++;
}

// Projects the points along one axis. By default u comes from x and v from y; the X flag takes u
// from z instead, and the Y flag takes v from z. With centre 0 and size 2 on each axis, the point
// (1, 0, -1) gives (1, 0.5) by default and (0, 0.5) with the X flag.
void Mesh_MapPlanarUV(uint32_t count, const Vec3* positions, float* uvs, float sizeX, float sizeY, float sizeZ,
                      float centreX, float centreY, float centreZ, uint32_t textureFlags) {
  for (uint32_t i = 0; i < count; i++) {
    const float h = PlanarComponent(positions[i].z, centreZ, sizeZ);
    uvs[2 * i] = (textureFlags & LW_TEXTURE_XAXIS) ? h : PlanarComponent(positions[i].x, centreX, sizeX);
    uvs[2 * i + 1] = (textureFlags & LW_TEXTURE_YAXIS) ? h : PlanarComponent(positions[i].y, centreY, sizeY);
  }
}
