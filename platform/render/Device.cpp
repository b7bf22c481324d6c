// The immediate device: state kept here, drawing done by OpenGL into a framebuffer of
// the render target's size. The framebuffer and the target surface's CPU pixels are kept
// in step lazily (see Impl's SurfaceLink operations).
#include "Device.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "GlState.h"
#include "Shaders.h"
#include "platform/display/GlProgram.h"
#include "platform/display/PixelConvert.h"
#include "platform/window/Window.h"

namespace platform::render {

using display::PixelFormat;

namespace {
uint64_t gFrameReadBacks = 0;  // counted for the benchmarks
}  // namespace

// ---- Small helpers ---------------------------------------------------------------------------

Matrix Matrix::Identity() {
  Matrix m = {};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

Matrix MultiplyMatrix(const Matrix& a, const Matrix& b) {
  Matrix r = {};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

float BitsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

uint32_t VertexSize(uint32_t fvf) {
  uint32_t size = 0;
  if ((fvf & FVF_XYZ) && (fvf & FVF_XYZRHW)) return 0;
  if (fvf & FVF_XYZ) size += 12;
  else if (fvf & FVF_XYZRHW) size += 16;
  else return 0;
  if (fvf & FVF_NORMAL) size += 12;
  if (fvf & FVF_RESERVED1) size += 4;
  if (fvf & FVF_DIFFUSE) size += 4;
  if (fvf & FVF_SPECULAR) size += 4;
  const uint32_t textures = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
  if (textures > 8) return 0;
  return size + textures * 8;
}

namespace {

// Areas of a picture written since it was last sent, kept apart while there is room.
struct DirtyAreas {
  static constexpr uint32_t kMost = 8;
  Rect areas[kMost] = {};
  uint32_t count = 0;
};

int64_t AreaOf(const Rect& r) { return static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top); }

bool Touch(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Areas that touch become one, so every pixel is sent once; with no room left, the new
// area joins the one whose bounds grow least.
void AddDirtyArea(DirtyAreas& dirty, Rect area) {
  if (Empty(area)) return;
  for (uint32_t i = 0; i < dirty.count;) {
    if (Touch(dirty.areas[i], area)) {
      area = Union(area, dirty.areas[i]);
      dirty.areas[i] = dirty.areas[--dirty.count];
      i = 0;
    } else {
      ++i;
    }
  }
  if (dirty.count < DirtyAreas::kMost) {
    dirty.areas[dirty.count++] = area;
    return;
  }
  uint32_t best = 0;
  int64_t bestGrowth = INT64_MAX;
  for (uint32_t i = 0; i < dirty.count; ++i) {
    const int64_t growth = AreaOf(Union(dirty.areas[i], area)) - AreaOf(dirty.areas[i]);
    if (growth < bestGrowth) best = i, bestGrowth = growth;
  }
  const Rect merged = Union(dirty.areas[best], area);
  dirty.areas[best] = dirty.areas[--dirty.count];
  AddDirtyArea(dirty, merged);
}

// Handles of textures and materials, shared by every device.
std::unordered_map<uint32_t, Texture*> gTextureHandles;
std::unordered_map<const Surface*, Texture*> gSurfaceTextures;
std::unordered_map<uint32_t, Material*> gMaterialHandles;
uint32_t gNextTextureHandle = 1;
uint32_t gNextMaterialHandle = 1;
// Live devices: a change to a shared material or light sends what every device has waiting.
std::vector<Device*> gDevices;

template <typename Map>
uint32_t NewHandle(Map& map, uint32_t& next) {
  while (next == 0 || map.count(next)) ++next;
  return next++;
}

ColourValue ColourFromWord(uint32_t colour) {
  return {((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
          ((colour >> 24) & 0xFF) / 255.0f};
}

GLenum BlendFactor(uint32_t blend) {
  switch (blend) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum CompareFunction(uint32_t cmp) {
  switch (cmp) {
    case CMP_NEVER: return GL_NEVER;
    case CMP_LESS: return GL_LESS;
    case CMP_EQUAL: return GL_EQUAL;
    case CMP_LESSEQUAL: return GL_LEQUAL;
    case CMP_GREATER: return GL_GREATER;
    case CMP_NOTEQUAL: return GL_NOTEQUAL;
    case CMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum AddressMode(uint32_t mode) {
  switch (mode) {
    case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// The inverse transpose of a matrix's upper 3 x 3 part, in the device's row layout.
void NormalMatrix(const Matrix& world, float out[9]) {
  const float(*m)[4] = world.m;
  const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  if (std::fabs(det) < 1e-20f) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) out[r * 3 + c] = m[r][c];
    return;
  }
  const float inv = 1.0f / det;
  // Cofactor matrix / det = inverse transpose.
  const float cof[3][3] = {
      {c00, c01, c02},
      {m[0][2] * m[2][1] - m[0][1] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1]},
      {m[0][1] * m[1][2] - m[0][2] * m[1][1], m[0][2] * m[1][0] - m[0][0] * m[1][2], m[0][0] * m[1][1] - m[0][1] * m[1][0]}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r * 3 + c] = cof[r][c] * inv;
}

// The camera position: the translation of the inverse of a rigid view matrix.
Vector EyeFromView(const Matrix& view) {
  const float(*m)[4] = view.m;
  const float tx = m[3][0], ty = m[3][1], tz = m[3][2];
  // For v * R + t = 0 with orthonormal R: v = -t * R^T.
  return {-(tx * m[0][0] + ty * m[0][1] + tz * m[0][2]), -(tx * m[1][0] + ty * m[1][1] + tz * m[1][2]),
          -(tx * m[2][0] + ty * m[2][1] + tz * m[2][2])};
}

}  // namespace

// The states and the picture that waiting draws were given. These may change in between
// and change back (the mesh module and the scene layer each restore their own after every
// mesh), so the next draw, rather than the change, decides whether waiting ones go first.
struct Device::States {
  uint32_t fvf = 0, flags = 0;
  uint32_t renderStates[RENDERSTATE_COUNT] = {};
  uint32_t lightStates[LIGHTSTATE_COUNT] = {};
  uint32_t stageStates[TSS_COUNT] = {};
  Texture* texture = nullptr;
  MaterialDesc material = {};  // of the material handle's material then (it may be set anew)
};

// What a kept draw takes from the states of its moment: the world matrix's rows, the normal
// matrix's columns and the picture's layer.
struct KeptInstance {
  float world[16];
  float normal[9];
  float layer;
};

// Waiting opaque kept draws that test and write depth, by their states: where each one's
// indices and vertices are in the store of the format, and its instance. The draws of a
// batch may differ in world matrix and in the layer of one array texture; batches go to
// OpenGL in the order they were begun.
struct Device::KeptBatch {
  States states;
  std::vector<GLsizei> counts;
  std::vector<const void*> offsets;
  std::vector<GLint> bases;
  std::vector<KeptInstance> instances;
};

// ---- OpenGL side of a device -----------------------------------------------------------------

class Device::Impl final : public display::SurfaceLink {
 public:
  enum class Newest { Both, Memory, Frame };

  explicit Impl(Device* device) : device_(device) {}
  ~Impl() override;

  bool Create(uint32_t width, uint32_t height);
  // Before 3D work: the context, and the CPU pixels when they are newer.
  bool Begin();
  void FrameChanged() { newest_ = Newest::Frame; }
  void BindTarget();

  void PullToMemory() override;
  void MemoryChanged(const Rect& area) override;
  uint32_t CurrentTexture() override {
    device_->FlushDraws();
    return Begin() ? colour_ : 0;
  }
  void SurfaceDestroyed() override { surface_ = nullptr; }
  bool DrawBlit(const Rect& dest, const Rect& clip, display::Surface* source, const Rect& sourceArea,
                const display::ColourKey* key) override;

  // Pictures blitted into the frame, as textures: by the source's serial, with the content
  // version and key they were made from.
  struct BlitTexture {
    GLuint name = 0;
    uint64_t version = 0;
    bool keyed = false;
    uint32_t keyLow = 0, keyHigh = 0;
  };
  std::unordered_map<uint64_t, BlitTexture> blitTextures_;
  GLuint blitProgram_ = 0, blitArray_ = 0, blitBuffer_ = 0, blitIndices_ = 0;
  // Blits waiting to go to OpenGL as one draw: of one picture, cut to one rectangle, each a
  // strip of four vertices (x, y, u, v) apart from the next by the restart index. Blits wait
  // only while no draw of the device waits, and go before the device's next draw.
  struct Blits {
    GLuint texture = 0;
    Rect clip = {};
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
  } blits_;
  void FlushBlits();
  GLint blitScreen_ = -1;
  bool BlitReady();
  GLuint BlitTextureOf(display::Surface* source, const display::ColourKey* key);

  Device* device_;
  display::Surface* surface_ = nullptr;
  Newest newest_ = Newest::Memory;
  // The areas of the CPU pixels newer than the frame while newest_ is Memory. The HUD
  // writes a few small pictures far apart: sending their areas rather than the rows
  // between them saves most of the transfer.
  DirtyAreas dirty_;
  void Upload(const Rect& area);
  uint32_t width_ = 0, height_ = 0;
  GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
  GLuint vertexArray_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
  uint32_t boundFvf_ = 0;
  std::vector<uint8_t> staging_;
  using Instance = KeptInstance;
  using States = Device::States;
  // Triangle lists or strips of equal states waiting to go to OpenGL as one draw, in order:
  // vertices copied, indices moved past the vertices before them, strips apart by the
  // restart index.
  static constexpr uint16_t kRestartIndex = 0xFFFF;
  struct Pending {
    uint32_t mode = GL_TRIANGLES, vertexCount = 0;  // vertexCount counts kept draws' too
    States states;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<float> layers;  // per vertex
    bool kept = false;          // kept draws wait in keptBatches_ instead
  } pending_;
  using KeptBatch = Device::KeptBatch;
  std::vector<KeptBatch> keptBatches_;
  size_t keptBatchCount_ = 0, lastKeptBatch_ = 0;
  // The instances of the kept draws of one flush, by mesh group, and where each group's start.
  GLuint instanceBuffer_ = 0;
  std::vector<Instance> instances_;
  struct InstancedDraw {
    GLsizei count;
    const void* offset;
    GLint base;
    uint32_t first, instances;
  };
  std::vector<InstancedDraw> instancedDraws_;
  std::vector<uint32_t> drawGroup_;
  // Kept draws: the vertices and indices of mesh groups, drawn again frame after frame,
  // stay in OpenGL buffers, one store per vertex format. A store is only ever appended to,
  // so draws still waiting in the renderer never see their bytes change; a CPU copy of what
  // it holds tells whether a draw's bytes are still the ones kept. When a store is full it
  // starts again empty (in new storage), larger when it filled up soon after the last time.
  struct KeptKey {
    const void* vertices;
    const uint16_t* indices;
    uint32_t vertexCount, indexCount;
    bool operator==(const KeptKey& o) const {
      return vertices == o.vertices && indices == o.indices && vertexCount == o.vertexCount &&
             indexCount == o.indexCount;
    }
  };
  struct KeptKeyHash {
    size_t operator()(const KeptKey& k) const {
      return std::hash<const void*>()(k.vertices) ^ (std::hash<const void*>()(k.indices) * 31u) ^
             (static_cast<size_t>(k.vertexCount) << 20) ^ k.indexCount;
    }
  };
  struct KeptPlace {
    uint32_t baseVertex = 0, firstIndex = 0;
  };
  struct KeptStore {
    GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
    uint32_t stride = 0;
    uint32_t vertexRoom = 0, indexRoom = 0;  // what the buffers hold, in vertices and indices
    uint32_t vertexUsed = 0, indexUsed = 0;
    uint64_t emptiedAtFrame = 0;
    std::vector<uint8_t> vertexCopy;
    std::vector<uint16_t> indexCopy;
    std::unordered_map<KeptKey, KeptPlace, KeptKeyHash> places;
  };
  std::unordered_map<uint32_t, KeptStore> kept_;
  uint64_t keptUploadBytes_ = 0;
  uint64_t frames_ = 0;  // scenes ended
  KeptStore* KeptStoreOf(uint32_t fvf);
  void GroupKeptDraws(const KeptBatch& batch);
  // Per-vertex layers for a draw of the stream (when they differ), else the constant one.
  GLuint layerBuffer_ = 0;
  bool layerStream_ = false;
  void SetLayerStream(const float* layers, uint32_t vertexCount);
  void DrawInstances();
  // Where a draw's bytes are kept, appending them when they are not; false when the store
  // has no room left (the caller sends what waits and calls EmptyKeptStore).
  bool Keep(KeptStore& store, const KeptKey& key, KeptPlace* place);
  // Starts a store again in new storage with room for at least the given counts; false when
  // that is more than a store may hold.
  bool EmptyKeptStore(KeptStore& store, uint32_t vertices, uint32_t indices);
  // The first failure of waiting draws, answered by EndScene.
  Result deferredFailure_ = Result::Ok;
  // Uniform locations of a variant of the pipeline program (-1 for those it has not).
  struct Uniforms {
    GLint uAlphaRef, uAmbient, uClip, uEye, uFogColour, uLightCount, uMatAmbient, uMatDiffuse, uMatEmissive, uMatPower,
        uMatSpecular, uPixel, uProjection, uTableFog, uTextureFactor, uVertexFog, uView;
    GLint uLightType[16], uLightColour[16], uLightPosition[16], uLightDirection[16], uLightRange[16],
        uLightSpot[16], uLightSpecular[16];
  };
  struct Program {
    GLuint name;
    Uniforms u;
    gl::Uniforms values;  // what its uniforms hold
  };
  // The variants made so far, by key; compiled at their first draw.
  std::unordered_map<uint64_t, Program> programs_;
  // The program of a variant, in use; null when it does not build.
  Program* Use(const PipelineVariant& variant);
};

namespace {

Device::Impl::Uniforms FindUniforms(GLuint program) {
  Device::Impl::Uniforms u = {};
#define FIND(name) u.name = glGetUniformLocation(program, #name)
  FIND(uAlphaRef);
  FIND(uAmbient);
  FIND(uClip);
  FIND(uEye);
  FIND(uFogColour);
  FIND(uLightCount);
  FIND(uMatAmbient);
  FIND(uMatDiffuse);
  FIND(uMatEmissive);
  FIND(uMatPower);
  FIND(uMatSpecular);
  FIND(uPixel);
  FIND(uProjection);
  FIND(uTableFog);
  FIND(uTextureFactor);
  FIND(uVertexFog);
  FIND(uView);
#undef FIND
  const char* arrays[] = {"uLightType", "uLightColour", "uLightPosition", "uLightDirection", "uLightRange", "uLightSpot",
                          "uLightSpecular"};
  GLint* targets[] = {u.uLightType, u.uLightColour, u.uLightPosition, u.uLightDirection, u.uLightRange, u.uLightSpot,
                      u.uLightSpecular};
  for (int a = 0; a < 7; ++a)
    for (int i = 0; i < 16; ++i) {
      char name[48];
      std::snprintf(name, sizeof(name), "%s[%d]", arrays[a], i);
      targets[a][i] = glGetUniformLocation(program, name);
    }
  return u;
}

GLuint LinkPipeline(const PipelineVariant& variant) {
  const GLuint program = display::LinkProgram(PipelineVertexSource(variant).c_str(),
                                              PipelineFragmentSource(variant).c_str(), "render");
  if (!program) return 0;
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
  gl::Forget();
  return program;
}

}  // namespace

Device::Impl::Program* Device::Impl::Use(const PipelineVariant& variant) {
  const uint64_t key = variant.Key();
  auto found = programs_.find(key);
  if (found == programs_.end()) {
    const GLuint name = LinkPipeline(variant);
    if (!name) return nullptr;
    found = programs_.emplace(key, Program{name, FindUniforms(name), {}}).first;
  }
  gl::UseProgram(found->second.name);
  return &found->second;
}

bool Device::Impl::Create(uint32_t width, uint32_t height) {
  width_ = width;
  height_ = height;
  glGenTextures(1, &colour_);
  glBindTexture(GL_TEXTURE_2D, colour_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  // The context is shared: another device's scissor box and masks would leave part of the
  // new depth buffer as it came, so the clear covers all of it.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFFFFFFFF);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  // The variant of the default states, made now so that a device is only answered when
  // its shaders build.
  PipelineVariant defaults = {};
  defaults.vertexMode = VERTEXMODE_LIT;
  defaults.textured = true;
  defaults.colourOp[0] = TOP_MODULATE;
  defaults.colourOp[1] = defaults.alphaOp[1] = TA_TEXTURE;
  defaults.colourOp[2] = TA_CURRENT;
  defaults.alphaOp[0] = TOP_SELECTARG1;
  if (!Use(MakeVariant(defaults))) return false;
  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &vertexBuffer_);
  glGenBuffers(1, &indexBuffer_);
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glPrimitiveRestartIndex(kRestartIndex);
  gl::Forget();
  return glGetError() == GL_NO_ERROR;
}

Device::Impl::~Impl() {
  if (surface_ && surface_->GetLink() == this) surface_->SetLink(nullptr);
  if (!window::AcquireGLContext()) return;
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (colour_) glDeleteTextures(1, &colour_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
  if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
  if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
  if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
  if (layerBuffer_) glDeleteBuffers(1, &layerBuffer_);
  for (const auto& entry : kept_) {
    glDeleteBuffers(1, &entry.second.vertexBuffer);
    glDeleteBuffers(1, &entry.second.indexBuffer);
    glDeleteVertexArrays(1, &entry.second.vertexArray);
  }
  for (const auto& entry : programs_) glDeleteProgram(entry.second.name);
  for (const auto& entry : blitTextures_) glDeleteTextures(1, &entry.second.name);
  if (blitProgram_) glDeleteProgram(blitProgram_);
  if (blitBuffer_) glDeleteBuffers(1, &blitBuffer_);
  if (blitIndices_) glDeleteBuffers(1, &blitIndices_);
  if (blitArray_) glDeleteVertexArrays(1, &blitArray_);
  gl::Forget();
}

// ---- Pictures blitted into the frame ------------------------------------------------------------

namespace {

// Pixel positions with the frame's row 0 as the surface's top row (as the read-back takes it).
const char* const kBlitVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec2 aPosition;\n"
    "layout(location = 1) in vec2 aTexCoord;\n"
    "uniform vec2 uScreen;\n"
    "out vec2 vTexCoord;\n"
    "void main() {\n"
    "  vTexCoord = aTexCoord;\n"
    "  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";
const char* const kBlitFragment =
    "#version 330 core\n"
    "in vec2 vTexCoord;\n"
    "uniform sampler2D uPicture;\n"
    "out vec4 fragColour;\n"
    "void main() {\n"
    "  vec4 c = texture(uPicture, vTexCoord);\n"
    "  if (c.a < 0.5) discard;\n"
    "  fragColour = vec4(c.rgb, 1.0);\n"
    "}\n";

}  // namespace

bool Device::Impl::BlitReady() {
  if (blitProgram_) return true;
  blitProgram_ = display::LinkProgram(kBlitVertex, kBlitFragment, "blit");
  if (!blitProgram_) return false;
  blitScreen_ = glGetUniformLocation(blitProgram_, "uScreen");
  gl::UseProgram(blitProgram_);
  glUniform2f(blitScreen_, static_cast<float>(width_), static_cast<float>(height_));
  glGenVertexArrays(1, &blitArray_);
  glGenBuffers(1, &blitBuffer_);
  glGenBuffers(1, &blitIndices_);
  gl::BindVertexArray(blitArray_);
  gl::BindArrayBuffer(blitBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, blitIndices_);
  glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
  return true;
}

// The source's picture as RGBA, its keyed pixels transparent; made again when it changed.
GLuint Device::Impl::BlitTextureOf(display::Surface* source, const display::ColourKey* key) {
  BlitTexture& entry = blitTextures_[source->Serial()];
  const bool keyed = key != nullptr;
  const uint32_t low = keyed ? key->low : 0, high = keyed ? key->high : 0;
  if (entry.name && entry.version == source->ContentVersion() && entry.keyed == keyed && entry.keyLow == low &&
      entry.keyHigh == high)
    return entry.name;
  // Waiting blits show the picture as it was.
  if (entry.name == blits_.texture) FlushBlits();
  const display::PixelFormat& format = source->GetPixelFormat();
  display::Palette* palette = nullptr;
  const display::PaletteEntry* entries = nullptr;
  if (source->GetPalette(&palette) == Result::Ok && palette) entries = palette->Entries();
  const uint32_t w = source->GetWidth(), h = source->GetHeight(), bytes = format.BytesPerPixel();
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = source->RawBits() + static_cast<size_t>(y) * source->GetPitch();
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t value = display::ReadPixel(row + static_cast<size_t>(x) * bytes, format.bitCount);
      uint8_t* out = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      display::PixelToRGBA(format, entries, value, out);
      out[3] = keyed && value >= low && value <= high ? 0 : 255;
    }
  }
  if (palette) palette->Release();
  if (!entry.name) glGenTextures(1, &entry.name);
  gl::BindTexture(GL_TEXTURE_2D, entry.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, rgba.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  entry.version = source->ContentVersion();
  entry.keyed = keyed;
  entry.keyLow = low;
  entry.keyHigh = high;
  return entry.name;
}

bool Device::Impl::DrawBlit(const Rect& dest, const Rect& clip, display::Surface* source, const Rect& sourceArea,
                            const display::ColourKey* key) {
  // Only while the frame is the newest picture and the source is a plain CPU picture.
  if (newest_ != Newest::Frame || !surface_ || !source || source == surface_ || source->GetLink()) return false;
  if (display::Empty(clip)) return true;
  // Draws given before go first; waiting blits of another picture or rectangle too.
  device_->FlushPending();
  if (!window::AcquireGLContext() || !BlitReady()) return false;
  gl::CheckOthers();
  const GLuint texture = BlitTextureOf(source, key);
  // A blit that the clip rectangle leaves whole needs no cut: it goes with other such blits.
  const Rect whole = {0, 0, static_cast<int32_t>(width_), static_cast<int32_t>(height_)};
  const Rect cut = clip.left <= dest.left && clip.top <= dest.top && clip.right >= dest.right && clip.bottom >= dest.bottom
                       ? whole
                       : clip;
  if (!blits_.indices.empty() && (blits_.texture != texture || blits_.clip.left != cut.left ||
                                  blits_.clip.top != cut.top || blits_.clip.right != cut.right ||
                                  blits_.clip.bottom != cut.bottom))
    FlushBlits();
  blits_.texture = texture;
  blits_.clip = cut;
  const float sw = static_cast<float>(source->GetWidth()), sh = static_cast<float>(source->GetHeight());
  const float x0 = static_cast<float>(dest.left), x1 = static_cast<float>(dest.right);
  const float y0 = static_cast<float>(dest.top), y1 = static_cast<float>(dest.bottom);
  const float u0 = static_cast<float>(sourceArea.left) / sw, u1 = static_cast<float>(sourceArea.right) / sw;
  const float v0 = static_cast<float>(sourceArea.top) / sh, v1 = static_cast<float>(sourceArea.bottom) / sh;
  const float quad[16] = {x0, y0, u0, v0, x1, y0, u1, v0, x0, y1, u0, v1, x1, y1, u1, v1};
  const uint16_t first = static_cast<uint16_t>(blits_.vertices.size() / 4);
  if (!blits_.indices.empty()) blits_.indices.push_back(kRestartIndex);
  for (uint16_t i = 0; i < 4; ++i) blits_.indices.push_back(static_cast<uint16_t>(first + i));
  blits_.vertices.insert(blits_.vertices.end(), quad, quad + 16);
  // A full strip store goes now.
  if (blits_.vertices.size() / 4 + 4 >= kRestartIndex) FlushBlits();
  return true;
}

// The waiting blits as one draw of strips, without depth, blending or culling.
void Device::Impl::FlushBlits() {
  if (blits_.indices.empty()) return;
  const Rect& clip = blits_.clip;
  gl::BindFramebuffer(framebuffer_);
  gl::Viewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
  gl::Enable(GL_DEPTH_TEST, false);
  gl::DepthMask(false);
  gl::Enable(GL_BLEND, false);
  gl::Enable(GL_CULL_FACE, false);
  gl::Enable(GL_SCISSOR_TEST, true);
  gl::Scissor(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  gl::UseProgram(blitProgram_);
  gl::BindTexture(GL_TEXTURE_2D, blits_.texture);
  gl::BindVertexArray(blitArray_);
  gl::BindArrayBuffer(blitBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(blits_.vertices.size() * sizeof(float)), blits_.vertices.data(),
               GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(blits_.indices.size() * 2), blits_.indices.data(),
               GL_STREAM_DRAW);
  gl::Enable(GL_PRIMITIVE_RESTART, true);
  glDrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(blits_.indices.size()), GL_UNSIGNED_SHORT, nullptr);
  blits_.vertices.clear();
  blits_.indices.clear();
}

void Device::Impl::MemoryChanged(const Rect& area) {
  // The surface brings its pixels up to date before every write, so when the frame was
  // in step until now only the written area is new.
  if (newest_ != Newest::Memory) dirty_.count = 0;
  newest_ = Newest::Memory;
  AddDirtyArea(dirty_, {std::max(area.left, 0), std::max(area.top, 0),
                        std::min(area.right, static_cast<int32_t>(width_)),
                        std::min(area.bottom, static_cast<int32_t>(height_))});
}

// The CPU pixels of an area into the frame (8-8-8-8 as they are, other formats widened to
// 8-bit RGBA first: quicker than OpenGL's own conversion on the software renderer).
void Device::Impl::Upload(const Rect& area) {
  const PixelFormat& format = surface_->GetPixelFormat();
  const uint32_t width = static_cast<uint32_t>(area.right - area.left);
  const uint32_t rows = static_cast<uint32_t>(area.bottom - area.top);
  const uint8_t* bits = surface_->RawBits() + static_cast<size_t>(area.top) * surface_->GetPitch() +
                        static_cast<size_t>(area.left) * format.BytesPerPixel();
  if (format == PixelFormat::Xrgb8888()) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(surface_->GetPitch() / 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, area.left, area.top, static_cast<GLsizei>(width), static_cast<GLsizei>(rows),
                    GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bits);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return;
  }
  staging_.resize(static_cast<size_t>(width) * rows * 4);
  for (uint32_t y = 0; y < rows; ++y)
    display::RowToRGBA(format, nullptr, bits + static_cast<size_t>(y) * surface_->GetPitch(), width,
                       staging_.data() + static_cast<size_t>(y) * width * 4, nullptr);
  glTexSubImage2D(GL_TEXTURE_2D, 0, area.left, area.top, static_cast<GLsizei>(width), static_cast<GLsizei>(rows),
                  GL_RGBA, GL_UNSIGNED_BYTE, staging_.data());
}

bool Device::Impl::Begin() {
  if (!surface_) return false;
  if (!window::AcquireGLContext()) return false;
  gl::CheckOthers();
  FlushBlits();
  if (newest_ == Newest::Memory) {
    gl::BindTexture(GL_TEXTURE_2D, colour_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (uint32_t i = 0; i < dirty_.count; ++i) Upload(dirty_.areas[i]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    dirty_.count = 0;
    newest_ = Newest::Both;
  }
  return true;
}

void Device::Impl::BindTarget() {
  gl::BindFramebuffer(framebuffer_);
  gl::BindVertexArray(vertexArray_);
}

// The frame into the CPU pixels: read as 8-bit RGBA, cut to the surface's format.
void Device::Impl::PullToMemory() {
  device_->FlushDraws();
  if (newest_ != Newest::Frame || !surface_) return;
  if (!window::AcquireGLContext()) return;
  gl::CheckOthers();
  gl::BindFramebuffer(framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const PixelFormat& format = surface_->GetPixelFormat();
  uint8_t* bits = surface_->RawBits();
  if (format == PixelFormat::Xrgb8888()) {
    glPixelStorei(GL_PACK_ROW_LENGTH, surface_->GetPitch() / 4);
    glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, bits);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  } else {
    // Read in bands of rows, each converted while it is still in the cache.
    constexpr uint32_t kBandRows = 32;
    staging_.resize(static_cast<size_t>(width_) * std::min(kBandRows, height_) * 4);
    for (uint32_t top = 0; top < height_; top += kBandRows) {
      const uint32_t rows = std::min(kBandRows, height_ - top);
      glReadPixels(0, static_cast<GLint>(top), static_cast<GLsizei>(width_), static_cast<GLsizei>(rows), GL_RGBA,
                   GL_UNSIGNED_BYTE, staging_.data());
      for (uint32_t y = 0; y < rows; ++y)
        display::RowFromRGBA(format, nullptr, staging_.data() + static_cast<size_t>(y) * width_ * 4, width_,
                             bits + static_cast<size_t>(top + y) * surface_->GetPitch());
    }
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  newest_ = Newest::Both;
  ++gFrameReadBacks;
}

uint64_t FrameReadBacks() { return gFrameReadBacks; }

// ---- Device ------------------------------------------------------------------------------------

// Mesa's software renderer takes fresh storage for every draw's vertices and gives it back
// when the frame is done. The C library would hand the top of its heap back to the system
// each frame and fault every page in again during the next one, which doubles the CPU time
// of a frame of a few hundred draws; the heap keeps up to 64 MiB instead.
static void KeepHeapBetweenFrames() {
  static bool set = false;
  if (set) return;
  set = true;
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

Device* Device::Create(Surface* target, Result* result) {
  Result dummy;
  Result& answer = result ? *result : dummy;
  if (!target) {
    answer = Result::DisplayInvalidParams;
    return nullptr;
  }
  if (!(target->GetCaps() & display::SURFACECAPS_3DDEVICE)) {
    answer = Result::DisplayInvalidCaps;
    return nullptr;
  }
  if (target->GetPixelFormat().IsPalettised()) {
    answer = Result::DisplayInvalidPixelFormat;
    return nullptr;
  }
  if (target->GetLink()) {
    answer = Result::DisplaySurfaceBusy;  // another device renders into it
    return nullptr;
  }
  if (!window::AcquireGLContext()) {
    answer = Result::DisplayNo3D;
    return nullptr;
  }
  KeepHeapBetweenFrames();
  Device* device = new (std::nothrow) Device();
  if (!device) {
    answer = Result::DisplayOutOfMemory;
    return nullptr;
  }
  device->impl_ = new (std::nothrow) Impl(device);
  if (!device->impl_ || !device->impl_->Create(target->GetWidth(), target->GetHeight())) {
    delete device;
    answer = Result::DisplayNo3D;
    return nullptr;
  }
  device->target_ = target;
  target->AddRef();
  device->impl_->surface_ = target;
  device->impl_->MemoryChanged(
      {0, 0, static_cast<int32_t>(target->GetWidth()), static_cast<int32_t>(target->GetHeight())});
  target->SetLink(device->impl_);
  gDevices.push_back(device);

  // The defaults of the fixed-function pipeline.
  uint32_t* rs = device->renderStates_;
  rs[RENDERSTATE_TEXTUREPERSPECTIVE] = 1;
  rs[RENDERSTATE_ZENABLE] = 1;
  rs[RENDERSTATE_FILLMODE] = FILL_SOLID;
  rs[RENDERSTATE_SHADEMODE] = SHADE_GOURAUD;
  rs[RENDERSTATE_ZWRITEENABLE] = 1;
  rs[RENDERSTATE_LASTPIXEL] = 1;
  rs[RENDERSTATE_TEXTUREMAG] = FILTER_NEAREST;
  rs[RENDERSTATE_TEXTUREMIN] = FILTER_NEAREST;
  rs[RENDERSTATE_SRCBLEND] = BLEND_ONE;
  rs[RENDERSTATE_DESTBLEND] = BLEND_ZERO;
  rs[RENDERSTATE_TEXTUREMAPBLEND] = TBLEND_MODULATE;
  rs[RENDERSTATE_CULLMODE] = CULL_CCW;
  rs[RENDERSTATE_ZFUNC] = CMP_LESSEQUAL;
  rs[RENDERSTATE_ALPHAFUNC] = CMP_ALWAYS;
  rs[RENDERSTATE_TEXTUREADDRESS] = rs[RENDERSTATE_TEXTUREADDRESSU] = rs[RENDERSTATE_TEXTUREADDRESSV] = TADDRESS_WRAP;
  rs[RENDERSTATE_FOGTABLEDENSITY] = FloatBits(1.0f);
  rs[RENDERSTATE_FOGTABLEEND] = FloatBits(1.0f);
  rs[RENDERSTATE_PLANEMASK] = 0xFFFFFFFF;
  rs[RENDERSTATE_STENCILFUNC] = CMP_ALWAYS;
  rs[RENDERSTATE_STENCILMASK] = rs[RENDERSTATE_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs[RENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFF;
  device->lightStates_[LIGHTSTATE_COLORMODEL] = display::COLOURMODEL_RGB;
  device->lightStates_[LIGHTSTATE_FOGDENSITY] = FloatBits(1.0f);
  device->lightStates_[LIGHTSTATE_FOGEND] = FloatBits(1.0f);
  device->lightStates_[LIGHTSTATE_COLORVERTEX] = 1;
  for (uint32_t stage = 0; stage < 8; ++stage) {
    uint32_t* ss = device->stageStates_[stage];
    ss[TSS_COLOROP] = stage == 0 ? TOP_MODULATE : TOP_DISABLE;
    ss[TSS_COLORARG1] = TA_TEXTURE;
    ss[TSS_COLORARG2] = TA_CURRENT;
    ss[TSS_ALPHAOP] = stage == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
    ss[TSS_ALPHAARG1] = TA_TEXTURE;
    ss[TSS_ALPHAARG2] = TA_CURRENT;
    ss[TSS_TEXCOORDINDEX] = stage;
    ss[TSS_ADDRESS] = ss[TSS_ADDRESSU] = ss[TSS_ADDRESSV] = TADDRESS_WRAP;
    ss[TSS_MAGFILTER] = TFG_POINT;
    ss[TSS_MINFILTER] = TFN_POINT;
    ss[TSS_MIPFILTER] = TFP_NONE;
  }
  device->world_ = device->view_ = device->projection_ = Matrix::Identity();
  answer = Result::Ok;
  return device;
}

static void FlushAllDevices() {
  for (Device* device : gDevices) device->FlushDraws();
}

Device::~Device() {
  if (impl_) {
    FlushDraws();
    gDevices.erase(std::remove(gDevices.begin(), gDevices.end(), this), gDevices.end());
  }
  for (Texture*& texture : textures_)
    if (texture) texture->Release();
  if (viewport_) viewport_->Release();
  delete impl_;
  if (target_) target_->Release();
}

uint32_t Device::AddRef() { return ++refCount_; }

uint32_t Device::Release() {
  const uint32_t left = --refCount_;
  if (left == 0) delete this;
  return left;
}

Result Device::GetCaps(DeviceDesc* hardware, DeviceDesc* software) const {
  const display::DeviceInfo info = display::StockDeviceInfo();
  if (hardware) *hardware = info.hardware;
  if (software) *software = info.software;
  return Result::Ok;
}

// Draws may wait across scenes: the pictures of a frame's overlays, each drawn in a scene of
// its own, then go to OpenGL together.
Result Device::BeginScene() { return impl_->Begin() ? Result::Ok : Result::DisplayNo3D; }

Result Device::EndScene() {
  impl_->frames_++;
  const Result failure = impl_->deferredFailure_;
  impl_->deferredFailure_ = Result::Ok;
  return failure;
}

static bool LayersAlike(Texture* a, Texture* b);

// The older states that the first texture stage's states follow: what setting one to a
// value makes of the stage states and of the address render states.
static void FollowStageStates(uint32_t state, uint32_t value, uint32_t* stage, uint32_t* renderStates) {
  switch (state) {
    case RENDERSTATE_TEXTUREADDRESS:
      stage[TSS_ADDRESS] = stage[TSS_ADDRESSU] = stage[TSS_ADDRESSV] = value;
      renderStates[RENDERSTATE_TEXTUREADDRESSU] = renderStates[RENDERSTATE_TEXTUREADDRESSV] = value;
      break;
    case RENDERSTATE_TEXTUREADDRESSU: stage[TSS_ADDRESSU] = value; break;
    case RENDERSTATE_TEXTUREADDRESSV: stage[TSS_ADDRESSV] = value; break;
    case RENDERSTATE_TEXTUREMAG: stage[TSS_MAGFILTER] = value == FILTER_NEAREST ? TFG_POINT : TFG_LINEAR; break;
    case RENDERSTATE_TEXTUREMIN:
      stage[TSS_MINFILTER] = (value == FILTER_NEAREST || value == FILTER_MIPNEAREST || value == FILTER_MIPLINEAR)
                                 ? TFN_POINT
                                 : TFN_LINEAR;
      stage[TSS_MIPFILTER] = (value == FILTER_MIPNEAREST || value == FILTER_LINEARMIPNEAREST) ? TFP_POINT
                             : (value == FILTER_MIPLINEAR || value == FILTER_LINEARMIPLINEAR) ? TFP_LINEAR
                                                                                               : TFP_NONE;
      break;
    case RENDERSTATE_TEXTUREMAPBLEND:
      switch (value) {
        case TBLEND_DECAL:
        case TBLEND_COPY:
          stage[TSS_COLOROP] = TOP_SELECTARG1;
          stage[TSS_ALPHAOP] = TOP_SELECTARG1;
          break;
        case TBLEND_DECALALPHA:
          stage[TSS_COLOROP] = TOP_BLENDTEXTUREALPHA;
          stage[TSS_ALPHAOP] = TOP_SELECTARG2;
          break;
        case TBLEND_MODULATEALPHA:
          stage[TSS_COLOROP] = TOP_MODULATE;
          stage[TSS_ALPHAOP] = TOP_MODULATE;
          break;
        case TBLEND_ADD:
          stage[TSS_COLOROP] = TOP_ADD;
          stage[TSS_ALPHAOP] = TOP_SELECTARG2;
          break;
        default:  // modulate: the texture's alpha when it has one, else the vertex alpha
          stage[TSS_COLOROP] = TOP_MODULATE;
          stage[TSS_ALPHAOP] = TOP_SELECTARG1;
          break;
      }
      stage[TSS_COLORARG1] = stage[TSS_ALPHAARG1] = TA_TEXTURE;
      stage[TSS_COLORARG2] = stage[TSS_ALPHAARG2] = TA_DIFFUSE;
      break;
    default: break;
  }
}

// Waiting draws keep the states they were given (FitsPending); only RENDERSTATE_FLUSHBATCH
// sends them at once.
Result Device::SetRenderState(uint32_t state, uint32_t value) {
  if (state >= RENDERSTATE_COUNT) return Result::DisplayInvalidParams;
  if (state == RENDERSTATE_FLUSHBATCH) FlushDraws();
  if (state == RENDERSTATE_TEXTUREHANDLE) {
    Texture* texture = value ? Texture::FromHandle(value) : nullptr;
    if (value && !texture) return Result::DisplayInvalidParams;
    if (texture) texture->AddRef();
    if (textures_[0]) textures_[0]->Release();
    textures_[0] = texture;
  }
  renderStates_[state] = value;
  FollowStageStates(state, value, stageStates_[0], renderStates_);
  return Result::Ok;
}

Result Device::GetRenderState(uint32_t state, uint32_t* value) const {
  if (state >= RENDERSTATE_COUNT || !value) return Result::DisplayInvalidParams;
  *value = renderStates_[state];
  return Result::Ok;
}

Result Device::SetLightState(uint32_t state, uint32_t value) {
  if (state == 0 || state >= LIGHTSTATE_COUNT) return Result::DisplayInvalidParams;
  if (state == LIGHTSTATE_MATERIAL && value && !gMaterialHandles.count(value)) return Result::DisplayInvalidParams;
  lightStates_[state] = value;  // waiting draws keep theirs (FitsPending)
  return Result::Ok;
}

Result Device::GetLightState(uint32_t state, uint32_t* value) const {
  if (state == 0 || state >= LIGHTSTATE_COUNT || !value) return Result::DisplayInvalidParams;
  *value = lightStates_[state];
  return Result::Ok;
}

Result Device::SetTransform(uint32_t type, const Matrix& matrix) {
  Matrix current;
  // Waiting kept draws took their world matrix with them.
  const bool taken = type == TRANSFORM_WORLD && impl_->pending_.kept;
  if (!taken && GetTransform(type, &current) == Result::Ok && std::memcmp(&current, &matrix, sizeof matrix) != 0)
    FlushDraws();
  switch (type) {
    case TRANSFORM_WORLD: world_ = matrix; return Result::Ok;
    case TRANSFORM_VIEW: view_ = matrix; return Result::Ok;
    case TRANSFORM_PROJECTION: projection_ = matrix; return Result::Ok;
    default: return Result::DisplayInvalidParams;
  }
}

Result Device::GetTransform(uint32_t type, Matrix* out) const {
  if (!out) return Result::DisplayInvalidParams;
  switch (type) {
    case TRANSFORM_WORLD: *out = world_; return Result::Ok;
    case TRANSFORM_VIEW: *out = view_; return Result::Ok;
    case TRANSFORM_PROJECTION: *out = projection_; return Result::Ok;
    default: return Result::DisplayInvalidParams;
  }
}

Result Device::MultiplyTransform(uint32_t type, const Matrix& matrix) {
  Matrix current;
  const Result result = GetTransform(type, &current);
  if (Failed(result)) return result;
  return SetTransform(type, MultiplyMatrix(matrix, current));
}

Result Device::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  if (stage >= 8 || type == 0 || type >= TSS_COUNT) return Result::DisplayInvalidParams;
  // Waiting draws keep the first stage's states they were given (FitsPending).
  if (stage != 0 && stageStates_[stage][type] != value) FlushDraws();
  stageStates_[stage][type] = value;
  if (stage == 0 && type == TSS_ADDRESS) stageStates_[0][TSS_ADDRESSU] = stageStates_[0][TSS_ADDRESSV] = value;
  return Result::Ok;
}

Result Device::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const {
  if (stage >= 8 || type == 0 || type >= TSS_COUNT || !value) return Result::DisplayInvalidParams;
  *value = stageStates_[stage][type];
  return Result::Ok;
}

Result Device::SetTexture(uint32_t stage, Texture* texture) {
  if (stage >= 8) return Result::DisplayInvalidParams;
  // Waiting draws keep the picture they were given (FitsPending).
  if (textures_[stage] != texture && stage != 0) FlushDraws();
  if (texture) texture->AddRef();
  if (textures_[stage]) textures_[stage]->Release();
  textures_[stage] = texture;
  if (stage == 0) renderStates_[RENDERSTATE_TEXTUREHANDLE] = texture ? texture->GetHandle() : 0;
  return Result::Ok;
}

Result Device::GetTexture(uint32_t stage, Texture** out) const {
  if (stage >= 8 || !out) return Result::DisplayInvalidParams;
  *out = textures_[stage];
  if (*out) (*out)->AddRef();
  return Result::Ok;
}

Result Device::CreateMaterial(Material** out) {
  if (!out) return Result::DisplayInvalidParams;
  Material* material = new (std::nothrow) Material();
  if (!material) return Result::DisplayOutOfMemory;
  material->handle_ = NewHandle(gMaterialHandles, gNextMaterialHandle);
  material->device_ = this;
  gMaterialHandles[material->handle_] = material;
  *out = material;
  return Result::Ok;
}

Result Device::CreateLight(Light** out) {
  if (!out) return Result::DisplayInvalidParams;
  *out = new (std::nothrow) Light();
  return *out ? Result::Ok : Result::DisplayOutOfMemory;
}

Result Device::CreateViewport(Viewport** out) {
  if (!out) return Result::DisplayInvalidParams;
  Viewport* viewport = new (std::nothrow) Viewport();
  if (!viewport) return Result::DisplayOutOfMemory;
  viewport->device_ = this;
  viewport->desc_ = {0, 0, target_->GetWidth(), target_->GetHeight(), -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
  *out = viewport;
  return Result::Ok;
}

Result Device::SetCurrentViewport(Viewport* viewport) {
  if (viewport && viewport->device_ != this) return Result::DisplayInvalidParams;
  if (viewport != viewport_ && !SameScreenArea(viewport_, viewport)) FlushDraws();
  if (viewport) viewport->AddRef();
  if (viewport_) viewport_->Release();
  viewport_ = viewport;
  return Result::Ok;
}

// Whether waiting pre-transformed draws, which take nothing from a viewport but the
// rectangle they are cut to, would be drawn alike through the other viewport.
bool Device::SameScreenArea(const Viewport* a, const Viewport* b) const {
  const Impl::Pending& p = impl_->pending_;
  if (!a || !b || !(p.states.fvf & FVF_XYZRHW) || p.kept) return false;
  return a->desc_.x == b->desc_.x && a->desc_.y == b->desc_.y && a->desc_.width == b->desc_.width &&
         a->desc_.height == b->desc_.height;
}

Result Device::SetLights(const LightDesc* lights, uint32_t count) {
  if (count > 8 || (count && !lights)) return Result::DisplayInvalidParams;
  if (count != deviceLightCount_ || (count && std::memcmp(deviceLights_, lights, count * sizeof *lights) != 0)) FlushDraws();
  for (uint32_t i = 0; i < count; ++i) deviceLights_[i] = lights[i];
  deviceLightCount_ = count;
  return Result::Ok;
}

bool Device::LookupMaterial(uint32_t handle, MaterialDesc* out) const {
  auto found = gMaterialHandles.find(handle);
  if (found == gMaterialHandles.end()) return false;
  if (out) *out = found->second->desc_;
  return true;
}

// ---- Drawing -----------------------------------------------------------------------------------

namespace {

// Points the attributes of the bound vertex array at the bound vertex buffer, laid out as
// the format says; absent attributes take their constant defaults.
void SetVertexLayout(uint32_t fvf) {
  const uint32_t stride = VertexSize(fvf);
  uintptr_t offset = 0;
  const bool transformed = (fvf & FVF_XYZRHW) != 0;
  glEnableVertexAttribArray(ATTRIBUTE_POSITION);
  glVertexAttribPointer(ATTRIBUTE_POSITION, transformed ? 4 : 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                        reinterpret_cast<const void*>(offset));
  offset += transformed ? 16 : 12;
  if (fvf & FVF_NORMAL) {
    glEnableVertexAttribArray(ATTRIBUTE_NORMAL);
    glVertexAttribPointer(ATTRIBUTE_NORMAL, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
    offset += 12;
  } else {
    glDisableVertexAttribArray(ATTRIBUTE_NORMAL);
    glVertexAttrib3f(ATTRIBUTE_NORMAL, 0.0f, 0.0f, -1.0f);
  }
  if (fvf & FVF_RESERVED1) offset += 4;
  if (fvf & FVF_DIFFUSE) {
    glEnableVertexAttribArray(ATTRIBUTE_DIFFUSE);
    glVertexAttribPointer(ATTRIBUTE_DIFFUSE, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
    offset += 4;
  } else {
    glDisableVertexAttribArray(ATTRIBUTE_DIFFUSE);
    glVertexAttrib4f(ATTRIBUTE_DIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
  }
  if (fvf & FVF_SPECULAR) {
    glEnableVertexAttribArray(ATTRIBUTE_SPECULAR);
    glVertexAttribPointer(ATTRIBUTE_SPECULAR, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
    offset += 4;
  } else {
    glDisableVertexAttribArray(ATTRIBUTE_SPECULAR);
    glVertexAttrib4f(ATTRIBUTE_SPECULAR, 0.0f, 0.0f, 0.0f, 1.0f);
  }
  if (fvf & FVF_TEXCOUNT_MASK) {
    glEnableVertexAttribArray(ATTRIBUTE_TEXCOORD);
    glVertexAttribPointer(ATTRIBUTE_TEXCOORD, 2, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
  } else {
    glDisableVertexAttribArray(ATTRIBUTE_TEXCOORD);
    glVertexAttrib2f(ATTRIBUTE_TEXCOORD, 0.0f, 0.0f);
  }
}


}  // namespace

Result Device::DrawPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                             uint32_t flags) {
  return DrawIndexedPrimitive(type, fvf, vertices, vertexCount, nullptr, 0, flags);
}

Result Device::DrawIndexedPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                    const uint16_t* indices, uint32_t indexCount, uint32_t flags) {
  const uint32_t stride = VertexSize(fvf);
  if (!stride || !vertices || vertexCount == 0 || vertexCount > 65536) return Result::DisplayInvalidParams;
  if (indices && indexCount == 0) return Result::Ok;
  GLenum mode;
  uint32_t triangles = 0;
  const uint32_t count = indices ? indexCount : vertexCount;
  switch (type) {
    case PT_POINTLIST: mode = GL_POINTS; break;
    case PT_LINELIST: mode = GL_LINES; break;
    case PT_LINESTRIP: mode = GL_LINE_STRIP; break;
    case PT_TRIANGLELIST: mode = GL_TRIANGLES; triangles = count / 3; break;
    case PT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; triangles = count >= 3 ? count - 2 : 0; break;
    case PT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; triangles = count >= 3 ? count - 2 : 0; break;
    default: return Result::DisplayInvalidParams;
  }
  if (indices)
    for (uint32_t i = 0; i < indexCount; ++i)
      if (indices[i] >= vertexCount) return Result::DisplayInvalidParams;
  Result result;
  // Triangles may wait for the next draw of the same states: each OpenGL draw costs far more
  // than its few triangles on the software renderer. One draw of several lists or strips
  // draws, and blends, them in the order given.
  if (mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP) {
    result = QueueDraw(mode, fvf, vertices, vertexCount, indices, indexCount, flags);
  } else {
    FlushDraws();
    result = DrawNow(mode, fvf, vertices, vertexCount, indices, indexCount, flags, true);
  }
  if (result == Result::Ok) triangles_ += triangles;
  return result;
}

// Appends a triangle list or strip to the draws waiting (strips apart by the restart index);
// another kind of primitive, vertex format or draw flags, a full index range, or a texture
// whose picture is to be taken again sends those first. Each draw's vertices carry the layer
// of its picture, so that pictures of one array texture may follow each other.
Result Device::QueueDraw(uint32_t mode, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                         const uint16_t* indices, uint32_t indexCount, uint32_t flags) {
  Impl::Pending& p = impl_->pending_;
  const uint32_t given = indices ? indexCount : vertexCount;
  const uint32_t count = mode == GL_TRIANGLES ? given / 3 * 3 : given;
  if (count < 3) return Result::Ok;
  if (p.vertexCount && (p.kept || p.mode != mode || p.vertexCount + vertexCount > Impl::kRestartIndex ||
                        PictureWillChange() || !Matches(p.states, fvf, flags)))
    FlushDraws();
  // A draw whose own indices reach the restart index goes alone, without restarts.
  if (p.vertexCount == 0 && vertexCount > Impl::kRestartIndex)
    return DrawNow(mode, fvf, vertices, vertexCount, indices, indexCount, flags, true);
  if (p.vertexCount == 0 && !StartPending(fvf, flags)) return Result::DisplayNo3D;
  p.mode = mode;
  Texture* texture = p.states.texture = textures_[0];
  if (texture) texture->Bind();
  const uint32_t stride = VertexSize(fvf);
  const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
  p.vertices.insert(p.vertices.end(), bytes, bytes + static_cast<size_t>(stride) * vertexCount);
  const float layer = texture && texture->IsLayer() ? static_cast<float>(texture->GetLayer()) : 0.0f;
  p.layers.insert(p.layers.end(), vertexCount, layer);
  if (mode == GL_TRIANGLE_STRIP && !p.indices.empty()) p.indices.push_back(Impl::kRestartIndex);
  for (uint32_t i = 0; i < count; ++i) p.indices.push_back(static_cast<uint16_t>(p.vertexCount + (indices ? indices[i] : i)));
  p.vertexCount += vertexCount;
  return Result::Ok;
}

// Whether the texture's picture is to be taken again: draws waiting with the picture as it
// was are sent first.
bool Device::PictureWillChange() const { return textures_[0] && !textures_[0]->PictureTaken(); }

// The first of a run of waiting draws. The picture as it is now is what these draws show,
// whatever happens to it before they are sent.
bool Device::StartPending(uint32_t fvf, uint32_t flags) {
  if (!impl_->Begin()) return false;
  Impl::Pending& p = impl_->pending_;
  p.kept = false;
  TakeStates(p.states, fvf, flags);
  if (p.states.texture) p.states.texture->Bind();
  return true;
}

void Device::TakeStates(States& states, uint32_t fvf, uint32_t flags) const {
  states.fvf = fvf;
  states.flags = flags;
  std::memcpy(states.renderStates, renderStates_, sizeof states.renderStates);
  std::memcpy(states.lightStates, lightStates_, sizeof states.lightStates);
  std::memcpy(states.stageStates, stageStates_[0], sizeof states.stageStates);
  states.texture = textures_[0];
  states.material = {};
  LookupMaterial(lightStates_[LIGHTSTATE_MATERIAL], &states.material);
}

// Whether a draw of the format and flags with the states and the picture in force may wait
// with draws given those states.
bool Device::Matches(const States& states, uint32_t fvf, uint32_t flags) const {
  // The texture handle state follows the picture, which is compared on its own.
  static_assert(RENDERSTATE_TEXTUREHANDLE == 1);
  return states.fvf == fvf && states.flags == flags && states.renderStates[0] == renderStates_[0] &&
         std::memcmp(states.renderStates + 2, renderStates_ + 2,
                     sizeof states.renderStates - 2 * sizeof *states.renderStates) == 0 &&
         std::memcmp(states.lightStates, lightStates_, sizeof states.lightStates) == 0 &&
         std::memcmp(states.stageStates, stageStates_[0], sizeof states.stageStates) == 0 &&
         (states.texture == textures_[0] || LayersAlike(states.texture, textures_[0])) && SameMaterial(states.material);
}

bool Device::SameMaterial(const MaterialDesc& material) const {
  MaterialDesc now = {};
  LookupMaterial(lightStates_[LIGHTSTATE_MATERIAL], &now);
  return std::memcmp(&now, &material, sizeof now) == 0;
}

// Swaps the states of waiting draws with those in force: given true to draw them (with the
// material as it was then), false to have those in force back.
void Device::SwapStates(States& states, bool given) {
  std::swap(renderStates_, states.renderStates);
  std::swap(lightStates_, states.lightStates);
  std::swap(stageStates_[0], states.stageStates);
  std::swap(textures_[0], states.texture);
  givenMaterial_ = given ? &states.material : nullptr;
}

// Whether a kept draw with the texture b may wait with kept draws of the texture a: both
// layers of one array texture, alike in what chooses the program.
static bool LayersAlike(Texture* a, Texture* b) {
  return a && b && a->IsLayer() && b->IsLayer() && a->GetName() == b->GetName() && b->PictureTaken() &&
         a->HasAlpha() == b->HasAlpha() && a->GetSurface()->HasColourKey() == b->GetSurface()->HasColourKey();
}

Result Device::DrawIndexedPrimitiveKept(uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                        const uint16_t* indices, uint32_t indexCount, uint32_t flags) {
  const uint32_t stride = VertexSize(fvf);
  if (!stride || !vertices || !indices || vertexCount == 0 || vertexCount > 65536) return Result::DisplayInvalidParams;
  for (uint32_t i = 0; i < indexCount; ++i)
    if (indices[i] >= vertexCount) return Result::DisplayInvalidParams;
  const uint32_t count = indexCount / 3 * 3;
  if (count == 0) return Result::Ok;
  const Result result = QueueKept(fvf, vertices, vertexCount, indices, count, flags);
  if (result == Result::Ok) triangles_ += count / 3;
  return result;
}

uint64_t Device::GetKeptUploadBytes() const { return impl_->keptUploadBytes_; }

// A kept draw. An opaque one that tests and writes depth waits with the kept draws of the
// same states (whatever came between them), as their order changes the picture only where
// two meet at equal depth; any other goes at once, after what waits.
Result Device::QueueKept(uint32_t fvf, const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                         uint32_t indexCount, uint32_t flags) {
  Impl::Pending& p = impl_->pending_;
  const uint32_t* rs = renderStates_;
  const bool any = rs[RENDERSTATE_ZENABLE] && rs[RENDERSTATE_ZWRITEENABLE] && !rs[RENDERSTATE_ALPHABLENDENABLE] &&
                   (rs[RENDERSTATE_ZFUNC] == CMP_LESS || rs[RENDERSTATE_ZFUNC] == CMP_LESSEQUAL);
  if (p.vertexCount && (!any || !p.kept || PictureWillChange())) FlushDraws();
  if (!impl_->Begin()) return Result::DisplayNo3D;
  Impl::KeptStore* store = impl_->KeptStoreOf(fvf);
  if (!store) return Result::DisplayNo3D;
  const Impl::KeptKey key = {vertices, indices, vertexCount, indexCount};
  Impl::KeptPlace place;
  if (!impl_->Keep(*store, key, &place)) {
    // The store is full: what waits uses it, so it goes first.
    FlushDraws();
    if (!impl_->EmptyKeptStore(*store, vertexCount, indexCount) || !impl_->Keep(*store, key, &place))
      return QueueDraw(GL_TRIANGLES, fvf, vertices, vertexCount, indices, indexCount, flags);
  }
  Impl::KeptBatch& batch = KeptBatchFor(fvf, flags);
  Texture* texture = batch.states.texture = textures_[0];
  if (texture) texture->Bind();
  batch.counts.push_back(static_cast<GLsizei>(indexCount));
  batch.offsets.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(place.firstIndex) * 2));
  batch.bases.push_back(static_cast<GLint>(place.baseVertex));
  Impl::Instance instance;
  std::memcpy(instance.world, world_.m, sizeof instance.world);
  NormalMatrix(world_, instance.normal);
  instance.layer = texture && texture->IsLayer() ? static_cast<float>(texture->GetLayer()) : 0.0f;
  batch.instances.push_back(instance);
  p.kept = true;
  p.vertexCount += vertexCount;
  return any ? Result::Ok : FlushDraws();
}

// The waiting batch of kept draws with the states in force (the last one used is tried
// first), or a new one.
Device::Impl::KeptBatch& Device::KeptBatchFor(uint32_t fvf, uint32_t flags) {
  Impl& gl = *impl_;
  if (gl.lastKeptBatch_ < gl.keptBatchCount_ && Matches(gl.keptBatches_[gl.lastKeptBatch_].states, fvf, flags))
    return gl.keptBatches_[gl.lastKeptBatch_];
  for (size_t b = 0; b < gl.keptBatchCount_; ++b)
    if (Matches(gl.keptBatches_[b].states, fvf, flags)) {
      gl.lastKeptBatch_ = b;
      return gl.keptBatches_[b];
    }
  if (gl.keptBatchCount_ == gl.keptBatches_.size()) gl.keptBatches_.emplace_back();
  gl.lastKeptBatch_ = gl.keptBatchCount_++;
  Impl::KeptBatch& batch = gl.keptBatches_[gl.lastKeptBatch_];
  TakeStates(batch.states, fvf, flags);
  batch.counts.clear();
  batch.offsets.clear();
  batch.bases.clear();
  batch.instances.clear();
  return batch;
}

Device::Impl::KeptStore* Device::Impl::KeptStoreOf(uint32_t fvf) {
  KeptStore& store = kept_[fvf];
  if (store.vertexArray) return &store;
  store.stride = VertexSize(fvf);
  glGenVertexArrays(1, &store.vertexArray);
  glGenBuffers(1, &store.vertexBuffer);
  glGenBuffers(1, &store.indexBuffer);
  gl::BindVertexArray(store.vertexArray);
  gl::BindArrayBuffer(store.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, store.indexBuffer);
  SetVertexLayout(fvf);
  // Kept draws are drawn as instances: the world and normal matrices and the layer per instance.
  for (GLuint a = ATTRIBUTE_WORLD; a <= ATTRIBUTE_LAYER; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  if (!EmptyKeptStore(store, 0, 0)) {
    glDeleteBuffers(1, &store.vertexBuffer);
    glDeleteBuffers(1, &store.indexBuffer);
    glDeleteVertexArrays(1, &store.vertexArray);
    kept_.erase(fvf);
    return nullptr;
  }
  return &store;
}

bool Device::Impl::EmptyKeptStore(KeptStore& store, uint32_t vertices, uint32_t indices) {
  // 32 MiB of the usual 32-byte vertices at most.
  constexpr uint32_t kFirstVertices = 1u << 14, kMostVertices = 1u << 20;
  uint32_t vertexRoom = std::max(store.vertexRoom, kFirstVertices);
  uint32_t indexRoom = std::max(store.indexRoom, 3 * kFirstVertices);
  // Full again soon after the last time: the draws of a frame need more room.
  if (store.vertexRoom && frames_ - store.emptiedAtFrame < 60) vertexRoom *= 2, indexRoom *= 2;
  while (vertexRoom < vertices) vertexRoom *= 2;
  while (indexRoom < indices) indexRoom *= 2;
  vertexRoom = std::min(vertexRoom, kMostVertices);
  indexRoom = std::min(indexRoom, 3 * kMostVertices);
  if (vertices > vertexRoom || indices > indexRoom) return false;
  // New storage: draws already sent keep the old. Errors noted before are not this one's.
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
  gl::BindVertexArray(store.vertexArray);
  gl::BindArrayBuffer(store.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(store.stride) * vertexRoom, nullptr, GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexRoom) * 2, nullptr, GL_STATIC_DRAW);
  store.vertexCopy.resize(static_cast<size_t>(store.stride) * vertexRoom);
  store.indexCopy.resize(indexRoom);
  store.vertexRoom = vertexRoom;
  store.indexRoom = indexRoom;
  store.vertexUsed = store.indexUsed = 0;
  store.places.clear();
  store.emptiedAtFrame = frames_;
  if (glGetError() == GL_NO_ERROR) return true;
  // No storage: nothing is kept, and kept draws are drawn as plain ones.
  store.vertexRoom = store.indexRoom = 0;
  return false;
}

namespace {

// Writes bytes into a part of a buffer that no draw sent so far reads: unsynchronised, so
// that the renderer need not finish those draws first.
void WriteUnread(GLenum target, size_t offset, size_t size, const void* bytes) {
  void* to = glMapBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size),
                              GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  if (to) {
    std::memcpy(to, bytes, size);
    glUnmapBuffer(target);
  } else {
    glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), bytes);
  }
}

}  // namespace

bool Device::Impl::Keep(KeptStore& store, const KeptKey& key, KeptPlace* place) {
  const size_t vertexBytes = static_cast<size_t>(store.stride) * key.vertexCount;
  const size_t indexBytes = static_cast<size_t>(key.indexCount) * 2;
  auto found = store.places.find(key);
  if (found != store.places.end()) {
    const KeptPlace& at = found->second;
    if (std::memcmp(store.vertexCopy.data() + static_cast<size_t>(at.baseVertex) * store.stride, key.vertices,
                    vertexBytes) == 0 &&
        std::memcmp(store.indexCopy.data() + at.firstIndex, key.indices, indexBytes) == 0) {
      *place = at;
      return true;
    }
  }
  if (key.vertexCount > store.vertexRoom - store.vertexUsed || key.indexCount > store.indexRoom - store.indexUsed)
    return false;
  const KeptPlace at = {store.vertexUsed, store.indexUsed};
  const size_t vertexOffset = static_cast<size_t>(at.baseVertex) * store.stride;
  std::memcpy(store.vertexCopy.data() + vertexOffset, key.vertices, vertexBytes);
  std::memcpy(store.indexCopy.data() + at.firstIndex, key.indices, indexBytes);
  gl::BindVertexArray(store.vertexArray);
  gl::BindArrayBuffer(store.vertexBuffer);
  WriteUnread(GL_ARRAY_BUFFER, vertexOffset, vertexBytes, key.vertices);
  WriteUnread(GL_ELEMENT_ARRAY_BUFFER, static_cast<size_t>(at.firstIndex) * 2, indexBytes, key.indices);
  keptUploadBytes_ += vertexBytes + indexBytes;
  store.vertexUsed += key.vertexCount;
  store.indexUsed += key.indexCount;
  store.places[key] = at;
  *place = at;
  return true;
}

// Sends the waiting draws, each with the states it was given. A failure is kept for
// EndScene to answer.
Result Device::FlushDraws() {
  // Blits wait only while no draw does: they came before any draw waiting.
  if (!impl_->blits_.indices.empty() && window::AcquireGLContext()) impl_->FlushBlits();
  return FlushPending();
}

Result Device::FlushPending() {
  Impl::Pending& p = impl_->pending_;
  if (p.vertexCount == 0) return Result::Ok;
  Result result = Result::Ok;
  if (p.kept) {
    for (size_t b = 0; b < impl_->keptBatchCount_; ++b) {
      Impl::KeptBatch& batch = impl_->keptBatches_[b];
      SwapStates(batch.states, true);
      const Result drawn = DrawKeptNow(batch);
      SwapStates(batch.states, false);
      if (result == Result::Ok) result = drawn;
    }
    impl_->keptBatchCount_ = 0;
  } else {
    SwapStates(p.states, true);
    result = DrawNow(p.mode, p.states.fvf, p.vertices.data(), p.vertexCount, p.indices.data(),
                     static_cast<uint32_t>(p.indices.size()), p.states.flags, false, p.layers.data());
    SwapStates(p.states, false);
  }
  p.kept = false;
  p.vertexCount = 0;
  p.vertices.clear();
  p.indices.clear();
  p.layers.clear();
  if (result != Result::Ok && impl_->deferredFailure_ == Result::Ok) impl_->deferredFailure_ = result;
  return result;
}

// A batch of kept draws from their store: the draws of one mesh group as the instances of
// one draw, in the order of each group's first draw.
Result Device::DrawKeptNow(const Impl::KeptBatch& batch) {
  if (!impl_->Begin()) return Result::DisplayNo3D;
  Impl::KeptStore* store = impl_->KeptStoreOf(batch.states.fvf);
  if (!store) return Result::DisplayNo3D;
  gl::BindFramebuffer(impl_->framebuffer_);
  const Result states = ApplyDrawStates(batch.states.fvf, batch.states.flags, false, true);
  if (states != Result::Ok) return states;
  impl_->GroupKeptDraws(batch);
  gl::BindVertexArray(store->vertexArray);
  impl_->DrawInstances();
  impl_->FrameChanged();
  return Result::Ok;
}

void Device::Impl::SetLayerStream(const float* layers, uint32_t vertexCount) {
  const bool varied = layers && std::any_of(layers, layers + vertexCount, [&](float l) { return l != layers[0]; });
  if (varied) {
    if (!layerBuffer_) glGenBuffers(1, &layerBuffer_);
    gl::BindArrayBuffer(layerBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * sizeof(float)), layers, GL_STREAM_DRAW);
    glVertexAttribPointer(ATTRIBUTE_LAYER, 1, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl::ForgetVertexAttrib(ATTRIBUTE_LAYER);
  }
  if (varied != layerStream_) {
    if (varied) glEnableVertexAttribArray(ATTRIBUTE_LAYER);
    else glDisableVertexAttribArray(ATTRIBUTE_LAYER);
    layerStream_ = varied;
  }
}

// Sorts the waiting kept draws' instances by mesh group (the same indices and base vertex).
void Device::Impl::GroupKeptDraws(const KeptBatch& batch) {
  instancedDraws_.clear();
  drawGroup_.assign(batch.counts.size(), 0);
  for (size_t d = 0; d < batch.counts.size(); ++d) {
    size_t g = 0;
    while (g < instancedDraws_.size() && !(instancedDraws_[g].offset == batch.offsets[d] &&
                                           instancedDraws_[g].count == batch.counts[d] &&
                                           instancedDraws_[g].base == batch.bases[d]))
      ++g;
    if (g == instancedDraws_.size()) instancedDraws_.push_back({batch.counts[d], batch.offsets[d], batch.bases[d], 0, 0});
    instancedDraws_[g].instances++;
    drawGroup_[d] = static_cast<uint32_t>(g);
  }
  uint32_t first = 0;
  for (InstancedDraw& draw : instancedDraws_) {
    draw.first = first;
    first += draw.instances;
    draw.instances = 0;
  }
  instances_.resize(batch.instances.size());
  for (size_t d = 0; d < batch.instances.size(); ++d) {
    InstancedDraw& draw = instancedDraws_[drawGroup_[d]];
    instances_[draw.first + draw.instances++] = batch.instances[d];
  }
}

// One instanced draw per mesh group, its instances' attributes read from where they start.
void Device::Impl::DrawInstances() {
  if (!instanceBuffer_) glGenBuffers(1, &instanceBuffer_);
  gl::BindArrayBuffer(instanceBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)), instances_.data(),
               GL_STREAM_DRAW);
  constexpr GLsizei stride = sizeof(Instance);
  for (const InstancedDraw& draw : instancedDraws_) {
    const uintptr_t at = static_cast<uintptr_t>(draw.first) * stride;
    for (GLuint row = 0; row < 4; ++row)
      glVertexAttribPointer(ATTRIBUTE_WORLD + row, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(at + offsetof(Instance, world) + row * 16));
    for (GLuint column = 0; column < 3; ++column)
      glVertexAttribPointer(ATTRIBUTE_NORMALMATRIX + column, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(at + offsetof(Instance, normal) + column * 12));
    glVertexAttribPointer(ATTRIBUTE_LAYER, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(at + offsetof(Instance, layer)));
    glDrawElementsInstancedBaseVertex(GL_TRIANGLES, draw.count, GL_UNSIGNED_SHORT, draw.offset,
                                      static_cast<GLsizei>(draw.instances), draw.base);
  }
  // The constant values of attributes read from arrays are unknown after the draw.
  for (GLuint a = ATTRIBUTE_WORLD; a <= ATTRIBUTE_LAYER; ++a) gl::ForgetVertexAttrib(a);
}

// One OpenGL draw with the states in force. freshPicture: take the texture's picture again
// when it changed (waiting draws took theirs when they were queued).
Result Device::DrawNow(uint32_t mode, uint32_t fvf, const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                       uint32_t indexCount, uint32_t flags, bool freshPicture, const float* layers) {
  const uint32_t stride = VertexSize(fvf);
  if (!impl_->Begin()) return Result::DisplayNo3D;
  impl_->BindTarget();
  Impl& gl = *impl_;

  // The vertex stream.
  gl::BindArrayBuffer(gl.vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stride) * vertexCount, vertices, GL_STREAM_DRAW);
  if (gl.boundFvf_ != fvf) {
    SetVertexLayout(fvf);
    gl.boundFvf_ = fvf;
  }

  const Result states = ApplyDrawStates(fvf, flags, freshPicture);
  if (states != Result::Ok) return states;
  gl.SetLayerStream(layers, vertexCount);

  // Waiting strips are apart by the restart index; no other draw has it.
  gl::Enable(GL_PRIMITIVE_RESTART, layers && mode == GL_TRIANGLE_STRIP);
  if (indices) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * 2, indices, GL_STREAM_DRAW);
    glDrawElements(mode, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr);
  } else {
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertexCount));
  }
  gl.FrameChanged();
  return Result::Ok;
}

namespace {

// The lit variant's uniforms: eye, material, ambient light and the lights.
void SetLighting(Device::Impl::Program& program, const Matrix& view, const MaterialDesc& material, uint32_t ambientWord,
                 const LightDesc* const* active, int lightCount) {
  const Device::Impl::Uniforms& u = program.u;
  gl::Uniforms& values = program.values;
  const Vector eye = EyeFromView(view);
  gl::Uniform3f(values, u.uEye, eye.x, eye.y, eye.z);
  gl::Uniform(values, u.uMatDiffuse, gl::UniformKind::Float, &material.diffuse.r, 4);
  gl::Uniform(values, u.uMatAmbient, gl::UniformKind::Float, &material.ambient.r, 4);
  gl::Uniform(values, u.uMatSpecular, gl::UniformKind::Float, &material.specular.r, 4);
  gl::Uniform(values, u.uMatEmissive, gl::UniformKind::Float, &material.emissive.r, 4);
  gl::Uniform1f(values, u.uMatPower, material.power);
  const ColourValue ambient = ColourFromWord(ambientWord);
  gl::Uniform3f(values, u.uAmbient, ambient.r, ambient.g, ambient.b);
  gl::Uniform1i(values, u.uLightCount, lightCount);
  for (int i = 0; i < lightCount; ++i) {
    const LightDesc& l = *active[i];
    gl::Uniform1i(values, u.uLightType[i], static_cast<int>(l.type));
    gl::Uniform3f(values, u.uLightColour[i], l.colour.r, l.colour.g, l.colour.b);
    gl::Uniform3f(values, u.uLightPosition[i], l.position.x, l.position.y, l.position.z);
    gl::Uniform3f(values, u.uLightDirection[i], l.direction.x, l.direction.y, l.direction.z);
    gl::Uniform4f(values, u.uLightRange[i], l.range, l.attenuation0, l.attenuation1, l.attenuation2);
    gl::Uniform3f(values, u.uLightSpot[i], std::cos(l.theta * 0.5f), std::cos(l.phi * 0.5f), l.falloff);
    gl::Uniform1i(values, u.uLightSpecular[i], (l.flags & LIGHTFLAG_NO_SPECULAR) ? 0 : 1);
  }
}

// The picture of the first stage with its sampling and the texture factor.
void SetPicture(Device::Impl::Program& program, Texture* texture, const uint32_t* stage, uint32_t textureFactor) {
  const GLenum target = texture->IsLayer() ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
  const GLuint name = texture->GetName();
  gl::BindTexture(target, name);
  const bool mip = stage[TSS_MIPFILTER] != TFP_NONE && texture->HasMipMaps();
  const bool linearMin = stage[TSS_MINFILTER] != TFN_POINT;
  GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
  if (mip)
    minFilter = stage[TSS_MIPFILTER] == TFP_LINEAR ? (linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR)
                                                   : (linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
  gl::TexParameter(target, name, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  gl::TexParameter(target, name, GL_TEXTURE_MAG_FILTER, stage[TSS_MAGFILTER] == TFG_POINT ? GL_NEAREST : GL_LINEAR);
  gl::TexParameter(target, name, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(stage[TSS_ADDRESSU])));
  gl::TexParameter(target, name, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(stage[TSS_ADDRESSV])));
  const ColourValue factor = ColourFromWord(textureFactor);
  gl::Uniform4f(program.values, program.u.uTextureFactor, factor.r, factor.g, factor.b, factor.a);
}

// Depth, blending, culling, fill and depth bias as the render states say.
void SetRasterStates(const uint32_t* rs) {
  gl::Enable(GL_DEPTH_TEST, rs[RENDERSTATE_ZENABLE] != 0);
  if (rs[RENDERSTATE_ZENABLE]) gl::DepthFunc(CompareFunction(rs[RENDERSTATE_ZFUNC]));
  gl::DepthMask(rs[RENDERSTATE_ZWRITEENABLE] != 0);
  gl::Enable(GL_BLEND, rs[RENDERSTATE_ALPHABLENDENABLE] != 0);
  if (rs[RENDERSTATE_ALPHABLENDENABLE]) {
    uint32_t source = rs[RENDERSTATE_SRCBLEND], dest = rs[RENDERSTATE_DESTBLEND];
    if (source == BLEND_BOTHSRCALPHA) source = BLEND_SRCALPHA, dest = BLEND_INVSRCALPHA;
    if (source == BLEND_BOTHINVSRCALPHA) source = BLEND_INVSRCALPHA, dest = BLEND_SRCALPHA;
    gl::BlendFunc(BlendFactor(source), BlendFactor(dest));
  }
  // Culling is judged on the screen, whose y grows downwards like our rows: the
  // device's counter-clockwise faces are OpenGL's clockwise ones.
  const uint32_t cull = rs[RENDERSTATE_CULLMODE];
  gl::Enable(GL_CULL_FACE, cull == CULL_CCW || cull == CULL_CW);
  if (cull == CULL_CCW || cull == CULL_CW) {
    gl::FrontFace(GL_CCW);
    gl::CullFace(cull == CULL_CCW ? GL_BACK : GL_FRONT);
  }
  gl::PolygonMode(rs[RENDERSTATE_FILLMODE] == FILL_WIREFRAME ? GL_LINE
                  : rs[RENDERSTATE_FILLMODE] == FILL_POINT   ? GL_POINT
                                                             : GL_FILL);
  gl::Enable(GL_POLYGON_OFFSET_FILL, rs[RENDERSTATE_ZBIAS] != 0);
  if (rs[RENDERSTATE_ZBIAS]) gl::PolygonOffset(-1.0f, -static_cast<float>(rs[RENDERSTATE_ZBIAS] & 0xF));
}

}  // namespace

// Everything but the vertex stream for a draw of the states in force: the program of the
// pipeline variant and its uniforms, the texture, and the raster states.
Result Device::ApplyDrawStates(uint32_t fvf, uint32_t flags, bool freshPicture, bool instanced) {
  Impl& gl = *impl_;
  const uint32_t* rs = renderStates_;
  const int vertexMode = (fvf & FVF_XYZRHW)                                  ? VERTEXMODE_TRANSFORMED
                         : ((fvf & FVF_NORMAL) && !(flags & DP_DONOTLIGHT)) ? VERTEXMODE_LIT
                                                                             : VERTEXMODE_UNLIT;
  // The lights in force: the current viewport's, then those set on the device.
  const LightDesc* active[16];
  int lightCount = 0;
  if (vertexMode == VERTEXMODE_LIT) {
    if (viewport_)
      for (uint32_t i = 0; i < viewport_->lightCount_ && lightCount < 16; ++i)
        if (viewport_->lights_[i]->desc_.flags & LIGHTFLAG_ACTIVE) active[lightCount++] = &viewport_->lights_[i]->desc_;
    for (uint32_t i = 0; i < deviceLightCount_ && lightCount < 16; ++i)
      if (deviceLights_[i].flags & LIGHTFLAG_ACTIVE) active[lightCount++] = &deviceLights_[i];
  }
  // Fog: vertex fog from the light states (or the specular alpha of transformed
  // vertices), table fog per pixel.
  const bool fog = rs[RENDERSTATE_FOGENABLE] != 0;
  const uint32_t table = rs[RENDERSTATE_FOGTABLEMODE] <= FOG_LINEAR ? rs[RENDERSTATE_FOGTABLEMODE] : FOG_NONE;
  int vertexFog = static_cast<int>(lightStates_[LIGHTSTATE_FOGMODE] <= FOG_LINEAR ? lightStates_[LIGHTSTATE_FOGMODE] : 0);
  if (vertexMode == VERTEXMODE_TRANSFORMED || (vertexFog == FOG_NONE && (fvf & FVF_SPECULAR))) vertexFog = -1;
  // Texture and the first stage's operations.
  Texture* texture = textures_[0];
  const uint32_t* stage = stageStates_[0];
  const bool textured = texture && stage[TSS_COLOROP] != TOP_DISABLE;
  const bool hasAlpha = textured && texture->HasAlpha();
  uint32_t alphaOp = stage[TSS_ALPHAOP], alphaArg1 = stage[TSS_ALPHAARG1], alphaArg2 = stage[TSS_ALPHAARG2];
  // The older modulate blend takes the vertex alpha from a texture without alpha.
  if (rs[RENDERSTATE_TEXTUREMAPBLEND] == TBLEND_MODULATE && alphaOp == TOP_SELECTARG1 && alphaArg1 == TA_TEXTURE &&
      !hasAlpha)
    alphaArg1 = TA_DIFFUSE;
  if (alphaOp == TOP_DISABLE) alphaOp = TOP_SELECTARG2, alphaArg2 = TA_DIFFUSE;

  PipelineVariant wanted = {};
  wanted.vertexMode = vertexMode;
  wanted.hasDiffuse = (fvf & FVF_DIFFUSE) != 0;
  wanted.colourVertex = lightStates_[LIGHTSTATE_COLORVERTEX] != 0;
  wanted.specular = wanted.specularAdd = rs[RENDERSTATE_SPECULARENABLE] != 0;
  wanted.vertexFogMode = fog && table == FOG_NONE ? vertexFog : 0;
  wanted.rangeFog = rs[RENDERSTATE_RANGEFOGENABLE] != 0;
  for (int i = 0; i < lightCount; ++i) {
    wanted.positionalLights |= active[i]->type != LIGHT_DIRECTIONAL;
    wanted.spotLights |= active[i]->type == LIGHT_SPOT;
  }
  wanted.textured = textured;
  wanted.keyDiscard = textured && texture->GetSurface() && texture->GetSurface()->HasColourKey() &&
                      rs[RENDERSTATE_COLORKEYENABLE];
  wanted.textureHasAlpha = hasAlpha;
  wanted.affine = rs[RENDERSTATE_TEXTUREPERSPECTIVE] == 0;
  // The picture first: whether it is a layer decides the program.
  if (textured && freshPicture) texture->Bind();
  wanted.layered = textured && texture->IsLayer();
  const uint32_t colourOp[3] = {stage[TSS_COLOROP], stage[TSS_COLORARG1], stage[TSS_COLORARG2]};
  const uint32_t alphaOps[3] = {alphaOp, alphaArg1, alphaArg2};
  for (int i = 0; i < 3; ++i) {
    wanted.colourOp[i] = static_cast<int>(colourOp[i]);
    wanted.alphaOp[i] = static_cast<int>(alphaOps[i]);
  }
  wanted.flat = rs[RENDERSTATE_SHADEMODE] == SHADE_FLAT;
  wanted.alphaTest = rs[RENDERSTATE_ALPHATESTENABLE] != 0;
  wanted.alphaFunc = static_cast<int>(rs[RENDERSTATE_ALPHAFUNC]);
  wanted.fog = fog;
  wanted.tableFogMode = static_cast<int>(table);
  Impl::Program* program = gl.Use(MakeVariant(wanted));
  if (!program) return Result::DisplayNo3D;
  const Impl::Uniforms& u = program->u;
  gl::Uniforms& values = program->values;

  // Viewport and screen mapping.
  ViewportDesc vp = {0, 0, target_->GetWidth(), target_->GetHeight(), -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
  if (viewport_) vp = viewport_->desc_;
  const GLsizei tw = static_cast<GLsizei>(target_->GetWidth()), th = static_cast<GLsizei>(target_->GetHeight());
  gl::Enable(GL_SCISSOR_TEST, true);
  gl::Scissor(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
              static_cast<GLsizei>(vp.height));
  if (vertexMode == VERTEXMODE_TRANSFORMED) {
    gl::Viewport(0, 0, tw, th);
    gl::DepthRange(0.0, 1.0);
    gl::Uniform2f(values, u.uPixel, 2.0f / static_cast<float>(tw), 2.0f / static_cast<float>(th));
  } else {
    gl::Viewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
                 static_cast<GLsizei>(vp.height));
    gl::DepthRange(vp.minZ, vp.maxZ);
    gl::Uniform2f(values, u.uPixel, 2.0f / static_cast<float>(std::max(vp.width, 1u)),
                  2.0f / static_cast<float>(std::max(vp.height, 1u)));
    const bool defaultClip = vp.clipWidth == 0.0f || vp.clipHeight == 0.0f;
    gl::Uniform4f(values, u.uClip, defaultClip ? -1.0f : vp.clipX, defaultClip ? 1.0f : vp.clipY,
                  defaultClip ? 2.0f : vp.clipWidth, defaultClip ? 2.0f : vp.clipHeight);
    gl::Uniform(values, u.uView, gl::UniformKind::Matrix4, &view_.m[0][0], 16);
    gl::Uniform(values, u.uProjection, gl::UniformKind::Matrix4, &projection_.m[0][0], 16);
  }
  if (vertexMode == VERTEXMODE_LIT) {
    // Waiting draws are drawn with the material as it was when they were given.
    MaterialDesc material = {};
    if (givenMaterial_) material = *givenMaterial_;
    else LookupMaterial(lightStates_[LIGHTSTATE_MATERIAL], &material);
    SetLighting(*program, view_, material, lightStates_[LIGHTSTATE_AMBIENT], active, lightCount);
  }
  if (!instanced) SetDrawAttributes(vertexMode, textured && texture->IsLayer() ? texture->GetLayer() : 0);
  if (fog) {
    const ColourValue fogColour = ColourFromWord(rs[RENDERSTATE_FOGCOLOR]);
    gl::Uniform3f(values, u.uFogColour, fogColour.r, fogColour.g, fogColour.b);
    gl::Uniform3f(values, u.uTableFog, BitsFloat(rs[RENDERSTATE_FOGTABLESTART]), BitsFloat(rs[RENDERSTATE_FOGTABLEEND]),
                  BitsFloat(rs[RENDERSTATE_FOGTABLEDENSITY]));
    gl::Uniform3f(values, u.uVertexFog, BitsFloat(lightStates_[LIGHTSTATE_FOGSTART]),
                  BitsFloat(lightStates_[LIGHTSTATE_FOGEND]), BitsFloat(lightStates_[LIGHTSTATE_FOGDENSITY]));
  }
  if (textured) SetPicture(*program, texture, stage, rs[RENDERSTATE_TEXTUREFACTOR]);
  gl::Uniform1f(values, u.uAlphaRef, static_cast<float>(rs[RENDERSTATE_ALPHAREF] & 0xFF));
  SetRasterStates(rs);
  return Result::Ok;
}

// The world and normal matrices and the layer of a draw that is not instanced, as the
// constant values of their attributes.
void Device::SetDrawAttributes(int vertexMode, uint32_t layer) {
  if (vertexMode != VERTEXMODE_TRANSFORMED)
    for (GLuint row = 0; row < 4; ++row)
      gl::VertexAttrib(ATTRIBUTE_WORLD + row, world_.m[row][0], world_.m[row][1], world_.m[row][2], world_.m[row][3]);
  if (vertexMode == VERTEXMODE_LIT) {
    float normal[9];
    NormalMatrix(world_, normal);
    for (GLuint column = 0; column < 3; ++column)
      gl::VertexAttrib(ATTRIBUTE_NORMALMATRIX + column, normal[column * 3], normal[column * 3 + 1],
                       normal[column * 3 + 2], 1.0f);
  }
  gl::VertexAttrib(ATTRIBUTE_LAYER, static_cast<float>(layer), 0.0f, 0.0f, 1.0f);
}

// ---- Materials, lights, viewports ---------------------------------------------------------------

uint32_t Material::AddRef() { return ++refCount_; }

uint32_t Material::Release() {
  const uint32_t left = --refCount_;
  if (left == 0) {
    FlushAllDevices();
    gMaterialHandles.erase(handle_);
    delete this;
  }
  return left;
}

// Waiting draws keep the description they were drawn with (Device::States).
Result Material::SetMaterial(const MaterialDesc& desc) {
  desc_ = desc;
  return Result::Ok;
}

Result Material::GetMaterial(MaterialDesc* out) const {
  if (!out) return Result::DisplayInvalidParams;
  *out = desc_;
  return Result::Ok;
}

uint32_t Light::AddRef() { return ++refCount_; }

uint32_t Light::Release() {
  const uint32_t left = --refCount_;
  if (left == 0) delete this;
  return left;
}

Result Light::SetLight(const LightDesc& desc) {
  if (desc.type < LIGHT_POINT || desc.type > LIGHT_PARALLELPOINT) return Result::DisplayInvalidParams;
  if (std::memcmp(&desc_, &desc, sizeof desc) != 0) FlushAllDevices();
  desc_ = desc;
  return Result::Ok;
}

Result Light::GetLight(LightDesc* out) const {
  if (!out) return Result::DisplayInvalidParams;
  *out = desc_;
  return Result::Ok;
}

Viewport::~Viewport() {
  for (uint32_t i = 0; i < lightCount_; ++i) lights_[i]->Release();
}

uint32_t Viewport::AddRef() { return ++refCount_; }

uint32_t Viewport::Release() {
  const uint32_t left = --refCount_;
  if (left == 0) delete this;
  return left;
}

Result Viewport::SetViewport(const ViewportDesc& desc) {
  if (device_) {
    const Surface* target = device_->GetRenderTarget();
    if (desc.width == 0 || desc.height == 0 || desc.x + desc.width > target->GetWidth() ||
        desc.y + desc.height > target->GetHeight() || desc.x > target->GetWidth() || desc.y > target->GetHeight())
      return Result::DisplayInvalidParams;
    if (std::memcmp(&desc_, &desc, sizeof desc) != 0) device_->FlushDraws();
  }
  desc_ = desc;
  hasDesc_ = true;
  return Result::Ok;
}

Result Viewport::GetViewport(ViewportDesc* out) const {
  if (!out) return Result::DisplayInvalidParams;
  *out = desc_;
  return Result::Ok;
}

Result Viewport::SetBackground(uint32_t materialHandle) {
  if (materialHandle && !gMaterialHandles.count(materialHandle)) return Result::DisplayInvalidParams;
  background_ = materialHandle;
  return Result::Ok;
}

Result Viewport::AddLight(Light* light) {
  if (!light) return Result::DisplayInvalidParams;
  if (lightCount_ >= MAX_LIGHTS) return Result::DisplayOutOfMemory;
  if (device_) device_->FlushDraws();
  for (uint32_t i = 0; i < lightCount_; ++i)
    if (lights_[i] == light) return Result::DisplayInvalidParams;
  light->AddRef();
  lights_[lightCount_++] = light;
  return Result::Ok;
}

Result Viewport::DeleteLight(Light* light) {
  for (uint32_t i = 0; i < lightCount_; ++i) {
    if (lights_[i] != light) continue;
    if (device_) device_->FlushDraws();
    light->Release();
    for (uint32_t j = i + 1; j < lightCount_; ++j) lights_[j - 1] = lights_[j];
    lights_[--lightCount_] = nullptr;
    return Result::Ok;
  }
  return Result::DisplayNotFound;
}

Result Viewport::ClearToBackground(uint32_t count, const Rect* rects, uint32_t flags) {
  MaterialDesc material = {};
  uint32_t colour = 0;
  if (device_ && background_ && device_->LookupMaterial(background_, &material)) {
    auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    colour = byte(material.diffuse.a) << 24 | byte(material.diffuse.r) << 16 | byte(material.diffuse.g) << 8 |
             byte(material.diffuse.b);
  }
  return Clear(count, rects, flags, colour, 1.0f, 0);
}

Result Viewport::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
  if (!device_) return Result::DisplayInvalidObject;
  if (count && !rects) return Result::DisplayInvalidParams;
  device_->FlushDraws();
  Device::Impl& gl = *device_->impl_;
  const Surface* target = device_->GetRenderTarget();
  const Rect whole = {static_cast<int32_t>(desc_.x), static_cast<int32_t>(desc_.y),
                      static_cast<int32_t>(desc_.x + desc_.width), static_cast<int32_t>(desc_.y + desc_.height)};
  // A clear of the whole target's colour needs no copy of the CPU pixels first.
  const bool coversTarget = (flags & CLEAR_TARGET) && whole.left == 0 && whole.top == 0 &&
                            whole.right == static_cast<int32_t>(target->GetWidth()) &&
                            whole.bottom == static_cast<int32_t>(target->GetHeight()) &&
                            (count == 0 || (count == 1 && rects[0].left <= 0 && rects[0].top <= 0 &&
                                            rects[0].right >= whole.right && rects[0].bottom >= whole.bottom));
  if (coversTarget && gl.newest_ == Device::Impl::Newest::Memory) gl.newest_ = Device::Impl::Newest::Both;
  if (!gl.Begin()) return Result::DisplayNo3D;
  gl.BindTarget();
  const ColourValue c = ColourFromWord(colour);
  glClearColor(c.r, c.g, c.b, c.a);
  glClearDepth(std::clamp(z, 0.0f, 1.0f));
  glClearStencil(static_cast<GLint>(stencil));
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl::DepthMask(true);
  glStencilMask(0xFFFFFFFF);
  GLbitfield mask = 0;
  if (flags & CLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
  if (flags & CLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
  if (flags & CLEAR_STENCIL) mask |= GL_STENCIL_BUFFER_BIT;
  gl::Enable(GL_SCISSOR_TEST, true);
  const uint32_t n = count ? count : 1;
  for (uint32_t i = 0; i < n; ++i) {
    Rect r = count ? rects[i] : whole;
    r = {std::max(r.left, whole.left), std::max(r.top, whole.top), std::min(r.right, whole.right),
         std::min(r.bottom, whole.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) continue;
    gl::Scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glClear(mask);
  }
  // The depth mask follows the render state again at the next draw.
  if (flags & CLEAR_TARGET) gl.FrameChanged();
  return Result::Ok;
}

// ---- Textures -------------------------------------------------------------------------------------

Texture* Texture::FromSurface(Surface* surface, Result* result) {
  Result dummy;
  Result& answer = result ? *result : dummy;
  if (!surface) {
    answer = Result::DisplayInvalidParams;
    return nullptr;
  }
  auto found = gSurfaceTextures.find(surface);
  if (found != gSurfaceTextures.end()) {
    found->second->AddRef();
    answer = Result::Ok;
    return found->second;
  }
  Texture* texture = new (std::nothrow) Texture();
  if (!texture) {
    answer = Result::DisplayOutOfMemory;
    return nullptr;
  }
  texture->surface_ = surface;
  surface->AddRef();
  texture->handle_ = NewHandle(gTextureHandles, gNextTextureHandle);
  gTextureHandles[texture->handle_] = texture;
  gSurfaceTextures[surface] = texture;
  const PixelFormat& format = surface->GetPixelFormat();
  texture->hasAlpha_ = (format.flags & display::PIXELFORMAT_ALPHAPIXELS) && format.alphaMask;
  answer = Result::Ok;
  return texture;
}

Texture* Texture::FromHandle(uint32_t handle) {
  auto found = gTextureHandles.find(handle);
  return found == gTextureHandles.end() ? nullptr : found->second;
}

Texture::~Texture() {
  // Waiting draws may use its layer, which another picture may take next.
  FlushAllDevices();
  gTextureHandles.erase(handle_);
  gSurfaceTextures.erase(surface_);
  if (glName_ && window::AcquireGLContext()) {
    glDeleteTextures(1, &glName_);
    gl::ForgetTexture(glName_);
  }
  LeaveLayer();
  surface_->Release();
}

uint32_t Texture::AddRef() { return ++refCount_; }

uint32_t Texture::Release() {
  const uint32_t left = --refCount_;
  if (left == 0) delete this;
  return left;
}

namespace {

// Array textures holding the small pictures of one size as layers: a draw after a draw of
// another picture of that size then changes only a vertex-stage value. On the software
// renderer a change of bound texture costs about as much as a draw of its own.
struct LayerPool {
  GLuint name = 0;
  uint32_t layers = 0, next = 0;
  std::vector<uint32_t> free;
};
std::unordered_map<uint64_t, LayerPool> gLayerPools;

constexpr uint32_t kMostLayerSide = 128;

// A free layer of the pool for pictures of a size (the pool made at first use), or false.
bool TakeLayer(uint32_t width, uint32_t height, GLuint* name, uint32_t* layer) {
  LayerPool& pool = gLayerPools[static_cast<uint64_t>(width) << 32 | height];
  if (!pool.name) {
    // About 4 MiB per size.
    pool.layers = std::clamp<uint32_t>((4u << 20) / (width * height * 4), 16, 256);
    glGenTextures(1, &pool.name);
    gl::BindTexture(GL_TEXTURE_2D_ARRAY, pool.name);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                 static_cast<GLsizei>(pool.layers), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
  }
  if (!pool.free.empty()) {
    *layer = pool.free.back();
    pool.free.pop_back();
  } else if (pool.next < pool.layers) {
    *layer = pool.next++;
  } else {
    return false;
  }
  *name = pool.name;
  return true;
}

void GiveLayer(uint32_t width, uint32_t height, uint32_t layer) {
  auto found = gLayerPools.find(static_cast<uint64_t>(width) << 32 | height);
  if (found != gLayerPools.end()) found->second.free.push_back(layer);
}

}  // namespace

void Texture::LeaveLayer() {
  if (!layered_) return;
  GiveLayer(surface_->GetWidth(), surface_->GetHeight(), layer_);
  layered_ = false;
}

// The picture into its layer when it has or can take one, else into a texture of its own.
void Texture::Upload(const uint8_t* rgba, uint32_t width, uint32_t height) {
  if (mipMaps_) LeaveLayer();
  if (!layered_ && !mipMaps_ && width <= kMostLayerSide && height <= kMostLayerSide) {
    GLuint name = 0;
    layered_ = TakeLayer(width, height, &name, &layer_);
    arrayName_ = name;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (layered_) {
    gl::BindTexture(GL_TEXTURE_2D_ARRAY, arrayName_);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, static_cast<GLint>(layer_), static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  } else {
    if (!glName_) glGenTextures(1, &glName_);
    gl::BindTexture(GL_TEXTURE_2D, glName_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba);
    if (mipMaps_) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipMaps_ ? 1000 : 0);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Takes the surface's picture again when its pixels, palette or key changed.
bool Texture::PictureTaken() const {
  const display::Palette* palette = surface_->PeekPalette();
  const uint64_t paletteVersion = palette ? palette->Version() : 0;
  return (layered_ || glName_) && uploadedVersion_ == surface_->ContentVersion() && uploadedPalette_ == palette &&
         uploadedPaletteVersion_ == paletteVersion && uploadedMipMaps_ == mipMaps_;
}

uint32_t Texture::Bind() {
  const display::Palette* palette = surface_->PeekPalette();
  const uint64_t paletteVersion = palette ? palette->Version() : 0;
  if (PictureTaken()) {
    gl::BindTexture(layered_ ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D, GetName());
    return GetName();
  }
  surface_->SyncToMemory();
  const uint32_t width = surface_->GetWidth(), height = surface_->GetHeight();
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  display::ColourKey key = {};
  const bool keyed = Succeeded(surface_->GetColourKey(display::COLOURKEY_SRCBLT, &key));
  const display::PaletteEntry* entries = palette ? palette->Entries() : nullptr;
  for (uint32_t y = 0; y < height; ++y)
    display::RowToRGBA(surface_->GetPixelFormat(), entries, surface_->RawBits() + static_cast<size_t>(y) * surface_->GetPitch(),
                       width, rgba.data() + static_cast<size_t>(y) * width * 4, keyed ? &key : nullptr);
  Upload(rgba.data(), width, height);
  uploadedMipMaps_ = mipMaps_;
  uploadedVersion_ = surface_->ContentVersion();
  uploadedPalette_ = palette;
  uploadedPaletteVersion_ = paletteVersion;
  return GetName();
}

}  // namespace platform::render
