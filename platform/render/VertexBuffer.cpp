/*
 * Keeps an array of vertices as raw bytes, laid out by a format code and its stride, under a
 * manual reference count. Create sizes and zeroes the bytes once, Lock and Unlock lend them out to
 * one holder at a time, and ProcessVertices fills a range from another buffer using the device's
 * matrices and viewport. The last Release deletes the object.
 */
#include "platform/render/VertexBuffer.h"

#include <cstring>

namespace platform::render {

VertexBuffer* VertexBuffer::Create(uint32_t fvf, uint32_t count, Result* result) {
  const uint32_t stride = VertexSize(fvf);
  if (stride == 0 || count == 0) {
    if (result) *result = Result::DisplayInvalidParams;
    return nullptr;
  }
  VertexBuffer* buffer = new VertexBuffer();
  buffer->fvf_ = fvf;
  buffer->count_ = count;
  buffer->stride_ = stride;
  buffer->data_.assign(static_cast<size_t>(stride) * count, 0);
  if (result) *result = Result::Ok;
  return buffer;
}

uint32_t VertexBuffer::AddRef() { return ++refCount_; }

uint32_t VertexBuffer::Release() {
  const uint32_t left = --refCount_;
  if (left == 0) delete this;
  return left;
}

// The pointer handed out stays valid until the buffer is deleted, since the bytes are never
// resized after Create. Locks do not nest: a second Lock fails until Unlock.
Result VertexBuffer::Lock(void** data, uint32_t* size) {
  if (!data) return Result::DisplayInvalidParams;
  if (locked_) return Result::DisplayLockedSurfaces;
  locked_ = true;
  *data = data_.data();
  if (size) *size = static_cast<uint32_t>(data_.size());
  return Result::Ok;
}

Result VertexBuffer::Unlock() {
  if (!locked_) return Result::DisplayNotLocked;
  locked_ = false;
  return Result::Ok;
}

Result VertexBuffer::ProcessVertices(uint32_t operations, uint32_t destIndex, uint32_t count, VertexBuffer* source,
                                     uint32_t sourceIndex, Device* device, uint32_t) {
  if (!(operations & VOP_TRANSFORM) || !source || !device || !(fvf_ & FVF_XYZRHW) || !(source->fvf_ & FVF_XYZ))
    return Result::DisplayInvalidParams;
  // Comparing with the space left avoids a sum that could wrap in 32 bits. With 10 vertices and
  // destIndex 8, a count of 3 exceeds the 2 left and is refused.
  if (destIndex > count_ || count > count_ - destIndex || sourceIndex > source->count_ ||
      count > source->count_ - sourceIndex)
    return Result::DisplayInvalidParams;
  Viewport* viewport = device->GetCurrentViewport();
  ViewportDesc vp = {};
  if (!viewport || viewport->GetViewport(&vp) != Result::Ok) return Result::DisplayInvalidObject;
  Matrix world, view, projection;
  device->GetTransform(TRANSFORM_WORLD, &world);
  device->GetTransform(TRANSFORM_VIEW, &view);
  device->GetTransform(TRANSFORM_PROJECTION, &projection);
  const Matrix all = MultiplyMatrix(MultiplyMatrix(world, view), projection);
  for (uint32_t i = 0; i < count; ++i) {
    float p[3];
    // The position is taken from the first three floats of each source vertex.
    std::memcpy(p, source->data_.data() + static_cast<size_t>(sourceIndex + i) * source->stride_, sizeof(p));
    float c[4];
    for (int col = 0; col < 4; ++col)
      c[col] = p[0] * all.m[0][col] + p[1] * all.m[1][col] + p[2] * all.m[2][col] + all.m[3][col];
    const float rhw = c[3] != 0 ? 1.0f / c[3] : 0.0f;
    TransformedVertex out = {};
    // With clipX -1, clipWidth 2, x 0 and width 640, a projected 0 lands at (0 + 1) * 640 / 2 =
    // 320. The next line subtracts the other way round because screen y grows downwards.
    out.sx = static_cast<float>(vp.x) + (c[0] * rhw - vp.clipX) * static_cast<float>(vp.width) / vp.clipWidth;
    out.sy = static_cast<float>(vp.y) + (vp.clipY - c[1] * rhw) * static_cast<float>(vp.height) / vp.clipHeight;
    out.sz = vp.minZ + c[2] * rhw * (vp.maxZ - vp.minZ);
    out.rhw = rhw;
    out.colour = 0xFFFFFFFF;
    // Copies no more than one stride, so a shorter format never overwrites the next vertex.
    std::memcpy(data_.data() + static_cast<size_t>(destIndex + i) * stride_, &out,
                stride_ < sizeof(out) ? stride_ : sizeof(out));
  }
  return Result::Ok;
}

}  // namespace platform::render
