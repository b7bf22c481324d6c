// The engine's immediate-mode meshes on the offscreen device: records, groups, colours and
// alpha flags, texture lists, sequences, kits and references, the LightWave build from
// hand-made objects, drawing with the post-render list, and the container paths to them.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "Lwt.h"
#include "Memory.h"
#include "Mesh.h"
#include "Pool.h"
#include "lwt/LwtTestSupport.h"
#include "platform/display/PixelConvert.h"
#include "platform/display/Display.h"
#include "platform/scene/UserVisual.h"
#include "platform/scene/Viewport.h"
#include "tools/makedata/Bmp.h"

namespace containertest {
namespace {

namespace render = platform::render;
namespace display = platform::display;
using lwttest::Floats;
using lwttest::Points;
using lwttest::Polygons;
using lwttest::PutSubchunk;
using lwttest::SurfaceNames;
using lwttest::Text;
using lwttest::Word;
using makedata::bmp::Colour;

// ---- Hand-made objects ---------------------------------------------------------------------------

struct SurfaceSpec {
  // Polygons reach a surface by number, not by this name, but the hand-written v1 .uv texts
  // further down repeat "Default", so the two must change together.
  std::string name = "Default";
  Colour colour = {255, 255, 255};
  uint16_t flags = 0x100;  // double sided: drawn whichever way it winds
  // These are fractions of 256. With diffuse 0 and luminosity 256 a surface shows its colour
  // purely as emissive light, so a test can expect full 255 values without setting up a lamp. A
  // transparency of 128 gives alpha 1 - 128/256 = 0.5.
  uint16_t diffuse = 0, luminosity = 256, transparency = 0;
  std::string image;       // TIMG text, none when empty
  // A non-zero value writes a texture block even when there is no image, which is how a test gets
  // planar mapping without a picture.
  uint16_t textureFlags = 0;
  std::array<float, 3> size = {1, 1, 1}, centre = {0, 0, 0};
};

// Builds the surface's subchunks in a byte buffer and wraps them under its name. The colour, flag
// and light values are written for any surface; the texture group is added only when an image or
// texture flags are given.
lwtest::Chunk SurfaceChunk(const SurfaceSpec& s) {
  std::vector<uint8_t> sub;
  PutSubchunk(sub, "COLR", {s.colour.red, s.colour.green, s.colour.blue, 0});
  PutSubchunk(sub, "FLAG", Word(s.flags));
  PutSubchunk(sub, "DIFF", Word(s.diffuse));
  PutSubchunk(sub, "LUMI", Word(s.luminosity));
  PutSubchunk(sub, "TRAN", Word(s.transparency));
  // CTEX opens the texture group, so it comes before the name, flags, size and centre that
  // describe it. TIMG is left out for an empty image instead of being written as an empty string.
  if (!s.image.empty() || s.textureFlags) {
    PutSubchunk(sub, "CTEX", Text("Planar Image Map"));
    if (!s.image.empty()) PutSubchunk(sub, "TIMG", Text(s.image));
    PutSubchunk(sub, "TFLG", Word(s.textureFlags));
    PutSubchunk(sub, "TSIZ", Floats(s.size[0], s.size[1], s.size[2]));
    PutSubchunk(sub, "TCTR", Floats(s.centre[0], s.centre[1], s.centre[2]));
  }
  return lwttest::Surface(s.name, sub);
}

// Assembles a whole object: points, surface names, polygons, then one chunk for each surface.
// Polygons carry a surface number starting at 1 that counts through the name list, so names and
// surface chunks must both follow the order of the argument. In the shared-edge test, 1 is Left
// and 2 is Right.
std::vector<uint8_t> Object(const std::vector<std::array<float, 3>>& points, const std::vector<lwttest::Polygon>& polygons,
                            const std::vector<SurfaceSpec>& surfaces) {
  std::vector<std::string> names;
  std::vector<lwtest::Chunk> chunks = {Points(points)};
  for (const SurfaceSpec& s : surfaces) names.push_back(s.name);
  chunks.push_back(SurfaceNames(names));
  chunks.push_back(Polygons(polygons));
  for (const SurfaceSpec& s : surfaces) chunks.push_back(SurfaceChunk(s));
  return lwttest::Form(chunks);
}

// A square facing the camera at depth z, corners clockwise as the camera sees them.
std::vector<uint8_t> Square(float z, float half, const SurfaceSpec& surface) {
  // One quad on surface 1. The builder fans it into two triangles, and the point order here is
  // also the order in which the .uv texts list their corners.
  return Object({{-half, half, z}, {half, half, z}, {half, -half, z}, {-half, -half, z}}, {{{0, 1, 2, 3}, 1}}, {surface});
}

// Six quads share eight points. Each quad gives two triangles, so the mesh should hold 6 * 2 * 3 =
// 36 indices, yet only 8 vertices, because neighbouring faces of one surface reuse them.
std::vector<uint8_t> Cube() {
  const std::vector<std::array<float, 3>> points = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                                    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  // Each face is wound so that the cross product of its first two edges points outwards. For {0,
  // 3, 2, 1} the edges (0, 2, 0) and (2, 2, 0) give (0, 0, -4), away from the cube. The test that
  // normals lean towards their corners relies on this.
  const std::vector<lwttest::Polygon> faces = {{{0, 3, 2, 1}, 1}, {{4, 5, 6, 7}, 1}, {{0, 1, 5, 4}, 1},
                                               {{3, 7, 6, 2}, 1}, {{0, 4, 7, 3}, 1}, {{1, 2, 6, 5}, 1}};
  return Object(points, faces, {SurfaceSpec{}});
}

// Makes an 8-bit picture of vertical stripes, using the colour list itself as the palette. Column
// x takes entry x * count / width: with two colours and width 2, x = 0 gives entry 0 and x = 1
// gives entry 1, while a single colour fills the picture. The index stays below the count, but it
// must fit a byte, so at most 256 colours can be told apart.
std::vector<uint8_t> Picture(int width, int height, const std::vector<Colour>& columns) {
  makedata::bmp::Indexed picture(width, height, 0);
  picture.palette = columns;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) picture.At(x, y) = static_cast<uint8_t>(x * columns.size() / width);
  return makedata::bmp::Encode8(picture);
}

// Release returns the count that remains, so adding a reference and dropping it again reads the
// current count and leaves it unchanged. The caller's own reference is included in the result.
int TextureRefs(render::Texture* texture) {
  texture->AddRef();
  return static_cast<int>(texture->Release());
}

// Reads back what the last draw left on the device, which lets a test learn how the final group of
// a frame was drawn. The value starts at 0 and keeps that if the call writes nothing.
uint32_t DeviceState(uint32_t state) {
  uint32_t value = 0;
  Main_GetImmediateDevice()->GetRenderState(state, &value);
  return value;
}

// Allows 12 steps of 255 in each channel, enough for rounding when colours are blended or stored
// with fewer bits. The checks do not stop the test, so a wrong colour reports each channel that is
// off.
void ExpectRgb(const int rgb[3], int r, int g, int b, const char* what) {
  EXPECT_NEAR(rgb[0], r, 12) << what;
  EXPECT_NEAR(rgb[1], g, 12) << what;
  EXPECT_NEAR(rgb[2], b, 12) << what;
}

// ---- Fixture ---------------------------------------------------------------------------------------

class Meshes : public ContainerTest {
 protected:
  // The base set-up has to run first because the camera is created under the root it provides. The
  // view is then tied to that camera, and the back clip of 100 leaves room for the squares at
  // depths 5 and 8.
  void SetUp() override {
    ContainerTest::SetUp();
    camera = Container_Create(root);
    view = Viewport_CreatePixel(0, 0, kWidth, kHeight, camera);
    ASSERT_NE(view, nullptr);
    Viewport_SetBackClip(view, 100.0f);
  }
  // Takes things down in the reverse order of SetUp: the view that looks through the camera, then
  // the camera, and last the base fixture with the root both depend on.
  void TearDown() override {
    Viewport_Remove(view);
    Container_Remove(camera);
    ContainerTest::TearDown();
  }
  // Writes the bytes with the ".lwo" ending but loads by the bare name, since the loader adds the
  // ending itself. Folders in the name count as the object's own folder, which is where its
  // pictures are looked for.
  Container* LoadObject(const std::string& name, const std::vector<uint8_t>& bytes, const char* type = "LWO") {
    PutBytes(name + ".lwo", bytes);
    return Container_Load(root, name.c_str(), type, 1);
  }
  // Gives null when the load failed or the container has no type data, so tests can assert on the
  // result without checking each step.
  static Mesh* EngineMesh(Container* c) { return c && c->typeData ? c->typeData->engineMesh : nullptr; }
  // Draws one complete frame: background, clear, render, then the device update. The update also
  // marks the end of the frame for work done once per frame, so tests that need two views in the
  // same frame call Viewport_Render themselves instead.
  void Frame(uint32_t background) {
    root->masterFrame->SetSceneBackground(background);
    Viewport_Clear(view, 1);
    Viewport_Render(view, root, 1.0f);
    Main_GetDevice()->Update();
  }
  void Centre(int rgb[3]) { PixelRgb(kWidth / 2, kHeight / 2, rgb); }
  // An engine quad of one group at depth z on no frame, lit by its own emissive colour.
  static Mesh* Quad(uint32_t renderFlags, int type, float z, float r, float g, float b, float alpha) {
    // The mesh sits on no frame, so nothing else takes it down: the test that makes one must end
    // with Mesh_RemoveFromFrame(mesh, nullptr).
    Mesh* mesh = Mesh_CreateOnFrame(nullptr, nullptr, renderFlags, nullptr, type);
    const uint32_t faces[6] = {0, 1, 2, 0, 2, 3};
    const int group = Mesh_AddGroup(mesh, 4, 2, 3, faces);
    const Vec3 corners[4] = {{-2, 2, z}, {2, 2, z}, {2, -2, z}, {-2, -2, z}};
    const Vec3 normal = {0, 0, -1};
    const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    Mesh_SetVerticesSameNormal(mesh, group, 0, 4, corners, &normal, uvs);
    // Black diffuse removes the effect of any light, leaving the emissive colour as the exact
    // colour that reaches the screen before blending.
    Mesh_SetGroupColour(mesh, group, 0, 0, 0, MESHCOLOUR_DIFFUSE);
    Mesh_SetGroupColour(mesh, group, r, g, b, MESHCOLOUR_EMISSIVE);
    Mesh_SetGroupMaterialValue(mesh, group, alpha, MESHVALUE_ALPHA);
    return mesh;
  }
  Container* camera = nullptr;
  Viewport* view = nullptr;
};

// ---- Records and groups ------------------------------------------------------------------------

TEST_F(Meshes, GroupTableGrowsToFifteenThenTwentyTwo) {
  // Adds sixteen groups and checks the table size after each one. Group numbers must come back in
  // order from 0, because the later calls address groups by those numbers.
  Mesh* mesh = Mesh_CreateOnFrame(root->activityFrame, nullptr, 0x2000, nullptr, 0);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->refCount, 1);
  const uint32_t faces[3] = {0, 1, 2};
  // The capacity grows by half, rounded down, when a group no longer fits: the eleventh group
  // takes 10 to 10 + 5 = 15, and the sixteenth takes 15 to 15 + 7 = 22.
  const uint32_t expected[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 15, 15, 15, 15, 15, 22};
  for (uint32_t i = 0; i < 16; i++) {
    ASSERT_EQ(Mesh_AddGroup(mesh, 3, 1, 3, faces), static_cast<int>(i));
    EXPECT_EQ(mesh->groupCapacity, expected[i]) << "group " << i;
  }
  EXPECT_EQ(Mesh_GetGroupCount(mesh), 16u);
  uint32_t vertices = 0, faceCount = 0, perFace = 0, size = 0, data[3] = {};
  // The returned size counts indices, here 1 face * 3, so the caller's array must have room for
  // that many.
  ASSERT_TRUE(Mesh_GetGroup(mesh, 15, &vertices, &faceCount, &perFace, &size, data));
  EXPECT_EQ(vertices, 3u);
  EXPECT_EQ(faceCount, 1u);
  EXPECT_EQ(perFace, 3u);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(data[2], 2u);
  // The default material: white diffuse and ambient, nothing else.
  const render::MaterialDesc* material = Mesh_GetGroupMaterial(mesh, 0);
  EXPECT_EQ(material->diffuse.a, 1.0f);
  EXPECT_EQ(material->ambient.g, 1.0f);
  EXPECT_EQ(material->emissive.r, 0.0f);
  Mesh_RemoveFromFrame(mesh, root->activityFrame);
  EXPECT_TRUE(root->activityFrame->GetVisuals().empty());
}

// Two kinds of refusal are covered. Calls that break the mesh's basic rules end the program with
// code 1, while bad numbers are logged and return -1 or false, leaving the mesh usable.
TEST_F(Meshes, GroupsRefuseWhatTheyCannotHold) {
  Mesh* mesh = Mesh_CreateOnFrame(nullptr, nullptr, 0x2000, nullptr, 0);
  const uint32_t quad[4] = {0, 1, 2, 3};
  // A death test runs its statement in a child process, so the exit does not reach this one and
  // the mesh here is still empty for the calls that follow.
  EXPECT_EXIT(Mesh_AddGroup(mesh, 4, 1, 4, quad), testing::ExitedWithCode(1), "Only triangles supported so far.");
  // Three vertices are numbered 0 to 2, so the index 3 is the first one out of range.
  const uint32_t outside[3] = {0, 1, 3};
  std::string log = Stderr([&] { EXPECT_EQ(Mesh_AddGroup(mesh, 3, 1, 3, outside), -1); });
  EXPECT_NE(log.find("outside its 3 vertices"), std::string::npos);
  const uint32_t fine[3] = {0, 1, 2};
  log = Stderr([&] { EXPECT_EQ(Mesh_AddGroup(mesh, 65537, 1, 3, fine), -1); });
  EXPECT_NE(log.find("refused"), std::string::npos);
  // 65536 is the largest accepted count: its vertices are numbered 0 to 65535, just what 16 bits
  // can hold. That is why 65537 was refused above.
  ASSERT_EQ(Mesh_AddGroup(mesh, 65536, 1, 3, fine), 0);
  // Vertex ranges and group numbers outside the mesh write nothing.
  scene::SceneVertex vertex = {};
  log = Stderr([&] {
    // The group's last vertex is 65535, so a range of one starting at 65536 lies just past the
    // end. The next two calls try the group after the only one, and a negative group.
    EXPECT_FALSE(Mesh_SetVertices(mesh, 0, 65536, 1, &vertex));
    EXPECT_FALSE(Mesh_SetVertices(mesh, 1, 0, 1, &vertex));
    EXPECT_FALSE(Mesh_GetVertices(mesh, -1, 0, 1, &vertex));
  });
  EXPECT_NE(log.find("outside the group"), std::string::npos);
  EXPECT_NE(log.find("Mesh group 1 does not exist"), std::string::npos);
  // Cloning closes both meshes to new groups. A clone has its own group table over shared
  // vertices, so a group added on one side later would leave the tables out of step.
  Mesh* clone = Mesh_Clone(mesh, nullptr);
  EXPECT_EXIT(Mesh_AddGroup(clone, 3, 1, 3, fine), testing::ExitedWithCode(1), "Cannot AddGroup\\(\\) to a cloned mesh");
  EXPECT_EXIT(Mesh_AddGroup(mesh, 3, 1, 3, fine), testing::ExitedWithCode(1), "Cannot AddGroup\\(\\) to a cloned mesh");
  Mesh_RemoveFromFrame(clone, nullptr);
  Mesh_RemoveFromFrame(mesh, nullptr);
}

// Colour parts are held to 0..1 when stored, and a diffuse colour that ends up exactly 1, 1, 1
// sets the white flag. Red 1.2 is clamped to 1 and so counts as white; 0.99 does not.
TEST_F(Meshes, ColoursClampAndMarkWhiteDiffuse) {
  Mesh* mesh = Quad(0x2000, 0, 5, 0, 0, 0, 1);
  struct Case {
    float r, g, b;
    int type;
    float stored[3];
    bool white;
  } cases[] = {
      {1.2f, 1.0f, 1.0f, MESHCOLOUR_DIFFUSE, {1, 1, 1}, true},
      {0.99f, 1.0f, 1.0f, MESHCOLOUR_DIFFUSE, {0.99f, 1, 1}, false},
      {-0.5f, 2.0f, 0.25f, MESHCOLOUR_SPECULAR, {0, 1, 0.25f}, false},
      {1.0f, 1.0f, 1.0f, MESHCOLOUR_EMISSIVE, {1, 1, 1}, false},  // only the diffuse colour marks white
      {0.5f, 0.5f, 0.5f, MESHCOLOUR_AMBIENT, {0.5f, 0.5f, 0.5f}, false},
  };
  for (const Case& c : cases) {
    // Going back to black diffuse clears a white flag left by an earlier case. Without it the
    // specular, emissive and ambient cases could inherit the mark and say nothing about their own
    // call.
    Mesh_SetGroupColour(mesh, 0, 0, 0, 0, MESHCOLOUR_DIFFUSE);
    Mesh_SetGroupColour(mesh, 0, c.r, c.g, c.b, c.type);
    // No case stores a negative value, so a -1 that survives means the getter did not write that
    // channel.
    float r = -1, g = -1, b = -1;
    Mesh_GetGroupColour(mesh, 0, &r, &g, &b, c.type);
    EXPECT_FLOAT_EQ(r, c.stored[0]) << c.r;
    EXPECT_FLOAT_EQ(g, c.stored[1]) << c.g;
    EXPECT_FLOAT_EQ(b, c.stored[2]) << c.b;
    EXPECT_EQ((mesh->groups[0].flags & MESHGROUP_WHITE) != 0, c.white) << c.r << " type " << c.type;
  }
  // An unknown type changes nothing.
  Mesh_SetGroupColour(mesh, 0, 0.3f, 0.3f, 0.3f, 7);
  // The last table row left ambient at 0.5, so a type 7 call that fell through to ambient would
  // show 0.3 here.
  EXPECT_FLOAT_EQ(Mesh_GetGroupMaterial(mesh, 0)->ambient.r, 0.5f);
  float power = 0;
  // Power is clamped to 1 like the colour parts, which the merged-draw test at the end must
  // respect when it picks its powers.
  Mesh_SetGroupMaterialValue(mesh, 0, 5.0f, MESHVALUE_POWER);
  Mesh_GetGroupMaterialValue(mesh, 0, &power, MESHVALUE_POWER);
  EXPECT_EQ(power, 1.0f);
  Mesh_RemoveFromFrame(mesh, nullptr);
}

// A group's own render flags are used when they are not zero, otherwise the mesh's. With 0x1000,
// alpha strictly between 0 and 1 makes the group wait and 0 hides it; with 0x800 or 0x400 it waits
// at any alpha tried here. In the last row the mesh's 0x2800 alone would make it wait, but the
// group's 0x3000 with alpha 1 does not.
TEST_F(Meshes, AlphaSetsDeferredAndInvisibleFlags) {
  struct Case {
    uint32_t meshFlags, groupFlags;
    float alpha;
    uint32_t flags;
  } cases[] = {
      {0x2000, 0, 0.5f, 0},                  // neither own flags nor an alpha mesh
      {0x2000, 0, 0.0f, 0},
      {0x2000, 0x1000, 0.5f, MESHGROUP_ALPHA},
      {0x2000, 0x1000, 1.0f, 0},
      {0x2000, 0x1000, 0.0f, MESHGROUP_INVISIBLE},
      {0x2000, 0x800, 1.0f, MESHGROUP_ALPHA},  // additive blends always wait
      {0x2000, 0x400, 0.0f, MESHGROUP_ALPHA | MESHGROUP_INVISIBLE},
      {0x3000, 0, 0.25f, MESHGROUP_ALPHA},
      {0x3000, 0, -1.0f, MESHGROUP_INVISIBLE},  // clamped to 0
      {0x2800, 0, 2.0f, MESHGROUP_ALPHA},       // clamped to 1, the mesh's additive blend
      {0x2800, 0x3000, 1.0f, 0},                // own flags come first
  };
  for (const Case& c : cases) {
    Mesh* mesh = Quad(c.meshFlags, 0, 5, 0, 0, 0, 1);
    Mesh_SetGroupRenderDesc(mesh, 0, c.groupFlags);
    Mesh_SetGroupMaterialValue(mesh, 0, 0.5f, MESHVALUE_ALPHA);  // earlier flags are cleared first
    Mesh_SetGroupMaterialValue(mesh, 0, c.alpha, MESHVALUE_ALPHA);
    EXPECT_EQ(mesh->groups[0].flags & (MESHGROUP_ALPHA | MESHGROUP_INVISIBLE), c.flags)
        << std::hex << c.meshFlags << " " << c.groupFlags << " alpha " << c.alpha;
    Mesh_RemoveFromFrame(mesh, nullptr);
  }
}

// The source keeps the count for the whole family: itself plus two clones makes 3, while a clone's
// own count stays 0. A clone made from a clone is attached to the source directly, so there is no
// chain to follow when one of them goes.
TEST_F(Meshes, ClonesShareGeometryAndLiveUntilAllAreRemoved) {
  Container* holder = Container_Create(root);
  Mesh* mesh = Quad(0x2000, 0, 5, 1, 0, 0, 1);
  Mesh* clone = Mesh_Clone(mesh, holder->activityFrame);
  Mesh* second = Mesh_Clone(clone, holder->activityFrame);  // a clone of a clone clones the source
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->cloneOf, mesh);
  EXPECT_EQ(mesh->refCount, 3);
  EXPECT_EQ(clone->refCount, 0);
  EXPECT_NE(mesh->flags & MESH_CLONED, 0u);
  // The vertex pointer is shared but the group array is not, so moving vertices affects the whole
  // family while a material change stays with one mesh.
  EXPECT_EQ(clone->groups[0].vertices, mesh->groups[0].vertices);
  EXPECT_NE(clone->groups, mesh->groups);
  // Materials are each clone's own.
  Mesh_SetGroupColour(clone, 0, 0, 1, 0, MESHCOLOUR_EMISSIVE);
  EXPECT_EQ(Mesh_GetGroupMaterial(mesh, 0)->emissive.g, 0.0f);
  EXPECT_EQ(Container_Frame_GetEngineMesh(holder->activityFrame), second);  // the last of two, with a warning
  // Removal brings the count from 3 to 2, so the source stays in the pool although its owner has
  // let go. Removing the two clones takes it to 0, and only then is it returned, whichever of them
  // goes last.
  Mesh_RemoveFromFrame(mesh, nullptr);
  EXPECT_TRUE(Pool<Mesh>::InUse(mesh));  // its clones still draw its vertices
  Mesh_RemoveFromFrame(clone, holder->activityFrame);
  Mesh_RemoveFromFrame(second, holder->activityFrame);
  EXPECT_FALSE(Pool<Mesh>::InUse(mesh));
  EXPECT_TRUE(holder->activityFrame->GetVisuals().empty());
  Container_Remove(holder);
}

// ---- Textures ----------------------------------------------------------------------------------

TEST_F(Meshes, TexturesLoadOncePerListAndFallBackToTheSharedFolder) {
  // Sets the folder tried when a picture is not beside the object. Pictures found beside the
  // object go into list 0 and those from this folder into list 1, as the counts below show.
  Mesh_Initialise("Shared");
  PutBytes("objs/wood.bmp", Picture(2, 2, {{200, 100, 0}}));
  PutBytes("Shared/stone.bmp", Picture(2, 2, {{90, 90, 90}}));
  int width = 0, height = 0;
  Container_Texture* first = Mesh_LoadTexture("objs\\", "wood.bmp", &width, &height);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(width, 2);
  width = -1;
  // Paths are compared without regard to case, so this is a hit on the first entry. The caller
  // still gets a record of its own, but both records point at one surface.
  Container_Texture* again = Mesh_LoadTexture("OBJS\\", "WOOD.BMP", &width, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->surface, first->surface);
  EXPECT_EQ(width, -1);  // sizes only when the file was loaded now
  EXPECT_EQ(again->texture, nullptr);
  Container_Texture* shared = Mesh_LoadTexture("objs\\", "stone.bmp", nullptr, nullptr);
  ASSERT_NE(shared, nullptr);
  // The picture is in neither folder. The call returns null and, as the counts of 1 show, adds
  // nothing to either list.
  EXPECT_EQ(Mesh_LoadTexture("objs\\", "none.bmp", nullptr, nullptr), nullptr);
  ASSERT_EQ(Mesh_GetTextureListCount(0), 1);
  ASSERT_EQ(Mesh_GetTextureListCount(1), 1);
  EXPECT_STREQ(Mesh_GetTextureList(0)[0].path, "objs\\wood.bmp");
  EXPECT_STREQ(Mesh_GetTextureList(1)[0].path, "Shared\\stone.bmp");
  // Each record carries its own surface reference and its own memory, so a hit in the list is
  // released just like a first load.
  for (Container_Texture* t : {first, again, shared}) {
    t->surface->Release();
    Mem_Free(t);
  }
}

// Replacing a kit copies new pixels into the surfaces already listed, so meshes that use them
// change without being touched. This works only between surfaces of one format, which the second
// entry is set up to break.
TEST_F(Meshes, KitsReplaceSurfacesOfTheSameFormatOnly) {
  PutBytes("Kits/shirt_a.bmp", Picture(2, 2, {{255, 0, 0}}));
  PutBytes("Kits/shirt_b.bmp", Picture(2, 2, {{255, 0, 0}}));
  PutBytes("Team1/home_a.bmp", Picture(2, 2, {{0, 0, 255}}));
  PutBytes("Team1/home_b.bmp", Picture(2, 2, {{0, 255, 0}}));
  Container_Texture* a = Mesh_LoadTexture("Kits\\", "shirt_a.bmp", nullptr, nullptr);
  Container_Texture* b = Mesh_LoadTexture("Kits\\", "shirt_b.bmp", nullptr, nullptr);
  ASSERT_TRUE(a && b);
  // Reads the raw first pixel in the surface's own format, not as red, green and blue. Values
  // compare fairly only between surfaces of equal format. A failed lock gives -1, and each
  // successful lock is matched by an unlock.
  auto firstPixel = [](display::Surface* surface) {
    display::LockedArea area;
    if (surface->Lock(nullptr, display::LOCK_READONLY | display::LOCK_WAIT, &area) != platform::Result::Ok) return -1;
    const int value = static_cast<int>(display::ReadPixel(static_cast<const uint8_t*>(area.bits), area.pixelFormat.bitCount));
    surface->Unlock();
    return value;
  };
  // Loads the replacement picture separately to learn what its pixel looks like in the device's
  // format. Checking that it differs from the red one keeps the later comparison from passing when
  // nothing was copied.
  display::Surface* blue = Container_LoadTextureSurface("Team1\\home_a.bmp", 1, nullptr, nullptr, nullptr);
  const int bluePixel = firstPixel(blue);
  blue->Release();
  const int redPixel = firstPixel(a->surface);
  ASSERT_NE(bluePixel, redPixel);
  // b's entry holds a picture of another format, as if loaded before the device chose its own.
  MeshTextureEntry* entries = const_cast<MeshTextureEntry*>(Mesh_GetTextureList(0));
  display::SurfaceDesc desc = {2, 2, display::SURFACECAPS_OFFSCREENPLAIN, 0, true, display::PixelFormat::Palette8(), 0};
  display::Surface* eightBit = display::Surface::Create(desc, nullptr);
  ASSERT_NE(eightBit, nullptr);
  // The listed surface is set aside and must go back into the entry before the 8-bit one is
  // released, or the list would be left pointing at a surface that is gone.
  display::Surface* kept = entries[1].surface;
  entries[1].surface = eightBit;
  // Texture handles put loaded surfaces on the texture budget, which shows one left behind.
  Main_Module.flags |= MAINFLAG_TEXTUREHANDLES;
  // Taken before the replacement and compared after it: if a picture loaded for copying were not
  // released, the figure would be higher.
  const uint64_t used = display::Display::TextureMemoryUsed();
  // Both paths begin with the prefix, whatever the case. shirt_a takes its pixels from home_a;
  // shirt_b corresponds to home_b, but its entry is now 8-bit, so one replacement is counted and
  // not two.
  EXPECT_EQ(Mesh_ReplaceTextures("kits\\SHIRT", "Team1", "home_"), 1);
  EXPECT_EQ(firstPixel(a->surface), bluePixel);
  EXPECT_EQ(firstPixel(eightBit), 0);  // the other format is left as it was
  EXPECT_EQ(display::Display::TextureMemoryUsed(), used);
  // The flag lives in a global module record, so it is put back here to keep texture handles from
  // carrying over into other tests.
  Main_Module.flags &= ~MAINFLAG_TEXTUREHANDLES;
  entries[1].surface = kept;
  eightBit->Release();
  // A prefix as long as a path leaves nothing after it to name a file.
  EXPECT_EQ(Mesh_ReplaceTextures("Kits\\shirt_a.bmp", "Team1", "home_"), 0);
  EXPECT_EQ(Mesh_ReplaceTextures("Other\\", "Team1", "home_"), 0);
  for (Container_Texture* t : {a, b}) {
    t->surface->Release();
    Mem_Free(t);
  }
}

// Twelve numbered frames beside a LightWave square whose surface names the first.
class Sequences : public Meshes {
 protected:
  // Writes the numbered pictures next to the object, then loads a square whose surface names the
  // first one. With first 7 and 4 digits the files run from anim0007.bmp upwards, and the name in
  // the surface is padded the same way so that the two agree.
  Container* SequenceSquare(const std::string& name, int frames, int first = 0, int digits = 2) {
    for (int i = 0; i < frames; i++) {
      char file[64];
      std::snprintf(file, sizeof file, "seq/anim%0*d.bmp", digits, first + i);
      // Each frame has its own shade of grey. The step of 20 fits a byte up to i = 12 (240), so
      // more than 13 frames would wrap around.
      const uint8_t level = static_cast<uint8_t>(20 * i);
      PutBytes(file, Picture(2, 2, {{level, level, level}}));
    }
    SurfaceSpec surface;
    char image[64];
    // The "(sequence)" ending asks for a series instead of a single picture. The drive and folder
    // do not exist in the test data; only the file name counts, looked up in the object's own
    // folder.
    std::snprintf(image, sizeof image, "C:\\Images\\anim%0*d.bmp (sequence)", digits, first);
    surface.image = image;
    surface.diffuse = 256;
    return LoadObject("seq/" + name, Square(5, 1, surface));
  }
};

// The whole part of the time picks the frame, modulo the frame count: 25.7 gives 25 % 12 = 1, and
// 12.0 comes back to 0. Negative times, values too large to be useful and NaN fall to frame 0, so
// the index stays within the sequence.
TEST_F(Sequences, TextureFollowsTheTimeModuloTheFrames) {
  Container* c = SequenceSquare("twelve", 12);
  Mesh* mesh = EngineMesh(c);
  ASSERT_NE(mesh, nullptr);
  const MeshSurfaceInfo* info = mesh->groups[0].surfaceInfo;
  ASSERT_EQ(info->sequenceCount, 12u);
  struct Case {
    float time;
    int frame;
  } cases[] = {{25.7f, 1}, {-3.0f, 0}, {11.99f, 11}, {12.0f, 0}, {3.0f, 3}, {1e30f, 0}, {NAN, 0}};
  for (const Case& k : cases) {
    Mesh_SetTextureTime(mesh, k.time);
    ASSERT_NE(mesh->groups[0].texture, nullptr);
    // Compares surface pointers, so it proves which sequence entry is bound without reading a
    // pixel.
    EXPECT_EQ(mesh->groups[0].texture->GetSurface(), info->sequence[k.frame].surface) << k.time;
  }
  // With a texture-frame callback the time is not the mesh's to set: the frame stays.
  Mesh_SetTextureTime(mesh, 4.0f);
  mesh->textureFrameCallback = [](void*) { return 5; };
  Mesh_SetTextureTime(mesh, 3.0f);
  EXPECT_EQ(mesh->groups[0].texture->GetSurface(), info->sequence[4].surface);
  // At a draw the callback's frame is the texture time.
  Frame(0);
  EXPECT_EQ(mesh->groups[0].texture->GetSurface(), info->sequence[5].surface);
  mesh->textureFrameCallback = nullptr;
  // This quad was not built from a LightWave object and has no surface records to take a sequence
  // from, so the call reports that and returns false.
  Mesh* plain = Quad(0x2000, 0, 5, 1, 1, 1, 1);
  const std::string log = Stderr([&] { EXPECT_FALSE(Mesh_ApplyTextureTime(plain, 1.0f)); });
  EXPECT_NE(log.find("Cannot set texture time on non LightWave mesh."), std::string::npos);
  Mesh_RemoveFromFrame(plain, nullptr);
  Container_Remove(c);
}

// The five files are numbered 0007 to 0011. The count must be 5, which shows that the sequence
// starts from the number in the name and not from 0.
TEST_F(Sequences, GrassFramesSevenToElevenGiveFiveAndNamesWithoutNumberAreFatal) {
  Container* c = SequenceSquare("grass", 5, 7, 4);
  ASSERT_NE(EngineMesh(c), nullptr);
  EXPECT_EQ(EngineMesh(c)->groups[0].surfaceInfo->sequenceCount, 5u);
  Container_Remove(c);
  SurfaceSpec plain;
  plain.image = "grass.bmp (sequence)";
  // Writes the file directly instead of through LoadObject, because the load has to happen inside
  // the death test, where the exit is caught in the child process.
  PutBytes("seq/bad.lwo", Square(5, 1, plain));
  EXPECT_EXIT(Container_Load(root, "seq/bad", "LWO", 1), testing::ExitedWithCode(1),
              "Error loading texture sequence \"grass\".");
}

// Changing a frame must drop the old texture as it takes the new one. A missed release would build
// up over the 100 frames and show as a larger total than after the first.
TEST_F(Sequences, TextureReferencesStayLevelOverAHundredFrames) {
  Container* c = SequenceSquare("level", 12);
  Mesh* mesh = EngineMesh(c);
  ASSERT_NE(mesh, nullptr);
  Container* clones[3];
  for (Container*& clone : clones) clone = Container_Clone(c);
  Container_SetPosition(camera, nullptr, 0, 0, 0);
  std::vector<int> after1, after100;
  for (int frame = 1; frame <= 100; frame++) {
    Mesh_SetTextureTime(mesh, static_cast<float>(frame));
    // The clones run at 2, 3 and 4 times the speed. At frame 1 the four meshes show 1, 2, 3 and 4;
    // at frame 100 they show 4, 8, 0 and 4. Two then share a picture, which is why the totals are
    // compared and not the single counts.
    for (int i = 0; i < 3; i++) Mesh_SetTextureTime(EngineMesh(clones[i]), static_cast<float>(frame * (i + 2)));
    Frame(0);
    if (frame == 1 || frame == 100) {
      Main_GetImmediateDevice()->SetTexture(0, nullptr);  // the device's own reference aside
      std::vector<int>& counts = frame == 1 ? after1 : after100;
      for (uint32_t k = 0; k < 12; k++) {
        // FromSurface hands over a reference of its own, which is taken off the count and released
        // straight after. A frame that no mesh shows therefore counts 0.
        render::Texture* texture = render::Texture::FromSurface(mesh->groups[0].surfaceInfo->sequence[k].surface, nullptr);
        counts.push_back(TextureRefs(texture) - 1);
        texture->Release();
      }
    }
  }
  int held1 = 0, held100 = 0;
  for (int n : after1) held1 += n;
  for (int n : after100) held100 += n;
  // Four group records hold one texture each, whichever frames they show.
  EXPECT_EQ(held1, 4);
  EXPECT_EQ(held100, 4);
  for (Container* clone : clones) Container_RemoveEx(clone, 1);
  Container_Remove(c);
}

// ---- The LightWave build ---------------------------------------------------------------------

TEST_F(Meshes, CubeGivesThirtySixIndicesOverEightVertices) {
  Container* c = LoadObject("cube", Cube());
  Mesh* mesh = EngineMesh(c);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->groupCount, 1u);
  EXPECT_EQ(mesh->groups[0].indexCount, 36u);
  EXPECT_EQ(mesh->groups[0].vertexCount, 8u);
  // The surface's 0x100 flag turns up as NOCULL on the group only. The mesh's own flags, checked
  // next, stay plain 0x3000.
  EXPECT_EQ(mesh->groups[0].renderFlags, 0x3000u | MESHRENDER_NOCULL);
  EXPECT_EQ(mesh->renderFlags, 0x3000u);
  EXPECT_NE(mesh->flags & MESH_LIGHTWAVE, 0u);
  for (uint32_t v = 0; v < 8; v++) {
    const MeshVertex& vertex = mesh->groups[0].vertices[v];
    const float length = std::sqrt(vertex.nx * vertex.nx + vertex.ny * vertex.ny + vertex.nz * vertex.nz);
    EXPECT_NEAR(length, 1.0f, 1e-5f) << v;
    // Every corner's normal leans the way of its corner (each axis of the three faces there).
    EXPECT_GT(vertex.nx * vertex.x, 0.0f) << v;
    EXPECT_GT(vertex.ny * vertex.y, 0.0f) << v;
    EXPECT_GT(vertex.nz * vertex.z, 0.0f) << v;
  }
  Container_Remove(c);
}

// The two quads meet at an angle and belong to different surfaces. Each group needs its own copy
// of the edge points, but the normals there are averaged across both surfaces, so the edge shades
// smoothly. Unaveraged, the left face would have nx = 0 and the right one about -0.71.
TEST_F(Meshes, SurfacesSharingAnEdgeGiveItAVertexInEachGroup) {
  SurfaceSpec left, right;
  left.name = "Left", right.name = "Right";
  const auto bytes = Object({{-1, 1, 5}, {0, 1, 5}, {0, -1, 5}, {-1, -1, 5}, {1, 1, 4}, {1, -1, 4}},
                            {{{0, 1, 2, 3}, 1}, {{1, 4, 5, 2}, 2}}, {left, right});
  Container* c = LoadObject("edge", bytes);
  Mesh* mesh = EngineMesh(c);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->groupCount, 2u);
  EXPECT_EQ(mesh->groups[0].vertexCount, 4u);
  EXPECT_EQ(mesh->groups[1].vertexCount, 4u);
  // Point 1 is vertex 1 of the first group and vertex 0 of the second; point 2 is 2 and 3.
  for (auto [a, b] : {std::pair<int, int>{1, 0}, {2, 3}}) {
    const MeshVertex& p = mesh->groups[0].vertices[a];
    const MeshVertex& q = mesh->groups[1].vertices[b];
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.nx, q.nx);
    EXPECT_EQ(p.nz, q.nz);
  }
  Container_Remove(c);
}

// One object with three surfaces checks how file values turn into materials: a textured one, a
// textured one that keeps its colour, and one without a picture.
TEST_F(Meshes, SurfaceValuesBecomeMaterialsAndRenderFlags) {
  PutBytes("mat/wood.bmp", Picture(2, 2, {{10, 20, 30}}));
  SurfaceSpec textured;
  textured.name = "Textured", textured.image = "C:\\Art\\wood.bmp", textured.diffuse = 256, textured.flags = 0;
  // Copied after the textured surface is filled in, so it starts with the same image and differs
  // only in what is set on the next line. The expected red is 128/256 * 128/256 = 0.25, and green
  // is 64/256 * 0.5 = 0.125.
  SurfaceSpec kept = textured;
  kept.name = "Kept", kept.colour = {128, 64, 0}, kept.flags = 0x80 | 0x200, kept.diffuse = 128;
  SurfaceSpec bare;
  bare.name = "Bare", bare.colour = {255, 0, 0}, bare.flags = 0x8 | 0x100, bare.luminosity = 128, bare.transparency = 64;
  const auto bytes = Object({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 0, 0}},
                            {{{0, 2, 1}, 1}, {{1, 4, 3}, 2}, {{3, 4, 5}, 3}}, {textured, kept, bare});
  Container* c = LoadObject("mat/object", bytes);
  Mesh* mesh = EngineMesh(c);
  ASSERT_NE(mesh, nullptr);
  const MeshGroup* g = mesh->groups;
  // DIFF 100 percent on a texture without FLAG 0x80: exactly white.
  EXPECT_EQ(g[0].material.diffuse.r, 1.0f);
  EXPECT_NE(g[0].flags & MESHGROUP_WHITE, 0u);
  ASSERT_NE(g[0].texture, nullptr);
  EXPECT_EQ(g[0].renderFlags, 0x3000u);
  // FLAG 0x80 keeps COLR (byte / 256) under the texture; additive gives 0x2800.
  EXPECT_FLOAT_EQ(g[1].material.diffuse.r, 0.5f * 0.5f);
  EXPECT_FLOAT_EQ(g[1].material.diffuse.g, 0.25f * 0.5f);
  EXPECT_EQ(g[1].renderFlags, 0x2800u);
  EXPECT_NE(g[1].flags & MESHGROUP_ALPHA, 0u);
  // No texture: COLR, luminosity as emissive, colour highlights, transparency as alpha.
  EXPECT_FLOAT_EQ(g[2].material.emissive.r, 255.0f / 256.0f * 0.5f);
  EXPECT_FLOAT_EQ(g[2].material.diffuse.a, 0.75f);
  EXPECT_EQ(g[2].renderFlags, 0x3000u | MESHRENDER_NOCULL);
  EXPECT_EQ(g[2].texture, nullptr);
  // Groups and surface records run in the same order, so group 2 points at record 2.
  EXPECT_EQ(g[2].surfaceInfo, &mesh->surfaceInfo[2]);
  Container_Remove(c);
  // NOTEXTURE leaves every surface its own colour and no texture.
  Container* bare2 = LoadObject("mat/object", bytes, "LWO:NOTEXTURE");
  ASSERT_NE(EngineMesh(bare2), nullptr);
  EXPECT_EQ(EngineMesh(bare2)->groups[0].texture, nullptr);
  // A colour byte is divided by 256, so 255 gives 1 - 1/256 and not 1. Both sides are exact in a
  // float, which allows the plain equality.
  EXPECT_EQ(EngineMesh(bare2)->surfaceInfo[0].red, 1.0f - 1.0f / 256.0f);
  Container_Remove(bare2);
}

TEST_F(Meshes, DegenerateFacesAndOddPolygonsGiveFiniteNormals) {
  // A flat triangle, a pentagon fanned to three triangles, and a two-point polygon skipped.
  const auto bytes = Object({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 1, 1}, {1, 2, 1}, {0, 1, 1}, {5, 5, 5}},
                            {{{0, 1, 2}, 1}, {{3, 7, 6, 5, 4}, 1}, {{0, 8}, 1}}, {SurfaceSpec{}});
  std::string log;
  Container* c = nullptr;
  log = Stderr([&] { c = LoadObject("odd", bytes); });
  Mesh* mesh = EngineMesh(c);
  ASSERT_NE(mesh, nullptr);
  EXPECT_NE(log.find("Mesh contains polys which are not triples or quads."), std::string::npos);
  // The flat triangle keeps its 3 indices although it has no area, and the pentagon gives (5 - 2)
  // * 3 = 9. The two-point polygon adds none.
  EXPECT_EQ(mesh->groups[0].indexCount, 3u + 9u);
  EXPECT_EQ(mesh->groups[0].vertexCount, 8u);  // point 8 lies only on the skipped polygon
  for (uint32_t v = 0; v < mesh->groups[0].vertexCount; v++) {
    const MeshVertex& vertex = mesh->groups[0].vertices[v];
    EXPECT_TRUE(std::isfinite(vertex.nx) && std::isfinite(vertex.ny) && std::isfinite(vertex.nz)) << v;
  }
  // Points 1 and 2 lie only on the flat triangle: no face gave them a normal.
  EXPECT_EQ(mesh->groups[0].vertices[1].ny, 1.0f);
  EXPECT_EQ(mesh->groups[0].vertices[2].ny, 1.0f);
  Container_Remove(c);
}

// First checks the mapping formula alone, then that a .uv file takes its place. A coordinate is
// the offset from the centre divided by the size, plus 0.5; the axis flag swaps z in for x or for
// y. For the second row u is 4/8 + 0.5 = 1.
TEST_F(Meshes, PlanarMappingAndTheUvFile) {
  struct Case {
    uint32_t flags;
    float size[3];
    float u, v;
  } cases[] = {
      {0, {2, 4, 8}, 1.0f / 2 + 0.5f, -2.0f / 4 + 0.5f},  // point (1, -2, 4), centre 0
      {1, {2, 4, 8}, 4.0f / 8 + 0.5f, -2.0f / 4 + 0.5f},  // X axis: u from z
      {2, {2, 4, 8}, 1.0f / 2 + 0.5f, 4.0f / 8 + 0.5f},   // Y axis: v from z
      {0, {0, 4, 0}, 0.5f, -2.0f / 4 + 0.5f},             // size 0 maps to the middle
  };
  const Vec3 point = {1, -2, 4};
  for (const Case& c : cases) {
    float uv[2] = {-9, -9};
    Mesh_MapPlanarUV(1, &point, uv, c.size[0], c.size[1], c.size[2], 0, 0, 0, c.flags);
    EXPECT_FLOAT_EQ(uv[0], c.u) << c.flags;
    EXPECT_FLOAT_EQ(uv[1], c.v) << c.flags;
  }
  // With a ".uv" file the surface's planar mapping is not used, and v is negated.
  SurfaceSpec mapped;
  // Requests X-axis planar mapping with no image. Vertex 2 at (1, -1, 5) would then get u = 5/2 +
  // 0.5 = 3 and v = 0, far from the .uv values, so the check below cannot pass by accident.
  mapped.textureFlags = 1;
  mapped.size = {2, 2, 2};
  PutBytes("uv/square.lwo", Square(5, 1, mapped));
  Put("uv/square.uv", "v1\n1\nDefault\nnone.bmp\n1\n0 4\n0.1 0.2\n0.3 0.4\n0.5 0.6\n0.7 0.8\n");
  Container* c = Container_Load(root, "uv/square", "LWO", 1);
  ASSERT_NE(EngineMesh(c), nullptr);
  const MeshVertex* vertices = EngineMesh(c)->groups[0].vertices;
  // The third pair in the file belongs to vertex 2. Its 0.6 arrives as -0.6 because the version 1
  // text has its v negated on reading.
  EXPECT_FLOAT_EQ(vertices[2].tu, 0.5f);
  EXPECT_FLOAT_EQ(vertices[2].tv, -0.6f);
  Container_Remove(c);
}

// Splitting a name and putting one together must agree on the digit count, otherwise grass0007
// would be followed by grass8. A name needs both a base and a trailing number: "grass" and "0007"
// each lack one and are refused.
TEST_F(Meshes, SequenceNamesKeepEveryDigit) {
  struct Case {
    const char* name;
    bool ok;
    const char* base;
    int start, digits;
  } cases[] = {{"grass0007", true, "grass", 7, 4}, {"a_1", true, "a_", 1, 1}, {"grass", false, "", 0, 0},
               {"0007", false, "", 0, 0},          {"", false, "", 0, 0}};
  for (const Case& c : cases) {
    char base[32] = "";
    int start = -1, digits = -1;
    EXPECT_EQ(Mesh_GetSequenceBase(c.name, base, sizeof base, &start, &digits) != 0, c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_STREQ(base, c.base);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(digits, c.digits);
  }
  char out[32];
  int number = 98;
  const char* expected[] = {"tex98", "tex99", "tex100", "tex101"};
  for (const char* name : expected) {
    // The number is passed by pointer and moves on by one with each call, so four calls take 98 to
    // 102. The digit count is a minimum width: with 2 digits, 100 is written in full.
    Mesh_MakeSequenceName("tex", out, sizeof out, &number, 2);
    EXPECT_STREQ(out, name);
  }
  EXPECT_EQ(number, 102);
  number = 3;
  Mesh_MakeSequenceName("grass", out, sizeof out, &number, 4);
  EXPECT_STREQ(out, "grass0003");
}

// A missing file is an ordinary failure that logs and returns null, while a readable object
// without surfaces ends the program.
TEST_F(Meshes, ObjectsThatCannotBecomeMeshesGiveNull) {
  std::string log = Stderr([&] { EXPECT_EQ(Container_Load(root, "nothing", "LWO", 1), nullptr); });
  EXPECT_NE(log.find("Cannot Load File \"nothing.lwo\"."), std::string::npos);
  PutBytes("empty.lwo", lwttest::Form({Points({{0, 0, 0}})}));
  EXPECT_EXIT(Container_Load(root, "empty", "LWO", 1), testing::ExitedWithCode(1),
              "LightWave object must contain at least one surface.");
}

// ---- Drawing ---------------------------------------------------------------------------------------

TEST_F(Meshes, OpaqueGroupsDrawAtOnceWithoutBlending) {
  // Left at the default full luminosity, so the square is exact red with no light in the scene.
  // Alpha is 1, so it is drawn straight away.
  SurfaceSpec red;
  red.colour = {255, 0, 0};
  Container* c = LoadObject("red", Square(5, 1, red));
  Frame(0xFF0000FF);
  int rgb[3];
  Centre(rgb);
  ExpectRgb(rgb, 255, 0, 0, "opaque red over blue");
  // A point near the corner lies outside the square, so blue there shows that the clear worked and
  // the centre's red comes from the mesh.
  PixelRgb(2, 2, rgb);
  ExpectRgb(rgb, 0, 0, 255, "background");
  Container_Remove(c);
}

// Groups with alpha between 0 and 1 wait until the rest of the scene is drawn. Red at 128/256 over
// solid green gives about 128, 128, 0; the blue background is hidden by the green square and must
// not appear.
TEST_F(Meshes, HalfAlphaGroupsDrawAfterTheSceneBlendedWithoutDepthOrFog) {
  SurfaceSpec red, green;
  red.colour = {255, 0, 0}, red.transparency = 128;
  green.colour = {0, 255, 0};
  // The transparent square stands in front and comes first in the scene: drawn at once it
  // would hide the green one behind it from the depth test.
  Container* front = LoadObject("front", Square(5, 1, red));
  Container* back = LoadObject("back", Square(8, 3, green));
  // Fog is on for the scene, so reading FOGENABLE as 0 afterwards means the deferred pass switched
  // it off for itself.
  Container_EnableFog(1);
  Container_SetFogColour(1, 1, 1);
  Container_SetFogParams(50.0f, 60.0f, 1.0f);
  Frame(0xFF0000FF);
  int rgb[3];
  Centre(rgb);
  ExpectRgb(rgb, 128, 128, 0, "half red over green");
  // The transparent group is the last thing drawn, so the device still holds its states. Depth
  // writes are off in that pass.
  EXPECT_EQ(DeviceState(render::RENDERSTATE_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(DeviceState(render::RENDERSTATE_SRCBLEND), render::BLEND_SRCALPHA);
  EXPECT_EQ(DeviceState(render::RENDERSTATE_DESTBLEND), render::BLEND_INVSRCALPHA);
  EXPECT_EQ(DeviceState(render::RENDERSTATE_ZWRITEENABLE), 0u);
  EXPECT_EQ(DeviceState(render::RENDERSTATE_FOGENABLE), 0u);
  Container_EnableFog(0);
  Container_Remove(front);
  Container_Remove(back);
}

// A type 1 mesh is put off as a whole until after the scene, and its render flags then decide the
// states. Having waited does not make it blended: with 0x2000 it is drawn solid and still writes
// depth.
TEST_F(Meshes, PostRenderMeshesDrawWholeWithoutBlendingAndWithDepth) {
  Container* holder = Container_Create(root);
  Mesh* late = Mesh_CreateOnFrame(holder->activityFrame, nullptr, 0x2000, nullptr, 1);
  const uint32_t faces[6] = {0, 1, 2, 0, 2, 3};
  Mesh_AddGroup(late, 4, 2, 3, faces);
  const Vec3 corners[4] = {{-1, 1, 5}, {1, 1, 5}, {1, -1, 5}, {-1, -1, 5}};
  const Vec3 normal = {0, 0, -1};
  Mesh_SetVerticesSameNormal(late, 0, 0, 4, corners, &normal, nullptr);
  Mesh_SetGroupColour(late, 0, 0, 0, 0, MESHCOLOUR_DIFFUSE);
  Mesh_SetGroupColour(late, 0, 0, 1, 0, MESHCOLOUR_EMISSIVE);
  Mesh_SetGroupMaterialValue(late, 0, 0.5f, MESHVALUE_ALPHA);  // no blend bits: alpha is ignored
  Frame(0xFF000000);
  int rgb[3];
  Centre(rgb);
  ExpectRgb(rgb, 0, 255, 0, "post-render green");
  EXPECT_EQ(DeviceState(render::RENDERSTATE_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(DeviceState(render::RENDERSTATE_ZWRITEENABLE), 1u);
  // Hidden, it is neither seen nor drawn; a hidden group is skipped too.
  Mesh_Hide(late, 1);
  Frame(0xFF000000);
  Centre(rgb);
  ExpectRgb(rgb, 0, 0, 0, "hidden mesh");
  Mesh_Hide(late, 0);
  // The mesh itself is shown again just before, so a black centre in the next picture can only
  // come from the group's own hidden flag.
  Mesh_HideGroup(late, 0, 1);
  EXPECT_TRUE(Mesh_IsGroupHidden(late, 0));
  Frame(0xFF000000);
  Centre(rgb);
  ExpectRgb(rgb, 0, 0, 0, "hidden group");
  Mesh_RemoveFromFrame(late, holder->activityFrame);
  Container_Remove(holder);
}

TEST_F(Meshes, DeferredMeshesDrawNewestFirst) {
  Frame(0xFF000000);  // the camera and lights stay for the post-render pass
  Mesh* a = Quad(0x3000 | MESHRENDER_NOCULL, 1, 5, 1, 0, 0, 0.5f);
  Mesh* b = Quad(0x3000 | MESHRENDER_NOCULL, 1, 5, 0, 0, 1, 0.5f);
  const render::Matrix identity = render::Matrix::Identity();
  // The matrix is handed over with the mesh because these quads have no frame to take one from.
  // With the identity, their corners are used as world positions.
  Mesh_AddToPostRenderList(a, &identity);
  Mesh_AddToPostRenderList(b, &identity);
  // The return value tells whether anything was drawn. The pass empties the list, so the second
  // call finds nothing, and a mesh that is wanted again must be added again.
  EXPECT_EQ(Mesh_PostRenderAll(view), 1);
  EXPECT_EQ(Mesh_PostRenderAll(view), 0);  // the list is empty after drawing
  Main_GetDevice()->Update();
  int rgb[3];
  Centre(rgb);
  // B first over black (0, 0, 128), then A over that.
  ExpectRgb(rgb, 128, 0, 64, "B then A");
  Mesh_RemoveFromFrame(a, nullptr);
  Mesh_RemoveFromFrame(b, nullptr);
}

// A camera-facing mesh turns towards the first view that draws it and keeps that pose until the
// device update starts a new frame.
TEST_F(Meshes, CameraFacingMeshesTurnOncePerFrame) {
  Container* other = Container_Create(root);
  Container_SetPosition(camera, nullptr, 0, 0, -10);
  Container_SetOrientation(camera, nullptr, 0, 0, 1, 0, 1, 0);
  Container_SetPosition(other, nullptr, 10, 0, 0);
  Container_SetOrientation(other, nullptr, -1, 0, 0, 0, 1, 0);
  Viewport* second = Viewport_CreatePixel(0, 0, kWidth / 2, kHeight / 2, other);
  Container* holder = Container_Create(root);
  Mesh* sprite = Mesh_CreateOnFrame(holder->activityFrame, nullptr, 0x2000, nullptr, 0);
  sprite->flags |= MESH_FACECAMERA;
  // Reads the direction of the frame that holds the sprite, not of the mesh: turning is done on
  // the frame.
  auto facing = [&] {
    scene::Vector3 direction = {}, up = {};
    holder->activityFrame->GetOrientation(nullptr, &direction, &up);
    return direction;
  };
  Viewport_Render(view, root, 1.0f);
  // This camera stands at x = 10, so a second turn in the same frame would change the direction to
  // +x, and the check on z would fail.
  Viewport_Render(second, root, 1.0f);
  scene::Vector3 d = facing();
  EXPECT_NEAR(d.z, -1.0f, 1e-4f);  // towards the first camera only
  // The update ends the frame. The second camera is now the first to draw, and the sprite turns to
  // it.
  Main_GetDevice()->Update();
  Viewport_Render(second, root, 1.0f);
  d = facing();
  EXPECT_NEAR(d.x, 1.0f, 1e-4f);
  Mesh_RemoveFromFrame(sprite, holder->activityFrame);
  Viewport_Remove(second);
  Container_Remove(holder);
  Container_Remove(other);
}

TEST_F(Meshes, AnAsymmetricTextureShowsAsTheUvFileSays) {
  PutBytes("uv/halves.bmp", Picture(2, 2, {{255, 0, 0}, {0, 0, 255}}));  // left red, right blue
  SurfaceSpec textured;
  textured.image = "halves.bmp", textured.diffuse = 256;
  PutBytes("uv/plain.lwo", Square(5, 1, textured));
  // Corners top-left, top-right, bottom-right, bottom-left: u 0 on the left, 1 on the right.
  Put("uv/plain.uv", "v1\n1\nDefault\nhalves.bmp\n1\n0 4\n0 0\n1 0\n1 -1\n0 -1\n");
  PutBytes("uv/mirror.lwo", Square(5, 1, textured));
  Put("uv/mirror.uv", "x\nVERSION 4\nPOLY 0\nVERT 0\nVERT_CUV 1 0\nVERT 1\nVERT_CUV 0 0\nVERT 2\nVERT_CUV 0 -1\nVERT 3\nVERT_CUV 1 -1\n");
  struct Case {
    const char* name;
    int left[3], right[3];
  } cases[] = {{"uv/plain", {255, 0, 0}, {0, 0, 255}}, {"uv/mirror", {0, 0, 255}, {255, 0, 0}}};
  // Bound as stage-0 textures, and again through texture handles.
  for (const unsigned int mode : {0u, static_cast<unsigned int>(MAINFLAG_TEXTUREHANDLES)})
  for (const Case& k : cases) {
    // Clears the bit before setting the wanted mode, so each pass states its own value and does
    // not depend on the pass before.
    Main_Module.flags = (Main_Module.flags & ~MAINFLAG_TEXTUREHANDLES) | mode;
    Container* c = Container_Load(root, k.name, "LWO", 1);
    ASSERT_NE(EngineMesh(c), nullptr) << k.name;
    Mesh* mesh = EngineMesh(c);
    for (uint32_t g = 0; g < mesh->groupCount; g++) Mesh_SetGroupRenderDesc(mesh, static_cast<int>(g), 0x3000 | 0x800000);
    Main_GetImmediateDevice()->SetTexture(0, nullptr);  // nothing left bound from the case before
    Frame(0xFF000000);
    int rgb[3];
    // Samples 30 pixels to either side of the middle, inside the square but away from the seam
    // between the two colours.
    PixelRgb(kWidth / 2 - 30, kHeight / 2, rgb);
    ExpectRgb(rgb, k.left[0], k.left[1], k.left[2], k.name);
    PixelRgb(kWidth / 2 + 30, kHeight / 2, rgb);
    ExpectRgb(rgb, k.right[0], k.right[1], k.right[2], k.name);
    Container_Remove(c);
  }
  Main_Module.flags &= ~MAINFLAG_TEXTUREHANDLES;
}

// A picture whose four corners differ, as its file shows it, on a square whose texture
// coordinates put the picture's top left at the square's top left (v growing downwards, in
// the .uv file as in the .x file): the engine's LightWave mesh and a .x model both show it
// the right way up on the game's device.
TEST_F(Meshes, AFourCornerPictureStandsUprightOnTheGamesDevice) {
  makedata::bmp::Indexed corners(2, 2);
  corners.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // Red is top left, green top right, blue bottom left and white bottom right. With four different
  // corners, a flip, a mirroring and a half turn each give a different wrong picture.
  corners.At(0, 0) = 0, corners.At(1, 0) = 1, corners.At(0, 1) = 2, corners.At(1, 1) = 3;
  PutBytes("up/corners.bmp", makedata::bmp::Encode8(corners));
  SurfaceSpec textured;
  textured.image = "corners.bmp", textured.diffuse = 256;
  PutBytes("up/square.lwo", Square(5, 1, textured));
  // Points top-left, top-right, bottom-right, bottom-left.
  Put("up/square.uv", "v1\n1\nDefault\ncorners.bmp\n1\n0 4\n0 0\n1 0\n1 1\n0 1\n");
  // The material's last colour is its emissive one, here full white, so the model shows its
  // texture without any light, as the LightWave square does with its luminosity.
  Put("up/quad.x", "xof 0302txt 0032\nMesh { 4; -1;1;5;, 1;1;5;, 1;-1;5;, -1;-1;5;; 1; 4;0,1,2,3;;\n"
                   " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 1;1;1;;\n"
                   " TextureFilename { \"corners.bmp\"; } } }\n"
                   " MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; } }\n");
  for (const char* type : {"LWO", "MESH"}) {
    SCOPED_TRACE(type);
    Container* c = nullptr;
    Stderr([&] { c = Container_Load(root, std::strcmp(type, "LWO") == 0 ? "up/square" : "up/quad", type, 1); });
    ASSERT_NE(c, nullptr);
    // The render flags are set only when the container has an engine mesh, so the loop also works
    // for a model that is drawn some other way.
    if (Mesh* mesh = EngineMesh(c))
      for (uint32_t g = 0; g < mesh->groupCount; g++) Mesh_SetGroupRenderDesc(mesh, static_cast<int>(g), 0x3000 | 0x800000);
    Main_GetImmediateDevice()->SetTexture(0, nullptr);
    Frame(0xFF000000);
    // The square spans a fifth of the view's width about the centre.
    const int dx = kWidth / 24, dy = kWidth / 24;
    const struct {
      int x, y, rgb[3];
    } quarters[] = {{-dx, -dy, {255, 0, 0}}, {dx, -dy, {0, 255, 0}}, {-dx, dy, {0, 0, 255}}, {dx, dy, {255, 255, 255}}};
    for (const auto& q : quarters) {
      int rgb[3];
      PixelRgb(kWidth / 2 + q.x, kHeight / 2 + q.y, rgb);
      ExpectRgb(rgb, q.rgb[0], q.rgb[1], q.rgb[2], type);
    }
    Container_Remove(c);
  }
}

// ---- Containers --------------------------------------------------------------------------------

TEST_F(Meshes, MadeMeshesAreEngineMeshesOfTheirKind) {
  // Indexed by kind - 2, so kind 2 has 0x2000 and kind 5 the last value.
  const uint32_t flags[4] = {0x2000, 0x3000, 0x2800, 0x20002000};
  for (int kind = 2; kind <= 5; kind++) {
    Container* c = Container_MakeMesh(root, kind);
    ASSERT_NE(EngineMesh(c), nullptr) << kind;
    EXPECT_EQ(EngineMesh(c)->renderFlags, flags[kind - 2]);
    EXPECT_EQ(Container_Frame_GetEngineMesh(c->activityFrame), EngineMesh(c));
    Container_Remove(c);
  }
  Container* c = Container_MakeMesh(root, 4);
  const uint32_t faces[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(Container_Mesh_AddGroup(c, 4, 2, 3, faces), 0);
  EXPECT_EQ(Container_Mesh_GetGroupCount(c), 1);
  scene::SceneVertex in[4] = {}, out[4] = {};
  for (int i = 0; i < 4; i++) in[i].position = {static_cast<float>(i), 1, 2}, in[i].tu = 0.25f * i;
  // These container calls report 0 for success and -1 for failure, unlike the Mesh_ functions
  // beneath them, which return true or false.
  EXPECT_EQ(Container_Mesh_SetVertices(c, 0, 0, 4, in), 0);
  // Scales the stored positions themselves: the x of vertex 3 goes from 3 to 6. The texture
  // coordinate stays at 0.25 * 3 = 0.75.
  Container_Mesh_Scale(c, 2, 1, 1);
  EXPECT_EQ(Container_Mesh_GetVertices(c, 0, 0, 4, out), 0);
  EXPECT_EQ(out[3].position.x, 6.0f);
  EXPECT_EQ(out[3].tu, 0.75f);
  // Starting at vertex 2 with three vertices would need vertex 4, one past the end, so the call is
  // refused.
  EXPECT_EQ(Container_Mesh_SetVertices(c, 0, 2, 3, in), -1);
  Container_Mesh_HideGroup(c, 0, 1);
  EXPECT_TRUE(Container_Mesh_IsGroupHidden(c, 0));
  // The blue of 1.5 comes back as 1. The emissive colour set next is kept apart from this one, so
  // it does not show in what GetColourAlpha returns.
  Container_Mesh_SetColourAlpha(c, 0, 0.5f, 0.25f, 1.5f, 0.5f);
  Container_Mesh_SetEmissive(c, 0, 0, 1, 0);
  float r, g, b, a;
  Container_Mesh_GetColourAlpha(c, 0, &r, &g, &b, &a);
  EXPECT_EQ(r, 0.5f);
  EXPECT_EQ(b, 1.0f);
  EXPECT_EQ(a, 0.5f);
  EXPECT_EQ(Mesh_GetGroupMaterial(EngineMesh(c), 0)->emissive.g, 1.0f);
  uint32_t vertexCount = 0, faceCount = 0;
  EXPECT_TRUE(Container_Mesh_GetGroup(c, 0, &vertexCount, &faceCount, nullptr, nullptr, nullptr));
  EXPECT_EQ(faceCount, 2u);
  // Any texture record holding a surface will do; the game's have a scene texture too.
  PutBytes("kit/shirt.bmp", Picture(2, 2, {{1, 2, 3}}));
  Container_Texture* texture = Container_LoadTexture("kit/shirt.bmp", 1, nullptr, nullptr);
  ASSERT_NE(texture, nullptr);
  Container_Mesh_SetTexture(c, 0, texture);
  ASSERT_NE(EngineMesh(c)->groups[0].texture, nullptr);
  // The mesh makes its own texture from the record's surface, so it is the surface that is
  // compared and not the texture pointer.
  EXPECT_EQ(EngineMesh(c)->groups[0].texture->GetSurface(), texture->surface);
  Container_Remove(c);
  Container_FreeTexture(texture);
}

// Follows a loaded mesh through a clone and a swap, then removes the holders one at a time to see
// which of them keeps it alive.
TEST_F(Meshes, ObjectContainersCloneAndSwapTheirEngineMesh) {
  Container* c = LoadObject("cube", Cube());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type, CONTAINER_LWO);
  Container* clone = Container_Clone(c);
  ASSERT_NE(EngineMesh(clone), nullptr);
  EXPECT_EQ(EngineMesh(clone)->cloneOf, EngineMesh(c));
  EXPECT_EQ(Container_Frame_GetEngineMesh(clone->activityFrame), EngineMesh(clone));
  Container* target = Container_MakeMesh(root, 0);
  Container_Mesh_Swap(target, c, 0);
  EXPECT_EQ(Container_Frame_GetEngineMesh(target->activityFrame), EngineMesh(c));
  // The target gives the borrowed mesh up before its owner is removed. It still exists at the last
  // pool check, so the mesh going then shows that the target has no claim on it.
  Container_Mesh_Swap(target, nullptr, 1);
  Mesh* source = EngineMesh(c);
  Container_Remove(c);
  EXPECT_TRUE(Pool<Mesh>::InUse(source));  // the clone still draws it
  Container_Remove(clone);
  EXPECT_FALSE(Pool<Mesh>::InUse(source));
  Container_Remove(target);
}

// A named function and not a lambda, because the test compares its address with the pointer stored
// in the mesh. The result 7 is not used.
int FrameSeven(void*) { return 7; }

TEST_F(Meshes, PartTextureCallbacksReachTheEngineMeshesOfEveryActivity) {
  Put("anim/run.x", BoneAnimation(25, "MED_TORSO", "run"));
  Put("anim/idle.x", BoneAnimation(25, "MED_TORSO", "idle"));
  Put("anim/anim.ae",
      "KeluFootball {\n Activities {\n  Run RUN\n  Idle IDLE\n }\n RUN {\n  FILE run\n }\n IDLE {\n  FILE idle\n }\n}\n");
  Container* act = Container_Load(root, "anim", "ACT", 1);
  ASSERT_NE(act, nullptr);
  // Only the current activity's frames match its part pattern; the other activity has no
  // engine mesh on a matching frame and is passed over.
  scene::Frame* torso = FindFrame(act->activityFrame, "xf_00000000_MED_TORSO_run");
  ASSERT_NE(torso, nullptr);
  Mesh* mesh = Mesh_CreateOnFrame(torso, nullptr, 0x3000, nullptr, 2);
  int data = 0;
  Container_SetPartTextureCallback(act, 0, "MED_TORSO", FrameSeven, &data);
  // The function and its data pointer must arrive as a pair, since the function is later called
  // with that pointer.
  EXPECT_EQ(mesh->textureFrameCallback, FrameSeven);
  EXPECT_EQ(mesh->textureFrameData, &data);
  Mesh_RemoveFromFrame(mesh, torso);
  Container_Remove(act);
}

}  // namespace
}  // namespace containertest

namespace containertest {
namespace {

// Every LightWave object of the stock data set, built as the engine draws it.
TEST_F(Meshes, EveryStockObjectBecomesAnEngineMesh) {
  const fs::path stage = fs::path(VEXO_STAGE_DIR) / "Data";
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(stage)) {
    if (entry.path().extension() != ".lwo") continue;
    const fs::path relative = fs::relative(entry.path(), stage);
    fs::create_directories(root_ / "Data" / relative.parent_path());
    for (const char* extension : {".lwo", ".uv"}) {
      const fs::path from = fs::path(entry.path()).replace_extension(extension);
      // Not every object has a .uv file, so its absence is accepted and the object is built with
      // planar mapping or none.
      if (fs::exists(from)) fs::copy_file(from, root_ / "Data" / fs::path(relative).replace_extension(extension),
                                          fs::copy_options::overwrite_existing);
    }
    std::string name = fs::path(relative).replace_extension("").string();
    // The engine's paths use backslashes, while the directory walk may return forward slashes.
    for (char& ch : name) ch = ch == '/' ? '\\' : ch;
    names.push_back(name);
  }
  for (const auto& entry : fs::recursive_directory_iterator(stage))
    if (entry.path().extension() == ".bmp") {
      const fs::path to = root_ / "Data" / fs::relative(entry.path(), stage);
      fs::create_directories(to.parent_path());
      fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
    }
  Mesh_Initialise("Shared");
  // Guards against an empty or partly filled stage folder, in which the loop below would pass
  // without testing much.
  ASSERT_GE(names.size(), 70u);
  int textured = 0;
  for (const std::string& name : names) {
    // The object as the reader gives it, without its ".uv" file's splits: the triangles
    // it must give are its polygons' points less two.
    LwtObject* object = nullptr;
    ASSERT_TRUE(Lwt_Load(name.c_str(), &object, 0)) << name;
    // Counts the expected triangles of each surface. A polygon of n points gives n - 2: a quad 2,
    // a pentagon 3, and one with fewer than three points none. Here the reader's surface numbers
    // start at 0, not at 1 as in the hand-made objects.
    std::vector<uint32_t> triangles(object->surfaceCount, 0);
    for (uint32_t p = 0; p < object->polygonCount; p++)
      if (object->polygons[p].vertexCount >= 3) triangles[object->polygons[p].surface] += object->polygons[p].vertexCount - 2;
    const uint32_t surfaces = object->surfaceCount;
    std::vector<bool> named(surfaces);
    // Only whether a name is present is noted down, because the strings go away with the object in
    // the next step.
    for (uint32_t s = 0; s < surfaces; s++) named[s] = object->surfaces[s].textureName && object->surfaces[s].textureName[0];
    Lwt_Free(object);
    Container* c = nullptr;
    Stderr([&] { c = Container_Load(root, name.c_str(), "LWO", 1); });
    Mesh* mesh = EngineMesh(c);
    ASSERT_NE(mesh, nullptr) << name;
    // One group for each surface, in the same order, is what lets g index both the triangle counts
    // and the named flags below.
    ASSERT_EQ(mesh->groupCount, surfaces) << name;
    for (uint32_t g = 0; g < mesh->groupCount; g++) {
      const MeshGroup& group = mesh->groups[g];
      EXPECT_EQ(group.indexCount, 3 * triangles[g]) << name << " group " << g;
      // An index past the vertices would make the device read outside the buffer, so this stops
      // the test at once instead of carrying on.
      for (uint32_t i = 0; i < group.indexCount; i++) ASSERT_LT(group.indices[i], group.vertexCount) << name;
      for (uint32_t v = 0; v < group.vertexCount; v++) {
        const MeshVertex& vertex = group.vertices[v];
        ASSERT_NEAR(vertex.nx * vertex.nx + vertex.ny * vertex.ny + vertex.nz * vertex.nz, 1.0f, 1e-4f) << name;
      }
      textured += group.texture != nullptr;
      // Every image the stock objects name is in the data set.
      EXPECT_TRUE(!named[g] || group.texture) << name << " group " << g;
    }
    Container_Remove(c);
  }
  EXPECT_GT(textured, 40);  // the players, the stadium and the ball are textured
}

}  // namespace
}  // namespace containertest

namespace containertest {
namespace {

// The stock player's parts drawn twice: as built, where consecutive groups of equal states
// go to the device together, and with every group's material made its own (a power that
// only specular light would show, which meshes leave off), so that each group is a draw of
// its own. The pictures must be the same.
TEST_F(Meshes, MergedDrawsGiveThePictureOfSingleDraws) {
  const fs::path from = fs::path(VEXO_STAGE_DIR) / "Data" / "test_player2";
  fs::copy(from, root_ / "Data" / "test_player2");
  std::vector<Container*> parts;
  for (const auto& entry : fs::directory_iterator(from)) {
    if (entry.path().extension() != ".lwo") continue;
    const std::string name = "test_player2\\" + entry.path().stem().string();
    parts.push_back(Container_Load(root, name.c_str(), "LWO", 1));
    ASSERT_NE(EngineMesh(parts.back()), nullptr) << name;
  }
  ASSERT_EQ(parts.size(), 16u);
  Container* sun = Container_MakeLight(root, scene::LightType::Directional, 0.9f, 0.9f, 0.9f);
  Container_SetOrientation(sun, nullptr, 0.3f, -0.5f, 1.0f, 0.0f, 1.0f, 0.0f);
  Container_SetPosition(camera, nullptr, 0.0f, 1.0f, -4.0f);
  // Draws a frame and samples every third pixel both ways, packing red, green and blue into one
  // number so that whole pictures compare as vectors.
  auto picture = [&] {
    Frame(0xFF203040);
    std::vector<int> pixels;
    for (int y = 0; y < kHeight; y += 3)
      for (int x = 0; x < kWidth; x += 3) {
        int rgb[3];
        PixelRgb(x, y, rgb);
        pixels.push_back(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
      }
    return pixels;
  };
  const std::vector<int> merged = picture();
  int shown = 0;
  // The first sample is the top left corner, taken as background. Requiring over a twentieth of
  // the samples to differ from it keeps two blank pictures from counting as a match.
  for (int pixel : merged) shown += pixel != merged.front();
  EXPECT_GT(shown, static_cast<int>(merged.size()) / 20);  // the player fills part of the picture
  // Raised before each use, so the powers are 0.001, 0.002 and so on, with no two groups alike.
  // Power is clamped at 1, so they stay distinct only up to a thousand groups.
  int step = 0;
  for (Container* part : parts)
    for (uint32_t g = 0; g < EngineMesh(part)->groupCount; g++)
      Mesh_SetGroupMaterialValue(EngineMesh(part), static_cast<int>(g), 0.001f * ++step, MESHVALUE_POWER);
  const std::vector<int> single = picture();
  // Compared exactly, with no tolerance: joining draws may change how many calls are made, but not
  // one sampled pixel.
  EXPECT_EQ(merged, single);
  for (Container* part : parts) Container_Remove(part);
  Container_Remove(sun);
}

}  // namespace
}  // namespace containertest
