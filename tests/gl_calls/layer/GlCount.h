// What the counting layer between a program and OpenGL answers (tests/gl_calls/layer): the
// program must link the layer ahead of OpenGL.
#pragma once

#include <cstdint>

extern "C" {
uint64_t GlCount_Calls(const char* name);
uint64_t GlCount_Total(void);
uint64_t GlCount_Draws(void);
void GlCount_Reset(void);
}
