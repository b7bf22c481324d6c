// The OpenGL calls of a stock frame, counted by a layer linked ahead of OpenGL: a frame of
// the 25 running figures and the 35 stadium parts must stay under the bounds recorded here,
// so that calls setting what is already in force do not creep back.
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdio>

#include "bench/FiguresStage.h"
#include "layer/GlCount.h"
#include "platform/window/Window.h"

namespace {

// Recorded from the stock frame (906 calls, 88 draws) with some room.
constexpr uint64_t kMostCallsPerFrame = 1100;
constexpr uint64_t kMostDrawsPerFrame = 110;

// The layer stands between this program and OpenGL and counts each call once.
TEST(GlCalls, TheLayerCountsEachCallOnce) {
  ASSERT_TRUE(platform::window::AcquireGLContext());
  GlCount_Reset();
  glFlush();
  glFlush();
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  EXPECT_EQ(GlCount_Calls("glFlush"), 2u);
  EXPECT_EQ(GlCount_Calls("glGetIntegerv"), 1u);
  EXPECT_EQ(GlCount_Total(), 3u);
  EXPECT_EQ(GlCount_Draws(), 0u);
  // The call went on to OpenGL, which answered.
  EXPECT_EQ(unit, GL_TEXTURE0);
}

TEST(GlCalls, AStockFigureFrameStaysUnderItsBound) {
  figuresstage::Stage& stage = figuresstage::ReadyStage("glcalls");
  ASSERT_TRUE(stage.ready);
  figuresstage::LoadRunners(stage);
  ASSERT_EQ(stage.runners.size(), static_cast<size_t>(figuresstage::kRunners));
  // Pictures and buffers are made in the first frames.
  for (int i = 0; i < 3; i++) {
    figuresstage::PoseRunners(stage);
    figuresstage::RenderFrame(stage.viewport, stage.root);
  }
  GlCount_Reset();
  figuresstage::PoseRunners(stage);
  figuresstage::RenderFrame(stage.viewport, stage.root);
  const uint64_t calls = GlCount_Total(), draws = GlCount_Draws();
  std::printf("stock figures frame: %llu OpenGL calls, %llu draws\n", static_cast<unsigned long long>(calls),
              static_cast<unsigned long long>(draws));
  EXPECT_GT(draws, 0u);
  EXPECT_LE(calls, kMostCallsPerFrame);
  EXPECT_LE(draws, kMostDrawsPerFrame);
  figuresstage::RemoveRunners(stage);
}

}  // namespace
