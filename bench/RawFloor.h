// The renderer's floor for the frame benchmarks: the engine-mesh groups of a scene tree, frozen
// in world space and drawn by raw OpenGL from static buffers, one draw call per texture, into a
// 640 x 480 target with depth; over them, when given, the pictures of a frame's overlays (the
// HUD, a menu) as one blended picture. The frame then ends as the engine's does: read back and
// cut to 5-6-5 rows (the figures benchmark), or shown in the window without a read-back (the
// game's step, which presents its frame).
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdint>
#include <map>
#include <vector>

#include "Mesh.h"
#include "platform/display/PixelConvert.h"
#include "platform/render/Device.h"
#include "platform/scene/Frame.h"
#include "platform/window/Window.h"

namespace rawfloor {

namespace scene = platform::scene;

constexpr int kWidth = 640, kHeight = 480;

struct FloorVertex {
  float x, y, z, nx, ny, nz, u, v;
};

struct FloorBatch {
  GLuint texture = 0, vertexArray = 0, buffer = 0;
  GLsizei count = 0;
};

struct Floor {
  bool ready = false;
  GLuint program = 0, framebuffer = 0, colour = 0, depth = 0;
  GLuint overlayProgram = 0, overlayTexture = 0, overlayArray = 0;
  bool overlay = false;
  std::vector<FloorBatch> batches;
  std::vector<uint8_t> rgba, pixels;
  size_t triangles = 0, groups = 0;
};

// Whether a child frame's tree is drawn (the game skips hidden containers).
using FrameFilter = bool (*)(scene::Frame* frame);

inline const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
uniform mat4 viewProjection;  // row vectors, Direct3D depth
out vec2 texCoord;
out float light;
void main() {
  vec4 clip = viewProjection * vec4(position, 1.0);
  gl_Position = vec4(clip.x, clip.y, 2.0 * clip.z - clip.w, clip.w);
  light = clamp(0.45 + 0.8 * max(dot(normal, -normalize(vec3(0.3, -1.0, 0.5))), 0.0), 0.0, 1.0);
  texCoord = uv;
}
)";

inline const char* const kFragmentShader = R"(#version 330 core
in vec2 texCoord;
in float light;
uniform sampler2D picture;
out vec4 colour;
void main() { colour = vec4(texture(picture, texCoord).rgb * light, 1.0); }
)";

// The overlay: premultiplied colours over the whole target, top row first.
inline const char* const kOverlayVertexShader = R"(#version 330 core
out vec2 texCoord;
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  texCoord = vec2(corner.x, 1.0 - corner.y);
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline const char* const kOverlayFragmentShader = R"(#version 330 core
in vec2 texCoord;
uniform sampler2D picture;
out vec4 colour;
void main() { colour = texture(picture, texCoord); }
)";

inline GLuint Compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

using TextureBatches = std::map<platform::render::Texture*, std::vector<FloorVertex>>;

// An OpenGL texture of its own with the picture of an engine texture (the device may hold
// the picture as a layer of a shared array texture).
inline GLuint PlainTexture(platform::render::Texture* texture) {
  if (!texture) return 0;
  platform::display::Surface* surface = texture->GetSurface();
  surface->SyncToMemory();
  const uint32_t width = surface->GetWidth(), height = surface->GetHeight();
  const platform::display::Palette* palette = surface->PeekPalette();
  platform::display::ColourKey key = {};
  const bool keyed = platform::Succeeded(surface->GetColourKey(platform::display::COLOURKEY_SRCBLT, &key));
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (uint32_t y = 0; y < height; y++)
    platform::display::RowToRGBA(surface->GetPixelFormat(), palette ? palette->Entries() : nullptr,
                                 surface->RawBits() + static_cast<size_t>(y) * surface->GetPitch(), width,
                                 rgba.data() + static_cast<size_t>(y) * width * 4, keyed ? &key : nullptr);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, rgba.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  return name;
}

// Every visible group of every engine mesh in the tree, in world space, by texture.
inline void Collect(scene::Frame* frame, FrameFilter drawn, TextureBatches& byTexture, Floor& floor) {
  const scene::Matrix4 world = frame->GetWorldTransform();
  for (scene::Visual* visual : frame->GetVisuals()) {
    if (!visual->AsUserVisual() || !visual->GetAppData()) continue;
    Mesh* mesh = reinterpret_cast<Mesh*>(visual->GetAppData());
    if (mesh->flags & MESH_HIDDEN) continue;
    for (uint32_t g = 0; g < mesh->groupCount; g++) {
      const MeshGroup& group = mesh->groups[g];
      if (!Mesh_IsGroupVisible(&group)) continue;
      std::vector<FloorVertex>& out = byTexture[group.texture];
      for (uint32_t i = 0; i < group.indexCount; i++) {
        const MeshVertex& v = group.vertices[group.indices[i]];
        const scene::Vector3 p = scene::TransformPoint({v.x, v.y, v.z}, world);
        const scene::Vector3 n = scene::VectorNormalize(scene::TransformDirection({v.nx, v.ny, v.nz}, world));
        out.push_back({p.x, p.y, p.z, n.x, n.y, n.z, v.tu, v.tv});
      }
      floor.triangles += group.indexCount / 3;
      floor.groups++;
    }
  }
  for (scene::Frame* child : frame->GetChildren())
    if (!drawn || drawn(child)) Collect(child, drawn, byTexture, floor);
}

inline void UploadBatches(const TextureBatches& byTexture, Floor& floor) {
  for (const auto& [texture, vertices] : byTexture) {
    FloorBatch batch;
    batch.texture = PlainTexture(texture);
    batch.count = static_cast<GLsizei>(vertices.size());
    glGenVertexArrays(1, &batch.vertexArray);
    glBindVertexArray(batch.vertexArray);
    glGenBuffers(1, &batch.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, batch.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(FloorVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    for (GLuint a = 0; a < 3; a++) glEnableVertexAttribArray(a);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FloorVertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(FloorVertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(FloorVertex), reinterpret_cast<void*>(24));
    floor.batches.push_back(batch);
  }
  glBindVertexArray(0);
}

// A target of the frame's size, with depth, and room for the read-back.
inline bool MakeTarget(Floor& floor) {
  glGenFramebuffers(1, &floor.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, floor.framebuffer);
  glGenRenderbuffers(1, &floor.colour);
  glBindRenderbuffer(GL_RENDERBUFFER, floor.colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, floor.colour);
  glGenRenderbuffers(1, &floor.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, floor.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, floor.depth);
  floor.rgba.resize(static_cast<size_t>(kWidth) * kHeight * 4);
  floor.pixels.resize(static_cast<size_t>(kWidth) * kHeight * 2);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Freezes the tree under root as the engine drew it last (so every texture is uploaded),
// seen from the camera frame through the projection. The GL context must be current.
inline GLuint Link(const char* vertex, const char* fragment) {
  const GLuint program = glCreateProgram();
  glAttachShader(program, Compile(GL_VERTEX_SHADER, vertex));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fragment));
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  return linked ? program : 0;
}

inline void BuildFloor(Floor& floor, scene::Frame* root, FrameFilter drawn, scene::Frame* camera,
                       const scene::Matrix4& projection) {
  TextureBatches byTexture;
  Collect(root, drawn, byTexture, floor);
  UploadBatches(byTexture, floor);
  floor.program = Link(kVertexShader, kFragmentShader);
  floor.overlayProgram = Link(kOverlayVertexShader, kOverlayFragmentShader);
  if (!floor.program || !floor.overlayProgram) return;
  // The camera's view and the viewport's projection, as row-vector matrices.
  scene::Matrix4 view;
  if (!scene::MatrixInverse(camera->GetWorldTransform(), view)) return;
  const scene::Matrix4 viewProjection = scene::MatrixMultiply(view, projection);
  glUseProgram(floor.program);
  glUniformMatrix4fv(glGetUniformLocation(floor.program, "viewProjection"), 1, GL_FALSE, &viewProjection.m[0][0]);
  glUniform1i(glGetUniformLocation(floor.program, "picture"), 0);
  glUseProgram(floor.overlayProgram);
  glUniform1i(glGetUniformLocation(floor.overlayProgram, "picture"), 0);
  glGenVertexArrays(1, &floor.overlayArray);
  floor.ready = MakeTarget(floor);
  platform::window::NoteGLStateChanged();
}

// The overlays to draw over the scene: premultiplied RGBA of the whole target, top row first.
inline void SetOverlay(Floor& floor, const std::vector<uint8_t>& rgba) {
  platform::window::AcquireGLContext();
  if (!floor.overlayTexture) glGenTextures(1, &floor.overlayTexture);
  glBindTexture(GL_TEXTURE_2D, floor.overlayTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  floor.overlay = true;
  platform::window::NoteGLStateChanged();
}

enum class FloorEnd { ReadBack, Present };

// Clear, one draw per texture, the overlays in one blended draw, and the frame's end: the
// same read-back as the device's (8-bit RGBA, cut to the back surface's 5-6-5 rows), or shown
// in the main window as the presenter shows the game's frame.
inline void DrawFloor(Floor& floor, float red, float green, float blue, FloorEnd end = FloorEnd::ReadBack) {
  platform::window::AcquireGLContext();
  glBindFramebuffer(GL_FRAMEBUFFER, floor.framebuffer);
  glViewport(0, 0, kWidth, kHeight);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glClearColor(red, green, blue, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(floor.program);
  glActiveTexture(GL_TEXTURE0);
  for (const FloorBatch& batch : floor.batches) {
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    glBindVertexArray(batch.vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, batch.count);
  }
  if (floor.overlay) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(floor.overlayProgram);
    glBindTexture(GL_TEXTURE_2D, floor.overlayTexture);
    glBindVertexArray(floor.overlayArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  glBindVertexArray(0);
  if (end == FloorEnd::Present) {
    platform::window::Window* window = platform::window::Window::Main();
    int32_t width = kWidth, height = kHeight;
    if (window) window->GetDrawableSize(&width, &height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, floor.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (window) window->SwapBuffers();
    platform::window::NoteGLStateChanged();
    return;
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, floor.rgba.data());
  const platform::display::PixelFormat format = platform::display::PixelFormat::Rgb565();
  for (int y = 0; y < kHeight; y++)
    platform::display::RowFromRGBA(format, nullptr, floor.rgba.data() + static_cast<size_t>(y) * kWidth * 4, kWidth,
                                   floor.pixels.data() + static_cast<size_t>(y) * kWidth * 2);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  platform::window::NoteGLStateChanged();
}

}  // namespace rawfloor
