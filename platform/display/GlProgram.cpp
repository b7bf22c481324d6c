#include "GlProgram.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdio>

namespace platform::display {

namespace {

GLuint CompileShader(GLenum kind, const char* text, const char* owner) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    std::fprintf(stderr, "%s: shader compile failed: %s\n", owner, log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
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
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    std::fprintf(stderr, "%s: shader link failed: %s\n", owner, log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace platform::display
