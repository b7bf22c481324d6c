// Mesh: first cut of the module; the bodies follow.
#include "Mesh.h"

#include "Containers.h"
#include "Lwt.h"
#include "platform/scene/UserVisual.h"

int Mesh_Initialise(const char* sharedTextureDirectory) { return {};}
void Mesh_Shutdown(void) {}
int Mesh_CreateGlobalMaterial(void) { return {};}
int Mesh_SetMaterial(const platform::render::MaterialDesc* material) { return {};}
Mesh* Mesh_CreateOnFrame(platform::scene::Frame* frame, MeshRenderCallbackFn renderCallback, uint32_t renderFlags,
                         void* renderData, int type) { return {};}
Mesh* Mesh_Clone(Mesh* mesh, platform::scene::Frame* frame) { return {};}
void Mesh_AddToContainer(Container* container, Mesh* mesh) {}
void Mesh_RemoveFromFrame(Mesh* mesh, platform::scene::Frame* frame) {}
void Mesh_Remove(Mesh* mesh) {}
int Mesh_AddGroup(Mesh* mesh, uint32_t vertexCount, uint32_t faceCount, uint32_t verticesPerFace,
                  const uint32_t* faceData) { return {};}
uint32_t Mesh_GetGroupCount(Mesh* mesh) { return {};}
int Mesh_GetGroup(Mesh* mesh, int group, uint32_t* vertexCount, uint32_t* faceCount, uint32_t* verticesPerFace,
                  uint32_t* faceDataSize, uint32_t* faceData) { return {};}
void Mesh_SetGroupRenderDesc(Mesh* mesh, int group, uint32_t renderFlags) {}
void Mesh_Scale(Mesh* mesh, float x, float y, float z) {}
int Mesh_SetVertices(Mesh* mesh, int group, uint32_t first, uint32_t count,
                     const platform::scene::SceneVertex* vertices) { return {};}
int Mesh_GetVertices(Mesh* mesh, int group, uint32_t first, uint32_t count, platform::scene::SceneVertex* vertices) { return {};}
int Mesh_SetVerticesVNT(Mesh* mesh, int group, uint32_t first, uint32_t count, const Vec3* positions,
                        const Vec3* const* normals, const float* uvs) { return {};}
int Mesh_SetVerticesPointNormals(Mesh* mesh, int group, uint32_t first, uint32_t count, const Vec3* positions,
                                 const Vec3* point, const float* uvs) { return {};}
int Mesh_SetVerticesSameNormal(Mesh* mesh, int group, uint32_t first, uint32_t count, const Vec3* positions,
                               const Vec3* normal, const float* uvs) { return {};}
int Mesh_IsGroupHidden(Mesh* mesh, int group) { return {};}
void Mesh_HideGroup(Mesh* mesh, int group, int hide) {}
void Mesh_Hide(Mesh* mesh, int hide) {}
void Mesh_SetGroupColour(Mesh* mesh, int group, float r, float g, float b, int type) {}
void Mesh_GetGroupColour(Mesh* mesh, int group, float* r, float* g, float* b, int type) {}
void Mesh_SetGroupMaterialValue(Mesh* mesh, int group, float value, int type) {}
void Mesh_GetGroupMaterialValue(Mesh* mesh, int group, float* value, int type) {}
const platform::render::MaterialDesc* Mesh_GetGroupMaterial(Mesh* mesh, int group) { return {};}
Container_Texture* Mesh_LoadTexture(const char* directory, const char* fileName, int* width, int* height) { return {};}
void Mesh_SetGroupTexture(Mesh* mesh, int group, const Container_Texture* texture) {}
void Mesh_FreeGroupTexture(Mesh* mesh, int group) {}
void Mesh_SetGroupD3DTexture(Mesh* mesh, int group, platform::render::Texture* texture) {}
int Mesh_ReplaceTextures(const char* prefix, const char* directory, const char* newPrefix) { return {};}
int Mesh_GetTextureListCount(int list) { return {};}
const MeshTextureEntry* Mesh_GetTextureList(int list) { return {};}
void Mesh_SetTextureTime(Mesh* mesh, float time) {}
int Mesh_ApplyTextureTime(Mesh* mesh, float time) { return {};}
void Mesh_SetTextureFrameCallback(Mesh* mesh, MeshTextureFrameFn callback, void* data) {}
void Mesh_SetAmbientLight(float r, float g, float b) {}
void Mesh_SetIdentityMatrix(platform::render::Matrix* matrix) {}
void Mesh_SetTranslationMatrix(platform::render::Matrix* matrix, const Vec3* vector) {}
int Mesh_RenderCallback(platform::scene::UserVisual* visual, void* mesh, platform::scene::UserVisualReason reason,
                        platform::scene::Device* device, platform::scene::Viewport* viewport) { return {};}
void Mesh_AddToPostRenderList(Mesh* mesh, const platform::render::Matrix* world) {}
void Mesh_ClearPostRenderList(void) {}
int Mesh_PostRenderAll(Viewport* viewport) { return {};}
void Mesh_SetMeshRenderDesc(Mesh* mesh, Viewport* viewport, const platform::render::Matrix* matrix, int alphaPass) {}
void Mesh_SetRenderDesc(uint32_t renderFlags, const platform::render::Matrix* matrix, int alphaPass) {}
void Mesh_SetAlphaRender(uint32_t sourceBlend, uint32_t destinationBlend) {}
int Mesh_RenderGroups(Mesh* mesh, const platform::render::Matrix* matrix, int alphaPass) { return {};}
int Mesh_IsGroupVisible(const MeshGroup* group) { return {};}
int Mesh_RenderGroup(Mesh* mesh, int group, const platform::render::Matrix* matrix, int alphaPass) { return {};}
int Mesh_SetGroupRenderStates(Mesh* mesh, int group, const platform::render::Matrix* matrix, int alphaPass) { return {};}
int Mesh_DrawGroup(Mesh* mesh, int group) { return {};}
void Mesh_StoreTextureAndMaterial(void) {}
void Mesh_RestoreTextureAndMaterial(void) {}
int Mesh_SetCurrentViewport(Viewport* viewport) { return {};}
int Mesh_SetCurrentD3DViewport(platform::scene::Viewport* viewport) { return {};}
int Mesh_SetTransform(uint32_t type, const platform::render::Matrix* matrix) { return {};}
int Mesh_SetTextureStageState(uint32_t type, uint32_t value) { return {};}
Mesh* Mesh_Load(const char* name, platform::scene::Frame* frame, int noTexture) { return {};}
int Mesh_ParseLWO(const char* directory, Mesh* mesh, LwtObject* object, int noTexture) { return {};}
void Mesh_GetSurfInfo(const char* directory, LwtObject* object, MeshSurfaceInfo* info, int noTexture) {}
int Mesh_GetSequenceBase(const char* name, char* base, int baseSize, int* start, int* digits) { return {};}
void Mesh_MakeSequenceName(const char* base, char* out, int outSize, int* number, int digits) {}
void Mesh_MapPlanarUV(uint32_t count, const Vec3* positions, float* uvs, float sizeX, float sizeY, float sizeZ,
                      float centreX, float centreY, float centreZ, uint32_t textureFlags) {}
