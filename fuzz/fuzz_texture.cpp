// The scene layer's BMP textures: the input is a texture file, decoded on its own and
// delivered to a fixed ".x" mesh whose material names it, as a model load delivers its
// textures. Every pixel of a decoded picture is read back through its palette or masks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Texture.h"

using namespace platform;
using namespace platform::scene;

namespace {

const char kQuad[] =
    "xof 0302txt 0032\n"
    "Mesh Quad {\n 4;\n -1.0;-1.0;0.0;,\n -1.0;1.0;0.0;,\n 1.0;1.0;0.0;,\n 1.0;-1.0;0.0;;\n"
    " 1;\n 4;0,1,2,3;;\n"
    " MeshMaterialList {\n  1;\n  1;\n  0;;\n"
    "  Material Grass {\n   1.0;1.0;1.0;1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n"
    "   TextureFilename { \"grass.bmp\"; }\n  }\n }\n"
    " MeshTextureCoords {\n  4;\n  0.0;1.0;,\n  0.0;0.0;,\n  1.0;0.0;,\n  1.0;1.0;;\n }\n}\n";

struct Input {
  const uint8_t* data;
  size_t size;
};

Result DeliverInput(const char*, void* arg, Texture** texture) {
  const Input* input = static_cast<const Input*>(arg);
  *texture = Texture::LoadFromMemory(input->data, input->size);
  return *texture ? Result::Ok : Result::SceneNotFound;
}

// Pictures of a sensible size are read whole; larger ones only at their corners.
uint32_t ReadPixels(const TextureImage& image) {
  uint32_t sum = 0;
  if (static_cast<int64_t>(image.width) * image.height <= (1 << 20)) {
    for (int y = 0; y < image.height; y++)
      for (int x = 0; x < image.width; x++) sum += TextureImage_GetPixel(image, x, y);
  } else {
    sum += TextureImage_GetPixel(image, 0, 0) + TextureImage_GetPixel(image, image.width - 1, image.height - 1);
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  TextureImage image;
  uint32_t sum = 0;
  if (TextureImage_ReadBmp(data, size, image) == Result::Ok) {
    if (image.pixels.size() < static_cast<size_t>(image.bytesPerLine) * image.height) std::abort();
    sum += ReadPixels(image);
    if (static_cast<int64_t>(image.width) * image.height <= (1 << 20)) {
      Texture* texture = Texture::CreateFromImage(image);
      if (!texture) std::abort();  // a decoded picture always makes a texture
      texture->SetDecalTransparency(true);
      texture->SetDecalTransparentColor(0);
      for (uint32_t argb : texture->GetArgbPixels()) sum += argb;
      texture->Release();
    }
  }
  Input input = {data, size};
  MeshBuilder* builder = MeshBuilder::Create();
  if (builder->Load(XSource::FromMemory(kQuad, sizeof kQuad - 1), DeliverInput, &input) == Result::Ok) {
    Mesh* mesh = nullptr;
    builder->CreateMesh(&mesh);
    if (mesh) mesh->Release();
  }
  builder->Release();
  volatile uint32_t sink = sum;
  (void)sink;
  return 0;
}
