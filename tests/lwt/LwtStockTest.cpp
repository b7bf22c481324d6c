// Every stock LightWave object read twice, by the engine's reader and by the model tool's
// own (the IFF reader and its chunk handlers), which share no code: both must agree on the
// points, the polygons with their surfaces, the surfaces in SRFS order with every value the
// mesh build uses, and, where a ".uv" file lies beside the object, its coordinates.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files.h"
#include "Lwt.h"
#include "Mesh.h"
#include "iff.h"
#include "lw.h"
#include "uv.h"

namespace {

namespace fs = std::filesystem;

// The tool's records of one object, filled by its chunk handlers.
struct ToolObject {
  IffFile file = {};
  LwPoints points = {};
  LwSurfaces surfaces = {};
  LwSurfaceNames names = {};
  LwPolygons polygons = {};
  LwCurves curves = {};
  bool read = false;

  // Handlers are registered without reference to an IffFile, each with the address of one of this
  // object's members, so they are cleared again before the constructor ends and a later dispatch
  // can't write into this object. If the file can't be read, the constructor returns early with
  // `read` still false and the records still zeroed.
  explicit ToolObject(const std::string& path) {
    Lw_ResetTextureSlot();
    if (!Iff_ReadFile(&file, path.c_str())) return;
    read = Iff_RegisterHandler("PNTS", Lw_ReadPNTS, &points) && Iff_RegisterHandler("SURF", Lw_ReadSURF, &surfaces) &&
           Iff_RegisterHandler("SRFS", Lw_ReadSRFS, &names) && Iff_RegisterHandler("POLS", Lw_ReadPOLS, &polygons) &&
           Iff_RegisterHandler("CRVS", Lw_ReadCRVS, &curves);
    if (read) Iff_DispatchChunks(&file);
    Iff_ClearHandlers();
    // A handler reports a bad chunk only through its record's error field, so `read` becomes final
    // after the dispatch.
    read = read && !points.error && !surfaces.error && !names.error && !polygons.error;
  }
  ~ToolObject() {
    Lw_FreeSurfaceNames(&names);
    Lw_FreeSurfaces(&surfaces);
    Iff_Free(&file);
  }
  // The destructor frees what the records hold, so a copy would free the same memory twice.
  ToolObject(const ToolObject&) = delete;
  ToolObject& operator=(const ToolObject&) = delete;

  // The SRFS names in file order (the tool keeps them numbered, newest first).
  std::vector<const char*> SurfaceNames() const {
    // Indices count from 1: with three names the list runs 3, 2, 1 and fills slots 2, 1, 0. The
    // pointers belong to `names` and last only as long as this object.
    std::vector<const char*> ordered(names.count);
    for (const LwSurfaceName* n = names.head; n; n = n->next) ordered[n->index - 1] = n->name;
    return ordered;
  }
  // Case is ignored in the match. Null means that SRFS lists a name without a SURF chunk, which
  // CompareSurface takes as the default surface.
  const LwSurface* FindSurface(const char* name) const {
    for (const LwSurface* s = surfaces.head; s; s = s->next)
      if (strcasecmp(s->name, name) == 0) return s;
    return nullptr;
  }
};

// The engine's name of an image: the TIMG text, cut one character before a sequence mark.
std::string ExpectedImage(const char* timg, bool* sequence) {
  std::string text = timg;
  // The lower-case copy serves the search alone; the result keeps the case of the text.
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const size_t mark = lower.find("(sequence)");
  *sequence = mark != std::string::npos;
  // For "fire (sequence)" the mark is at 5 and the first 4 characters, "fire", remain. A mark at 0
  // needs its own case: 0 - 1 wraps round in size_t and substr would return the whole text.
  if (*sequence) text = mark == 0 ? "" : text.substr(0, mark - 1);
  return text;
}

// Only the start of the text is compared, so "Cylindrical Image Map" gives 1. A missing type and
// any other text give 0.
uint32_t ExpectedMapping(const char* type) {
  if (!type) return 0;
  if (strncasecmp(type, "Cylindrical", 11) == 0) return 1;
  if (strncasecmp(type, "Spherical", 9) == 0) return 2;
  return 0;
}

void CompareSurface(const LwtSurface& engine, const LwSurface* tool, const char* srfsName) {
  SCOPED_TRACE(srfsName);
  // Without a SURF chunk the engine must supply a white, untextured surface called "Default".
  if (!tool) {
    EXPECT_STREQ(engine.name, "Default");
    EXPECT_EQ(engine.red + engine.green + engine.blue, 3 * 255);
    EXPECT_EQ(engine.textureName, nullptr);
    return;
  }
  EXPECT_STREQ(engine.name, tool->name);
  // The tool packs red in the top byte: 0x11223300 holds 0x11, 0x22 and 0x33. The lowest byte
  // isn't compared.
  EXPECT_EQ(engine.red, tool->colour >> 24);
  EXPECT_EQ(engine.green, (tool->colour >> 16) & 0xFF);
  EXPECT_EQ(engine.blue, (tool->colour >> 8) & 0xFF);
  EXPECT_EQ(engine.surfaceFlags, tool->flags);
  // The tool keeps these values as 256ths, so 128 stands for 0.5. Dividing by a power of two adds
  // no rounding, which lets the floats be compared for exact equality.
  EXPECT_EQ(engine.luminosity, tool->luminosity / 256.0f);
  EXPECT_EQ(engine.diffuse, tool->diffuse / 256.0f);
  EXPECT_EQ(engine.specular, tool->specular / 256.0f);
  EXPECT_EQ(engine.reflection, tool->reflection / 256.0f);
  EXPECT_EQ(engine.transparency, tool->transparency / 256.0f);
  EXPECT_EQ(engine.gloss, tool->glossiness / 256.0f);
  // The stock objects carry colour textures only; the engine reads them into the surface.
  for (int slot = LW_SLOT_DIFFUSE; slot < LW_SLOT_COUNT; slot++) ASSERT_EQ(tool->textures[slot].present, 0u) << slot;
  const LwTexture& texture = tool->textures[LW_SLOT_COLOUR];
  EXPECT_EQ(engine.mappingType, ExpectedMapping(texture.typeName));
  bool sequence = false;
  if (texture.present & LWTEX_IMAGE) {
    const std::string image = ExpectedImage(texture.image, &sequence);
    EXPECT_STREQ(engine.textureName ? engine.textureName : "", image.c_str());
  } else {
    EXPECT_EQ(engine.textureName, nullptr);
  }
  // The engine marks an image sequence with bit 0x80, which the tool's flags lack, so flags of
  // 0x01 become 0x81 here.
  EXPECT_EQ(engine.textureFlags, static_cast<uint32_t>(texture.flags) | (sequence ? 0x80u : 0u));
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(engine.textureSize[i], texture.size[i]);
    EXPECT_EQ(engine.textureCentre[i], texture.centre[i]);
  }
}

void CompareObject(const LwtObject& engine, const ToolObject& tool) {
  // The counts must agree first, because the loop asks the tool for points by the engine's count.
  ASSERT_EQ(engine.pointCount, tool.points.pointCount);
  for (uint32_t i = 0; i < engine.pointCount; i++) {
    float x, y, z;
    Lw_GetPoint(&tool.points, i, &x, &y, &z);
    ASSERT_EQ(engine.points[i].x, x) << i;
    ASSERT_EQ(engine.points[i].y, y) << i;
    ASSERT_EQ(engine.points[i].z, z) << i;
  }
  ASSERT_EQ(engine.polygonCount, tool.polygons.polygonCount);
  // Runs through the tool's flat word list: a vertex count, that many indices, then the surface. A
  // triangle takes five words, so the polygon after it starts at word 5. One wrong count would
  // shift everything behind it, hence the assertions that stop at once.
  uint32_t word = 0;
  for (uint32_t p = 0; p < engine.polygonCount; p++) {
    const LwtPolygon& polygon = engine.polygons[p];
    ASSERT_EQ(polygon.vertexCount, Lw_GetWord(&tool.polygons, word++)) << p;
    for (int32_t c = 0; c < polygon.vertexCount; c++) ASSERT_EQ(polygon.indices[c], Lw_GetWord(&tool.polygons, word++));
    // The file numbers surfaces from 1 and the engine from 0.
    ASSERT_EQ(polygon.surface + 1, Lw_GetWord(&tool.polygons, word++)) << p;
  }
  const std::vector<const char*> names = tool.SurfaceNames();
  ASSERT_FALSE(names.empty());
  ASSERT_EQ(engine.surfaceCount, names.size());
  for (uint32_t s = 0; s < engine.surfaceCount; s++) CompareSurface(engine.surfaces[s], tool.FindSurface(names[s]), names[s]);
}

// Whether a ".uv" file has the keyword form, which the tool does not read.
bool KeywordForm(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  int lines = 0;
  // Blank lines don't count, so `line` ends up as the second line with text, without its carriage
  // return. A file with fewer such lines fails the count below.
  while (lines < 2 && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines++;
  }
  return lines == 2 && line == "VERSION 4";
}

// The engine's coordinates per corner against the tool's reading of the same file.
void CompareCoordinates(LwtObject* engine, const std::string& uvPath) {
  // Sized from the point count before the read, since Mesh_ReadOrvix may split points and raise
  // it. At 40 pairs per point, 3 points get room for 120 pairs, or 240 floats.
  std::vector<float> coordinates(2 * MESH_MAXPOLYSPERVETEX * engine->pointCount, 0.0f);
  if (KeywordForm(uvPath)) {
    EXPECT_TRUE(Mesh_ReadOrvix(engine, coordinates.data()));
    return;
  }
  UvData uv = {};
  ASSERT_TRUE(Uv_ReadFile(&uv, uvPath.c_str()));
  ASSERT_TRUE(Mesh_ReadOrvix(engine, coordinates.data()));
  ASSERT_EQ(uv.nameCount, engine->surfaceCount);
  for (uint32_t s = 0; s < uv.nameCount; s++) EXPECT_STREQ(engine->surfaces[s].textureName, uv.imageNames[s]) << s;
  ASSERT_EQ(uv.polygonCount, engine->polygonCount);
  for (uint32_t p = 0; p < uv.polygonCount; p++) {
    const UvPolygon* polygon = uv.polygons[p];
    ASSERT_NE(polygon, nullptr) << p;
    ASSERT_EQ(polygon->pointCount, engine->polygons[p].vertexCount) << p;
    for (int32_t c = 0; c < polygon->pointCount; c++) {
      // The index is taken after the read, so a corner whose point was split leads to the copy
      // that holds its own coordinates.
      const uint16_t point = engine->polygons[p].indices[c];
      EXPECT_EQ(coordinates[2 * point], polygon->u[c]) << p << "/" << c;
      // The engine stores v negated: 0.25 in the file becomes -0.25.
      EXPECT_EQ(coordinates[2 * point + 1], -polygon->v[c]) << p << "/" << c;
    }
  }
  Uv_Free(&uv);
}

TEST(LwtStock, EngineAndToolReadersAgreeOnEveryObject) {
  const fs::path stage = VEXO_STAGE_DIR;
  const fs::path previous = fs::current_path();
  fs::current_path(stage);
  testing::internal::CaptureStderr();
  File_Initialise("lwtstock", nullptr);
  testing::internal::GetCapturedStderr();

  std::vector<fs::path> objects;
  for (const char* root : {"Data", "reader"})
    for (const auto& entry : fs::recursive_directory_iterator(stage / root))
      if (entry.is_regular_file() && strcasecmp(entry.path().extension().c_str(), ".lwo") == 0)
        objects.push_back(fs::relative(entry.path(), stage));
  // Directory iteration has no fixed order; sorting makes runs repeatable.
  std::sort(objects.begin(), objects.end());
  // Keeps the test from passing because the search found few objects or none.
  EXPECT_GE(objects.size(), 112u);

  int withCoordinates = 0;
  for (const fs::path& relative : objects) {
    SCOPED_TRACE(relative.string());
    const std::string stem = (relative.parent_path() / relative.stem()).string();
    ToolObject tool((stage / relative).string());
    ASSERT_TRUE(tool.read);
    LwtObject* engine = nullptr;
    // "@": a name from the program's folder, here the stage.
    ASSERT_TRUE(Lwt_Load(("@" + stem).c_str(), &engine, 0));
    // Must precede CompareCoordinates, whose read can add points, renumber corners and replace
    // image names, after which the engine's object would no longer match the tool's.
    CompareObject(*engine, tool);
    if (engine->uvFile) {
      CompareCoordinates(engine, (stage / (stem + ".uv")).string());
      withCoordinates++;
    }
    Lwt_Free(engine);
  }
  // Shows that the coordinate comparison was reached at least once.
  EXPECT_GT(withCoordinates, 0);
  fs::current_path(previous);
}

}  // namespace
