// Vertex buffers: vertices of one flexible vertex format in system memory, locked for
// writing, and processed by a device: transformed by its world, view and projection
// matrices and mapped into its current viewport, as pre-transformed vertices.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/Device.h"

namespace platform::render {

enum : uint32_t { VOP_TRANSFORM = 0x1 };

class VertexBuffer {
 public:
  // Null (with the reason) for a format the device cannot hold or a count of 0.
  static VertexBuffer* Create(uint32_t fvf, uint32_t count, Result* result);
  uint32_t AddRef();
  uint32_t Release();

  // The buffer's bytes for writing; size receives their number.
  Result Lock(void** data, uint32_t* size);
  Result Unlock();
  bool IsLocked() const { return locked_; }

  // Transforms count vertices of the source (format with a position, from sourceIndex)
  // into this buffer from destIndex; this buffer must hold pre-transformed vertices
  // (FVF_XYZRHW) and the device must have a current viewport.
  Result ProcessVertices(uint32_t operations, uint32_t destIndex, uint32_t count, VertexBuffer* source,
                         uint32_t sourceIndex, Device* device, uint32_t flags);

  uint32_t GetFormat() const { return fvf_; }
  uint32_t GetCount() const { return count_; }
  const uint8_t* Data() const { return data_.data(); }

 private:
  VertexBuffer() = default;
  uint32_t refCount_ = 1;
  uint32_t fvf_ = 0, count_ = 0, stride_ = 0;
  bool locked_ = false;
  std::vector<uint8_t> data_;
};

}  // namespace platform::render
