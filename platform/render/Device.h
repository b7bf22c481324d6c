// The immediate 3D device over OpenGL 3.3 core. It renders into a surface (normally the
// display's back surface) through an off-screen framebuffer of the same size and keeps
// both in step lazily: 2D access after 3D rendering reads the frame back, 3D rendering
// after 2D access takes the CPU pixels again.
//
// Conventions: left-handed coordinates and row-vector matrices (a point is v * World *
// View * Projection); screen depth 0 at the front clipping plane, 1 at the back; colours
// are 0xAARRGGBB words. Render states, light states, transform states and texture-stage
// states are addressed by the numbers and values the engine uses (the constants below).
// One shader emulates the fixed-function pipeline: ambient, directional, point and spot
// lights; vertex or table fog; colour key; alpha test and blending; the texture stage
// operations; flat, Gouraud and wire-frame fill. It is compiled into a program per
// combination of the switches that draws use (see Shaders.h).
#pragma once

#include <cstdint>

#include "platform/display/Display.h"
#include "platform/display/Result.h"
#include "platform/display/Surface.h"

namespace platform::render {

using display::DeviceDesc;
using display::Rect;
using display::Surface;

struct Vector {
  float x, y, z;
};

// Row-vector matrix: m[row][column]; the translation is in row 3.
struct Matrix {
  float m[4][4];
  static Matrix Identity();
};

// Multiplies two row-vector matrices: a then b.
Matrix MultiplyMatrix(const Matrix& a, const Matrix& b);

struct ColourValue {
  float r, g, b, a;
};

// ---- Vertex formats (flexible vertex format bits) -------------------------------------
enum : uint32_t {
  FVF_XYZ = 0x002,
  FVF_XYZRHW = 0x004,    // already transformed: screen x, y in pixels, z 0..1, 1/w
  FVF_NORMAL = 0x010,    // lit by the device's lights
  FVF_RESERVED1 = 0x020, // one unused 32-bit word (the pre-lit vertex layout)
  FVF_DIFFUSE = 0x040,
  FVF_SPECULAR = 0x080,
  FVF_TEXCOUNT_MASK = 0xf00,
  FVF_TEXCOUNT_SHIFT = 8,
  FVF_TEX1 = 0x100,
  FVF_VERTEX = FVF_XYZ | FVF_NORMAL | FVF_TEX1,
  FVF_LVERTEX = FVF_XYZ | FVF_RESERVED1 | FVF_DIFFUSE | FVF_SPECULAR | FVF_TEX1,
  FVF_TLVERTEX = FVF_XYZRHW | FVF_DIFFUSE | FVF_SPECULAR | FVF_TEX1,
};

struct Vertex {  // FVF_VERTEX: lit by the device
  float x, y, z, nx, ny, nz, tu, tv;
};
struct LitVertex {  // FVF_LVERTEX: pre-lit, transformed by the device
  float x, y, z;
  uint32_t reserved;
  uint32_t colour, specular;
  float tu, tv;
};
struct TransformedVertex {  // FVF_TLVERTEX: pre-transformed and pre-lit
  float sx, sy, sz, rhw;
  uint32_t colour, specular;
  float tu, tv;
};

// The size in bytes of one vertex of a format; 0 for a format the device cannot draw.
uint32_t VertexSize(uint32_t fvf);

enum PrimitiveType : uint32_t {
  PT_POINTLIST = 1, PT_LINELIST = 2, PT_LINESTRIP = 3, PT_TRIANGLELIST = 4, PT_TRIANGLESTRIP = 5,
  PT_TRIANGLEFAN = 6,
};

enum : uint32_t {
  DP_WAIT = 0x1, DP_OUTOFORDER = 0x2, DP_DONOTCLIP = 0x4, DP_DONOTUPDATEEXTENTS = 0x8,
  DP_DONOTLIGHT = 0x10,  // vertices with normals are not lit: their diffuse colour (white) is used
};

// ---- Render states -----------------------------------------------------------------------
enum : uint32_t {
  RENDERSTATE_TEXTUREHANDLE = 1, RENDERSTATE_ANTIALIAS = 2, RENDERSTATE_TEXTUREADDRESS = 3,
  RENDERSTATE_TEXTUREPERSPECTIVE = 4, RENDERSTATE_WRAPU = 5, RENDERSTATE_WRAPV = 6,
  RENDERSTATE_ZENABLE = 7, RENDERSTATE_FILLMODE = 8, RENDERSTATE_SHADEMODE = 9,
  RENDERSTATE_LINEPATTERN = 10, RENDERSTATE_MONOENABLE = 11, RENDERSTATE_ROP2 = 12,
  RENDERSTATE_PLANEMASK = 13, RENDERSTATE_ZWRITEENABLE = 14, RENDERSTATE_ALPHATESTENABLE = 15,
  RENDERSTATE_LASTPIXEL = 16, RENDERSTATE_TEXTUREMAG = 17, RENDERSTATE_TEXTUREMIN = 18,
  RENDERSTATE_SRCBLEND = 19, RENDERSTATE_DESTBLEND = 20, RENDERSTATE_TEXTUREMAPBLEND = 21,
  RENDERSTATE_CULLMODE = 22, RENDERSTATE_ZFUNC = 23, RENDERSTATE_ALPHAREF = 24,
  RENDERSTATE_ALPHAFUNC = 25, RENDERSTATE_DITHERENABLE = 26, RENDERSTATE_ALPHABLENDENABLE = 27,
  RENDERSTATE_FOGENABLE = 28, RENDERSTATE_SPECULARENABLE = 29, RENDERSTATE_ZVISIBLE = 30,
  RENDERSTATE_SUBPIXEL = 31, RENDERSTATE_SUBPIXELX = 32, RENDERSTATE_STIPPLEDALPHA = 33,
  RENDERSTATE_FOGCOLOR = 34, RENDERSTATE_FOGTABLEMODE = 35, RENDERSTATE_FOGTABLESTART = 36,
  RENDERSTATE_FOGTABLEEND = 37, RENDERSTATE_FOGTABLEDENSITY = 38, RENDERSTATE_STIPPLEENABLE = 39,
  RENDERSTATE_EDGEANTIALIAS = 40, RENDERSTATE_COLORKEYENABLE = 41, RENDERSTATE_BORDERCOLOR = 43,
  RENDERSTATE_TEXTUREADDRESSU = 44, RENDERSTATE_TEXTUREADDRESSV = 45,
  RENDERSTATE_MIPMAPLODBIAS = 46, RENDERSTATE_ZBIAS = 47, RENDERSTATE_RANGEFOGENABLE = 48,
  RENDERSTATE_ANISOTROPY = 49, RENDERSTATE_FLUSHBATCH = 50,
  RENDERSTATE_TRANSLUCENTSORTINDEPENDENT = 51, RENDERSTATE_STENCILENABLE = 52,
  RENDERSTATE_STENCILFAIL = 53, RENDERSTATE_STENCILZFAIL = 54, RENDERSTATE_STENCILPASS = 55,
  RENDERSTATE_STENCILFUNC = 56, RENDERSTATE_STENCILREF = 57, RENDERSTATE_STENCILMASK = 58,
  RENDERSTATE_STENCILWRITEMASK = 59, RENDERSTATE_TEXTUREFACTOR = 60,
  RENDERSTATE_WRAP0 = 128,  // .. 135
  RENDERSTATE_COUNT = 256,  // states are numbered below this
};

enum : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum : uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD = 2, SHADE_PHONG = 3 };
enum : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum : uint32_t {
  BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4, BLEND_SRCALPHA = 5,
  BLEND_INVSRCALPHA = 6, BLEND_DESTALPHA = 7, BLEND_INVDESTALPHA = 8, BLEND_DESTCOLOR = 9,
  BLEND_INVDESTCOLOR = 10, BLEND_SRCALPHASAT = 11, BLEND_BOTHSRCALPHA = 12,
  BLEND_BOTHINVSRCALPHA = 13,
};
enum : uint32_t {
  CMP_NEVER = 1, CMP_LESS = 2, CMP_EQUAL = 3, CMP_LESSEQUAL = 4, CMP_GREATER = 5,
  CMP_NOTEQUAL = 6, CMP_GREATEREQUAL = 7, CMP_ALWAYS = 8,
};
enum : uint32_t { FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3 };
enum : uint32_t {
  FILTER_NEAREST = 1, FILTER_LINEAR = 2, FILTER_MIPNEAREST = 3, FILTER_MIPLINEAR = 4,
  FILTER_LINEARMIPNEAREST = 5, FILTER_LINEARMIPLINEAR = 6,
};
enum : uint32_t {
  TBLEND_DECAL = 1, TBLEND_MODULATE = 2, TBLEND_DECALALPHA = 3, TBLEND_MODULATEALPHA = 4,
  TBLEND_DECALMASK = 5, TBLEND_MODULATEMASK = 6, TBLEND_COPY = 7, TBLEND_ADD = 8,
};
enum : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3, TADDRESS_BORDER = 4 };

// Float-valued states (fog start, end and density) hold the bits of a float.
uint32_t FloatBits(float value);
float BitsFloat(uint32_t bits);

// ---- Light states --------------------------------------------------------------------------
enum : uint32_t {
  LIGHTSTATE_MATERIAL = 1,  // a material handle (0: none, everything black but emissive)
  LIGHTSTATE_AMBIENT = 2,   // 0x00RRGGBB ambient light
  LIGHTSTATE_COLORMODEL = 3,
  LIGHTSTATE_FOGMODE = 4,   // vertex fog: FOG_*
  LIGHTSTATE_FOGSTART = 5,  // float bits
  LIGHTSTATE_FOGEND = 6,
  LIGHTSTATE_FOGDENSITY = 7,
  LIGHTSTATE_COLORVERTEX = 8,  // lit vertices with a diffuse colour use it as material diffuse
  LIGHTSTATE_COUNT = 9,
};

// ---- Transform states ------------------------------------------------------------------------
enum : uint32_t { TRANSFORM_WORLD = 1, TRANSFORM_VIEW = 2, TRANSFORM_PROJECTION = 3 };

// ---- Texture stage states (stage 0 is the one the pipeline applies) -------------------------
enum : uint32_t {
  TSS_COLOROP = 1, TSS_COLORARG1 = 2, TSS_COLORARG2 = 3, TSS_ALPHAOP = 4, TSS_ALPHAARG1 = 5,
  TSS_ALPHAARG2 = 6, TSS_TEXCOORDINDEX = 11, TSS_ADDRESS = 12, TSS_ADDRESSU = 13,
  TSS_ADDRESSV = 14, TSS_BORDERCOLOR = 15, TSS_MAGFILTER = 16, TSS_MINFILTER = 17,
  TSS_MIPFILTER = 18, TSS_MIPMAPLODBIAS = 19, TSS_MAXMIPLEVEL = 20, TSS_MAXANISOTROPY = 21,
  TSS_COUNT = 50,
};
enum : uint32_t {
  TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4, TOP_MODULATE2X = 5,
  TOP_MODULATE4X = 6, TOP_ADD = 7, TOP_ADDSIGNED = 8, TOP_ADDSIGNED2X = 9, TOP_SUBTRACT = 10,
  TOP_ADDSMOOTH = 11, TOP_BLENDDIFFUSEALPHA = 12, TOP_BLENDTEXTUREALPHA = 13,
  TOP_BLENDFACTORALPHA = 14, TOP_BLENDTEXTUREALPHAPM = 15, TOP_BLENDCURRENTALPHA = 16,
};
enum : uint32_t {
  TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3, TA_SPECULAR = 4,
  TA_SELECTMASK = 0xf, TA_COMPLEMENT = 0x10, TA_ALPHAREPLICATE = 0x20,
};
enum : uint32_t { TFG_POINT = 1, TFG_LINEAR = 2 };
enum : uint32_t { TFN_POINT = 1, TFN_LINEAR = 2 };
enum : uint32_t { TFP_NONE = 1, TFP_POINT = 2, TFP_LINEAR = 3 };

// ---- Materials, lights, viewports ----------------------------------------------------------
struct MaterialDesc {
  ColourValue diffuse, ambient, specular, emissive;
  float power;
  uint32_t textureHandle;  // kept, not used by the pipeline
  uint32_t rampSize;       // kept, not used
};

enum LightType : uint32_t {
  LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3, LIGHT_PARALLELPOINT = 4,
};
enum : uint32_t { LIGHTFLAG_ACTIVE = 0x1, LIGHTFLAG_NO_SPECULAR = 0x2 };

struct LightDesc {
  LightType type;
  ColourValue colour;
  Vector position;   // world space
  Vector direction;  // world space, towards where the light shines
  float range;
  float falloff;     // spot: exponent between umbra and penumbra
  float attenuation0, attenuation1, attenuation2;  // 1 / (a0 + a1 d + a2 d^2)
  float theta;       // spot: full angle of the bright cone (umbra)
  float phi;         // spot: full angle of the outer cone (penumbra)
  uint32_t flags;    // LIGHTFLAG_*
};

// A viewport rectangle in pixels of the render target and its depth range; the clip
// fields give the part of the projection's x/y range that fills it (normally -1, 1, 2, 2).
struct ViewportDesc {
  uint32_t x, y, width, height;
  float clipX, clipY, clipWidth, clipHeight;
  float minZ, maxZ;
};

enum : uint32_t { CLEAR_TARGET = 0x1, CLEAR_ZBUFFER = 0x2, CLEAR_STENCIL = 0x4 };

class Device;

class Material {
 public:
  uint32_t AddRef();
  uint32_t Release();
  Result SetMaterial(const MaterialDesc& desc);
  Result GetMaterial(MaterialDesc* out) const;
  // The handle for LIGHTSTATE_MATERIAL and viewport backgrounds (never 0).
  uint32_t GetHandle() const { return handle_; }

 private:
  friend class Device;
  Material() = default;
  uint32_t refCount_ = 1;
  uint32_t handle_ = 0;
  MaterialDesc desc_ = {};
  Device* device_ = nullptr;
};

class Light {
 public:
  uint32_t AddRef();
  uint32_t Release();
  Result SetLight(const LightDesc& desc);
  Result GetLight(LightDesc* out) const;

 private:
  friend class Device;
  friend class Viewport;
  Light() = default;
  uint32_t refCount_ = 1;
  LightDesc desc_ = {};
};

class Viewport {
 public:
  uint32_t AddRef();
  uint32_t Release();
  Result SetViewport(const ViewportDesc& desc);
  Result GetViewport(ViewportDesc* out) const;
  // Clears rectangles of the render target (pixels; null: the whole viewport) to a
  // colour, a depth and a stencil value. The viewport must belong to a device.
  Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
               uint32_t stencil);
  // Clear with the background material's diffuse colour and depth 1.
  Result ClearToBackground(uint32_t count, const Rect* rects, uint32_t flags);
  Result SetBackground(uint32_t materialHandle);
  uint32_t GetBackground() const { return background_; }
  // The lights of a viewport are in force while it is the device's current viewport.
  Result AddLight(Light* light);
  Result DeleteLight(Light* light);
  uint32_t LightCount() const { return lightCount_; }
  Light* GetLight(uint32_t index) const { return index < lightCount_ ? lights_[index] : nullptr; }

 private:
  friend class Device;
  Viewport() = default;
  ~Viewport();
  static constexpr uint32_t MAX_LIGHTS = 8;
  uint32_t refCount_ = 1;
  ViewportDesc desc_ = {};
  bool hasDesc_ = false;
  uint32_t background_ = 0;
  Light* lights_[MAX_LIGHTS] = {};
  uint32_t lightCount_ = 0;
  Device* device_ = nullptr;
};

// A texture made from a surface: the picture is taken again whenever the surface's
// pixels, palette or colour key changed since the last draw. Colour-keyed pixels become
// transparent while RENDERSTATE_COLORKEYENABLE is on.
class Texture {
 public:
  // One texture per surface: the second call answers the same texture with one more
  // reference. The texture holds a reference to the surface.
  static Texture* FromSurface(Surface* surface, Result* result);

  uint32_t AddRef();
  uint32_t Release();
  Surface* GetSurface() const { return surface_; }
  // The handle for RENDERSTATE_TEXTUREHANDLE (never 0).
  uint32_t GetHandle() const { return handle_; }
  // Asks for mip-maps made from the picture.
  void SetMipMaps(bool on) { mipMaps_ = on; }
  // The texture answering a handle, or null.
  static Texture* FromHandle(uint32_t handle);

  // For the device: the OpenGL texture name with the current picture, bound. Small pictures
  // without mip-maps are layers of an array texture shared by the pictures of their size.
  uint32_t Bind();
  // The OpenGL texture name with the picture it took last.
  uint32_t GetName() const { return layered_ ? arrayName_ : glName_; }
  bool IsLayer() const { return layered_; }
  uint32_t GetLayer() const { return layer_; }
  bool HasAlpha() const { return hasAlpha_; }
  // Whether the picture it took last is the surface's picture now (Bind takes it again when not).
  bool PictureTaken() const;
  bool HasMipMaps() const { return uploadedMipMaps_; }

 private:
  Texture() = default;
  ~Texture();
  uint32_t refCount_ = 1;
  uint32_t handle_ = 0;
  Surface* surface_ = nullptr;
  uint32_t glName_ = 0;
  uint64_t uploadedVersion_ = 0;
  uint64_t uploadedPaletteVersion_ = 0;
  const void* uploadedPalette_ = nullptr;
  bool hasAlpha_ = false;
  bool mipMaps_ = false;
  bool uploadedMipMaps_ = false;
  uint64_t chargedBytes_ = 0;
  bool layered_ = false;
  uint32_t arrayName_ = 0, layer_ = 0;
  void Upload(const uint8_t* rgba, uint32_t width, uint32_t height);
  void LeaveLayer();
};

// ---- The device ----------------------------------------------------------------------------
class Device {
 public:
  // A device rendering into the surface (it needs SURFACECAPS_3DDEVICE and an RGB pixel
  // format). Opens the OpenGL context of the main window, or a hidden one when there
  // is no window. NoDevice when OpenGL 3.3 cannot be had.
  static Device* Create(Surface* target, Result* result);

  uint32_t AddRef();
  uint32_t Release();

  Result GetCaps(DeviceDesc* hardware, DeviceDesc* software) const;
  Surface* GetRenderTarget() const { return target_; }

  Result BeginScene();
  Result EndScene();

  Result SetRenderState(uint32_t state, uint32_t value);
  Result GetRenderState(uint32_t state, uint32_t* value) const;
  Result SetLightState(uint32_t state, uint32_t value);
  Result GetLightState(uint32_t state, uint32_t* value) const;
  Result SetTransform(uint32_t type, const Matrix& matrix);
  Result GetTransform(uint32_t type, Matrix* out) const;
  Result MultiplyTransform(uint32_t type, const Matrix& matrix);  // current = matrix * current
  Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
  Result GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const;
  Result SetTexture(uint32_t stage, Texture* texture);  // holds a reference
  Result GetTexture(uint32_t stage, Texture** out) const;  // adds a reference; null when none

  Result CreateMaterial(Material** out);
  Result CreateLight(Light** out);
  Result CreateViewport(Viewport** out);
  Result SetCurrentViewport(Viewport* viewport);
  Viewport* GetCurrentViewport() const { return viewport_; }
  // Lights set straight on the device are in force as well as the viewport's (the
  // retained scene layer hands its lights over this way); count at most 8.
  Result SetLights(const LightDesc* lights, uint32_t count);

  Result DrawPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                       uint32_t flags);
  Result DrawIndexedPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices,
                              uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                              uint32_t flags);

  // An indexed triangle list whose vertices and indices are likely to be drawn again
  // unchanged (a mesh group): the device keeps a copy of them in OpenGL buffers and sends
  // them again only when the bytes at those addresses differ from the copy. The picture is
  // the one DrawIndexedPrimitive gives.
  Result DrawIndexedPrimitiveKept(uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                  const uint16_t* indices, uint32_t indexCount, uint32_t flags);
  // Bytes sent to OpenGL for kept draws since the device was made (tests, benchmarks).
  uint64_t GetKeptUploadBytes() const;

  // Opaque triangle lists (blending off) wait and go to OpenGL together with the following
  // ones of the same states, in the order given; anything that changes a state, blends,
  // clears, reads the picture back or ends the scene sends them first, as does setting
  // RENDERSTATE_FLUSHBATCH. A failure found then is answered by EndScene.
  Result FlushDraws();

  // Triangles drawn since the device was made.
  uint64_t GetTriangleCount() const { return triangles_; }

  // A material's description by handle (false for an unknown handle).
  bool LookupMaterial(uint32_t handle, MaterialDesc* out) const;

  class Impl;

 private:
  Device() = default;
  ~Device();
  Result QueueDraw(uint32_t mode, uint32_t fvf, const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                   uint32_t indexCount, uint32_t flags);
  Result DrawNow(uint32_t mode, uint32_t fvf, const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                 uint32_t indexCount, uint32_t flags, bool freshPicture, const float* layers = nullptr);
  Result ApplyDrawStates(uint32_t fvf, uint32_t flags, bool freshPicture, bool instanced = false);
  void SetDrawAttributes(int vertexMode, uint32_t layer);
  bool PictureWillChange() const;
  // The states waiting draws were given, and a batch of waiting kept draws (Device.cpp).
  struct States;
  struct KeptBatch;
  bool Matches(const States& states, uint32_t fvf, uint32_t flags) const;
  void TakeStates(States& states, uint32_t fvf, uint32_t flags) const;
  void SwapStates(States& states, bool given);
  KeptBatch& KeptBatchFor(uint32_t fvf, uint32_t flags);
  bool SameMaterial(const MaterialDesc& material) const;
  const MaterialDesc* givenMaterial_ = nullptr;  // while waiting draws are drawn
  bool SameScreenArea(const Viewport* a, const Viewport* b) const;
  bool StartPending(uint32_t fvf, uint32_t flags);
  Result FlushPending();
  Result DrawKeptNow(const KeptBatch& batch);
  Result QueueKept(uint32_t fvf, const void* vertices, uint32_t vertexCount, const uint16_t* indices,
                   uint32_t indexCount, uint32_t flags);
  uint32_t refCount_ = 1;
  Surface* target_ = nullptr;
  Viewport* viewport_ = nullptr;
  Texture* textures_[8] = {};
  uint32_t renderStates_[RENDERSTATE_COUNT] = {};
  uint32_t lightStates_[LIGHTSTATE_COUNT] = {};
  uint32_t stageStates_[8][TSS_COUNT] = {};
  Matrix world_ = {}, view_ = {}, projection_ = {};
  LightDesc deviceLights_[8] = {};
  uint32_t deviceLightCount_ = 0;
  uint64_t triangles_ = 0;
  Impl* impl_ = nullptr;
  friend class Viewport;
  friend class Material;
};

// How many times a rendered frame has been read back into its CPU surface (benchmarks).
uint64_t FrameReadBacks();

}  // namespace platform::render
