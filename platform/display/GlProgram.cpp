#include "GlProgram.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdio>

namespace platform::display {

namespace {

// Whether a shader or program reached `status`; if not, its log goes to stderr after
// `owner` and the object is deleted.
bool Succeeded(GLuint object, GLenum status, void (*getParameter)(GLuint, GLenum, GLint*),
               void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*), void (*destroy)(GLuint),
               const char* step, const char* owner) {
  GLint ok = 0;
  getParameter(object, status, &ok);
  if (ok) return true;
  char log[2048];
  getLog(object, sizeof(log), nullptr, log);
  std::fprintf(stderr, "%s: shader %s failed: %s\n", owner, step, log);
  destroy(object);
  return false;
}

GLuint CompileShader(GLenum kind, const char* text, const char* owner) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  return Succeeded(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader, "compile", owner)
             ? shader
             : 0;
}

}  // namespace

uint32_t LinkProgram(const char* vertexText, const char* fragmentText, const char* owner) {
  const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexText, owner);
  const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentText, owner);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return Succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram, "link", owner)
             ? program
             : 0;
}

}  // namespace platform::display
