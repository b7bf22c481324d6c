// The shared OpenGL context's state as the device set it last, so that the device sends a
// state, a binding, a constant attribute or a uniform only when it differs from the one in
// force (on the software renderer each call costs far more than the few bytes it carries).
// Other modules that use the context (the presenter, the dialogs, the input script) tell the
// window when they have touched it; everything kept here is then taken as unknown, but a
// program's uniforms, which nobody else sets, stay known. Internal to platform/render.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdint>
#include <vector>

namespace platform::render::gl {

// Everything unknown when another module touched the context since the last look.
void CheckOthers();
// Everything unknown now (the device itself used a call that does not go through here).
void Forget();

void UseProgram(GLuint program);
void BindVertexArray(GLuint array);
void BindArrayBuffer(GLuint buffer);
void BindFramebuffer(GLuint framebuffer);
// On texture unit 0, the only one the device uses.
void BindTexture(GLenum target, GLuint texture);
// A texture's sampling parameter (minification, magnification, wrap s and t), kept per
// texture name; ForgetTexture when the name is deleted.
void TexParameter(GLenum target, GLuint texture, GLenum name, GLint value);
void ForgetTexture(GLuint texture);

// GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_POLYGON_OFFSET_FILL,
// GL_PRIMITIVE_RESTART.
void Enable(GLenum capability, bool on);
void DepthFunc(GLenum function);
void DepthMask(bool on);
void BlendFunc(GLenum source, GLenum destination);
void CullFace(GLenum face);
void FrontFace(GLenum direction);
void PolygonMode(GLenum mode);
void PolygonOffset(float factor, float units);
void Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
void DepthRange(double near, double far);
// The constant value of a vertex attribute whose array is off.
void VertexAttrib(GLuint index, float x, float y, float z, float w);
// Constant attribute values are unknown after a draw that took the attribute from an array.
void ForgetVertexAttrib(GLuint index);

// The values a program's uniforms were last given, by location.
struct Uniforms {
  std::vector<float> values;  // 16 per location
  std::vector<uint8_t> known;
};
// A uniform of the program in use: count floats (1 to 16) sent with the call that suits
// their kind, only when they differ from the ones it holds. Location -1 sends nothing.
enum class UniformKind { Float, Int, Matrix3, Matrix4 };
void Uniform(Uniforms& cache, GLint location, UniformKind kind, const float* values, int count);
void Uniform1f(Uniforms& cache, GLint location, float x);
void Uniform1i(Uniforms& cache, GLint location, int x);
void Uniform2f(Uniforms& cache, GLint location, float x, float y);
void Uniform3f(Uniforms& cache, GLint location, float x, float y, float z);
void Uniform4f(Uniforms& cache, GLint location, float x, float y, float z, float w);

}  // namespace platform::render::gl
