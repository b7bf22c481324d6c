// GlProgram: a vertex and a fragment shader compiled and linked into one program on the
// current OpenGL context.
#pragma once

#include <cstdint>

namespace platform::display {

// The program's name, or 0 when a shader does not compile or the program does not link;
// the compiler's log goes to stderr after `owner`.
uint32_t LinkProgram(const char* vertexText, const char* fragmentText, const char* owner);

}  // namespace platform::display
