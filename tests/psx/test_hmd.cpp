/*
 * Drives the converter from a scene mesh to an HMD label file and compares the text it writes,
 * whole for one model and in fragments for single rules. A test builds a mesh with AddGroup and,
 * where textures matter, a TIM in a temporary working folder, calls Hmd_WriteLab and reads the
 * .lab back. Other tests call the rounding, naming, packet and bounding box helpers directly.
 * Label numbers come from a counter that outlives one conversion, so the fixture sets it to 0
 * before each of its tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Dbug.h"
#include "TimBytes.h"
#include "common/FailingWrites.h"
#include "hmd.h"
#include "platform/scene/Texture.h"
#include "platform/system/System.h"

namespace scene = platform::scene;

namespace {

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct V {
  float x, y, z, nx, ny, nz, u, v;
};

// With perFace at 0, faces is a run of counted faces: {3, 0, 1, 2, 4, 0, 1, 3, 2} is a triangle
// and a quad. Otherwise each face has perFace indices and no count is stored, so two triangles are
// {0, 1, 2, 0, 2, 3}. faceCount is the number of faces in either form, not the length of the list.
void AddGroup(scene::Mesh* mesh, const std::vector<V>& vertices, const std::vector<uint32_t>& faces, uint32_t faceCount,
              uint32_t perFace = 0) {
  int group = -1;
  ASSERT_EQ(mesh->AddGroup(static_cast<uint32_t>(vertices.size()), faceCount, perFace, faces.data(), &group),
            platform::Result::Ok);
  std::vector<scene::SceneVertex> sv(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    sv[i].position = {vertices[i].x, vertices[i].y, vertices[i].z};
    sv[i].normal = {vertices[i].nx, vertices[i].ny, vertices[i].nz};
    sv[i].tu = vertices[i].u;
    sv[i].tv = vertices[i].v;
  }
  mesh->SetVertices(group, 0, static_cast<uint32_t>(sv.size()), sv.data());
}

// Only the name ties the texture to the expected output: the exporter turns crate.bmp into
// crate.tim and takes pixels and placement from that file. The image here just has to be
// consistent, 2 * 4 = 8 bytes per line and 8 * 2 = 16 in all. The caller owns the returned
// reference.
scene::Texture* NamedTexture(const char* name) {
  scene::TextureImage image;
  image.width = image.height = 2;
  image.depth = 32;
  image.rgb = true;
  image.bytesPerLine = 8;
  image.pixels.assign(16, 0xFF);
  image.redMask = 0xFF0000, image.greenMask = 0xFF00, image.blueMask = 0xFF;
  scene::Texture* texture = scene::Texture::CreateFromImage(image);
  texture->SetName(name);
  return texture;
}

// crate.tim: 4 bits with a 16-entry table at (0, 480) whose entry i is i * 0x21 (entry 15
// black with STP), the image one word wide and two high at VRAM (320, 0).
void WriteCrateTim() {
  TimSub clut = Sub(0, 480, 16, 1);
  for (uint16_t i = 0; i < 15; ++i) clut.words[i] = static_cast<uint16_t>(i * 0x21);
  clut.words[15] = 0x8000;
  TimSub image = Sub(320, 0, 1, 2);
  image.words = {0x3210, 0x7654};
  WriteBytes("crate.tim", TimFile(0 | 8, {clut}, {image}));
}

// Group 0, textured crate.bmp: a triangle and a quad over four corners of a unit square.
// Group 1, untextured magenta: one triangle whose first corner shares group 0's origin.
scene::Mesh* GoldenMesh() {
  scene::Mesh* mesh = scene::Mesh::Create();
  AddGroup(mesh,
           {{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 0, 1}, {1, 1, 0, 0, 0, 1, 1, 1}},
           {3, 0, 1, 2, 4, 0, 1, 3, 2}, 2);
  scene::Texture* texture = NamedTexture("crate.bmp");
  mesh->SetGroupTexture(0, texture);
  // The mesh goes on using the texture after this, so the group must hold a reference of its own;
  // this gives back the one from creation.
  texture->Release();
  mesh->SetGroupColorRGB(0, 1, 1, 1);
  AddGroup(mesh, {{0, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0.5f, 0, 1, 0, 0, 0}, {0.5f, 0, 0, 0, 1, 0, 0, 0}}, {3, 0, 1, 2}, 1);
  mesh->SetGroupColorRGB(1, 1, 0, 1);
  return mesh;
}

// Label numbers do not follow file order: Token_Image_8 stands below Token_ImagePrimSet_10. The
// last value of each polygon primitive is its start in the polygon data, in words: 0, then 7 after
// the tiled triangle, then 7 + 8 = 15 = 0xf after the quad. 30720 is 480 * 64, from the table's
// row in VRAM, and H(5) is the page, 320 / 64. Tabs and blank lines count, since the whole text is
// compared.
const char kGolden[] = R"(/* HMD label file written by the LightWave Object Reader */

#include<hmd/hmd.def>

/* Header section */

	HMD_VERSION;
	0x00000000;
	Token_PrimHdrSect_1 / 4;
	3;
	Token_ImagePrimSet_10 / 4;
	Token_PolyPrimSet_4 / 4;
	0x00000000;

/* Coordinate section */

Token_CoordSect_0:
	1;
	0x00000000;
	COORDM(0, 0, 0, 0, 0, 0);
	0;

/* Primitive header section */

Token_PrimHdrSect_1:
	2;

Token_PolyPrimHeader_2:
	4;
	M(Token_Poly_7 / 4);
	M(Token_Vert_5 / 4);
	M(Token_Norm_6 / 4);
	M(Token_CoordSect_0 / 4);

Token_ImagePrimHeader_3:
	2;
	M(Token_Image_8 / 4);
	M(Token_Clut_9 / 4);

/* Polygon primitive set */

Token_PolyPrimSet_4:
	TERMINATE;
	Token_PolyPrimHeader_2 / 4;
	M(3);

Token_PolyPrim_11:
	DEV_ID(SCE)|CTG(CTG_POLY)|DRV(INI)|PRIM_TYPE(TRI|IIP|TME|TILE);
	H(2);
	M(H(1));
	0x00000000;

Token_PolyPrim_12:
	DEV_ID(SCE)|CTG(CTG_POLY)|DRV(0)|PRIM_TYPE(QUAD|IIP|TME|TILE);
	H(2);
	M(H(1));
	0x00000007;

Token_PolyPrim_13:
	DEV_ID(SCE)|CTG(CTG_POLY)|DRV(0)|PRIM_TYPE(TRI|IIP);
	H(2);
	M(H(1));
	0x0000000f;

/* Vertex section */

Token_Vert_5:
	SVECTOR(0, 0, 0);
	SVECTOR(4096, 0, 0);
	SVECTOR(0, 4096, 0);
	SVECTOR(4096, 4096, 0);
	SVECTOR(0, 0, 2048);
	SVECTOR(2048, 0, 0);

/* Normal section */

Token_Norm_6:
	SVECTOR(0, 0, 4096);
	SVECTOR(0, 4096, 0);

Token_Poly_7:
/* Writing group no 0 */

	0xe20003ff;
	B(0);
	B(2);
	H(30720);
	B(4);
	B(0);
	H(5);
	B(0);
	B(0);
	H(0);
	H(0);
	H(2);
	H(0);
	H(1);
	H(0);
	H(0);

/* Writing group no 0 */

	0xe20003ff;
	B(0);
	B(0);
	H(30720);
	B(0);
	B(2);
	H(5);
	B(4);
	B(0);
	H(0);
	B(4);
	B(2);
	H(0);
	H(0);
	H(2);
	H(0);
	H(1);
	H(0);
	H(3);

/* Writing group no 1 */

	B(255);
	B(0);
	B(255);
	B(0x30);
	H(1);
	H(5);
	H(1);
	H(4);
	H(1);
	H(0);

Token_ImagePrimSet_10:
	TERMINATE;
	Token_ImagePrimHeader_3 / 4;
	M(1);
Token_ImagePrim_14:
	DEV_ID(SCE) | CTG(CTG_IMAGE) | DRV(0) | PRIM_TYPE(WITHCLUT);
	H(7);
	M(H(1));
	H(320);
	H(0);
	H(1);
	H(2);
	(Token_Image_8 - Token_Image_8) / 4;
	H(0);
	H(480);
	H(16);
	H(1);
	(Token_Clut_9 - Token_Clut_9) / 4;

/* Writing texture map data */
Token_Image_8:
	0x76543210;

Token_Clut_9:
	H(0x0);
	H(0x21);
	H(0x42);
	H(0x63);
	H(0x84);
	H(0xa5);
	H(0xc6);
	H(0xe7);
	H(0x108);
	H(0x129);
	H(0x14a);
	H(0x16b);
	H(0x18c);
	H(0x1ad);
	H(0x1ce);
	H(0x8000);
/* End of file */
)";

// Shared start for the tests that run whole conversions. Boxes() gives only the message boxes
// shown since set-up, so a test need not know what earlier ones put up.
class Hmd : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMessageBoxAnswerForTesting(platform::MessageBoxAnswer::Ok);
    Hmd_SetLabelCounterForTesting(0);
    boxes_ = platform::LastMessageBox().count;
  }
  void TearDown() override { platform::ClearMessageBoxAnswerForTesting(); }
  int Boxes() const { return platform::LastMessageBox().count - boxes_; }
  int boxes_ = 0;
};

TEST_F(Hmd, GoldenLabWithTexturedTrianglesAndQuadsAndAnUntexturedGroup) {
  TempFolder folder("hmd_golden");
  WriteCrateTim();
  scene::Mesh* mesh = GoldenMesh();
  Hmd_SetLabelCounterForTesting(0);
  const uint32_t live = LibMem_ReportLeaks();
  // Hmd_WriteLab takes a writable buffer and strips the extension in place; the file then gets a
  // lower-case .lab.
  char base[64] = "golden.LAB";
  ASSERT_TRUE(Hmd_WriteLab(base, mesh, 1, 1, 1, HMD_OPTION_TEXTURES));
  EXPECT_STREQ(base, "golden");
  // A triangle packet lists its corners last to first, vertices 2, 1, 0. The quad 0, 1, 3, 2 is
  // listed as corners 0, 3, 1, 2, which are vertices 0, 2, 1, 3. Texture bytes are the coordinate
  // times the size in texels: the image is one word of four 4-bit texels wide and two rows high,
  // so (1, 1) becomes 4 and 2.
  EXPECT_EQ(ReadText("golden.lab"), kGolden);
  EXPECT_EQ(Boxes(), 0);
  EXPECT_EQ(LibMem_ReportLeaks(), live);
  mesh->Release();
}

TEST_F(Hmd, LabelsContinueAcrossConversionsAndEachHasItsInitialHeader) {
  TempFolder folder("hmd_labels");
  WriteCrateTim();
  scene::Mesh* mesh = GoldenMesh();
  Hmd_SetLabelCounterForTesting(0);
  char first[16] = "one", second[16] = "two";
  ASSERT_TRUE(Hmd_WriteLab(first, mesh, 1, 1, 1, HMD_OPTION_TEXTURES));
  ASSERT_TRUE(Hmd_WriteLab(second, mesh, 1, 1, 1, HMD_OPTION_TEXTURES));
  const std::string text = ReadText("two.lab");
  // The first conversion made 15 labels (0 to 14).
  EXPECT_EQ(text.find("Token_CoordSect_15:\n"), text.find("Token_CoordSect_"));
  // The same primitive was Token_PolyPrim_11 in the first file: 11 + 15 = 26. Equal first and last
  // positions of DRV(INI) then show that no other primitive carries it.
  EXPECT_NE(text.find("Token_PolyPrim_26:\n\tDEV_ID(SCE)|CTG(CTG_POLY)|DRV(INI)|"), std::string::npos);
  EXPECT_EQ(text.find("DRV(INI)"), text.rfind("DRV(INI)"));
  mesh->Release();
}

TEST_F(Hmd, TexturesOffWritesNoImageSetButKeepsThePlacement) {
  TempFolder folder("hmd_no_images");
  WriteCrateTim();
  scene::Mesh* mesh = GoldenMesh();
  char base[16] = "plain";
  // With the option off the header's count stays 3 and the image set's slot holds 0. The window,
  // table and page values in the packets are still those of the golden file, so crate.tim is read
  // all the same.
  ASSERT_TRUE(Hmd_WriteLab(base, mesh, 1, 1, 1, 0));
  const std::string text = ReadText("plain.lab");
  EXPECT_EQ(text.find("ImagePrimSet"), std::string::npos);
  EXPECT_EQ(text.find("ImagePrimHeader_"), std::string::npos);
  EXPECT_NE(text.find("\t3;\n\t0x00000000;\n\tToken_PolyPrimSet_"), std::string::npos);  // no image block pointer
  EXPECT_NE(text.find(":\n\t1;\n\nToken_PolyPrimHeader_"), std::string::npos);  // one primitive header
  EXPECT_NE(text.find("\t0xe20003ff;\n\tB(0);\n\tB(2);\n\tH(30720);\n\tB(4);\n\tB(0);\n\tH(5);\n"), std::string::npos);
  mesh->Release();
}

TEST_F(Hmd, RoundingHalfUpForPositivesTruncationForNegativesAndSharing) {
  HmdSvector table[8];
  uint32_t count = 0, clamped = 0;
  // The stored values are those of adding a half before the cut to an integer, for positives only:
  // 2.5 + 0.5 gives 3, while -2.3 is just cut to -2. Adding 0.5 there too would give -1.8 and then
  // -1.
  struct Case {
    float value;
    int16_t stored;
  } cases[] = {{2.5f / 4096, 3}, {2.49f / 4096, 2}, {-2.3f / 4096, -2}, {-2.5f / 4096, -2}, {-2.7f / 4096, -2},
               {1.0f, 4096}, {-1.0f, -4096}};
  for (const Case& c : cases) {
    uint32_t n = 0;
    HmdSvector one;
    Hmd_AddSvector(&one, c.value, 0, 0, &n, nullptr);
    EXPECT_EQ(one.x, c.stored) << c.value;
  }
  EXPECT_EQ(Hmd_AddSvector(table, 0.25f, 0.5f, 0, &count, &clamped), 0u);
  EXPECT_EQ(Hmd_AddSvector(table, 0.5f, 0.25f, 0, &count, &clamped), 1u);
  EXPECT_EQ(Hmd_AddSvector(table, 0.25f + 0.00001f, 0.5f, 0, &count, &clamped), 0u);  // rounds to the same entry
  EXPECT_EQ(count, 2u);
  // 9 * 4096 = 36864 is too large for 16 bits and is held at 32767, on the negative side at -32767
  // rather than -32768. The counter rises once for each clamped component, so this one call adds
  // 2.
  EXPECT_EQ(Hmd_AddSvector(table, 9.0f, -9.0f, 0, &count, &clamped), 2u);
  EXPECT_EQ(table[2].x, 32767);
  EXPECT_EQ(table[2].y, -32767);
  EXPECT_EQ(clamped, 2u);
}

TEST_F(Hmd, NameCases) {
  // Length matters as well as the ending: five-character a.lab stays whole, six-character ab.hmd
  // loses its extension. Case does not matter, and each function leaves the other's extension
  // alone.
  struct Strip {
    const char* in;
    const char* lab;
    const char* hmd;
  } strips[] = {{"a.lab", "a.lab", "a.lab"}, {"model.Lab", "model", "model.Lab"}, {"dir/x.HMD", "dir/x.HMD", "dir/x"},
                {"ab.hmd", "ab.hmd", "ab"}, {"lab", "lab", "lab"}};
  for (const Strip& s : strips) {
    char a[64], b[64];
    std::snprintf(a, sizeof(a), "%s", s.in);
    std::snprintf(b, sizeof(b), "%s", s.in);
    Hmd_StripLabExtension(a);
    Hmd_StripHmdExtension(b);
    EXPECT_STREQ(a, s.lab) << s.in;
    EXPECT_STREQ(b, s.hmd) << s.in;
  }
  // The cut is at the first dot, so a.b.c becomes a.tim, but a dot in first place belongs to the
  // name and .hidden keeps all of it.
  struct Tim {
    const char* in;
    const char* out;
  } tims[] = {{"brick.bmp", "brick.tim"}, {".hidden", ".hidden.tim"}, {"a.b.c", "a.tim"}, {"plain", "plain.tim"}};
  for (const Tim& t : tims) {
    char out[64];
    Hmd_MakeTimName(t.in, out, sizeof(out));
    EXPECT_STREQ(out, t.out) << t.in;
  }
}

TEST_F(Hmd, FiveCharacterBaseGetsASecondExtension) {
  TempFolder folder("hmd_short");
  scene::Mesh* mesh = GoldenMesh();
  char base[16] = "a.lab";
  ASSERT_TRUE(Hmd_WriteLab(base, mesh, 1, 1, 1, 0));
  EXPECT_FALSE(ReadText("a.lab.lab").empty());
  mesh->Release();
}

TEST_F(Hmd, InvertingEveryAxisNegatesPositionsButKeepsNormals) {
  TempFolder folder("hmd_invert");
  scene::Mesh* mesh = scene::Mesh::Create();
  // The normals have lengths 2, 3 and 1, so 4096 for each of them shows that they were brought to
  // length 1 before scaling. The positions are only scaled and turned in sign: 0.5 * 4096 = 2048
  // becomes -2048.
  AddGroup(mesh, {{1, 2, 0.5f, 0, 0, 2, 0, 0}, {0, 1, 0, 3, 0, 0, 0, 0}, {0, 0, 1, 0, 1, 0, 0, 0}}, {3, 0, 1, 2}, 1);
  char base[16] = "inv";
  ASSERT_TRUE(Hmd_WriteLab(base, mesh, 1, 1, 1, HMD_OPTION_INVERT_X | HMD_OPTION_INVERT_Y | HMD_OPTION_INVERT_Z));
  const std::string text = ReadText("inv.lab");
  EXPECT_NE(text.find("\tSVECTOR(-4096, -8192, -2048);\n\tSVECTOR(0, -4096, 0);\n\tSVECTOR(0, 0, -4096);\n"),
            std::string::npos);
  // Normals normalised, not mirrored.
  EXPECT_NE(text.find("\tSVECTOR(0, 0, 4096);\n\tSVECTOR(4096, 0, 0);\n\tSVECTOR(0, 4096, 0);\n"), std::string::npos);
  mesh->Release();
}

TEST_F(Hmd, WindingReversesEachFace) {
  TempFolder folder("hmd_winding");
  scene::Mesh* mesh = scene::Mesh::Create();
  AddGroup(mesh, {{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 0}}, {3, 0, 1, 2}, 1);
  char base[16] = "wind";
  ASSERT_TRUE(Hmd_WriteLab(base, mesh, 1, 1, 1, HMD_OPTION_WINDING));
  // Corners become 2, 1, 0; the packet lists corners 2, 1, 0 of that: vertices 0, 1, 2.
  EXPECT_NE(ReadText("wind.lab").find("\tB(0x30);\n\tH(0);\n\tH(0);\n\tH(0);\n\tH(1);\n\tH(0);\n\tH(2);\n"),
            std::string::npos);
  mesh->Release();
}

TEST_F(Hmd, AFivePointFaceIsSkippedWithItsBoxes) {
  TempFolder folder("hmd_five");
  scene::Mesh* mesh = scene::Mesh::Create();
  std::vector<V> v(5, V{0, 0, 0, 0, 0, 1, 0, 0});
  for (int i = 0; i < 5; ++i) v[i].x = static_cast<float>(i);
  // The five-point face comes first, so the exporter must step over its count and five indices to
  // reach the triangle behind it.
  AddGroup(mesh, v, {5, 0, 1, 2, 3, 4, 3, 0, 1, 2}, 2);
  char base[16] = "five";
  ASSERT_TRUE(Hmd_WriteLab(base, mesh, 1, 1, 1, 0));
  const std::string text = ReadText("five.lab");
  EXPECT_NE(text.find("\tM(H(1));\n"), std::string::npos);  // the triangle alone is counted
  // "contains polygons with > 4 points" and one "Illegal polygons" for the triangle group.
  EXPECT_EQ(Boxes(), 2);
  EXPECT_EQ(platform::LastMessageBox().text, "Illegal polygons in face data");
  mesh->Release();
}

// A group whose faces all have one size (as a .x model keeps them) writes the label file of
// the same faces given with their counts, whatever the options.
TEST_F(Hmd, AGroupOfFixedFacesExportsAsItsCountedForm) {
  TempFolder folder("hmd_fixed");
  const std::vector<V> square = {{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 1, 0}, {1, 1, 0, 0, 0, 1, 1, 1},
                                 {0, 1, 0, 0, 0, 1, 0, 1}};
  const struct {
    const char* what;
    std::vector<uint32_t> fixed, counted;
    uint32_t perFace, faces, options;
  } cases[] = {
      {"triangles", {0, 1, 2, 0, 2, 3}, {3, 0, 1, 2, 3, 0, 2, 3}, 3, 2, 0},
      {"quads", {0, 1, 2, 3}, {4, 0, 1, 2, 3}, 4, 1, 0},
      {"quads turned and mirrored", {0, 1, 2, 3}, {4, 0, 1, 2, 3}, 4, 1, HMD_OPTION_WINDING | HMD_OPTION_INVERT_X},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string texts[2];
    for (int form = 0; form < 2; ++form) {
      scene::Mesh* mesh = scene::Mesh::Create();
      if (form == 0) AddGroup(mesh, square, c.fixed, c.faces, c.perFace);
      else AddGroup(mesh, square, c.counted, c.faces);
      // Equal texts need equal label numbers, so both forms start from 0. They share one file
      // name, and the text is read before the second form overwrites the file.
      Hmd_SetLabelCounterForTesting(0);
      char base[16] = "fixed";
      ASSERT_TRUE(Hmd_WriteLab(base, mesh, 1, 1, 1, c.options));
      texts[form] = ReadText("fixed.lab");
      mesh->Release();
    }
    EXPECT_EQ(texts[0], texts[1]);
    // Two missing files would also compare equal; the single group heading rules that out. It also
    // shows that two triangles of one group go into one primitive.
    EXPECT_EQ(Count(texts[0], "Writing group no 0"), 1);
  }
  EXPECT_EQ(Boxes(), 0);
}

TEST_F(Hmd, AFolderThatCannotBeWrittenFailsWithTheBox) {
  scene::Mesh* mesh = GoldenMesh();
  char base[64] = "/nonexistent-folder/x";
  EXPECT_FALSE(Hmd_WriteLab(base, mesh, 1, 1, 1, 0));
  EXPECT_EQ(platform::LastMessageBox().text, "Converison ended in an error");
  EXPECT_EQ(platform::LastMessageBox().caption, "HMD Error");
  char none[16] = "none";
  EXPECT_FALSE(Hmd_WriteLab(none, nullptr, 1, 1, 1, 0));
  mesh->Release();
}

// A conversion that fails leaves the old label file as it was: a TIM the image section cannot
// use, a full disk, or a writer killed in the middle. (The killed child is a fork of the test.)
TEST_F(Hmd, AConversionThatFailsLeavesTheOldLabelFile) {
  // The fast style forks at the EXPECT_EXIT below, so the child inherits the mesh, the folder and
  // the old file; the threadsafe style would run the whole test again from its start in a new
  // process.
  GTEST_FLAG_SET(death_test_style, "fast");
  TempFolder folder("hmd_failing");
  scene::Mesh* mesh = GoldenMesh();
  writetest::WriteFile("kept.lab", writetest::OldContent());
  char base[16] = "kept";
  WriteBytes("crate.tim", TimFile(7, {}, {Sub(0, 0, 2, 2)}));  // pixel mode 7
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Hmd_WriteLab(base, mesh, 1, 1, 1, HMD_OPTION_TEXTURES));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("crate.tim is no TIM image that can be exported"),
            std::string::npos);
  EXPECT_EQ(platform::LastMessageBox().text, "Converison ended in an error");
  EXPECT_EQ(writetest::ReadFile("kept.lab"), writetest::OldContent());
  EXPECT_EQ(writetest::OtherFiles(".", {"kept.lab", "crate.tim"}), 0);

  WriteCrateTim();
  EXPECT_FALSE(writetest::WithWritesFailingPast(100, [&] { return Hmd_WriteLab(base, mesh, 1, 1, 1, HMD_OPTION_TEXTURES); }));
  EXPECT_EQ(writetest::ReadFile("kept.lab"), writetest::OldContent());
  EXPECT_EQ(writetest::OtherFiles(".", {"kept.lab", "crate.tim"}), 0);
  // Passing the size limit raises SIGXFSZ, which ends the child. If no write went past 100 bytes,
  // std::exit(0) would be reached and the expected signal would be missing. A killed process
  // cannot tidy up, so only the old file is checked afterwards.
  EXPECT_EXIT((writetest::KillWritesPast(100), Hmd_WriteLab(base, mesh, 1, 1, 1, HMD_OPTION_TEXTURES), std::exit(0)),
              testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(writetest::ReadFile("kept.lab"), writetest::OldContent());
  EXPECT_TRUE(Hmd_WriteLab(base, mesh, 1, 1, 1, HMD_OPTION_TEXTURES));
  EXPECT_EQ(ReadText("kept.lab").rfind("/* HMD label file", 0), 0u);
  mesh->Release();
}

TEST_F(Hmd, OddPixelCountsPadAndOddColourTablesWriteWhatTheyHold) {
  TempFolder folder("hmd_odd");
  TimSub clut = Sub(0, 480, 16, 2);  // 32 entries: neither 16 nor 256
  for (uint16_t i = 0; i < 32; ++i) clut.words[i] = i;
  TimSub image = Sub(64, 0, 1, 3);  // three 16-bit words
  // Two 16-bit words fill one 32-bit value, the first in the low half: 0x22221111. The third has
  // no partner and gets zeros above it, 0x00003333.
  image.words = {0x1111, 0x2222, 0x3333};
  WriteBytes("crate.tim", TimFile(0 | 8, {clut}, {image}));
  scene::Mesh* mesh = GoldenMesh();
  char base[16] = "odd";
  ASSERT_TRUE(Hmd_WriteLab(base, mesh, 1, 1, 1, HMD_OPTION_TEXTURES));
  const std::string text = ReadText("odd.lab");
  EXPECT_NE(text.find("Token_Image_8:\n\t0x22221111;\n\t0x00003333;\n\n"), std::string::npos);
  const size_t table = text.find("Token_Clut_9:\n");
  ASSERT_NE(table, std::string::npos);
  EXPECT_EQ(Count(text.substr(table), "\tH(0x"), 32);
  EXPECT_NE(text.find("\tH(0x1f);\n/* End of file */"), std::string::npos);
  mesh->Release();
}

TEST_F(Hmd, AZeroNormalStaysZeroAndATimThatDidNotLoadGivesZeroPlacement) {
  TempFolder folder("hmd_zero");
  scene::Mesh* mesh = scene::Mesh::Create();
  // A zero vector has no direction and cannot be brought to length 1; it is kept as zeros, and the
  // three corners share the one entry.
  AddGroup(mesh, {{0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 0, 0, 1}}, {3, 0, 1, 2}, 1);
  scene::Texture* texture = NamedTexture("absent.bmp");
  mesh->SetGroupTexture(0, texture);
  texture->Release();
  char base[16] = "zero";
  ASSERT_TRUE(Hmd_WriteLab(base, mesh, 1, 1, 1, 0));  // no image set: the missing TIM fails nothing
  const std::string text = ReadText("zero.lab");
  EXPECT_NE(text.find("Token_Norm_6:\n\tSVECTOR(0, 0, 0);\n\n"), std::string::npos);
  // Corner 2 is listed first and has v = 1, yet its texture bytes are 0: without a TIM there is no
  // image size to multiply by.
  EXPECT_NE(text.find("/* Writing group no 0 */\n\n\t0x00000000;\n\tB(0);\n\tB(0);\n\tH(0);\n"), std::string::npos);
  mesh->Release();
}

TEST(HmdPackets, PlacementOfThePartsExample) {
  TempFolder folder("hmd_placement");
  WriteBytes("p.tim", TimFile(1 | 8, {Sub(0, 480, 256, 1)}, {Sub(336, 320, 16, 32)}));
  TimImage tim = {};
  ASSERT_TRUE(Tim_Load(&tim, "p.tim"));
  HmdTextureInfo info = {};
  Hmd_GetTextureInfo(&tim, &info);
  // The page is 336 / 64 = 5 across, plus 16 because row 320 is in the lower half of VRAM. The
  // page word adds 0x80 for 8-bit pixels: 0x15 + 0x80 = 0x95. The table word is 480 * 64 = 0x7800.
  EXPECT_EQ(info.page, 21u);
  EXPECT_EQ(Hmd_TexturePageWord(info), 0x95u);
  EXPECT_EQ(Hmd_ClutWord(info), 0x7800u);
  // Five-bit fields in units of 8 texels, mask x lowest. A size of 32 gives mask 28 both ways, and
  // the image starts (16 * 2) / 8 = 4 across and (320 - 256) / 8 = 8 down in its page. So the low
  // part is 28 + 28 * 32 + 4 * 1024 + 8 * 32768 = 0x4139C.
  EXPECT_EQ(Hmd_WindowWord(info), 0xE204139Cu);

  // Tiled u on the 32-texel window: 1.0 -> 32, 1.5 -> 48; untiled: -0.25 as 0.25, 2.5 as 0.5.
  HmdVertexTable vt = {};
  HmdNormalTable nt = {};
  float uv[8] = {1.0f, 0.5f, 1.5f, 0, 8.0f, 0, -0.25f, 2.5f};
  uint32_t zeros[4] = {0, 1, 2, 3};
  float* uvs[1] = {uv};
  uint32_t* idx[1] = {zeros};
  vt.uv = uvs, vt.indices = idx, nt.indices = idx;
  const uint32_t corners[3] = {0, 1, 2};
  HmdFaceContext c = {&vt, &nt, 0, 0, 0, corners, 0, &tim, true};
  // The writer table must be filled before a packet is asked for, and the out-of-range count is
  // set to 0 because it outlives a call.
  Hmd_InitPrimWriters();
  Hmd_OutOfRangeCount() = 0;
  FILE* f = std::fopen("packet.txt", "w");
  ASSERT_EQ(Hmd_CallPrimWriter(0x3D, HMD_MODE_WRITE, f, &c), 0);
  std::fclose(f);
  // Corner 2 (u 8.0 on 32 texels = 256, counted), corner 1 (48, 0), corner 0 (32, 16).
  EXPECT_EQ(ReadText("packet.txt"),
            "\t0xe204139c;\n\tB(256);\n\tB(0);\n\tH(30720);\n\tB(48);\n\tB(0);\n\tH(149);\n\tB(32);\n\tB(16);\n\tH(0);\n"
            "\tH(2);\n\tH(2);\n\tH(1);\n\tH(1);\n\tH(0);\n\tH(0);\n\n");
  EXPECT_EQ(Hmd_OutOfRangeCount(), 1u);

  // Untiled: x in page 16 words = 32 texels; u 0.25 of 16 words * 2 = 8 -> 40; v 0.5 of 32 + 64 = 80.
  const uint32_t fourth[3] = {3, 3, 3};
  c.corners = fourth;
  f = std::fopen("packet.txt", "w");
  ASSERT_EQ(Hmd_CallPrimWriter(0x1D, HMD_MODE_WRITE, f, &c), 0);
  std::fclose(f);
  EXPECT_EQ(ReadText("packet.txt").substr(0, 26), "\tB(40);\n\tB(80);\n\tH(30720);");
  Tim_Free(&tim);
}

TEST(HmdPackets, WriterTable) {
  Hmd_InitPrimWriters();
  // The size is the packet length in words, or -1 where there is none; the tiled types' 7 and 8
  // are the steps between offsets in the golden file. A type can have a size and still no writer,
  // as 0x14 does.
  struct Case {
    uint32_t type;
    const char* text;
    int32_t size;
    bool packet;
  } cases[] = {{0x14, "PRIM_TYPE(TRI)", 3, false},           {0x1C, "PRIM_TYPE(TRI|IIP)", 4, true},
               {0x1D, "PRIM_TYPE(TRI|IIP|TME)", 6, true},     {0x0C, "PRIM_TYPE(QUAD|IIP)", 5, true},
               {0x0D, "PRIM_TYPE(QUAD|IIP|TME)", 7, true},    {0x07, "PRIM_TYPE(QUAD|COL|TME)", -1, false},
               {0x3D, "PRIM_TYPE(TRI|IIP|TME|TILE)", 7, true}, {0x2D, "PRIM_TYPE(QUAD|IIP|TME|TILE)", 8, true},
               {0x35, "PRIM_TYPE(TRI|TILE|TME)", 6, false},   {0x25, "PRIM_TYPE(QUAD|TME|TILE)", 7, false},
               {0x00, "NULL TYPE", -1, false},                {0x3F, "NULL TYPE", -1, false}};
  for (const Case& c : cases) {
    char text[64];
    EXPECT_EQ(Hmd_DescribePrimType(c.type, text, sizeof(text)), c.size) << c.type;
    EXPECT_STREQ(text, c.text) << c.type;
    if (!c.packet) {
      // With no writer the call answers -1 without needing the file or the context, so null will
      // do for both.
      EXPECT_EQ(Hmd_CallPrimWriter(c.type, HMD_MODE_WRITE, nullptr, nullptr), -1) << c.type;
    }
  }
  EXPECT_EQ(Hmd_PrimTypeBits(false, false, true, true, 3), 0x1Cu);
  EXPECT_EQ(Hmd_PrimTypeBits(false, false, true, true, 4), 0x0Cu);
  EXPECT_EQ(Hmd_PrimTypeBits(true, false, true, true, 3), 0x3Du);
  EXPECT_EQ(Hmd_PrimTypeBits(true, false, true, true, 4), 0x2Du);
}

TEST(HmdPackets, FifteenAndTwentyFourBitPlacements) {
  TempFolder folder("hmd_direct");
  WriteBytes("d15.tim", TimFile(2, {}, {Sub(64, 0, 8, 8)}));
  WriteBytes("d24.tim", TimFile(3, {}, {Sub(64, 0, 8, 8)}));
  TimImage tim = {};
  ASSERT_TRUE(Tim_Load(&tim, "d15.tim"));
  HmdTextureInfo info = {};
  Hmd_GetTextureInfo(&tim, &info);
  EXPECT_EQ(Hmd_ClutWord(info), 0u);
  ASSERT_TRUE(Tim_Load(&tim, "d24.tim"));
  Hmd_GetTextureInfo(&tim, &info);
  // 0 pixels per word: W and X are 0, so the mask field is all ones (~(0 - 1) = 0).
  EXPECT_EQ(Hmd_WindowWord(info) & 0x1F, 0u);
  Tim_Free(&tim);
}

TEST(HmdScale, FitScaleAndPixelSwaps) {
  // The expected values fit 2 divided by the largest absolute coordinate, held to at most 1: 2 / 8
  // = 0.25 and 2 / 10 = 0.2, while the first box, where 2 / 1 would enlarge, stays at 1.
  EXPECT_FLOAT_EQ(Hmd_ComputeFitScale({{-1, -1, -1}, {1, 1, 1}}), 1.0f);
  EXPECT_FLOAT_EQ(Hmd_ComputeFitScale({{-8, 0, 0}, {4, 3, 1}}), 0.25f);
  EXPECT_FLOAT_EQ(Hmd_ComputeFitScale({{0, 0, 0}, {1, 10, 5}}), 0.2f);
  // The unit that is reversed depends on the depth: eight 4-bit digits, four bytes or two halves.
  // Depth 24 has no such swap and gives 0.
  EXPECT_EQ(Hmd_SwapPixelBytes(4, 0x12345678), 0x87654321u);
  EXPECT_EQ(Hmd_SwapPixelBytes(8, 0x12345678), 0x78563412u);
  EXPECT_EQ(Hmd_SwapPixelBytes(16, 0x12345678), 0x56781234u);
  EXPECT_EQ(Hmd_SwapPixelBytes(24, 0x12345678), 0u);
}

}  // namespace

namespace {

// The box grows from the first vertex of the first group over every vertex of every group;
// its centre is scaled per axis.
TEST(HmdBoxes, BoundingBoxOfEveryGroupAndItsScaledCentre) {
  scene::Mesh* mesh = scene::Mesh::Create();
  AddGroup(mesh, {{1, 2, 3, 0, 0, 1, 0, 0}, {-1, 5, 3, 0, 0, 1, 0, 0}, {0, 2, 10, 0, 0, 1, 0, 0}}, {3, 0, 1, 2}, 1);
  AddGroup(mesh, {{4, -2, 4, 0, 1, 0, 0, 0}, {0, 0, 4, 0, 1, 0, 0, 0}, {0, 1, 4, 0, 1, 0, 0, 0}}, {3, 0, 1, 2}, 1);
  Model model = {};
  ASSERT_TRUE(Model_FromD3DRMMesh(&model, mesh));
  HmdBox box = {};
  ASSERT_TRUE(Hmd_GetBoundingBox(model, &box));
  EXPECT_EQ(box.min[0], -1.0f);
  EXPECT_EQ(box.min[1], -2.0f);
  // The lowest z is 3; a box begun at zero instead of at the first vertex would give 0 here.
  EXPECT_EQ(box.min[2], 3.0f);
  EXPECT_EQ(box.max[0], 4.0f);
  EXPECT_EQ(box.max[1], 5.0f);
  EXPECT_EQ(box.max[2], 10.0f);
  // Centre (1.5, 1.5, 6.5), twice over.
  float x = 0, y = 0, z = 0;
  Hmd_ScaleBoxCentre(box, 2.0f, &x, &y, &z);
  EXPECT_FLOAT_EQ(x, 3.0f);
  EXPECT_FLOAT_EQ(y, 3.0f);
  EXPECT_FLOAT_EQ(z, 13.0f);
  Model_Free(&model);
  mesh->Release();
}

TEST(HmdBoxes, NoBoxWithoutGroupsOrWithoutVerticesInTheFirst) {
  HmdBox box = {{7, 7, 7}, {7, 7, 7}};
  Model empty = {};
  EXPECT_FALSE(Hmd_GetBoundingBox(empty, &box));
  scene::Mesh* mesh = scene::Mesh::Create();
  // An empty first group is enough for a refusal, though the second has vertices: there is no
  // vertex to start the box from.
  AddGroup(mesh, {}, {}, 0);
  AddGroup(mesh, {{1, 1, 1, 0, 0, 1, 0, 0}, {2, 2, 2, 0, 0, 1, 0, 0}, {3, 3, 3, 0, 0, 1, 0, 0}}, {3, 0, 1, 2}, 1);
  Model model = {};
  ASSERT_TRUE(Model_FromD3DRMMesh(&model, mesh));
  EXPECT_FALSE(Hmd_GetBoundingBox(model, &box));
  EXPECT_EQ(box.min[0], 7.0f);  // left as it was
  Model_Free(&model);
  mesh->Release();
}

}  // namespace
