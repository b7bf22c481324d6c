/*
 * Thin wrappers over OpenGL state calls that remember the last value sent and skip a call that
 * would repeat it. Bindings, switches and fixed-function settings are held in one global record,
 * so it describes a single context. Sampling parameters are held per texture name and uniforms in
 * a cache the caller passes in, because those values live in GL objects and outlast a change of
 * binding. When other code has touched the context, CheckOthers has to run before the setters, or
 * they may skip a call that is needed.
 */
#include "GlState.h"

#include <cstring>
#include <unordered_map>

#include "platform/window/Window.h"

namespace platform::render::gl {

namespace {

// Not 0, since binding name 0 is a real request (unbind) that must still reach GL while the
// binding is unknown.
constexpr GLuint kUnknownName = 0xFFFFFFFFu;
constexpr int kAttributes = 16;

// Tri-state switches: unknown until first set.
enum class Switch : int8_t { Unknown = -1, Off = 0, On = 1 };

// A negative width or height is invalid in GL, so a fresh Box matches no valid rectangle and the
// first call goes through.
struct Box {
  GLint x = -1, y = -1;
  GLsizei width = -1, height = -1;
  bool Is(GLint x2, GLint y2, GLsizei w2, GLsizei h2) const { return x == x2 && y == y2 && width == w2 && height == h2; }
};

// What the context has in force as set through here; unknown values compare unequal to
// anything a caller asks for.
struct State {
  // Last value of the window's change counter that the record was checked against. The all-ones
  // start makes the first CheckOthers differ from a counter that begins low.
  uint64_t othersSeen = ~uint64_t{0};
  GLuint program = kUnknownName, vertexArray = kUnknownName, arrayBuffer = kUnknownName,
         framebuffer = kUnknownName, texture2D = kUnknownName, textureArray = kUnknownName;
  Switch depthTest = Switch::Unknown, blend = Switch::Unknown, cull = Switch::Unknown, scissor = Switch::Unknown,
         polygonOffset = Switch::Unknown, restart = Switch::Unknown, depthMask = Switch::Unknown;
  GLenum depthFunc = 0, blendSource = 0, blendDestination = 0, cullFace = 0, frontFace = 0, polygonMode = 0;
  float offsetFactor = -1e30f, offsetUnits = -1e30f;
  Box scissorBox, viewport;
  double depthNear = -1.0, depthFar = -1.0;
  float attributes[kAttributes][4] = {};
  // A flag rather than a marker value, because every float is a legitimate attribute value.
  bool attributeKnown[kAttributes] = {};
};

State gState;

// Sampling parameters per texture name: minification, magnification, wrap s, wrap t.
struct Sampling {
  GLint values[4] = {-1, -1, -1, -1};
};
// Left alone by Forget, since the parameters belong to the texture object. An entry must go when
// its texture is deleted, as GL may hand the same name out again.
std::unordered_map<GLuint, Sampling> gSampling;

int SamplingSlot(GLenum name) {
  switch (name) {
    case GL_TEXTURE_MIN_FILTER: return 0;
    case GL_TEXTURE_MAG_FILTER: return 1;
    case GL_TEXTURE_WRAP_S: return 2;
    case GL_TEXTURE_WRAP_T: return 3;
    default: return -1;
  }
}

// Points into gState, or is null for a capability that isn't tracked; Enable then passes the call
// on every time.
Switch* SwitchOf(GLenum capability) {
  switch (capability) {
    case GL_DEPTH_TEST: return &gState.depthTest;
    case GL_BLEND: return &gState.blend;
    case GL_CULL_FACE: return &gState.cull;
    case GL_SCISSOR_TEST: return &gState.scissor;
    case GL_POLYGON_OFFSET_FILL: return &gState.polygonOffset;
    case GL_PRIMITIVE_RESTART: return &gState.restart;
    default: return nullptr;
  }
}

}  // namespace

void CheckOthers() {
  const uint64_t changes = window::GLStateChanges();
  if (changes == gState.othersSeen) return;
  Forget();
  gState.othersSeen = changes;
}

// Makes every tracked value unknown, so the next setter calls reach GL. The counter is carried
// over because it records what was checked, not context state; resetting it would make the next
// CheckOthers forget again.
void Forget() {
  const uint64_t seen = gState.othersSeen;
  gState = State();
  gState.othersSeen = seen;
}

void UseProgram(GLuint program) {
  if (gState.program == program) return;
  glUseProgram(program);
  gState.program = program;
}

void BindVertexArray(GLuint array) {
  if (gState.vertexArray == array) return;
  glBindVertexArray(array);
  gState.vertexArray = array;
}

void BindArrayBuffer(GLuint buffer) {
  if (gState.arrayBuffer == buffer) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  gState.arrayBuffer = buffer;
}

// GL_FRAMEBUFFER sets the read and draw bindings together, so one name can stand for both.
void BindFramebuffer(GLuint framebuffer) {
  if (gState.framebuffer == framebuffer) return;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gState.framebuffer = framebuffer;
}

// Works on texture unit 0 alone. Each target has its own binding point there, so a 2D texture and
// an array texture can be bound at once.
void BindTexture(GLenum target, GLuint texture) {
  GLuint& bound = target == GL_TEXTURE_2D_ARRAY ? gState.textureArray : gState.texture2D;
  if (bound == texture) return;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(target, texture);
  bound = texture;
}

// Binds the texture only when a value has to be sent. After a skipped call the texture may not be
// bound, so a caller that needs it bound must call BindTexture itself.
void TexParameter(GLenum target, GLuint texture, GLenum name, GLint value) {
  const int slot = SamplingSlot(name);
  if (slot >= 0) {
    GLint& held = gSampling[texture].values[slot];
    if (held == value) return;
    held = value;
  }
  BindTexture(target, texture);
  glTexParameteri(target, name, value);
}

// For a texture being deleted. GL drops its binding, and a new texture may reuse the name; a stale
// record would skip that texture's bind and its parameters.
void ForgetTexture(GLuint texture) {
  gSampling.erase(texture);
  if (gState.texture2D == texture) gState.texture2D = kUnknownName;
  if (gState.textureArray == texture) gState.textureArray = kUnknownName;
}

void Enable(GLenum capability, bool on) {
  Switch* held = SwitchOf(capability);
  const Switch wanted = on ? Switch::On : Switch::Off;
  if (held && *held == wanted) return;
  if (on) glEnable(capability);
  else glDisable(capability);
  if (held) *held = wanted;
}

void DepthFunc(GLenum function) {
  if (gState.depthFunc == function) return;
  glDepthFunc(function);
  gState.depthFunc = function;
}

void DepthMask(bool on) {
  const Switch wanted = on ? Switch::On : Switch::Off;
  if (gState.depthMask == wanted) return;
  glDepthMask(on ? GL_TRUE : GL_FALSE);
  gState.depthMask = wanted;
}

void BlendFunc(GLenum source, GLenum destination) {
  if (gState.blendSource == source && gState.blendDestination == destination) return;
  glBlendFunc(source, destination);
  gState.blendSource = source;
  gState.blendDestination = destination;
}

void CullFace(GLenum face) {
  if (gState.cullFace == face) return;
  glCullFace(face);
  gState.cullFace = face;
}

void FrontFace(GLenum direction) {
  if (gState.frontFace == direction) return;
  glFrontFace(direction);
  gState.frontFace = direction;
}

void PolygonMode(GLenum mode) {
  if (gState.polygonMode == mode) return;
  // The core profile accepts no other face value here, so one mode covers both sides.
  glPolygonMode(GL_FRONT_AND_BACK, mode);
  gState.polygonMode = mode;
}

void PolygonOffset(float factor, float units) {
  if (gState.offsetFactor == factor && gState.offsetUnits == units) return;
  glPolygonOffset(factor, units);
  gState.offsetFactor = factor;
  gState.offsetUnits = units;
}

void Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (gState.scissorBox.Is(x, y, width, height)) return;
  glScissor(x, y, width, height);
  gState.scissorBox = {x, y, width, height};
}

void Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (gState.viewport.Is(x, y, width, height)) return;
  glViewport(x, y, width, height);
  gState.viewport = {x, y, width, height};
}

void DepthRange(double near, double far) {
  if (gState.depthNear == near && gState.depthFar == far) return;
  glDepthRange(near, far);
  gState.depthNear = near;
  gState.depthFar = far;
}

void VertexAttrib(GLuint index, float x, float y, float z, float w) {
  const float wanted[4] = {x, y, z, w};
  // The comparison is bitwise: 0.0 and -0.0 count as different, which costs no more than a
  // repeated call.
  if (index < kAttributes && gState.attributeKnown[index] &&
      std::memcmp(gState.attributes[index], wanted, sizeof wanted) == 0)
    return;
  glVertexAttrib4f(index, x, y, z, w);
  if (index >= kAttributes) return;
  std::memcpy(gState.attributes[index], wanted, sizeof wanted);
  gState.attributeKnown[index] = true;
}

// Needed after a draw that read this attribute from an array, since GL leaves its current value
// undefined then.
void ForgetVertexAttrib(GLuint index) {
  if (index < kAttributes) gState.attributeKnown[index] = false;
}

// Sends to the program in use, so UseProgram must come first and the cache must be that program's
// own. Count is the number of floats, at most 16; for matrices it only sizes the comparison and
// copy, so it must be 9 or 16.
void Uniform(Uniforms& cache, GLint location, UniformKind kind, const float* values, int count) {
  // GL gives -1 for a uniform the linked program doesn't have; it would also be a bad index below.
  if (location < 0) return;
  const size_t at = static_cast<size_t>(location);
  if (cache.known.size() <= at) {
    cache.known.resize(at + 1, 0);
    // Sixteen floats per location, room for a 4x4 matrix: location 5 uses floats 80 to 95. Taking
    // the pointer after this resize matters, as growth can move the storage.
    cache.values.resize((at + 1) * 16, 0.0f);
  }
  float* held = &cache.values[at * 16];
  const size_t bytes = static_cast<size_t>(count) * sizeof(float);
  if (cache.known[at] && std::memcmp(held, values, bytes) == 0) return;
  std::memcpy(held, values, bytes);
  cache.known[at] = 1;
  switch (kind) {
    case UniformKind::Int: glUniform1i(location, static_cast<GLint>(values[0])); break;
    case UniformKind::Matrix3: glUniformMatrix3fv(location, 1, GL_FALSE, values); break;
    case UniformKind::Matrix4: glUniformMatrix4fv(location, 1, GL_FALSE, values); break;
    case UniformKind::Float:
      if (count == 1) glUniform1f(location, values[0]);
      else if (count == 2) glUniform2f(location, values[0], values[1]);
      else if (count == 3) glUniform3f(location, values[0], values[1], values[2]);
      else glUniform4f(location, values[0], values[1], values[2], values[3]);
      break;
  }
}

void Uniform1f(Uniforms& cache, GLint location, float x) { Uniform(cache, location, UniformKind::Float, &x, 1); }

void Uniform1i(Uniforms& cache, GLint location, int x) {
  // Stored as float to share the cache; whole numbers up to 16777216 survive the round trip
  // exactly.
  const float value = static_cast<float>(x);
  Uniform(cache, location, UniformKind::Int, &value, 1);
}

void Uniform2f(Uniforms& cache, GLint location, float x, float y) {
  const float values[2] = {x, y};
  Uniform(cache, location, UniformKind::Float, values, 2);
}

void Uniform3f(Uniforms& cache, GLint location, float x, float y, float z) {
  const float values[3] = {x, y, z};
  Uniform(cache, location, UniformKind::Float, values, 3);
}

void Uniform4f(Uniforms& cache, GLint location, float x, float y, float z, float w) {
  const float values[4] = {x, y, z, w};
  Uniform(cache, location, UniformKind::Float, values, 4);
}

}  // namespace platform::render::gl
