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
  GLuint blitProgram_ = 0, blitArray_ = 0, blitBuffer_ = 0;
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
  // Opaque triangle lists of equal states waiting to go to OpenGL as one draw: vertices
  // copied, indices moved past the vertices before them.
  struct Pending {
    uint32_t fvf = 0, flags = 0, vertexCount = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    uint64_t textureVersion = 0;  // the picture the waiting draws took
    const void* palette = nullptr;
    // Waiting kept draws instead (vertexCount counts theirs too): where each one's indices
    // and vertices are in the store of the format.
    bool kept = false;
    std::vector<GLsizei> keptCounts;
    std::vector<const void*> keptOffsets;
    std::vector<GLint> keptBases;
  } pending_;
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
  GLuint joinedBuffer_ = 0;
  std::vector<uint32_t> joinedIndices_;
  KeptStore* KeptStoreOf(uint32_t fvf);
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
    GLint uAlphaRef, uAmbient, uClip, uEye, uFogColour, uLayer, uLightCount, uMatAmbient, uMatDiffuse, uMatEmissive, uMatPower,
        uMatSpecular, uNormalMatrix, uPixel, uProjection, uTableFog, uTextureFactor, uVertexFog, uView, uWorld;
    GLint uLightType[16], uLightColour[16], uLightPosition[16], uLightDirection[16], uLightRange[16],
        uLightSpot[16], uLightSpecular[16];
  };
  struct Program {
    GLuint name;
    Uniforms u;
  };
  // The variants made so far, by key; compiled at their first draw.
  std::unordered_map<uint64_t, Program> programs_;
  // The program of a variant, in use; null when it does not build.
  const Program* Use(const PipelineVariant& variant);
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
  FIND(uLayer);
  FIND(uLightCount);
  FIND(uMatAmbient);
  FIND(uMatDiffuse);
  FIND(uMatEmissive);
  FIND(uMatPower);
  FIND(uMatSpecular);
  FIND(uNormalMatrix);
  FIND(uPixel);
  FIND(uProjection);
  FIND(uTableFog);
  FIND(uTextureFactor);
  FIND(uVertexFog);
  FIND(uView);
  FIND(uWorld);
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
  return program;
}

}  // namespace

const Device::Impl::Program* Device::Impl::Use(const PipelineVariant& variant) {
  const uint64_t key = variant.Key();
  auto found = programs_.find(key);
  if (found == programs_.end()) {
    const GLuint name = LinkPipeline(variant);
    if (!name) return nullptr;
    found = programs_.emplace(key, Program{name, FindUniforms(name)}).first;
  }
  glUseProgram(found->second.name);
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
  if (joinedBuffer_) glDeleteBuffers(1, &joinedBuffer_);
  for (const auto& entry : kept_) {
    glDeleteBuffers(1, &entry.second.vertexBuffer);
    glDeleteBuffers(1, &entry.second.indexBuffer);
    glDeleteVertexArrays(1, &entry.second.vertexArray);
  }
  for (const auto& entry : programs_) glDeleteProgram(entry.second.name);
  for (const auto& entry : blitTextures_) glDeleteTextures(1, &entry.second.name);
  if (blitProgram_) glDeleteProgram(blitProgram_);
  if (blitBuffer_) glDeleteBuffers(1, &blitBuffer_);
  if (blitArray_) glDeleteVertexArrays(1, &blitArray_);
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
  glGenVertexArrays(1, &blitArray_);
  glGenBuffers(1, &blitBuffer_);
  glBindVertexArray(blitArray_);
  glBindBuffer(GL_ARRAY_BUFFER, blitBuffer_);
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
  glBindTexture(GL_TEXTURE_2D, entry.name);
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
  device_->FlushDraws();
  if (!window::AcquireGLContext() || !BlitReady()) return false;
  const GLuint texture = BlitTextureOf(source, key);
  // The device sets its own states before each of its draws; these are put back all the same.
  GLint viewport[4], program = 0, array = 0, buffer = 0, bound = 0, active = 0;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &array);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST), blend = glIsEnabled(GL_BLEND), cull = glIsEnabled(GL_CULL_FACE),
                  scissor = glIsEnabled(GL_SCISSOR_TEST);
  GLboolean depthMask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);

  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  glUseProgram(blitProgram_);
  glUniform2f(blitScreen_, static_cast<float>(width_), static_cast<float>(height_));
  glBindTexture(GL_TEXTURE_2D, texture);
  const float sw = static_cast<float>(source->GetWidth()), sh = static_cast<float>(source->GetHeight());
  const float x0 = static_cast<float>(dest.left), x1 = static_cast<float>(dest.right);
  const float y0 = static_cast<float>(dest.top), y1 = static_cast<float>(dest.bottom);
  const float u0 = static_cast<float>(sourceArea.left) / sw, u1 = static_cast<float>(sourceArea.right) / sw;
  const float v0 = static_cast<float>(sourceArea.top) / sh, v1 = static_cast<float>(sourceArea.bottom) / sh;
  const float quad[16] = {x0, y0, u0, v0, x1, y0, u1, v0, x0, y1, u0, v1, x1, y1, u1, v1};
  glBindVertexArray(blitArray_);
  glBindBuffer(GL_ARRAY_BUFFER, blitBuffer_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad, quad);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  glActiveTexture(static_cast<GLenum>(active));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
  glBindVertexArray(static_cast<GLuint>(array));
  glUseProgram(static_cast<GLuint>(program));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (depth) glEnable(GL_DEPTH_TEST);
  glDepthMask(depthMask);
  if (blend) glEnable(GL_BLEND);
  if (cull) glEnable(GL_CULL_FACE);
  if (!scissor) glDisable(GL_SCISSOR_TEST);
  return true;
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
  if (newest_ == Newest::Memory) {
    glBindTexture(GL_TEXTURE_2D, colour_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (uint32_t i = 0; i < dirty_.count; ++i) Upload(dirty_.areas[i]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    dirty_.count = 0;
    newest_ = Newest::Both;
  }
  return true;
}

void Device::Impl::BindTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glBindVertexArray(vertexArray_);
}

// The frame into the CPU pixels: read as 8-bit RGBA, cut to the surface's format.
void Device::Impl::PullToMemory() {
  device_->FlushDraws();
  if (newest_ != Newest::Frame || !surface_) return;
  if (!window::AcquireGLContext()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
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

Result Device::BeginScene() {
  FlushDraws();
  return impl_->Begin() ? Result::Ok : Result::DisplayNo3D;
}

Result Device::EndScene() {
  FlushDraws();
  impl_->frames_++;
  if (window::AcquireGLContext()) glFlush();
  const Result failure = impl_->deferredFailure_;
  impl_->deferredFailure_ = Result::Ok;
  return failure;
}

// The states that also set texture-stage states: set again with the same value, they may
// still change what an earlier stage-state call set.
static bool SetsStageStates(uint32_t state) {
  return state == RENDERSTATE_TEXTUREADDRESS || state == RENDERSTATE_TEXTUREMAG || state == RENDERSTATE_TEXTUREMIN ||
         state == RENDERSTATE_TEXTUREMAPBLEND;
}

Result Device::SetRenderState(uint32_t state, uint32_t value) {
  if (state >= RENDERSTATE_COUNT) return Result::DisplayInvalidParams;
  if (renderStates_[state] != value || SetsStageStates(state) || state == RENDERSTATE_FLUSHBATCH) FlushDraws();
  renderStates_[state] = value;
  // The older states of the first texture stage are kept in step with the stage states.
  uint32_t* stage = stageStates_[0];
  switch (state) {
    case RENDERSTATE_TEXTUREHANDLE: {
      Texture* texture = value ? Texture::FromHandle(value) : nullptr;
      if (value && !texture) return Result::DisplayInvalidParams;
      if (texture) texture->AddRef();
      if (textures_[0]) textures_[0]->Release();
      textures_[0] = texture;
      break;
    }
    case RENDERSTATE_TEXTUREADDRESS:
      stage[TSS_ADDRESS] = stage[TSS_ADDRESSU] = stage[TSS_ADDRESSV] = value;
      renderStates_[RENDERSTATE_TEXTUREADDRESSU] = renderStates_[RENDERSTATE_TEXTUREADDRESSV] = value;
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
  if (lightStates_[state] != value) FlushDraws();
  lightStates_[state] = value;
  return Result::Ok;
}

Result Device::GetLightState(uint32_t state, uint32_t* value) const {
  if (state == 0 || state >= LIGHTSTATE_COUNT || !value) return Result::DisplayInvalidParams;
  *value = lightStates_[state];
  return Result::Ok;
}

Result Device::SetTransform(uint32_t type, const Matrix& matrix) {
  Matrix current;
  if (GetTransform(type, &current) == Result::Ok && std::memcmp(&current, &matrix, sizeof matrix) != 0) FlushDraws();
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
  if (stageStates_[stage][type] != value || type == TSS_ADDRESS) FlushDraws();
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
  if (textures_[stage] != texture) FlushDraws();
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
  if (viewport != viewport_) FlushDraws();
  if (viewport) viewport->AddRef();
  if (viewport_) viewport_->Release();
  viewport_ = viewport;
  return Result::Ok;
}

Result Device::SetLights(const LightDesc* lights, uint32_t count) {
  if (count > 8 || (count && !lights)) return Result::DisplayInvalidParams;
  FlushDraws();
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

void SetColour(GLint location, const ColourValue& c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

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
  // Opaque triangles may wait for the next draw of the same states: each OpenGL draw
  // costs far more than its few triangles on the software renderer. Blended draws go at
  // once, after what waits, so that they blend over it.
  if (type == PT_TRIANGLELIST && !renderStates_[RENDERSTATE_ALPHABLENDENABLE]) {
    result = QueueDraw(fvf, vertices, vertexCount, indices, indexCount, flags);
  } else {
    FlushDraws();
    result = DrawNow(mode, fvf, vertices, vertexCount, indices, indexCount, flags, true);
  }
  if (result == Result::Ok) triangles_ += triangles;
  return result;
}

// Appends a triangle list to the draws waiting; a different vertex format or draw flags,
// a full index range, or a texture whose picture changed since the waiting draws took it
// sends those first.
Result Device::QueueDraw(uint32_t fvf, const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                         uint32_t indexCount, uint32_t flags) {
  Impl::Pending& p = impl_->pending_;
  const uint32_t count = (indices ? indexCount : vertexCount) / 3 * 3;
  if (count == 0) return Result::Ok;
  if (p.vertexCount && (p.kept || p.fvf != fvf || p.flags != flags || p.vertexCount + vertexCount > 65536 ||
                        PendingPictureChanged()))
    FlushDraws();
  if (p.vertexCount == 0 && !StartPending(fvf, flags, false)) return Result::DisplayNo3D;
  const uint32_t stride = VertexSize(fvf);
  const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
  p.vertices.insert(p.vertices.end(), bytes, bytes + static_cast<size_t>(stride) * vertexCount);
  for (uint32_t i = 0; i < count; ++i) p.indices.push_back(static_cast<uint16_t>(p.vertexCount + (indices ? indices[i] : i)));
  p.vertexCount += vertexCount;
  return Result::Ok;
}

// Whether the texture's picture changed since the waiting draws took it.
bool Device::PendingPictureChanged() const {
  const Impl::Pending& p = impl_->pending_;
  const Texture* texture = textures_[0];
  return texture && (p.textureVersion != texture->GetSurface()->ContentVersion() ||
                     p.palette != texture->GetSurface()->PeekPalette());
}

// The first of a run of waiting draws. The picture as it is now is what these draws show,
// whatever happens to it before they are sent.
bool Device::StartPending(uint32_t fvf, uint32_t flags, bool kept) {
  if (!impl_->Begin()) return false;
  Impl::Pending& p = impl_->pending_;
  p.fvf = fvf;
  p.flags = flags;
  p.kept = kept;
  if (Texture* texture = textures_[0]) {
    texture->Bind();
    p.textureVersion = texture->GetSurface()->ContentVersion();
    p.palette = texture->GetSurface()->PeekPalette();
  }
  return true;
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

// A kept draw: opaque ones wait for the next kept draws of the same states and go to OpenGL
// with them as one draw; blended ones go at once, after what waits.
Result Device::QueueKept(uint32_t fvf, const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                         uint32_t indexCount, uint32_t flags) {
  Impl::Pending& p = impl_->pending_;
  const bool blended = renderStates_[RENDERSTATE_ALPHABLENDENABLE] != 0;
  if (p.vertexCount && (blended || !p.kept || p.fvf != fvf || p.flags != flags || PendingPictureChanged()))
    FlushDraws();
  if (!impl_->Begin()) return Result::DisplayNo3D;
  Impl::KeptStore* store = impl_->KeptStoreOf(fvf);
  if (!store) return Result::DisplayNo3D;
  const Impl::KeptKey key = {vertices, indices, vertexCount, indexCount};
  Impl::KeptPlace place;
  if (!impl_->Keep(*store, key, &place)) {
    // The store is full: what waits uses it, so it goes first.
    FlushDraws();
    if (!impl_->EmptyKeptStore(*store, vertexCount, indexCount) || !impl_->Keep(*store, key, &place)) {
      if (blended) return DrawNow(GL_TRIANGLES, fvf, vertices, vertexCount, indices, indexCount, flags, true);
      return QueueDraw(fvf, vertices, vertexCount, indices, indexCount, flags);
    }
  }
  const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(place.firstIndex) * 2);
  if (blended) {
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->framebuffer_);
    const Result states = ApplyDrawStates(fvf, flags, true);
    if (states != Result::Ok) return states;
    glBindVertexArray(store->vertexArray);
    glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, offset,
                             static_cast<GLint>(place.baseVertex));
    impl_->FrameChanged();
    return Result::Ok;
  }
  if (p.vertexCount == 0 && !StartPending(fvf, flags, true)) return Result::DisplayNo3D;
  p.keptCounts.push_back(static_cast<GLsizei>(indexCount));
  p.keptOffsets.push_back(offset);
  p.keptBases.push_back(static_cast<GLint>(place.baseVertex));
  p.vertexCount += vertexCount;
  return Result::Ok;
}

Device::Impl::KeptStore* Device::Impl::KeptStoreOf(uint32_t fvf) {
  KeptStore& store = kept_[fvf];
  if (store.vertexArray) return &store;
  store.stride = VertexSize(fvf);
  glGenVertexArrays(1, &store.vertexArray);
  glGenBuffers(1, &store.vertexBuffer);
  glGenBuffers(1, &store.indexBuffer);
  glBindVertexArray(store.vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, store.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, store.indexBuffer);
  SetVertexLayout(fvf);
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
  glBindVertexArray(store.vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, store.vertexBuffer);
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
  glBindVertexArray(store.vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, store.vertexBuffer);
  WriteUnread(GL_ARRAY_BUFFER, vertexOffset, vertexBytes, key.vertices);
  WriteUnread(GL_ELEMENT_ARRAY_BUFFER, static_cast<size_t>(at.firstIndex) * 2, indexBytes, key.indices);
  keptUploadBytes_ += vertexBytes + indexBytes;
  store.vertexUsed += key.vertexCount;
  store.indexUsed += key.indexCount;
  store.places[key] = at;
  *place = at;
  return true;
}

// Sends the waiting draws as one. A failure is kept for EndScene to answer.
Result Device::FlushDraws() {
  Impl::Pending& p = impl_->pending_;
  if (p.vertexCount == 0) return Result::Ok;
  const Result result = p.kept ? DrawKeptNow()
                               : DrawNow(GL_TRIANGLES, p.fvf, p.vertices.data(), p.vertexCount, p.indices.data(),
                                         static_cast<uint32_t>(p.indices.size()), p.flags, false);
  p.vertexCount = 0;
  p.vertices.clear();
  p.indices.clear();
  p.keptCounts.clear();
  p.keptOffsets.clear();
  p.keptBases.clear();
  if (result != Result::Ok && impl_->deferredFailure_ == Result::Ok) impl_->deferredFailure_ = result;
  return result;
}

// The waiting kept draws as one draw from their store.
Result Device::DrawKeptNow() {
  Impl::Pending& p = impl_->pending_;
  if (!impl_->Begin()) return Result::DisplayNo3D;
  Impl::KeptStore* store = impl_->KeptStoreOf(p.fvf);
  if (!store) return Result::DisplayNo3D;
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->framebuffer_);
  const Result states = ApplyDrawStates(p.fvf, p.flags, false);
  if (states != Result::Ok) return states;
  glBindVertexArray(store->vertexArray);
  if (p.keptCounts.size() == 1) {
    glDrawElementsBaseVertex(GL_TRIANGLES, p.keptCounts[0], GL_UNSIGNED_SHORT, p.keptOffsets[0], p.keptBases[0]);
  } else {
    // One list of the draws' indices moved by their bases: the software renderer spends far
    // more on each part of a multiple draw than on sending these few words.
    std::vector<uint32_t>& joined = impl_->joinedIndices_;
    joined.clear();
    for (size_t d = 0; d < p.keptCounts.size(); ++d) {
      const uint16_t* from = store->indexCopy.data() + reinterpret_cast<uintptr_t>(p.keptOffsets[d]) / 2;
      const uint32_t base = static_cast<uint32_t>(p.keptBases[d]);
      for (GLsizei i = 0; i < p.keptCounts[d]; ++i) joined.push_back(base + from[i]);
    }
    if (!impl_->joinedBuffer_) glGenBuffers(1, &impl_->joinedBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl_->joinedBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(joined.size() * 4), joined.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(joined.size()), GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, store->indexBuffer);
  }
  impl_->FrameChanged();
  return Result::Ok;
}

// One OpenGL draw with the states in force. freshPicture: take the texture's picture again
// when it changed (waiting draws took theirs when they were queued).
Result Device::DrawNow(uint32_t mode, uint32_t fvf, const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                       uint32_t indexCount, uint32_t flags, bool freshPicture) {
  const uint32_t stride = VertexSize(fvf);
  if (!impl_->Begin()) return Result::DisplayNo3D;
  impl_->BindTarget();
  Impl& gl = *impl_;

  // The vertex stream.
  glBindBuffer(GL_ARRAY_BUFFER, gl.vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stride) * vertexCount, vertices, GL_STREAM_DRAW);
  if (gl.boundFvf_ != fvf) {
    SetVertexLayout(fvf);
    gl.boundFvf_ = fvf;
  }

  const Result states = ApplyDrawStates(fvf, flags, freshPicture);
  if (states != Result::Ok) return states;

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

// Everything but the vertex stream for a draw of the states in force: the program of the
// pipeline variant and its uniforms, the texture, and the raster states.
Result Device::ApplyDrawStates(uint32_t fvf, uint32_t flags, bool freshPicture) {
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
  const Impl::Program* program = gl.Use(MakeVariant(wanted));
  if (!program) return Result::DisplayNo3D;
  const Impl::Uniforms& u = program->u;

  // Viewport and screen mapping.
  ViewportDesc vp = {0, 0, target_->GetWidth(), target_->GetHeight(), -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
  if (viewport_) vp = viewport_->desc_;
  const GLsizei tw = static_cast<GLsizei>(target_->GetWidth()), th = static_cast<GLsizei>(target_->GetHeight());
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
            static_cast<GLsizei>(vp.height));
  if (vertexMode == VERTEXMODE_TRANSFORMED) {
    glViewport(0, 0, tw, th);
    glDepthRange(0.0, 1.0);
    glUniform2f(u.uPixel, 2.0f / static_cast<float>(tw), 2.0f / static_cast<float>(th));
  } else {
    glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
               static_cast<GLsizei>(vp.height));
    glDepthRange(vp.minZ, vp.maxZ);
    glUniform2f(u.uPixel, 2.0f / static_cast<float>(std::max(vp.width, 1u)),
                2.0f / static_cast<float>(std::max(vp.height, 1u)));
    const bool defaultClip = vp.clipWidth == 0.0f || vp.clipHeight == 0.0f;
    glUniform4f(u.uClip, defaultClip ? -1.0f : vp.clipX, defaultClip ? 1.0f : vp.clipY,
                defaultClip ? 2.0f : vp.clipWidth, defaultClip ? 2.0f : vp.clipHeight);
    glUniformMatrix4fv(u.uWorld, 1, GL_FALSE, &world_.m[0][0]);
    glUniformMatrix4fv(u.uView, 1, GL_FALSE, &view_.m[0][0]);
    glUniformMatrix4fv(u.uProjection, 1, GL_FALSE, &projection_.m[0][0]);
  }

  // Lighting.
  if (vertexMode == VERTEXMODE_LIT) {
    float normal[9];
    NormalMatrix(world_, normal);
    glUniformMatrix3fv(u.uNormalMatrix, 1, GL_FALSE, normal);
    const Vector eye = EyeFromView(view_);
    glUniform3f(u.uEye, eye.x, eye.y, eye.z);
    MaterialDesc material = {};
    LookupMaterial(lightStates_[LIGHTSTATE_MATERIAL], &material);
    SetColour(u.uMatDiffuse, material.diffuse);
    SetColour(u.uMatAmbient, material.ambient);
    SetColour(u.uMatSpecular, material.specular);
    SetColour(u.uMatEmissive, material.emissive);
    glUniform1f(u.uMatPower, material.power);
    const ColourValue ambient = ColourFromWord(lightStates_[LIGHTSTATE_AMBIENT]);
    glUniform3f(u.uAmbient, ambient.r, ambient.g, ambient.b);
    glUniform1i(u.uLightCount, lightCount);
    for (int i = 0; i < lightCount; ++i) {
      const LightDesc& l = *active[i];
      glUniform1i(u.uLightType[i], static_cast<GLint>(l.type));
      glUniform3f(u.uLightColour[i], l.colour.r, l.colour.g, l.colour.b);
      glUniform3f(u.uLightPosition[i], l.position.x, l.position.y, l.position.z);
      glUniform3f(u.uLightDirection[i], l.direction.x, l.direction.y, l.direction.z);
      glUniform4f(u.uLightRange[i], l.range, l.attenuation0, l.attenuation1, l.attenuation2);
      glUniform3f(u.uLightSpot[i], std::cos(l.theta * 0.5f), std::cos(l.phi * 0.5f), l.falloff);
      glUniform1i(u.uLightSpecular[i], (l.flags & LIGHTFLAG_NO_SPECULAR) ? 0 : 1);
    }
  }

  if (fog) {
    const ColourValue fogColour = ColourFromWord(rs[RENDERSTATE_FOGCOLOR]);
    glUniform3f(u.uFogColour, fogColour.r, fogColour.g, fogColour.b);
    glUniform3f(u.uTableFog, BitsFloat(rs[RENDERSTATE_FOGTABLESTART]), BitsFloat(rs[RENDERSTATE_FOGTABLEEND]),
                BitsFloat(rs[RENDERSTATE_FOGTABLEDENSITY]));
    glUniform3f(u.uVertexFog, BitsFloat(lightStates_[LIGHTSTATE_FOGSTART]),
                BitsFloat(lightStates_[LIGHTSTATE_FOGEND]), BitsFloat(lightStates_[LIGHTSTATE_FOGDENSITY]));
  }

  if (textured) {
    const GLenum target = texture->IsLayer() ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(target, texture->GetName());
    if (texture->IsLayer()) glUniform1f(u.uLayer, static_cast<float>(texture->GetLayer()));
    const bool mip = stage[TSS_MIPFILTER] != TFP_NONE && texture->HasMipMaps();
    const bool linearMin = stage[TSS_MINFILTER] != TFN_POINT;
    GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (mip)
      minFilter = stage[TSS_MIPFILTER] == TFP_LINEAR ? (linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR)
                                                     : (linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, stage[TSS_MAGFILTER] == TFG_POINT ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(stage[TSS_ADDRESSU])));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(stage[TSS_ADDRESSV])));
    const ColourValue factor = ColourFromWord(rs[RENDERSTATE_TEXTUREFACTOR]);
    glUniform4f(u.uTextureFactor, factor.r, factor.g, factor.b, factor.a);
  }

  // Raster states.
  glUniform1f(u.uAlphaRef, static_cast<float>(rs[RENDERSTATE_ALPHAREF] & 0xFF));
  if (rs[RENDERSTATE_ZENABLE]) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareFunction(rs[RENDERSTATE_ZFUNC]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(rs[RENDERSTATE_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  if (rs[RENDERSTATE_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    uint32_t source = rs[RENDERSTATE_SRCBLEND], dest = rs[RENDERSTATE_DESTBLEND];
    if (source == BLEND_BOTHSRCALPHA) source = BLEND_SRCALPHA, dest = BLEND_INVSRCALPHA;
    if (source == BLEND_BOTHINVSRCALPHA) source = BLEND_INVSRCALPHA, dest = BLEND_SRCALPHA;
    glBlendFunc(BlendFactor(source), BlendFactor(dest));
  } else {
    glDisable(GL_BLEND);
  }
  // Culling is judged on the screen, whose y grows downwards like our rows: the
  // device's counter-clockwise faces are OpenGL's clockwise ones.
  switch (rs[RENDERSTATE_CULLMODE]) {
    case CULL_CCW: glEnable(GL_CULL_FACE); glFrontFace(GL_CCW); glCullFace(GL_BACK); break;
    case CULL_CW: glEnable(GL_CULL_FACE); glFrontFace(GL_CCW); glCullFace(GL_FRONT); break;
    default: glDisable(GL_CULL_FACE); break;
  }
  glPolygonMode(GL_FRONT_AND_BACK, rs[RENDERSTATE_FILLMODE] == FILL_WIREFRAME ? GL_LINE
                                   : rs[RENDERSTATE_FILLMODE] == FILL_POINT   ? GL_POINT
                                                                              : GL_FILL);
  if (rs[RENDERSTATE_ZBIAS]) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -static_cast<float>(rs[RENDERSTATE_ZBIAS] & 0xF));
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  return Result::Ok;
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

Result Material::SetMaterial(const MaterialDesc& desc) {
  if (std::memcmp(&desc_, &desc, sizeof desc) != 0) FlushAllDevices();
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
    device_->FlushDraws();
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
  glDepthMask(GL_TRUE);
  glStencilMask(0xFFFFFFFF);
  GLbitfield mask = 0;
  if (flags & CLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
  if (flags & CLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
  if (flags & CLEAR_STENCIL) mask |= GL_STENCIL_BUFFER_BIT;
  glEnable(GL_SCISSOR_TEST);
  const uint32_t n = count ? count : 1;
  for (uint32_t i = 0; i < n; ++i) {
    Rect r = count ? rects[i] : whole;
    r = {std::max(r.left, whole.left), std::max(r.top, whole.top), std::min(r.right, whole.right),
         std::min(r.bottom, whole.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) continue;
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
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
  gTextureHandles.erase(handle_);
  gSurfaceTextures.erase(surface_);
  if (glName_ && window::AcquireGLContext()) glDeleteTextures(1, &glName_);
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
    glBindTexture(GL_TEXTURE_2D_ARRAY, pool.name);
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
    glBindTexture(GL_TEXTURE_2D_ARRAY, arrayName_);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, static_cast<GLint>(layer_), static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  } else {
    if (!glName_) glGenTextures(1, &glName_);
    glBindTexture(GL_TEXTURE_2D, glName_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba);
    if (mipMaps_) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipMaps_ ? 1000 : 0);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Takes the surface's picture again when its pixels, palette or key changed.
uint32_t Texture::Bind() {
  const display::Palette* palette = surface_->PeekPalette();
  const uint64_t paletteVersion = palette ? palette->Version() : 0;
  if ((layered_ || glName_) && uploadedVersion_ == surface_->ContentVersion() && uploadedPalette_ == palette &&
      uploadedPaletteVersion_ == paletteVersion && uploadedMipMaps_ == mipMaps_) {
    glBindTexture(layered_ ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D, GetName());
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
