// A counting layer between a program's code and OpenGL. Linked ahead of the OpenGL library
// (or preloaded), it answers the program's calls to the functions named below: each one
// counts the call and jumps on to OpenGL's own function with the arguments untouched, so
// that no signature need be restated here. OpenGL's functions are found behind this layer
// when it is loaded.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define GLCOUNT_FUNCTIONS(X)                                                                                   \
  X(glActiveTexture) X(glAttachShader) X(glBindAttribLocation) X(glBindBuffer) X(glBindFramebuffer)            \
  X(glBindRenderbuffer) X(glBindSampler) X(glBindTexture) X(glBindVertexArray) X(glBlendFunc)                  \
  X(glBlendFuncSeparate) X(glBlitFramebuffer) X(glBufferData) X(glBufferSubData) X(glCheckFramebufferStatus)   \
  X(glClear) X(glClearColor) X(glClearDepth) X(glClearStencil) X(glColorMask) X(glCompileShader)               \
  X(glCopyTexSubImage2D) X(glCreateProgram) X(glCreateShader) X(glCullFace) X(glDeleteBuffers)                 \
  X(glDeleteFramebuffers) X(glDeleteProgram) X(glDeleteRenderbuffers) X(glDeleteSamplers) X(glDeleteShader)    \
  X(glDeleteTextures) X(glDeleteVertexArrays) X(glDepthFunc) X(glDepthMask) X(glDepthRange) X(glDetachShader)  \
  X(glDisable) X(glDisableVertexAttribArray) X(glDrawArrays) X(glDrawArraysInstanced) X(glDrawElements)        \
  X(glDrawElementsBaseVertex) X(glDrawElementsInstanced) X(glDrawElementsInstancedBaseVertex)                  \
  X(glDrawRangeElements) X(glEnable) X(glEnableVertexAttribArray) X(glFinish) X(glFlush)                       \
  X(glFlushMappedBufferRange) X(glFramebufferRenderbuffer) X(glFramebufferTexture2D) X(glFrontFace)            \
  X(glGenBuffers) X(glGenFramebuffers) X(glGenRenderbuffers) X(glGenSamplers) X(glGenTextures)                 \
  X(glGenVertexArrays) X(glGenerateMipmap) X(glGetBooleanv) X(glGetError) X(glGetFloatv) X(glGetIntegerv)      \
  X(glGetProgramInfoLog) X(glGetProgramiv) X(glGetShaderInfoLog) X(glGetShaderiv) X(glGetString)               \
  X(glGetUniformLocation) X(glIsEnabled) X(glLinkProgram) X(glMapBuffer) X(glMapBufferRange)                   \
  X(glMultiDrawElementsBaseVertex) X(glPixelStorei) X(glPolygonMode) X(glPolygonOffset) X(glPrimitiveRestartIndex) X(glProvokingVertex)   \
  X(glReadBuffer) X(glReadPixels) X(glRenderbufferStorage) X(glSamplerParameterf) X(glSamplerParameteri)       \
  X(glScissor) X(glShaderSource) X(glStencilMask) X(glTexImage2D) X(glTexImage3D) X(glTexParameterf)           \
  X(glTexParameteri) X(glTexSubImage2D) X(glTexSubImage3D) X(glUniform1f) X(glUniform1fv) X(glUniform1i)       \
  X(glUniform1iv) X(glUniform2f) X(glUniform2fv) X(glUniform3f) X(glUniform3fv) X(glUniform4f)                 \
  X(glUniform4fv) X(glUniformMatrix3fv) X(glUniformMatrix4fv) X(glUnmapBuffer) X(glUseProgram)                 \
  X(glVertexAttrib2f) X(glVertexAttrib3f) X(glVertexAttrib4f) X(glVertexAttribDivisor)                         \
  X(glVertexAttribIPointer) X(glVertexAttribPointer) X(glViewport)

// Per function: its count and OpenGL's own function, reached from the entries below.
#define GLCOUNT_SLOTS(name)                                                             \
  __attribute__((visibility("hidden"), used)) uint64_t glcount_calls_##name = 0;         \
  __attribute__((visibility("hidden"), used)) void* glcount_next_##name = nullptr;
extern "C" {
GLCOUNT_FUNCTIONS(GLCOUNT_SLOTS)
}

// The entries: count, then a jump that leaves every argument register as it came.
#define GLCOUNT_ENTRY(name)                                   \
  asm(".text\n"                                               \
      ".globl " #name "\n"                                    \
      ".type " #name ", @function\n" #name ":\n"             \
      "  incq glcount_calls_" #name "(%rip)\n"                \
      "  jmp *glcount_next_" #name "(%rip)\n"                 \
      ".size " #name ", .-" #name "\n");
GLCOUNT_FUNCTIONS(GLCOUNT_ENTRY)

namespace {

struct Slot {
  const char* name;
  uint64_t* calls;
  void** next;
};

#define GLCOUNT_TABLE(name) {#name, &glcount_calls_##name, &glcount_next_##name},
const Slot kSlots[] = {GLCOUNT_FUNCTIONS(GLCOUNT_TABLE)};

// A function that OpenGL lacks: a call to it is a fault of the program, told plainly.
[[noreturn]] void Missing() {
  std::fputs("GL count layer: a function was called that OpenGL does not offer\n", stderr);
  std::abort();
}

__attribute__((constructor)) void FindOpenGL() {
  for (const Slot& slot : kSlots) {
    void* next = dlsym(RTLD_NEXT, slot.name);
    *slot.next = next ? next : reinterpret_cast<void*>(&Missing);
  }
}

}  // namespace

extern "C" {

// Calls of one function since the start or the last reset (0 for a name not counted).
uint64_t GlCount_Calls(const char* name) {
  for (const Slot& slot : kSlots)
    if (std::strcmp(slot.name, name) == 0) return *slot.calls;
  return 0;
}

// Calls of every function counted.
uint64_t GlCount_Total(void) {
  uint64_t total = 0;
  for (const Slot& slot : kSlots) total += *slot.calls;
  return total;
}

// Calls that draw (the functions whose names begin with glDraw or glMultiDraw).
uint64_t GlCount_Draws(void) {
  uint64_t total = 0;
  for (const Slot& slot : kSlots)
    if (std::strncmp(slot.name, "glDraw", 6) == 0 || std::strncmp(slot.name, "glMultiDraw", 11) == 0)
      total += *slot.calls;
  return total;
}

void GlCount_Reset(void) {
  for (const Slot& slot : kSlots) *slot.calls = 0;
}

}  // extern "C"
