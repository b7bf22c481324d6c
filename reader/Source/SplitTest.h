// The split test: checks that off-screen immediate-mode work is available by building a
// 100 x 100 system-memory device and transforming three vertices through vertex buffers.
// Silent on success; a failed step is named in a "Split Error" box.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/Display.h"
#include "platform/render/VertexBuffer.h"

namespace reader {

// transformed, when given, receives the three processed vertices of a successful run.
bool SplitTest_Run(platform::display::Display* display,
                   std::vector<platform::render::TransformedVertex>* transformed = nullptr);
platform::render::VertexBuffer* SplitTest_CreateVertexBuffer(uint32_t fvf, uint32_t count);
bool SplitTest_Error(const char* text);

}  // namespace reader
