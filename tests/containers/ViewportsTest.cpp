// Viewports on the offscreen device: placement, clearing, fades, field easing, projection,
// picking, world lines, and the stock scene rendered and saved.
#include <cmath>
#include <cstdlib>
#include <string>

#include "ContainerTestSupport.h"
#include "Draw.h"
#include "platform/scene/Mesh.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/Viewport.h"
#include "tools/makedata/Bmp.h"

namespace containertest {
namespace {

// Sets up what the tests share: a camera at height 3, 12 units back on the negative z side and
// tilted slightly down, a viewport over the whole device, an ambient light and a sun. A test
// places containers under root, draws, then projects world points to find which pixels to read
// back, so geometry, projection and picking are checked against each other.
class Viewports : public ContainerTest {
 protected:
  // The base set-up has to run first, because the camera and both lights are created under its
  // root.
  void SetUp() override {
    ContainerTest::SetUp();
    camera = Container_Create(root);
    Container_SetPosition(camera, nullptr, 0.0f, 3.0f, -12.0f);
    Container_SetOrientation(camera, nullptr, 0.0f, -0.05f, 1.0f, 0.0f, 1.0f, 0.0f);
    view = Viewport_CreatePixel(0, 0, kWidth, kHeight, camera);
    ASSERT_NE(view, nullptr);
    Viewport_SetBackClip(view, 300.0f);
    ambient = Container_MakeLight(root, scene::LightType::Ambient, 0.5f, 0.5f, 0.5f);
    sun = Container_MakeLight(root, scene::LightType::Directional, 0.8f, 0.8f, 0.8f);
    // The light points down and away from the camera, so surfaces turned towards the viewer are
    // lit by it as well as by the ambient light.
    Container_SetOrientation(sun, nullptr, 0.3f, -1.0f, 0.6f, 0.0f, 0.0f, 1.0f);
  }
  // Undoes SetUp in the opposite direction: the viewport goes before the camera it looks through,
  // and the base class, which provides root, comes last.
  void TearDown() override {
    Viewport_Remove(view);
    Container_Remove(sun);
    Container_Remove(ambient);
    Container_Remove(camera);
    ContainerTest::TearDown();
  }
  // Draws one complete frame. The background is set on root's master frame, which is the scene
  // that view reports, and it must be set before the clear that paints it. Update() then brings
  // the result to the device, so pixels can be read once this returns. The render counts as one
  // unit of time.
  void Frame(uint32_t background) {
    root->masterFrame->SetSceneBackground(background);
    Viewport_Clear(view, 1);
    Viewport_Render(view, root, 1.0f);
    Main_GetDevice()->Update();
  }
  // Also used by the extra viewports that tests create, so those must be removed within the test,
  // before TearDown removes the camera.
  Container* camera = nullptr;
  Container* ambient = nullptr;
  Container* sun = nullptr;
  Viewport* view = nullptr;
};

TEST_F(Viewports, PixelRectanglesCountNegativeEdgesFromTheFarSide) {
  Viewport* right = Viewport_CreatePixel(-100, 0, 100, kHeight, camera);
  ASSERT_NE(right, nullptr);
  // The device is 640 wide, so an x of -100 becomes 640 - 100 = 540. In the same way a y of -80 on
  // 480 rows becomes 400 below.
  EXPECT_EQ(right->viewport->GetX(), 540);
  Viewport* bottom = Viewport_CreatePixel(0, -80, 200, 80, camera);
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(bottom->viewport->GetY(), 400);
  // One pixel too wide: starting at 540, a width of 101 would end at 641, past the edge at 640.
  // The call must return null and log the reason, while a width of 100 fits exactly, as shown
  // above.
  const std::string log = Stderr([&] { EXPECT_EQ(Viewport_CreatePixel(-100, 0, 101, kHeight, camera), nullptr); });
  EXPECT_NE(log.find("Invalid sizes provided to Viewport_CreatePixel()"), std::string::npos);
  // Viewport_Create takes fractions of the device instead of pixels: 0.5 of 640 gives x and width
  // 320, and 0.25 of 480 gives height 120.
  Viewport* half = Viewport_Create(0.5f, 0.0f, 0.5f, 0.25f, camera);
  ASSERT_NE(half, nullptr);
  int width = 0, height = 0;
  Viewport_GetSize(half, &width, &height);
  EXPECT_EQ(half->viewport->GetX(), 320);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 120);
  EXPECT_EQ(Viewport_GetCamera(half), camera);
  // Each record points back from its scene viewport.
  EXPECT_EQ(reinterpret_cast<Viewport*>(half->viewport->GetAppData()), half);
  for (Viewport* v : {right, bottom, half}) Viewport_Remove(v);
}

// A fade over a white frame leaves grey of about level x 255, so 0.5 gives 128, 1 leaves white and
// 0 gives black. Levels of 1.5 and -0.2 must behave like 1 and 0.
TEST_F(Viewports, FadesClampTheirLevel) {
  struct Case {
    float level;
    int grey;
  } cases[] = {{1.5f, 255}, {1.0f, 255}, {-0.2f, 0}, {0.0f, 0}, {0.5f, 128}};
  for (const Case& c : cases) {
    // Each case needs a fresh white frame, since a fade darkens what is already drawn and would
    // otherwise build on the previous case.
    Frame(0xFFFFFFFF);
    Viewport_DrawFade(view, c.level);
    Main_GetDevice()->Update();
    int rgb[3];
    PixelRgb(320, 240, rgb);
    EXPECT_NEAR(rgb[0], c.grey, 6) << c.level;
    // A second pixel near the bottom left corner shows that the fade covers the whole viewport and
    // not just its middle.
    PixelRgb(5, 470, rgb);
    EXPECT_NEAR(rgb[1], c.grey, 6) << c.level;
  }
}

TEST_F(Viewports, TheFieldEasesAFifthOfTheWayAndEndsOnItsTarget) {
  Viewport_SetField(view, 0.5f);
  Viewport_SmoothSetField(view, 1.0f);
  Viewport_Render(view, root, 0.0f);  // no time passed: no step
  EXPECT_FLOAT_EQ(Viewport_GetField(view), 0.5f);
  Viewport_Render(view, root, 1.0f);
  EXPECT_FLOAT_EQ(Viewport_GetField(view), 0.6f);
  Viewport_Render(view, root, 1.0f);
  EXPECT_FLOAT_EQ(Viewport_GetField(view), 0.68f);
  Viewport_Render(view, root, 4.0f);  // b = 1: half the remaining way
  EXPECT_FLOAT_EQ(Viewport_GetField(view), 0.84f);
  int frames = 0;
  // The exact comparison works because the field is set to the target once it is close enough;
  // pure easing would only creep nearer. The limit of 200 keeps a field that never arrives from
  // hanging the test.
  while (Viewport_GetField(view) != 1.0f && frames < 200) {
    Viewport_Render(view, root, 1.0f);
    frames++;
  }
  EXPECT_EQ(Viewport_GetField(view), 1.0f);
  // 0.16 x 0.8^n is first within 1e-4 at n = 34 (0.8^33 = 7.9e-4, 0.8^34 = 5.1e-4 of 0.16... x 0.16).
  EXPECT_EQ(frames, 34);
  // A target of zero means that no easing is pending. The field set directly below must therefore
  // survive a render unchanged instead of being pulled back towards 1.
  EXPECT_EQ(view->smoothFieldTarget, 0.0f);
  Viewport_SetField(view, 0.7f);
  Viewport_Render(view, root, 1.0f);
  EXPECT_FLOAT_EQ(Viewport_GetField(view), 0.7f);
}

TEST_F(Viewports, WithoutACameraThereIsNoSceneAndClearsAreBlack) {
  Viewport* blind = Viewport_CreatePixel(0, 0, 64, 64, nullptr);
  ASSERT_NE(blind, nullptr);
  EXPECT_EQ(Viewport_GetScene(blind), nullptr);
  EXPECT_EQ(Viewport_GetScene(view), root->masterFrame);
  // Paints everything white first, so that the black left by the camera-less viewport can be told
  // apart. It covers 64 x 64 pixels: (10, 10) lies inside and must turn black, while (100, 100)
  // lies outside and must stay white.
  Frame(0xFFFFFFFF);
  Viewport_Clear(blind, 1);
  Main_GetDevice()->Update();
  int rgb[3];
  PixelRgb(10, 10, rgb);
  EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
  PixelRgb(100, 100, rgb);
  EXPECT_EQ(rgb[0], 255);
  EXPECT_NE(Stderr([&] { Viewport_Render(blind, root, 1.0f); }).find("Cannot render viewport"), std::string::npos);
  Viewport_Remove(blind);
}

TEST_F(Viewports, TheRefereesHeadProjectsOntoItsPixelsAndPicksItsContainer) {
  Container* ref = nullptr;
  // Stderr() runs the load and captures what it prints; the text is dropped here because only the
  // container matters.
  Stderr([&] { ref = Container_Load(root, "ref", "ACT", 1); });
  ASSERT_NE(ref, nullptr);
  Container_SetActivity(ref, "Activity_Stand");
  // A fixed activity and time give the same pose on each run, so the head's place does not depend
  // on playback.
  Container_SetAnimationTime(ref, 0.0f);
  Container* head = Container_SearchTree(ref, Container_FormatPartName(ref, "HEAD", nullptr), 0, nullptr);
  ASSERT_NE(head, nullptr);
  // Guards the index on the next lines, as the head's frame must hold at least one visual.
  ASSERT_FALSE(head->masterFrame->GetVisuals().empty());
  scene::Box3 box;
  scene::Visual* visual = head->masterFrame->GetVisuals()[0];
  ASSERT_NE(visual->AsMeshBuilder(), nullptr);  // .x frames show mesh builders
  visual->AsMeshBuilder()->GetBox(box);
  // The middle of the bounding box, in the head's own coordinates. Container_Transform then
  // carries it into world space, which is what the projection expects.
  const scene::Vector3 centre = {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2};
  scene::Vector3 world;
  Container_Transform(head, &world, &centre);
  const Vec3 point = {world.x, world.y, world.z};
  float screen[2];
  Viewport_WorldToScreen(view, screen, &point);
  // Worked out from the camera: 12 units away at height 3 looking slightly down, field 0.5.
  EXPECT_NEAR(screen[0], 320.0f, 4.0f);
  // Screen y grows downwards, so this means above the middle. The view's centre line drops 0.05
  // per unit and passes 12 units away at a height of 3 - 0.6 = 2.4, which is below the head.
  EXPECT_LT(screen[1], 240.0f);
  Frame(0xFF0000FF);
  const int x = static_cast<int>(screen[0]), y = static_cast<int>(screen[1]);
  int rgb[3];
  PixelRgb(x, y, rgb);
  EXPECT_FALSE(rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 255) << "background at the head";
  PickList* picks = Viewport_Pick(view, x, y);
  ASSERT_NE(picks, nullptr);
  ASSERT_GT(picks->count, 0);
  // The pick names the loaded container as a whole, not the head container that the search
  // returned.
  EXPECT_EQ(picks->entries[0].container, ref);
  int group = -1;
  Vec3 at;
  EXPECT_TRUE(Viewport_GetPickInfo(picks, ref, &group, nullptr, &at));
  EXPECT_EQ(group, 0);
  // The ray meets the surface of the head while the projected point is the centre of its box, so
  // the two agree only roughly. Depth is left unchecked, as it is there that they differ by
  // design.
  EXPECT_NEAR(at.y, world.y, 0.6f);
  EXPECT_NEAR(at.x, world.x, 0.6f);
  // The callback accepts the first entry it is given, so the run returns that entry's container.
  EXPECT_EQ(Viewport_RunThroughPickList(picks, [](Container*, int, int, Vec3*, void*) { return 1; }, nullptr), ref);
  Viewport_FreePickList(picks);
  // Nothing but sky in the corner.
  picks = Viewport_Pick(view, 2, 2);
  // Hitting nothing still gives a list, with a count of zero, and it has to be freed like one with
  // entries.
  EXPECT_EQ(picks->count, 0);
  Viewport_FreePickList(picks);
  Container_Remove(head);
  Container_Remove(ref);
}

TEST_F(Viewports, PicksOnASeparatedMeshNameTheGroup) {
  Container* board = Container_MakeMesh(root, 1);
  // Indices count from the start of their own group, so the same two triangles serve both quads.
  const uint32_t faces[] = {0, 1, 2, 0, 2, 3};
  for (int side = 0; side < 2; side++) {
    ASSERT_EQ(Container_Mesh_AddGroup(board, 4, 2, 3, faces), side);
    // The quads span x from -3 to -0.5 and from 0.5 to 3, with a gap between them. The points
    // probed below, at -1.5 and 1.5, therefore each fall well inside one quad, and the group index
    // must equal the side.
    const float x0 = side == 0 ? -3.0f : 0.5f, x1 = x0 + 2.5f;
    const scene::SceneVertex v[4] = {{{x0, 0, 0}, {0, 0, -1}, 0, 1, 0xFFFFFFFF},
                                     {{x0, 5, 0}, {0, 0, -1}, 0, 0, 0xFFFFFFFF},
                                     {{x1, 5, 0}, {0, 0, -1}, 1, 0, 0xFFFFFFFF},
                                     {{x1, 0, 0}, {0, 0, -1}, 1, 1, 0xFFFFFFFF}};
    ASSERT_EQ(Container_Mesh_SetVertices(board, side, 0, 4, v), 0);
  }
  float left[2], right[2];
  Viewport_WorldPointToScreen(view, left, -1.5f, 2.5f, 0.0f);
  Viewport_WorldPointToScreen(view, right, 1.5f, 2.5f, 0.0f);
  for (int side = 0; side < 2; side++) {
    const float* at = side == 0 ? left : right;
    PickList* picks = Viewport_Pick(view, static_cast<int>(at[0]), static_cast<int>(at[1]));
    ASSERT_EQ(picks->count, 1) << side;
    EXPECT_EQ(picks->entries[0].container, board);
    EXPECT_EQ(picks->entries[0].group, side);
    EXPECT_NEAR(picks->entries[0].position.z, 0.0f, 0.05f);
    Viewport_FreePickList(picks);
  }
  Container_Remove(board);
}

TEST_F(Viewports, WorldLinesAreDrawnWhereTheViewportProjectsThem) {
  Frame(0xFF000000);
  Draw_Initialise(nullptr);
  const Vec3 from = {-2.0f, 3.0f, 0.0f}, to = {2.0f, 3.0f, 0.0f};
  // The line goes on top of the finished frame, so the frame has to be drawn first; its clear
  // would wipe the line out. The count of 1 lets the addresses of single points stand for the two
  // arrays.
  Draw_WorldLineList(view, &from, &to, 1, 1.0f, 1.0f, 1.0f, DRAW_EFFECT_PLAIN);
  float a[2];
  Viewport_WorldToScreen(view, a, &from);
  const int y = static_cast<int>(std::floor(a[1] + 0.5f));
  int rgb[3], lit = 0;
  // Rounding in the projection and in the line drawing may differ by a row, so one lit pixel among
  // three neighbouring rows is enough. The check 20 rows lower shows that the area around the line
  // stayed black.
  for (int dy = -1; dy <= 1; dy++) {
    PixelRgb(320, y + dy, rgb);
    lit += rgb[0] == 255;
  }
  EXPECT_GE(lit, 1);
  PixelRgb(320, y + 20, rgb);
  EXPECT_EQ(rgb[0], 0);
}

TEST_F(Viewports, TexturesOfXFilesShowUpright) {
  // Top row red, bottom row blue; the quad's top corners take v = 0, as .x files do.
  makedata::bmp::Indexed picture(2, 2, 2);
  picture.palette = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
  // Index 1 is red and fills the top row. The bottom row keeps the value it was constructed with,
  // which has to be index 2, blue, for the checks below.
  picture.At(0, 0) = picture.At(1, 0) = 1;
  PutBytes("sign/sign.bmp", makedata::bmp::Encode8(picture));
  Put("sign/sign.x",
      "xof 0302txt 0032\nMesh { 4; 0;0;0;, 0;1;0;, 1;1;0;, 1;0;0;; 2; 3;0,1,2;, 3;0,2,3;;\n"
      " MeshMaterialList { 1; 2; 0, 0;; Material { 1;1;1;1;; 0; 0;0;0;; 1;1;1;; TextureFilename { \"sign.bmp\"; } } }\n"
      " MeshTextureCoords { 4; 0;1;, 0;0;, 1;0;, 1;1;; } }\n");
  Container* sign = nullptr;
  Stderr([&] { sign = Container_Load(root, "sign\\sign", "MESH", 1); });
  ASSERT_NE(sign, nullptr);
  Container_AddScale(sign, scene::CombineType::Replace, 4.0f, 4.0f, 1.0f);
  // Scaled by 4 and moved, the unit quad covers x from -2 to 2 and y from 1 to 5. The probe at 4.5
  // thus reads v = (5 - 4.5) / 4 = 0.125, in the red row, and the one at 1.5 reads v = 0.875, in
  // the blue row.
  Container_SetPosition(sign, nullptr, -2.0f, 1.0f, 0.0f);
  Frame(0xFF000000);
  for (float y : {4.5f, 1.5f}) {
    float at[2];
    Viewport_WorldPointToScreen(view, at, 0.0f, y, 0.0f);
    int rgb[3];
    PixelRgb(static_cast<int>(at[0]), static_cast<int>(at[1]), rgb);
    if (y > 3.0f) {
      // The bounds are loose because lighting changes the strength of the colour; what counts is
      // which channel dominates.
      EXPECT_GT(rgb[0], 100) << "top";
      EXPECT_LT(rgb[2], 40) << "top";
    } else {
      EXPECT_GT(rgb[2], 100) << "bottom";
      EXPECT_LT(rgb[0], 40) << "bottom";
    }
  }
  Container_Remove(sign);
}

// The stock scene through a viewport: running referee clones, one referee loaded as a plain
// frame tree, a ground of the stock grass, container lights and fog. The frame is saved as
// containers_scene.bmp in the user's data folder.
TEST_F(Viewports, TheStockSceneRendersAndIsSaved) {
  Container* ref = nullptr;
  Stderr([&] { ref = Container_Load(root, "ref", "ACT", 1); });
  ASSERT_NE(ref, nullptr);
  std::vector<Container*> runners = {ref};
  for (int i = 0; i < 4; i++) runners.push_back(Container_Clone(ref));
  for (size_t i = 0; i < runners.size(); i++) {
    // Puts the five runners at x = -6, -3, 0, 3 and 6, alternating between z = 10 and z = 16.
    // Their animation times of 0, 4, 8, 12 and 16 keep them out of step with each other.
    Container_SetPosition(runners[i], nullptr, -6.0f + 3.0f * static_cast<float>(i), 0.0f, 10.0f + static_cast<float>(i % 2) * 6.0f);
    Container_SetAnimationTime(runners[i], 4.0f * static_cast<float>(i));
  }
  Container* statue = nullptr;
  Stderr([&] { statue = Container_Load(root, "ref\\ref_stand", "FRAME", 1); });
  ASSERT_NE(statue, nullptr);
  Container_SetPosition(statue, nullptr, 0.0f, 0.0f, 5.0f);
  Container_AddRotation(statue, scene::CombineType::Before, 0.0f, 1.0f, 0.0f, 3.14159265f);

  Container* ground = Container_MakeMesh(root, 0);
  const uint32_t faces[] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(Container_Mesh_AddGroup(ground, 4, 2, 3, faces), 0);
  // The ground starts at z = -20, behind the camera at -12, so no front edge shows at the bottom
  // of the picture. Texture coordinates up to 8 over 120 units repeat the grass every 15 units.
  const scene::SceneVertex quad[4] = {{{-60, 0, -20}, {0, 1, 0}, 0, 8, 0xFFFFFFFF},
                                      {{-60, 0, 100}, {0, 1, 0}, 0, 0, 0xFFFFFFFF},
                                      {{60, 0, 100}, {0, 1, 0}, 8, 0, 0xFFFFFFFF},
                                      {{60, 0, -20}, {0, 1, 0}, 8, 8, 0xFFFFFFFF}};
  ASSERT_EQ(Container_Mesh_SetVertices(ground, 0, 0, 4, quad), 0);
  Container_Texture* grass = nullptr;
  Stderr([&] { grass = Container_LoadTexture("grass\\grass.bmp", 1, nullptr, nullptr); });
  ASSERT_NE(grass, nullptr);
  Container_Mesh_SetTexture(ground, 0, grass);
  ground->typeData->mesh->SetGroupColor(0, 0xFFFFFFFF);

  Container_SetFogColour(0.55f, 0.7f, 0.9f);
  Container_SetFogMode(0);
  Container_SetFogParams(20.0f, 90.0f, 1.0f);
  Container_EnableFog(1);
  for (Container* r : runners) Container_AddAnimationTime(r, 1.0f);
  // Frame() is not used here because it would set a background colour, whereas the sky has to come
  // out in the fog colour.
  Viewport_Clear(view, 1);
  Viewport_Render(view, root, 1.0f);
  Main_GetDevice()->Update();
  DirectDraw_Flip();  // shown in the engine's window too (under a display)

  // The picture is taken from the back surface after the flip, so the flip must leave the frame's
  // contents there.
  EXPECT_EQ(DirectDraw_SaveBMP(Back(), "containers_scene.bmp"), 1);
  int rgb[3];
  for (int x : {4, 635}) {
    PixelRgb(x, 4, rgb);  // sky: the fog colour, 0.55, 0.7, 0.9
    // The fog colour scaled to bytes: 0.55 x 255 = 140, 0.7 x 255 = 178 and 0.9 x 255 = 229.
    EXPECT_NEAR(rgb[0], 140, 8);
    EXPECT_NEAR(rgb[1], 178, 8);
    EXPECT_NEAR(rgb[2], 229, 8);
  }
  PixelRgb(320, 470, rgb);  // near ground: grass
  EXPECT_GT(rgb[1], rgb[0]);
  EXPECT_GT(rgb[1], rgb[2]);
  // The statue's dark kit in the middle of the picture.
  Container* torso = Container_SearchTree(statue, "xf_????????_MED_TORSO_ref_stand_00_Qmc_00", 0, nullptr);
  ASSERT_NE(torso, nullptr);
  scene::Vector3 chest;
  // A point half a unit above the torso's own origin, given in torso coordinates and transformed
  // to world space before projecting.
  const scene::Vector3 origin = {0, 0.5f, 0};
  Container_Transform(torso, &chest, &origin);
  float at[2];
  const Vec3 point = {chest.x, chest.y, chest.z};
  Viewport_WorldToScreen(view, at, &point);
  PixelRgb(static_cast<int>(at[0]), static_cast<int>(at[1]), rgb);
  // Dark means an average below 100 per channel. The sky would add up to about 547, so a miss that
  // hits the sky fails.
  EXPECT_LT(rgb[0] + rgb[1] + rgb[2], 300) << at[0] << "," << at[1];

  Container_Remove(torso);
  Container_FreeTexture(grass);
  Container_Remove(ground);
  Container_Remove(statue);
  // The list holds the original referee as well as its four clones, so ref needs no removal of its
  // own.
  for (Container* r : runners) Container_RemoveEx(r, 1);
}

}  // namespace
}  // namespace containertest
