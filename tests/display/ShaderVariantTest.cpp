// Pipeline variants: the switches that draw alike fold to one key, and every switch that
// changes the program changes the key.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "platform/render/Device.h"
#include "platform/render/Shaders.h"

using namespace platform::render;

namespace {

// Lit, textured, fogged and alpha-tested: a variant where every switch counts.
PipelineVariant Base() {
  // Zero initialisation matters here: the switches not named below, such as colourVertex,
  // specular, flat, layered and tableFogMode, start at false or 0, so a test can turn one on and
  // get a real difference.
  PipelineVariant v = {};
  v.vertexMode = VERTEXMODE_LIT;
  v.hasDiffuse = true;
  // Mode 1 is one the key tells apart from -1 and 3. Modes 0 and 9 belong to the folding test,
  // where they must end up equal.
  v.vertexFogMode = 1;
  v.textured = true;
  v.colourOp[0] = TOP_MODULATE;
  // Index 0 of each stage array holds the operation, and indices 1 and 2 hold its arguments.
  // Colour and alpha start with the same arguments, so a key that mixed up the two arrays would be
  // easier to miss if only one of them were changed below; both are.
  v.colourOp[1] = v.alphaOp[1] = TA_TEXTURE;
  v.colourOp[2] = v.alphaOp[2] = TA_DIFFUSE;
  // The operation selects argument 1, yet the key test still expects a change to alphaOp[2] to
  // count. Arguments are therefore not folded away according to the operation that uses them.
  v.alphaOp[0] = TOP_SELECTARG1;
  v.alphaTest = true;
  v.alphaFunc = 4;
  v.fog = true;
  return v;
}

TEST(PipelineVariant, EverySwitchThatCountsGivesItsOwnKey) {
  // Each entry is applied alone to a fresh Base(). The spot light entry also sets
  // positionalLights, because a spot light without it folds back to the base key and would fail
  // here.
  const std::function<void(PipelineVariant&)> changes[] = {
      [](PipelineVariant& v) { v.vertexMode = VERTEXMODE_UNLIT; },
      [](PipelineVariant& v) { v.vertexMode = VERTEXMODE_TRANSFORMED; },
      [](PipelineVariant& v) { v.hasDiffuse = false; },
      [](PipelineVariant& v) { v.colourVertex = true; },
      [](PipelineVariant& v) { v.specular = true; },
      [](PipelineVariant& v) { v.vertexFogMode = -1; },
      [](PipelineVariant& v) { v.vertexFogMode = 3; },
      [](PipelineVariant& v) { v.rangeFog = true; },
      [](PipelineVariant& v) { v.positionalLights = true; },
      [](PipelineVariant& v) { v.positionalLights = v.spotLights = true; },
      [](PipelineVariant& v) { v.keyDiscard = true; },
      [](PipelineVariant& v) { v.textureHasAlpha = true; },
      [](PipelineVariant& v) { v.colourOp[0] = TOP_BLENDCURRENTALPHA; },
      [](PipelineVariant& v) { v.colourOp[1] = TA_SPECULAR | TA_COMPLEMENT | TA_ALPHAREPLICATE; },
      [](PipelineVariant& v) { v.colourOp[2] = TA_TFACTOR; },
      [](PipelineVariant& v) { v.alphaOp[0] = TOP_SELECTARG2; },
      [](PipelineVariant& v) { v.alphaOp[1] = TA_TEXTURE | TA_COMPLEMENT; },
      [](PipelineVariant& v) { v.alphaOp[2] = TA_DIFFUSE | TA_ALPHAREPLICATE; },
      [](PipelineVariant& v) { v.flat = true; },
      [](PipelineVariant& v) { v.specularAdd = true; },
      [](PipelineVariant& v) { v.alphaTest = false; },
      [](PipelineVariant& v) { v.alphaFunc = 7; },
      [](PipelineVariant& v) { v.tableFogMode = 3; },
      [](PipelineVariant& v) { v.fog = false; },
      [](PipelineVariant& v) { v.layered = true; },
  };
  // Seeding the set with the base key makes a change without effect fail, not only two changes
  // that collide with each other.
  std::set<uint64_t> keys = {MakeVariant(Base()).Key()};
  for (size_t i = 0; i < std::size(changes); ++i) {
    PipelineVariant v = Base();
    changes[i](v);
    // insert() reports false when the key is already present, so all keys must differ pairwise. On
    // a clash the later entry is named, by its position in the array counted from 0; the earlier
    // one has to be looked for.
    EXPECT_TRUE(keys.insert(MakeVariant(v).Key()).second) << "change " << i;
  }
}

TEST(PipelineVariant, SwitchesThatDrawAlikeFoldToOneKey) {
  // Both edits start from Base(), so a pair differs only in what its two functions set.
  // Out-of-range values must act like a listed fallback: operation 40 like 0, argument 9 like
  // TA_DIFFUSE with its complement flag kept, and vertex fog mode 9 like 0, which also makes
  // rangeFog irrelevant.
  const struct {
    const char* what;
    std::function<void(PipelineVariant&)> a, b;
  } cases[] = {
      {"lighting switches of unlit vertices",
       [](PipelineVariant& v) { v.vertexMode = VERTEXMODE_UNLIT; },
       [](PipelineVariant& v) {
         // Both sides must be unlit. With lit vertices the same switches count, as the key test
         // shows.
         v.vertexMode = VERTEXMODE_UNLIT;
         v.colourVertex = v.specular = v.positionalLights = v.spotLights = true;
       }},
      {"fog modes of transformed vertices",
       [](PipelineVariant& v) { v.vertexMode = VERTEXMODE_TRANSFORMED, v.vertexFogMode = 0; },
       [](PipelineVariant& v) { v.vertexMode = VERTEXMODE_TRANSFORMED, v.vertexFogMode = 2, v.rangeFog = true; }},
      {"an out-of-range vertex fog mode", [](PipelineVariant& v) { v.vertexFogMode = 0; },
       [](PipelineVariant& v) { v.vertexFogMode = 9, v.rangeFog = true; }},
      {"a spot light without positional lights", [](PipelineVariant&) {},
       [](PipelineVariant& v) { v.spotLights = true; }},
      {"the vertex colour without a diffuse colour", [](PipelineVariant& v) { v.hasDiffuse = false; },
       [](PipelineVariant& v) { v.hasDiffuse = false, v.colourVertex = true; }},
      {"stage switches of an untextured draw", [](PipelineVariant& v) { v.textured = false; },
       [](PipelineVariant& v) {
         v.textured = false, v.keyDiscard = v.textureHasAlpha = true;
         v.colourOp[0] = TOP_ADD, v.alphaOp[1] = TA_SPECULAR;
       }},
      {"unknown operations and arguments",
       [](PipelineVariant& v) { v.colourOp[0] = 0, v.colourOp[1] = TA_DIFFUSE | TA_COMPLEMENT; },
       [](PipelineVariant& v) { v.colourOp[0] = 40, v.colourOp[1] = 9 | TA_COMPLEMENT; }},
      {"the compare function without alpha test", [](PipelineVariant& v) { v.alphaTest = false; },
       [](PipelineVariant& v) { v.alphaTest = false, v.alphaFunc = 2; }},
      {"an out-of-range compare function", [](PipelineVariant& v) { v.alphaFunc = 0; },
       [](PipelineVariant& v) { v.alphaFunc = 12; }},
      {"the table fog mode without fog", [](PipelineVariant& v) { v.fog = false; },
       [](PipelineVariant& v) { v.fog = false, v.tableFogMode = 2; }},
      {"an out-of-range table fog mode", [](PipelineVariant& v) { v.tableFogMode = 0; },
       [](PipelineVariant& v) { v.tableFogMode = 5; }},
  };
  for (const auto& c : cases) {
    PipelineVariant a = Base(), b = Base();
    c.a(a);
    c.b(b);
    // Key and sources are both taken from the result of MakeVariant, not from the raw description,
    // so callers that look up programs by key need the same step first.
    const PipelineVariant madeA = MakeVariant(a), madeB = MakeVariant(b);
    EXPECT_EQ(madeA.Key(), madeB.Key()) << c.what;
    // Equal keys alone would not be enough: if the sources differed, a program stored under the
    // key for one variant would be wrong for the other. Comparing the text of both stages shows
    // that the folded switches leave no trace in either program.
    EXPECT_EQ(PipelineFragmentSource(madeA), PipelineFragmentSource(madeB)) << c.what;
    EXPECT_EQ(PipelineVertexSource(madeA), PipelineVertexSource(madeB)) << c.what;
  }
}

}  // namespace
