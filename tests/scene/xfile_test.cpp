/*
 * Loads .x text through mesh builders, frames, animation sets and the bare document parser, then
 * checks the objects, the result codes and what survives a write and a second read. Scene tests
 * read a fixture, a file written on the spot or text in memory through an XSource; where a texture
 * callback is given it is DeliverTexture, which logs its requests in the Delivered passed along as
 * its argument. The number tests stop at the parsed document and compare doubles bit for bit with
 * strtod. Scene objects made with Create are released at the end of a test, after the last look at
 * groups, keys or frames borrowed from them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "platform/scene/Animation.h"
#include "platform/scene/MeshBuilder.h"
#include "platform/scene/SceneLayer.h"
#include "platform/scene/XFile.h"

using namespace platform;
using namespace platform::scene;

namespace {

// Callers keep the returned string in a local, because XSource is handed its c_str() and the
// characters must outlive the load.
std::string Fixture(const char* name) { return std::string(VEXO_FIXTURE_DIR) + "/" + name; }

// Passed as the untyped callback argument of a load. The names grow in the order of the requests,
// refused ones included; refuse has to be set before the load starts.
struct Delivered {
  std::vector<std::string> names;
  bool refuse = false;
};

// Delivers a 2x2 texture named after the request, or refuses every request.
Result DeliverTexture(const char* name, void* arg, Texture** out) {
  // This cast holds only if the load was given a Delivered as its argument, so the two must be
  // passed together; loads without a callback pass null for both.
  auto* delivered = static_cast<Delivered*>(arg);
  // Recorded before the refusal below, so a test can still count the requests that were turned
  // down.
  delivered->names.push_back(name);
  if (delivered->refuse) return Result::SceneNotFound;
  TextureImage image;
  image.width = image.height = 2;
  image.depth = 32;
  image.rgb = true;
  // Two pixels of four bytes make a row of 8, and two rows make the 16 bytes assigned below.
  // Width, depth, row length and pixel count have to be changed together.
  image.bytesPerLine = 8;
  image.pixels.assign(16, 0xFF);
  image.redMask = 0xFF0000, image.greenMask = 0xFF00, image.blueMask = 0xFF;
  *out = Texture::CreateFromImage(image);
  (*out)->SetName(name);
  // The texture is not released here: it leaves through the out pointer for the loader to use. On
  // the refusal path above, the out pointer is left untouched.
  return Result::Ok;
}

// The process id in the folder name keeps test runs side by side from overwriting each other's
// files. Making a folder that already exists is no error, so repeated calls work; the named entry
// itself is not created.
std::filesystem::path TempPath(const char* name) {
  const auto dir = std::filesystem::temp_directory_path() / ("scene_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir / name;
}

}  // namespace

TEST(XFile, LoadsGroupsMaterialsAndTexturesOfAMesh) {
  Delivered delivered;
  MeshBuilder* builder = MeshBuilder::Create();
  const std::string path = Fixture("quad.x");
  ASSERT_EQ(builder->Load(XSource::FromFile(path.c_str()), DeliverTexture, &delivered), Result::Ok);
  EXPECT_STREQ(builder->GetName(), "Quad");
  const auto& groups = builder->GetGroups();
  // An assertion rather than an expectation, because the lines below index groups 0 and 1 and
  // would read past the end of a shorter list.
  ASSERT_EQ(groups.size(), 2u);
  // Group 0: the quad (one face of four corners) in red with the texture.
  EXPECT_EQ(groups[0].faceSizes, std::vector<uint32_t>{4});
  EXPECT_EQ(groups[0].verticesPerFace, 4u);
  EXPECT_EQ(groups[0].vertices.size(), 4u);
  // Colours are packed with alpha in the top byte, then red, green and blue, so opaque red is FF
  // FF 00 00.
  EXPECT_EQ(groups[0].color, 0xFFFF0000u);
  ASSERT_TRUE(groups[0].material);
  EXPECT_FLOAT_EQ(groups[0].material->GetPower(), 8.0f);
  ASSERT_TRUE(groups[0].texture);
  EXPECT_STREQ(groups[0].texture->GetName(), "grass.bmp");
  EXPECT_FLOAT_EQ(groups[0].vertices[0].tv, 1.0f);
  // Group 1: the triangle in the referenced material, half transparent blue, no texture.
  EXPECT_EQ(groups[1].faceSizes, std::vector<uint32_t>{3});
  // Half opacity is 0.5 * 255 = 127.5, which is cut to 127 (0x7F), not rounded up to 0x80.
  EXPECT_EQ(groups[1].color, 0x7F0000FFu);
  EXPECT_FALSE(groups[1].texture);
  // Exactly one request: the group without a texture must not have caused a call of its own.
  EXPECT_EQ(delivered.names, std::vector<std::string>{"grass.bmp"});
  // Normals were not in the file: the quad's face normal faces -z (clockwise corners).
  EXPECT_NEAR(groups[0].vertices[2].normal.z, -1.0f, 1e-5f);
  builder->Release();
}

// A refusal is not a load error: the mesh still arrives with Ok, and the group simply has no
// texture. The count of one also shows that the loader does not ask again after being refused.
TEST(XFile, ARefusedTextureLeavesTheGroupWithout) {
  Delivered delivered;
  delivered.refuse = true;
  MeshBuilder* builder = MeshBuilder::Create();
  const std::string path = Fixture("quad.x");
  ASSERT_EQ(builder->Load(XSource::FromFile(path.c_str()), DeliverTexture, &delivered), Result::Ok);
  EXPECT_FALSE(builder->GetGroups()[0].texture);
  EXPECT_EQ(delivered.names.size(), 1u);
  builder->Release();
}

TEST(XFile, WriteThenReadGivesTheSameFramesMeshesAndMaterials) {
  Delivered delivered;
  Frame* scene = Frame::Create(nullptr);
  Frame* top = Frame::Create(scene);
  top->SetName("Body");
  // Replace starts the local transform afresh, so it has to come before the translation that is
  // combined with it; the other order would throw the translation away.
  top->AddRotation(CombineType::Replace, 0, 1, 0, 0.5f);
  top->AddTranslation(CombineType::After, 1, 2, 3);
  Frame* arm = Frame::Create(top);
  arm->SetName("Arm");
  arm->AddScale(CombineType::Replace, 1, 2, 1);
  MeshBuilder* builder = MeshBuilder::Create();
  const std::string path = Fixture("quad.x");
  ASSERT_EQ(builder->Load(XSource::FromFile(path.c_str()), DeliverTexture, &delivered), Result::Ok);
  arm->AddVisual(builder);

  const std::string saved = TempPath("frames.x").string();
  // Saving starts at top, not at scene, so the file's outermost frame is Body and the loading
  // frame gains exactly one child.
  ASSERT_EQ(top->Save(saved.c_str(), XSave::All), Result::Ok);

  Frame* loaded = Frame::Create(nullptr);
  // The first load has already logged grass.bmp. Without clearing, the list would hold it twice,
  // and the check at the end could not tell what the second load asked for.
  delivered.names.clear();
  ASSERT_EQ(loaded->Load(XSource::FromFile(saved.c_str()), DeliverTexture, &delivered), Result::Ok);
  ASSERT_EQ(loaded->GetChildren().size(), 1u);
  Frame* body = loaded->GetChildren()[0];
  EXPECT_STREQ(body->GetName(), "Body");
  ASSERT_EQ(body->GetChildren().size(), 1u);
  Frame* arm2 = body->GetChildren()[0];
  EXPECT_STREQ(arm2->GetName(), "Arm");
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      // The matrices went through decimal text, so they are compared within a few units in the
      // last place and not bit for bit.
      EXPECT_FLOAT_EQ(body->GetLocalTransform().m[r][c], top->GetLocalTransform().m[r][c]);
      EXPECT_FLOAT_EQ(arm2->GetLocalTransform().m[r][c], arm->GetLocalTransform().m[r][c]);
    }
  ASSERT_EQ(arm2->GetVisuals().size(), 1u);
  // A visual need not be a mesh builder; the null check below stops the test before the groups are
  // read through a bad pointer.
  MeshBuilder* copy = arm2->GetVisuals()[0]->AsMeshBuilder();
  ASSERT_NE(copy, nullptr);
  const auto& a = builder->GetGroups();
  const auto& b = copy->GetGroups();
  ASSERT_EQ(a.size(), b.size());
  for (size_t g = 0; g < a.size(); g++) {
    EXPECT_EQ(a[g].faceSizes, b[g].faceSizes);
    // Corners are compared as plain indices, so the reader has to keep the vertex order of the
    // written mesh as well as its shape.
    EXPECT_EQ(a[g].corners, b[g].corners);
    EXPECT_EQ(a[g].color, b[g].color);
    ASSERT_EQ(a[g].vertices.size(), b[g].vertices.size());
    for (size_t v = 0; v < a[g].vertices.size(); v++) {
      EXPECT_FLOAT_EQ(a[g].vertices[v].position.x, b[g].vertices[v].position.x);
      EXPECT_FLOAT_EQ(a[g].vertices[v].normal.z, b[g].vertices[v].normal.z);
      EXPECT_FLOAT_EQ(a[g].vertices[v].tu, b[g].vertices[v].tu);
      EXPECT_FLOAT_EQ(a[g].vertices[v].tv, b[g].vertices[v].tv);
    }
    // Both groups must have a material or both must lack one; after this, testing one side is
    // enough before reading from the two.
    ASSERT_EQ(bool(a[g].material), bool(b[g].material));
    if (a[g].material) {
      float s1, s2, e1, e2;
      // Components that are not wanted are passed as null. One specular and one emissive component
      // stand for the rest, taken from opposite ends of the argument list.
      a[g].material->GetSpecular(&s1, nullptr, nullptr);
      b[g].material->GetSpecular(&s2, nullptr, nullptr);
      a[g].material->GetEmissive(nullptr, nullptr, &e1);
      b[g].material->GetEmissive(nullptr, nullptr, &e2);
      EXPECT_FLOAT_EQ(a[g].material->GetPower(), b[g].material->GetPower());
      EXPECT_FLOAT_EQ(s1, s2);
      EXPECT_FLOAT_EQ(e1, e2);
    }
    EXPECT_EQ(bool(a[g].texture), bool(b[g].texture));
  }
  EXPECT_EQ(delivered.names, std::vector<std::string>{"grass.bmp"});
  // The references a and b point into the two builders, so nothing may read them from here on.
  builder->Release();
  arm->Release();
  top->Release();
  scene->Release();
  loaded->Release();
}

TEST(XFile, AnimationSetPosesFramesBetweenKeys) {
  Frame* parent = Frame::Create(nullptr);
  AnimationSet* set = AnimationSet::Create();
  const std::string path = Fixture("walk.x");
  ASSERT_EQ(set->Load(XSource::FromFile(path.c_str()), nullptr, nullptr, parent), Result::Ok);
  ASSERT_EQ(set->GetAnimations().size(), 1u);
  Frame* leg = set->GetAnimations()[0]->GetFrame();
  ASSERT_NE(leg, nullptr);
  EXPECT_STREQ(leg->GetName(), "Leg");
  // The leg hangs two levels below the given parent: the file's own outer frame lies in between,
  // and the loader attaches that one to the parent.
  EXPECT_EQ(leg->GetParent()->GetParent(), parent);
  set->SetTime(2.5f);
  Vector3 position, direction;
  leg->GetOrientation(leg->GetParent(), &direction, nullptr);
  // A quarter of the way through a quarter turn the angle is pi/8, with sine 0.383. Blending the
  // two quaternions linearly and normalising would give about 0.368, well outside the tolerance,
  // so this time demands a turn at constant speed. Halfway, at time 5, the two methods agree and
  // could not be told apart.
  EXPECT_NEAR(direction.x, std::sin(std::numbers::pi_v<float> / 8), 1e-3f);
  set->SetTime(5);
  leg->GetPosition(leg->GetParent(), position);
  EXPECT_NEAR(position.x, 5.0f, 1e-4f);
  leg->GetOrientation(leg->GetParent(), &direction, nullptr);
  // Halfway through a quarter turn about y.
  EXPECT_NEAR(direction.x, std::sin(std::numbers::pi_v<float> / 4), 1e-3f);
  EXPECT_NEAR(direction.z, std::cos(std::numbers::pi_v<float> / 4), 1e-3f);
  // Open animations hold their last key after the end.
  set->SetTime(25);
  leg->GetPosition(leg->GetParent(), position);
  // The position moves one unit per unit of time, so running on past the last key would give 25
  // here instead of 10.
  EXPECT_NEAR(position.x, 10.0f, 1e-4f);
  set->Release();
  parent->Release();
}

TEST(XFile, AnimationKeysSurviveWriteAndRead) {
  Frame* parent = Frame::Create(nullptr);
  Frame* hip = Frame::Create(parent);
  hip->SetName("Hip");
  Animation* animation = Animation::Create();
  // The mix of flags is compared as one value after reading, so the writer and the reader must
  // carry the closed, spline, position and rotation choices without losing or adding a bit.
  animation->SetOptions(AnimationOption::Closed | AnimationOption::SplinePosition | AnimationOption::Position |
                        AnimationOption::ScaleAndRotation);
  animation->AddPositionKey(0, 1, 2, 3);
  animation->AddPositionKey(4, -1, 0.5f, 7);
  animation->AddScaleKey(2, 2, 2, 2);
  // A unit quaternion: four squares of 0.25 add up to 1, so normalising on the way would not
  // change it.
  animation->AddRotateKey(1, Quaternion{0.5f, {0.5f, 0.5f, 0.5f}});
  Matrix4 m = MatrixTranslation(1, 2, 3);
  animation->AddMatrixKey(8, m);
  animation->SetFrame(hip);
  AnimationSet* set = AnimationSet::Create();
  set->AddAnimation(animation);

  XWriter writer;
  // The frame is written before the animation set, so the text already holds Hip when the
  // animation that refers to it is read.
  writer.WriteFrame(hip, XSave::All);
  writer.WriteAnimationSet(set);
  // A reference into the writer, not a copy: the writer has to stay alive, with nothing more
  // written, until the load below is done.
  const std::string& text = writer.GetText();
  Frame* other = Frame::Create(nullptr);
  AnimationSet* loaded = AnimationSet::Create();
  ASSERT_EQ(loaded->Load(XSource::FromMemory(text.data(), text.size()), nullptr, nullptr, other), Result::Ok);
  ASSERT_EQ(loaded->GetAnimations().size(), 1u);
  const Animation* copy = loaded->GetAnimations()[0].Get();
  EXPECT_EQ(copy->GetOptions(), animation->GetOptions());
  EXPECT_STREQ(copy->GetFrame()->GetName(), "Hip");
  const auto& a = animation->GetKeys();
  const auto& b = copy->GetKeys();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    // Keys are matched by index, so their order must survive too. Vector, rotation and matrix are
    // compared whatever the kind, which means that the fields a kind does not use must also hold
    // equal values on both sides.
    EXPECT_EQ(a[i].kind, b[i].kind);
    EXPECT_FLOAT_EQ(a[i].time, b[i].time);
    EXPECT_FLOAT_EQ(a[i].vector.y, b[i].vector.y);
    EXPECT_FLOAT_EQ(a[i].rotation.s, b[i].rotation.s);
    EXPECT_FLOAT_EQ(a[i].matrix.m[3][2], b[i].matrix.m[3][2]);
  }
  animation->Release();
  set->Release();
  loaded->Release();
  hip->Release();
  parent->Release();
  other->Release();
}

// Each file goes through all three loaders, which must report failure and leave their target as
// empty as before: no groups, visuals, animations or child frames from the part read before the
// error.
TEST(XFile, MalformedFilesFailCleanly) {
  const char* files[] = {"index_out_of_range.x", "count_too_large.x", "missing_brace.x", "binary.x",
                         "bad_token.x", "material_index.x", "normal_faces.x", "face_count.x",
                         "texcoord_count.x", "fractional_count.x", "too_deep.x", "short.x", "short_matrix.x"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const std::string path = Fixture((std::string("bad/") + name).c_str());
    MeshBuilder* builder = MeshBuilder::Create();
    // The exact code is left open because the files break in different ways; what matters here is
    // that none of them loads.
    EXPECT_NE(builder->Load(XSource::FromFile(path.c_str()), nullptr, nullptr), Result::Ok);
    EXPECT_TRUE(builder->GetGroups().empty());
    builder->Release();
    Frame* frame = Frame::Create(nullptr);
    EXPECT_NE(frame->Load(XSource::FromFile(path.c_str()), nullptr, nullptr), Result::Ok);
    EXPECT_TRUE(frame->GetChildren().empty());
    EXPECT_TRUE(frame->GetVisuals().empty());
    // The frame whose own load just failed serves as the parent here, so the second look at its
    // children catches frames that the animation set attached before it gave up.
    AnimationSet* set = AnimationSet::Create();
    EXPECT_NE(set->Load(XSource::FromFile(path.c_str()), nullptr, nullptr, frame), Result::Ok);
    EXPECT_TRUE(set->GetAnimations().empty());
    EXPECT_TRUE(frame->GetChildren().empty());
    set->Release();
    frame->Release();
  }
  MeshBuilder* builder = MeshBuilder::Create();
  // A missing file has its own result, so a caller can tell it from a file that is there but
  // malformed.
  EXPECT_EQ(builder->Load(XSource::FromFile("/nonexistent/none.x"), nullptr, nullptr), Result::SceneFileNotFound);
  builder->Release();
}

TEST(XFile, TexturesWithoutACallbackAreFoundBesideTheFileByBaseName) {
  // A 1x1 8-bit BMP written beside a model that names it with a foreign folder.
  const auto dir = TempPath("models");
  std::filesystem::create_directories(dir);
  // 14 bytes of file header and 40 of picture header. Starting from zeros leaves the compression
  // field at 0, plain uncompressed pixels.
  std::vector<uint8_t> bmp(54, 0);
  // Writes four bytes, lowest first, whatever the width of the field, so two neighbouring 16-bit
  // fields have to be packed into one value. 1 | 8 << 16 at offset 26 gives the bytes 1, 0, 8, 0:
  // one plane and 8 bits per pixel.
  const auto put = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) bmp[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put(10, 54 + 8);  // pixels after two palette entries
  put(14, 40);
  put(18, 1);       // width
  put(22, 1);       // height
  put(26, 1 | 8 << 16);  // planes, bits
  put(46, 2);       // colours used
  // Palette entries are stored blue, green, red and a spare byte, so 0, 0, 255, 0 is red.
  bmp.insert(bmp.end(), {0, 0, 255, 0, 0, 255, 0, 0});  // palette: red, green
  // Rows are padded to a multiple of four bytes, so the single index is followed by three zeros.
  bmp.insert(bmp.end(), {1, 0, 0, 0});                   // one row: index 1
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the loader opens it. The same goes for the model below.
  std::ofstream(dir / "tile.bmp", std::ios::binary).write(reinterpret_cast<char*>(bmp.data()), bmp.size());
  // After C++ unescaping, the file still holds doubled backslashes in the texture name. The folder
  // it names does not exist here, so the picture is found only if everything before tile.bmp is
  // dropped.
  std::ofstream(dir / "tile.x") << "xof 0302txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;\n"
                                   " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n"
                                   " TextureFilename { \"..\\\\elsewhere\\\\tile.bmp\"; } } } }\n";
  MeshBuilder* builder = MeshBuilder::Create();
  const std::string model = (dir / "tile.x").string();
  ASSERT_EQ(builder->Load(XSource::FromFile(model.c_str()), nullptr, nullptr), Result::Ok);
  ASSERT_TRUE(builder->GetGroups()[0].texture);
  const TextureImage& image = builder->GetGroups()[0].texture->GetImageData();
  EXPECT_EQ(image.width, 1);
  // The picture stays palettised after loading; the pixel read below turns index 1 into the green
  // entry, with full alpha.
  EXPECT_FALSE(image.rgb);
  EXPECT_EQ(TextureImage_GetPixel(image, 0, 0), 0xFF00FF00u);
  builder->Release();
}

TEST(XFile, VertexColoursLoadAndSurviveWriting) {
  // Two colours for three vertices: the entries carry their own indices, 0 and 2, so vertex 1 is
  // deliberately left out.
  const char text[] =
      "xof 0302txt 0032\nMesh Tri { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;;\n"
      " MeshVertexColors { 2; 0;1;0;0;1;;, 2;0;0;1;0.5;;; } }\n";
  MeshBuilder* builder = MeshBuilder::Create();
  // The array's closing zero byte is not part of the text, hence the minus one.
  ASSERT_EQ(builder->Load(XSource::FromMemory(text, sizeof text - 1), nullptr, nullptr), Result::Ok);
  const MeshGroup& group = builder->GetGroups()[0];
  EXPECT_EQ(group.colorSource, ColorSource::Vertex);
  EXPECT_EQ(group.vertices[0].color, 0xFFFF0000u);
  EXPECT_EQ(group.vertices[1].color, 0xFFFFFFFFu);  // not listed: white
  EXPECT_EQ(group.vertices[2].color, 0x7F0000FFu);
  XWriter writer;
  // The half transparent blue is stored as 127, so the writer has 127 / 255 to put into decimals.
  // Too few digits would lose it: 0.498 * 255 is 126.99, which is cut to 126 on reading, and the
  // comparison below would fail.
  writer.WriteMesh(builder->GetGroups(), builder->GetName(), XSave::All);
  MeshBuilder* copy = MeshBuilder::Create();
  ASSERT_EQ(copy->Load(XSource::FromMemory(writer.GetText().data(), writer.GetText().size()), nullptr, nullptr),
            Result::Ok);
  EXPECT_STREQ(copy->GetName(), "Tri");
  for (int v = 0; v < 3; v++) EXPECT_EQ(copy->GetGroups()[0].vertices[v].color, group.vertices[v].color);
  copy->Release();
  builder->Release();
}

namespace {

// Numbers in the forms files use, and the edges of the quick decimal reading: signs,
// a lone point on either side, 15 and 16 digits, many decimals, exponents, negative zero.
TEST(XFile, NumbersReadAsTheCLibraryReadsThem) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold; strtod rounds it to
  // 9007199254740992. Such long numbers and the exponents must round the same way as in the
  // library.
  const char* texts[] = {"0",          "40",         "-0.000000",        "12.500000",          "-0.620000",
                         "+3.25",      ".5",         "7.",               "-.125",              "0.1",
                         "0.3",        "2.675",      "123456789012345",  "1234567890123456",   "0.123456789012345",
                         "1.2345678901234567", "9007199254740993", "1e3", "-2.5E-4", "0.0000000000000000000001",
                         "0.00000000000000000000001", "3.14159265358979", "00000000000000000001"};
  std::string file = "xof 0302txt 0032\nNumbers {\n";
  for (const char* t : texts) file += std::string(t) + ";\n";
  file += "}\n";
  XDocument document;
  ASSERT_EQ(XFile_Parse(file.data(), file.size(), document), Result::Ok);
  ASSERT_EQ(document.objects.size(), 1u);
  const std::vector<double>& numbers = document.objects[0].numbers;
  ASSERT_EQ(numbers.size(), std::size(texts));
  for (size_t i = 0; i < std::size(texts); i++) {
    const double expected = std::strtod(texts[i], nullptr);
    // Compared as bytes because 0.0 == -0.0 is true, which would hide a lost sign in "-0.000000".
    EXPECT_EQ(std::memcmp(&numbers[i], &expected, sizeof expected), 0) << texts[i] << " read as " << numbers[i];
  }
}

// A number must run up to a proper end. "1-2" is not read as 1 followed by -2, and a sign or a
// point with no digit is not taken as zero.
TEST(XFile, MalformedNumbersAreRefused) {
  for (const char* bad : {"1.2.3", "-", "+", ".", "1-2", "--1", "12a"}) {
    const std::string file = std::string("xof 0302txt 0032\nNumbers { ") + bad + "; }\n";
    XDocument document;
    EXPECT_EQ(XFile_Parse(file.data(), file.size(), document), Result::SceneBadFile) << bad;
  }
}

}  // namespace

// Numbers of every length of whole and decimal digits from 0 to 9 (runs of eight and more
// leave the eight-at-a-time reading), between every kind of separator, both far from the end
// of the text and as the last number of an object at its very end; strtod is the reference.
TEST(XFile, NumbersOfEveryDigitCountReadAsTheCLibraryReadsThem) {
  std::vector<std::string> texts;
  // Ten digits, because the decimals start at the second one and up to nine are taken: digits + 1
  // has exactly nine left.
  const char* digits = "9182736450";
  for (int whole = 0; whole <= 9; whole++)
    for (int decimals = -1; decimals <= 9; decimals++) {
      // Decimals of -1 mean no point at all and count as none. Texts without a digit, "" and ".",
      // are not numbers and are skipped, as are those of more than 15 digits: 9 and 6 stay in, 9
      // and 7 do not.
      if (whole + std::max(decimals, 0) == 0 || whole + std::max(decimals, 0) > 15) continue;
      std::string t = std::string(digits, static_cast<size_t>(whole));
      if (decimals >= 0) t += "." + std::string(digits + 1, static_cast<size_t>(decimals));
      texts.push_back(t);
      texts.push_back("-" + t);
    }
  // The separators with a comment end in a newline; without it the comment would swallow the
  // numbers that follow.
  const char* separators[] = {";", ",", " ", ";,\n", " // note\n", "\t# note\n", ";;"};
  std::string body;
  for (size_t i = 0; i < texts.size(); i++) body += texts[i] + separators[i % std::size(separators)];
  for (const bool atEnd : {false, true}) {
    // At the end, each number is the whole content of its own object, the last bytes of the text.
    std::vector<std::string> files;
    if (atEnd) {
      // No separator stands before the brace and nothing after it, so one byte is left behind the
      // number. A reader that takes several bytes at a time must not run past the end here.
      for (const std::string& t : texts) files.push_back("xof 0302txt 0032\nN{" + t + "}");
    } else {
      // The 64 spaces leave plenty of text behind even the last number, so all of them can take
      // the quick path.
      files.push_back("xof 0302txt 0032\nNumbers {\n" + body + "\n}\n" + std::string(64, ' '));
    }
    std::vector<double> numbers;
    for (const std::string& file : files) {
      XDocument document;
      ASSERT_EQ(XFile_Parse(file.data(), file.size(), document), Result::Ok) << file;
      ASSERT_EQ(document.objects.size(), 1u);
      // One large object or many small ones, the values are collected in the order of texts, so
      // one comparison serves both rounds.
      numbers.insert(numbers.end(), document.objects[0].numbers.begin(), document.objects[0].numbers.end());
    }
    ASSERT_EQ(numbers.size(), texts.size());
    for (size_t i = 0; i < texts.size(); i++) {
      const double expected = std::strtod(texts[i].c_str(), nullptr);
      EXPECT_EQ(std::memcmp(&numbers[i], &expected, sizeof expected), 0)
          << texts[i] << " read as " << numbers[i] << (atEnd ? " at the end" : "");
    }
  }
}

// Malformed numbers are refused whether or not many bytes follow them.
TEST(XFile, MalformedNumbersAreRefusedFarFromTheEnd) {
  for (const char* bad : {"1.2.3", "-", "+", ".", "1-2", "--1", "12a", "1234567.1234567x", "-.", "0.5/1"}) {
    // A good number before and two after the bad one, then 40 spaces: the error has to be noticed
    // in the middle of a run, not just at the end of the text.
    const std::string file =
        std::string("xof 0302txt 0032\nNumbers { 1; ") + bad + "; 2.5, 3.75; }\n" + std::string(40, ' ');
    XDocument document;
    EXPECT_EQ(XFile_Parse(file.data(), file.size(), document), Result::SceneBadFile) << bad;
  }
}

// Many numbers of random digits, signs and separators in one object, each read as strtod
// reads it; a fixed seed keeps the text the same from run to run.
TEST(XFile, RandomPlainNumbersReadAsTheCLibraryReadsThem) {
  uint32_t state = 12345;
  const auto next = [&state](uint32_t range) {
    // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same on any
    // platform; the standard library's distributions do not promise that.
    state = state * 214013u + 2531011u;
    // Takes bits 16 to 30, a value from 0 to 32767, and reduces it to 0..range-1. The range must
    // not be zero.
    return ((state >> 16) & 0x7FFF) % range;
  };
  const char* separators[] = {";", ",", ";,\n    ", " ", "\t", ";;\r\n", " // c\n", "# c\n"};
  std::vector<std::string> texts;
  std::string file = "xof 0302txt 0032\nNumbers {\n";
  for (int i = 0; i < 3000; i++) {
    const uint32_t whole = next(9), decimals = next(10);  // decimals 9: none and no point
    // With no digit on either side the text would be empty or a lone point, which the parser
    // refuses. Such draws are dropped, so fewer than 3000 numbers may remain and the count is
    // checked against texts. Up to 8 + 8 = 16 digits can occur, enough to pass 2^53.
    if (whole + (decimals == 9 ? 0 : decimals) == 0) continue;
    std::string t = next(3) == 0 ? "-" : "";
    for (uint32_t d = 0; d < whole; d++) t += static_cast<char>('0' + next(10));
    if (decimals != 9) {
      t += '.';
      for (uint32_t d = 0; d < decimals; d++) t += static_cast<char>('0' + next(10));
    }
    texts.push_back(t);
    file += t + separators[next(std::size(separators))];
  }
  file += "}\n";
  XDocument document;
  ASSERT_EQ(XFile_Parse(file.data(), file.size(), document), Result::Ok);
  ASSERT_EQ(document.objects.size(), 1u);
  const std::vector<double>& numbers = document.objects[0].numbers;
  ASSERT_EQ(numbers.size(), texts.size());
  for (size_t i = 0; i < texts.size(); i++) {
    const double expected = std::strtod(texts[i].c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&numbers[i], &expected, sizeof expected), 0) << texts[i] << " read as " << numbers[i];
  }
}
