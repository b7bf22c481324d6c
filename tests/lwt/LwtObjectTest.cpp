// The engine's LightWave object reader on hand-made objects: geometry, surfaces in SRFS
// order, the texture sub-chunks, the sequence mark and refused files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "LwtTestSupport.h"
#include "Memory.h"

using namespace lwttest;
using testing::HasSubstr;

namespace {

// Points 0 to 3 lie at z = -1 and points 4 to 7 at z = 1. The verbose test expects the last of
// them printed as point 7.
const std::vector<std::array<float, 3>> kCubePoints = {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1},
                                                       {-1, -1, 1},  {-1, 1, 1},  {1, 1, 1},  {1, -1, 1}};
// The number after the corners is the surface as the file stores it, counted from 1; the reader is
// expected to give it back counted from 0.
const std::vector<Polygon> kCubeFaces = {{{0, 1, 2, 3}, 1}, {{7, 6, 5, 4}, 1}, {{4, 5, 1, 0}, 1},
                                         {{3, 2, 6, 7}, 1}, {{1, 5, 6, 2}, 1}, {{4, 0, 3, 7}, 1}};

// A textured surface with every value the mesh build uses.
std::vector<uint8_t> WoodSubchunks() {
  // The surface levels are 16-bit words in which 256 stands for 1.0, so LUMI 64 reads as 0.25 and
  // TRAN 192 as 0.75. GLOS 512 reads as 2.0, which shows that values above 256 are not clamped.
  std::vector<uint8_t> b;
  PutSubchunk(b, "COLR", {200, 100, 50, 7});
  PutSubchunk(b, "FLAG", Word(0x0188));
  PutSubchunk(b, "LUMI", Word(64));
  PutSubchunk(b, "DIFF", Word(256));
  PutSubchunk(b, "SPEC", Word(128));
  PutSubchunk(b, "REFL", Word(32));
  PutSubchunk(b, "TRAN", Word(192));
  PutSubchunk(b, "GLOS", Word(512));
  PutSubchunk(b, "SMAN", Floats(1, 2, 3));  // not the reader's: passed over by its size
  PutSubchunk(b, "CTEX", Text("Cylindrical Image Map"));
  PutSubchunk(b, "TIMG", Text("Images\\wood.bmp"));
  // Two TFLG records check that flags add up: 0x1 and 0x4 must give 0x5, where overwriting would
  // leave 0x4.
  PutSubchunk(b, "TFLG", Word(0x1));
  PutSubchunk(b, "TFLG", Word(0x4));
  PutSubchunk(b, "TSIZ", Floats(2, 4, 8));
  PutSubchunk(b, "TCTR", Floats(0.5f, -1, 3));
  return b;
}

TEST(LwtObject, ReadsACubeWithItsSurface) {
  LwtFolder folder;
  folder.WriteObject("models/cube",
                     Form({Points(kCubePoints), SurfaceNames({"Wood"}), Surface("Wood", WoodSubchunks()), Polygons(kCubeFaces)}));
  Loaded cube("models\\cube");
  ASSERT_TRUE(cube.loaded);
  const LwtObject& o = *cube.object;
  // The directory keeps the caller's backslash and the trailing separator, so a file name can be
  // put straight after it.
  EXPECT_STREQ(o.directory, "models\\");
  ASSERT_EQ(o.pointCount, 8u);
  for (uint32_t i = 0; i < 8; i++) {
    // Exact comparison works here because every number in the object, such as 0.125 or -1, has an
    // exact float form.
    EXPECT_EQ(o.points[i].x, kCubePoints[i][0]);
    EXPECT_EQ(o.points[i].y, kCubePoints[i][1]);
    EXPECT_EQ(o.points[i].z, kCubePoints[i][2]);
  }
  ASSERT_EQ(o.polygonCount, 6u);
  for (uint32_t p = 0; p < 6; p++) {
    ASSERT_EQ(o.polygons[p].vertexCount, 4);
    EXPECT_EQ(o.polygons[p].surface, 0u);
    for (int c = 0; c < 4; c++) EXPECT_EQ(o.polygons[p].indices[c], kCubeFaces[p].points[c]);
  }
  ASSERT_EQ(o.surfaceCount, 1u);
  const LwtSurface& s = o.surfaces[0];
  EXPECT_STREQ(s.name, "Wood");
  // No TTEX sub-chunk was written, so there is no chained record.
  EXPECT_EQ(s.next, nullptr);
  EXPECT_EQ(s.red, 200);
  EXPECT_EQ(s.green, 100);
  EXPECT_EQ(s.blue, 50);
  EXPECT_EQ(s.fourth, 7);
  EXPECT_EQ(s.surfaceFlags, 0x188u);
  EXPECT_EQ(s.luminosity, 0.25f);
  EXPECT_EQ(s.diffuse, 1.0f);
  EXPECT_EQ(s.specular, 0.5f);
  EXPECT_EQ(s.reflection, 0.125f);
  EXPECT_EQ(s.transparency, 0.75f);
  EXPECT_EQ(s.gloss, 2.0f);
  EXPECT_EQ(s.mappingType, 1u);
  EXPECT_STREQ(s.textureName, "Images\\wood.bmp");
  EXPECT_EQ(s.textureFlags, 0x5u);
  EXPECT_EQ(s.textureSize[0], 2.0f);
  EXPECT_EQ(s.textureSize[1], 4.0f);
  EXPECT_EQ(s.textureSize[2], 8.0f);
  EXPECT_EQ(s.textureCentre[0], 0.5f);
  EXPECT_EQ(s.textureCentre[1], -1.0f);
  EXPECT_EQ(s.textureCentre[2], 3.0f);
  // No .uv file was written beside the object, and the load still succeeds with a null handle.
  EXPECT_EQ(o.uvFile, nullptr);
}

TEST(LwtObject, PutsSurfacesInSrfsOrderWithDefaults) {
  LwtFolder folder;
  std::vector<uint8_t> red, blue;
  PutSubchunk(red, "COLR", {255, 0, 0, 0});
  PutSubchunk(blue, "COLR", {0, 0, 255, 0});
  // Only Blue gets a diffuse value, so finding 0.5 in slot 0 shows that the whole record moved and
  // not just its name.
  PutSubchunk(blue, "DIFF", Word(128));
  // SURF "Red" is named "RED" in SRFS (names match ignoring case); "Stray" has no SRFS
  // name and is dropped; "Grass" has no SURF record.
  folder.WriteObject("order", Form({SurfaceNames({"Blue", "Grass", "RED"}), Surface("Red", red), Surface("Stray", red),
                                    Surface("Blue", blue), Points(kCubePoints),
                                    Polygons({{{0, 1, 2}, 3}, {{0, 2, 3}, 2}, {{4, 5, 6}, 1}})}));
  Loaded object("order");
  ASSERT_TRUE(object.loaded);
  const LwtObject& o = *object.object;
  ASSERT_EQ(o.surfaceCount, 3u);
  EXPECT_STREQ(o.surfaces[0].name, "Blue");
  EXPECT_EQ(o.surfaces[0].blue, 255);
  EXPECT_EQ(o.surfaces[0].diffuse, 0.5f);
  // A name in SRFS without a record keeps its slot, so the polygon numbers stay right. The slot is
  // filled with a white surface named "Default", not "Grass", and the other values checked are
  // zero or null.
  EXPECT_STREQ(o.surfaces[1].name, "Default");
  EXPECT_EQ(o.surfaces[1].red, 255);
  EXPECT_EQ(o.surfaces[1].green, 255);
  EXPECT_EQ(o.surfaces[1].blue, 255);
  EXPECT_EQ(o.surfaces[1].fourth, 0);
  EXPECT_EQ(o.surfaces[1].diffuse, 0.0f);
  EXPECT_EQ(o.surfaces[1].textureName, nullptr);
  // The spelling kept is that of the SURF record, not the "RED" of the SRFS list.
  EXPECT_STREQ(o.surfaces[2].name, "Red");
  EXPECT_EQ(o.surfaces[2].red, 255);
  EXPECT_EQ(o.surfaces[2].blue, 0);
  // Polygon numbers count along SRFS: 3, 2 and 1 become slots 2, 1 and 0. Taken in file order,
  // number 3 would have meant the SURF record of Blue.
  EXPECT_EQ(o.polygons[0].surface, 2u);
  EXPECT_EQ(o.polygons[1].surface, 1u);
  EXPECT_EQ(o.polygons[2].surface, 0u);
}

TEST(LwtObject, KeepsSurfOrderWithoutSrfs) {
  LwtFolder folder;
  folder.WriteObject("plain", Form({Points(kCubePoints), Surface("First"), Surface("Second"), Polygons({{{0, 1, 2}, 2}})}));
  Loaded object("plain");
  ASSERT_TRUE(object.loaded);
  ASSERT_EQ(object.object->surfaceCount, 2u);
  EXPECT_STREQ(object.object->surfaces[0].name, "First");
  EXPECT_STREQ(object.object->surfaces[1].name, "Second");
  // Without SRFS the surface number counts the SURF records as they come, so 2 means "Second", at
  // index 1.
  EXPECT_EQ(object.object->polygons[0].surface, 1u);
}

TEST(LwtObject, SequenceMarkCutsTheImageName) {
  struct Case {
    const char* timg;
    const char* name;  // null: no image named
    uint32_t flags;
  };
  // The name ends before the blank that precedes the mark, digits in the name stay, and the mark
  // sets flag 0x80. A text that is only the mark leaves a null name, not an empty one, so code
  // that uses the name must test for null.
  const Case cases[] = {
      {"Images\\wood.bmp (sequence)", "Images\\wood.bmp", 0x80},
      {"C:\\Images\\grass0007.bmp (SEQUENCE)", "C:\\Images\\grass0007.bmp", 0x80},
      {"(sequence)", nullptr, 0x80},
      {"plain.bmp", "plain.bmp", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timg);
    LwtFolder folder;
    std::vector<uint8_t> sub;
    PutSubchunk(sub, "CTEX", Text("Planar Image Map"));
    PutSubchunk(sub, "TIMG", Text(c.timg));
    // An object with neither points nor polygons is accepted, which lets the surface tests leave
    // them out.
    folder.WriteObject("seq", Form({SurfaceNames({"S"}), Surface("S", sub)}));
    Loaded object("seq");
    ASSERT_TRUE(object.loaded);
    const LwtSurface& s = object.object->surfaces[0];
    if (c.name) {
      EXPECT_STREQ(s.textureName, c.name);
    } else {
      EXPECT_EQ(s.textureName, nullptr);
    }
    EXPECT_EQ(s.textureFlags, c.flags);
  }
}

TEST(LwtObject, TransparencyTextureGoesToAChainedRecord) {
  LwtFolder folder;
  std::vector<uint8_t> sub;
  PutSubchunk(sub, "CTEX", Text("Spherical Image Map"));
  PutSubchunk(sub, "TIMG", Text("colour.bmp"));
  // From TTEX on, texture sub-chunks go to the chained record. If they did not, the second TIMG
  // would replace "colour.bmp", and the size would not stay 0 in the first record.
  PutSubchunk(sub, "TTEX", Text("Cylindrical Image Map"));
  PutSubchunk(sub, "TIMG", Text("alpha.bmp"));
  PutSubchunk(sub, "TSIZ", Floats(3, 3, 3));
  PutSubchunk(sub, "DIFF", Word(128));  // a surface value, not a texture one
  folder.WriteObject("chain", Form({SurfaceNames({"S"}), Surface("S", sub)}));
  Loaded object("chain");
  ASSERT_TRUE(object.loaded);
  const LwtSurface& s = object.object->surfaces[0];
  EXPECT_EQ(s.mappingType, 2u);
  EXPECT_STREQ(s.textureName, "colour.bmp");
  EXPECT_EQ(s.textureSize[0], 0.0f);
  // DIFF came after TTEX but still belongs to the surface itself, so the first record has the 0.5.
  EXPECT_EQ(s.diffuse, 0.5f);
  ASSERT_NE(s.next, nullptr);
  EXPECT_EQ(s.next->mappingType, 1u);
  EXPECT_STREQ(s.next->textureName, "alpha.bmp");
  EXPECT_EQ(s.next->textureSize[0], 3.0f);
}

// Chunks follow odd-sized data with no pad byte; sub-chunk identifiers ignore case.
TEST(LwtObject, ReadsChunksAfterOddData) {
  LwtFolder folder;
  // The unknown chunk is passed over by its size of 3. A reader that also skipped a pad byte would
  // start the next identifier at "RFS" and lose its place for the rest of the file.
  Chunk odd{"XTRA", {1, 2, 3}};
  std::vector<uint8_t> sub;
  PutSubchunk(sub, "colr", {1, 2, 3, 4});
  folder.WriteObject("odd", Form({odd, SurfaceNames({"S"}), Surface("S", sub), Points({{1, 2, 3}}), Polygons({{{0, 0, 0}, 1}})}));
  Loaded object("odd");
  ASSERT_TRUE(object.loaded);
  EXPECT_EQ(object.object->pointCount, 1u);
  EXPECT_EQ(object.object->points[0].z, 3.0f);
  EXPECT_EQ(object.object->surfaces[0].blue, 3);
}

TEST(LwtObject, OpensTheUvFileBesideIt) {
  LwtFolder folder;
  folder.WriteObject("models/ball", Form({SurfaceNames({"S"}), Surface("S")}));
  folder.WriteUv("models/ball", "1\n1\nS\nball.bmp\n0\n");
  LwtObject* object = nullptr;
  ASSERT_TRUE(Lwt_Load("models/ball", &object, 0));
  ASSERT_NE(object->uvFile, nullptr);
  char line[16];
  // The handle comes back open and at its start, so the first read gives the first line. The test
  // does not close it, as it belongs to the object until Lwt_Free.
  EXPECT_STREQ(File_GetLine(line, sizeof line, object->uvFile), "1");
  EXPECT_TRUE(Lwt_Free(object));
  EXPECT_TRUE(Lwt_Free(nullptr));
}

// Every refused file answers false and a warning, with nothing left allocated for the caller.
TEST(LwtObject, RefusesBadFiles) {
  const std::vector<uint8_t> good =
      Form({Points(kCubePoints), SurfaceNames({"S"}), Surface("S"), Polygons({{{0, 1, 2}, 1}})});
  // Three bytes are missing from the end while the FORM size still counts them.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 3);
  std::vector<uint8_t> shortForm = good;
  // Byte 7 is the low byte of the big-endian FORM size in bytes 4 to 7. Taking 3 off shortens the
  // FORM only while that byte is at least 3; below that it would wrap and make the size larger.
  shortForm[7] -= 3;  // the FORM ends inside the POLS chunk
  std::vector<uint8_t> badColour;
  PutSubchunk(badColour, "COLR", {1, 2});
  std::vector<uint8_t> longSub;
  PutSubchunk(longSub, "DIFF", Word(1));
  // A sub-chunk starts with a 4-byte identifier and a 2-byte big-endian size, so index 5 is the
  // low byte of the size. It goes from 2 to 9 with only two bytes of data behind it.
  longSub[5] = 9;  // the sub-chunk claims more than the SURF holds
  std::vector<uint8_t> openText;
  PutSubchunk(openText, "TIMG", {'a', 'b'});
  Chunk unterminated{"SRFS", {'S', 'S'}};

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The limits are tried just past their ends: the cube has points 0 to 7, so 8 is refused, and
  // with one surface the only valid number is 1, so 0, -1 and 2 are refused.
  const std::vector<Case> cases = {
      {"no LWOB", Form({Points(kCubePoints)}, "LWO2")},
      {"no FORM", [&] { auto b = good; b[0] = 'X'; return b; }()},
      {"truncated", truncated},
      {"FORM ends inside a chunk", shortForm},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
      {"point number past the points", Form({Points(kCubePoints), SurfaceNames({"S"}), Polygons({{{0, 1, 8}, 1}})})},
      {"surface number 0", Form({Points(kCubePoints), SurfaceNames({"S"}), Polygons({{{0, 1, 2}, 0}})})},
      {"detail polygons", Form({Points(kCubePoints), SurfaceNames({"S"}), Polygons({{{0, 1, 2}, -1}})})},
      {"surface number past the surfaces", Form({Points(kCubePoints), SurfaceNames({"S"}), Polygons({{{0, 1, 2}, 2}})})},
      {"polygon past its chunk", [&] {
         Chunk pols = Polygons({{{0, 1, 2}, 1}});
         // The surface number ends the polygon, so dropping one byte leaves half of that 16-bit
         // word inside the chunk.
         pols.data.pop_back();
         return Form({Points(kCubePoints), SurfaceNames({"S"}), pols});
       }()},
      {"short COLR", Form({SurfaceNames({"S"}), Surface("S", badColour)})},
      {"sub-chunk past the SURF", Form({SurfaceNames({"S"}), Surface("S", longSub)})},
      {"unterminated TIMG", Form({SurfaceNames({"S"}), Surface("S", openText)})},
      {"unterminated SRFS", Form({unterminated})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LwtFolder folder;
    folder.WriteObject("bad", c.bytes);
    // The pointer starts as a non-null value that must never be followed. Finding null afterwards
    // shows that the failed load cleared it.
    LwtObject* object = reinterpret_cast<LwtObject*>(&folder);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Lwt_Load("bad", &object, 0));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Error in Lightwave file bad.lwo"));
    EXPECT_EQ(object, nullptr);
  }
  LwtFolder folder;
  LwtObject* object = nullptr;
  testing::internal::CaptureStderr();
  // A file that cannot be opened gets a different message from one with bad contents; both name it
  // with the .lwo ending added.
  EXPECT_FALSE(Lwt_Load("missing", &object, 0));
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Cannot load Lightwave object file missing.lwo"));
}

// With verbose set, the reader prints each chunk and what it read from it.
TEST(LwtObject, VerboseReadingPrintsTheContents) {
  LwtFolder folder;
  folder.WriteObject("cube", Form({Points(kCubePoints), SurfaceNames({"Wood"}), Surface("Wood", WoodSubchunks()),
                                   Polygons({{{0, 1, 2}, 1}})}));
  // One line is enough here, because loading the object only opens this file and does not check
  // its contents.
  folder.WriteUv("cube", "1\n");
  LwtObject* object = nullptr;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Lwt_Load("cube", &object, 1));
  const std::string printed = testing::internal::GetCapturedStderr();
  Lwt_Free(object);
  // PNTS 96 is 8 points of three 4-byte floats. The polygon's surface is printed as 1, the number
  // in the file, although the loaded polygon would hold 0.
  for (const char* text : {"Loading Lightwave Object file cube.lwo\n", "LW OBJECT PNTS 96\n", "Point 7 > 1.000000 -1.000000 1.000000\n",
                           "Surface 0 > Wood\n", "Surface 0 :- Wood", " COLR (4) RGBA 200,100,50,7\n",
                           " FLAG (2)188H - Color Highlights,Sharp Terminator,Double Sided\n", " DIFF (2)1.000000\n",
                           " TFLG (2)1H - Axis_x\n", " TSIZ (12) (2.000000,4.000000,8.000000)\n",
                           "Poly 0, Vertex Count 3 > 0 1 2 \nSurface :- 1\n", "UV file \"cube.uv\" found\n"})
    EXPECT_THAT(printed, HasSubstr(text));
}

TEST(LwtObject, HelpersFollowTheirTexts) {
  EXPECT_EQ(Lwt_GetMappingType("planar image map"), 0u);
  EXPECT_EQ(Lwt_GetMappingType("CYLINDRICAL Image Map"), 1u);
  EXPECT_EQ(Lwt_GetMappingType("Spherical Image Map"), 2u);
  // An unknown text gives 0, the same as planar, so the answer cannot tell the two apart.
  // "Spheric" shows that the beginning of a known text is not enough.
  EXPECT_EQ(Lwt_GetMappingType("Cubic Image Map"), 0u);
  EXPECT_EQ(Lwt_GetMappingType("Spheric"), 0u);

  int position = -1, length = -1;
  const char* text = "wood.bmp (SeQuence)";
  // The search ignores case and reports both offset and length: "wood.bmp " takes 9 characters,
  // and the mark is 10 long.
  EXPECT_EQ(Lwt_FindString(text, "(sequence)", &position, &length), text + 9);
  EXPECT_EQ(position, 9);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(Lwt_FindString(text, "(seq)", &position, &length), nullptr);

  // Length plus one, rounded up to even, and zero-filled.
  char* odd = Lwt_StrDup("abc");
  // Three letters and the terminator make 4, already even; four letters would need 5 and get 6.
  EXPECT_EQ(std::memcmp(odd, "abc\0", 4), 0);
  Mem_Free(odd);

  const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  const uint8_t* cursor = bytes;
  uint32_t value = 0;
  Lwt_ReadBigEndian32(&cursor, &value);
  EXPECT_EQ(value, 0x12345678u);
  // The cursor moves by exactly four bytes, so a following read would start at 0x9A.
  EXPECT_EQ(cursor, bytes + 4);
}

}  // namespace
