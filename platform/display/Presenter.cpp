#include "Presenter.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstddef>

#include "Display.h"
#include "GlProgram.h"
#include "PixelConvert.h"
#include "platform/window/Window.h"

namespace platform::display {

namespace {

// Row 0 of every picture is its top row; the quad puts v = 0 at the top of the window.
const char* kVertexShader = R"(#version 330 core
uniform vec4 uArea;  // u0, v0, u1, v1
out vec2 vTex;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  vTex = mix(uArea.xy, uArea.zw, corner);
  gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(#version 330 core
uniform sampler2D uPicture;
in vec2 vTex;
out vec4 colour;
void main() { colour = vec4(texture(uPicture, vTex).rgb, 1.0); }
)";

}  // namespace

Presenter::~Presenter() {
  // The context may be gone at exit; names of a destroyed context need no deleting.
  if (window::Window::Main() && window::Window::Main()->MakeCurrent()) {
    if (texture_) glDeleteTextures(1, &texture_);
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    if (program_) glDeleteProgram(program_);
  }
}

bool Presenter::Prepare() {
  if (program_) return true;
  program_ = LinkProgram(kVertexShader, kFragmentShader, "Presenter");
  if (!program_) return false;
  areaLocation_ = glGetUniformLocation(program_, "uArea");
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "uPicture"), 0);
  glGenVertexArrays(1, &vertexArray_);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

// The CPU pixels into the presenter's texture; 5-6-5 and 8-8-8-8 go as they are.
uint32_t Presenter::Upload(Surface* source) {
  const PixelFormat& format = source->GetPixelFormat();
  const uint32_t width = source->GetWidth(), height = source->GetHeight();
  glBindTexture(GL_TEXTURE_2D, texture_);
  if (width != textureWidth_ || height != textureHeight_) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    textureWidth_ = width;
    textureHeight_ = height;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const uint8_t* bits = source->RawBits();
  if (format == PixelFormat::Rgb565()) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, source->GetPitch() / 2);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGB,
                    GL_UNSIGNED_SHORT_5_6_5, bits);
  } else if (format == PixelFormat::Xrgb8888() || format == PixelFormat::Argb8888()) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, source->GetPitch() / 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, bits);
  } else {
    staging_.resize(static_cast<size_t>(width) * height * 4);
    const PaletteEntry* palette = source->PeekPalette() ? source->PeekPalette()->Entries() : nullptr;
    for (uint32_t y = 0; y < height; ++y)
      RowToRGBA(format, palette, bits + static_cast<size_t>(y) * source->GetPitch(), width,
                staging_.data() + static_cast<size_t>(y) * width * 4, nullptr);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                    GL_UNSIGNED_BYTE, staging_.data());
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  return texture_;
}

Result Presenter::Present(Surface* source, const Rect* sourceArea) {
  window::Window* window = display_->GetWindow();
  if (!window) return Result::DisplayNoWindow;
  if (!window->MakeCurrent()) return Result::DisplayNo3D;
  // The 3D device finishes the frame first: it keeps the states it set, which are its own
  // until the present is done.
  SurfaceLink* link = source->GetLink();
  uint32_t texture = link ? link->CurrentTexture() : 0;
  if (!Prepare()) return Result::DisplayNo3D;
  if (!texture) texture = Upload(source);

  const float w = static_cast<float>(source->GetWidth()), h = static_cast<float>(source->GetHeight());
  const Rect area = sourceArea ? *sourceArea : Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};

  int32_t drawableWidth = 0, drawableHeight = 0, x = 0, y = 0, width = 0, height = 0;
  window->GetDrawableSize(&drawableWidth, &drawableHeight);
  window->GetPresentationRect(&x, &y, &width, &height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Black bars only where the picture leaves some of the window uncovered.
  if (x > 0 || y > 0 || width < drawableWidth || height < drawableHeight) {
    glViewport(0, 0, drawableWidth, drawableHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The presentation rectangle is measured from the top; OpenGL's window origin is below.
  glViewport(x, drawableHeight - y - height, width, height);
  glUseProgram(program_);
  glUniform4f(areaLocation_, area.left / w, area.top / h, area.right / w, area.bottom / h);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindVertexArray(vertexArray_);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  window->SwapBuffers();
  return Result::Ok;
}

}  // namespace platform::display
