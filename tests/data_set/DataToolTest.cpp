// The tool's part of the stock data set read back through the tool's own model library
// (LightWave objects with their side files, scenes, .msh files), with the scene layer for the .x file
// and the system preprocessor for the HMD definitions; TIM and WAV files by their layout.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Bmp.h"
#include "DataSetNames.h"
#include "Memory.h"
#include "Sound.h"
#include "lw.h"
#include "lws.h"
#include "mesh.h"
#include "platform/scene/MeshBuilder.h"
#include "uv.h"

namespace fs = std::filesystem;

namespace {

fs::path Start() { return fs::path(VEXO_STAGE_DIR) / "reader"; }

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::vector<uint8_t> bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
  }
  return bytes;
}

uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// A program's output and exit status.
std::pair<std::string, int> RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {"", -1};
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  return {output, pclose(pipe)};
}

class LoadedModel {
 public:
  explicit LoadedModel(const fs::path& objectWithoutExtension) {
    std::string name = objectWithoutExtension.string();
    loaded_ = Lw_LoadModel(name.data(), &model_, 0);
  }
  ~LoadedModel() { Model_Free(&model_); }
  bool Loaded() const { return loaded_; }
  const Model& Get() const { return model_; }
  std::string Texture(uint32_t group) const {
    const char* name = model_.materials[group].textureName;
    return name ? name : "NULL";
  }
  uint32_t Faces() const {
    uint32_t faces = 0;
    for (uint32_t g = 0; g < model_.groupCount; g++) faces += model_.groups[g].faceCount;
    return faces;
  }

 private:
  Model model_ = {};
  bool loaded_ = false;
};

}  // namespace

// Every object loads with the pictures of its surfaces, group by group.
TEST(DataTool, ObjectsLoadWithThePicturesOfTheirSurfaces) {
  const struct {
    const char* object;
    std::vector<std::string> textures;  // per group, "NULL" for none
  } objects[] = {
      {"samples/crate", {"crate.bmp"}},
      {"samples/torso", {"NULL", "torso_front.bmp", "torso_back.bmp"}},
      {"samples/multi", {"grid.bmp", "photo.bmp", "NULL"}},
      {"samples/uvchunks", {"box.bmp", "lid.bmp"}},
      {"samples/room", {"NULL", "NULL", "NULL", "NULL"}},
      {"samples/scene/lamp_base", {"NULL"}},
      {"samples/scene/lamp_arm", {"NULL"}},
      {"samples/scene/lamp_shade", {"NULL", "NULL"}},
      // The editor shows the shirt's colour, back print and front print on the body's groups
      // 0, 1 and 2, the face on the head's group 1, the hair pictures on groups 0 to 2.
      {"football/MED_TORSO", {"NULL", "top1_b.bmp", "top1_f.bmp"}},
      {"football/HEAD", {"NULL", "face1.bmp"}},
      {"football/hair_short", {"hair1_f.bmp", "hair1_b.bmp", "hair1_f.bmp"}},
      {"football/hair_long", {"hair3_f.bmp", "hair3_b.bmp", "hair3_f.bmp"}},
  };
  for (const auto& o : objects) {
    SCOPED_TRACE(o.object);
    LoadedModel model(Start() / o.object);
    ASSERT_TRUE(model.Loaded());
    ASSERT_EQ(model.Get().groupCount, o.textures.size());
    for (uint32_t g = 0; g < model.Get().groupCount; g++) EXPECT_EQ(model.Texture(g), o.textures[g]) << "group " << g;
  }
  LoadedModel room(Start() / "samples/room");
  EXPECT_EQ(room.Faces(), 30u);
  for (const char* part : datanames::kFigureParts) {
    LoadedModel model(Start() / "football" / part);
    EXPECT_TRUE(model.Loaded()) << part;
    EXPECT_GE(model.Faces(), 6u) << part;
  }
}

// Every side file names pictures that exist (in its folder or the start folder) and holds
// coordinates for every polygon.
TEST(DataTool, SideFilesNamePicturesThatExist) {
  for (const char* folder : {"samples", "football"}) {
    for (const auto& entry : fs::directory_iterator(Start() / folder)) {
      if (entry.path().extension() != ".uv") continue;
      SCOPED_TRACE(entry.path().filename().string());
      UvData uv = {};
      ASSERT_TRUE(Uv_ReadFile(&uv, entry.path().c_str()));
      EXPECT_EQ(uv.version, 1);
      EXPECT_GE(uv.polygonCount, 2u);
      for (uint32_t k = 0; k < uv.nameCount; k++) {
        const std::string image = uv.imageNames[k];
        if (image != "NULL") {
          EXPECT_TRUE(fs::exists(entry.path().parent_path() / image) || fs::exists(Start() / image)) << image;
        }
      }
      for (uint32_t k = 0; k < uv.polygonCount; k++) ASSERT_NE(uv.polygons[k], nullptr) << k;
      Uv_Free(&uv);
    }
  }
}

// The sample scene: three objects in a parent chain, one pivot, a directional and a spot
// light, a moving camera, forty frames.
TEST(DataTool, TheDemoSceneHasItsChainLightsAndCamera) {
  SceneFile scene = {};
  ASSERT_TRUE(Scene_Load(&scene, (Start() / "samples/scene/demo.lws").c_str()));
  EXPECT_EQ(scene.scene.lastFrame, 40);
  std::vector<const SceneObject*> objects;
  for (const SceneObject* o = scene.objects.objects; o; o = o->next) objects.insert(objects.begin(), o);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]->parentIndex, -1);
  EXPECT_EQ(objects[1]->parentIndex, 0);
  EXPECT_EQ(objects[2]->parentIndex, 1);
  int pivots = 0;
  for (const SceneObject* o : objects) {
    pivots += o->pivot[0] != 0 || o->pivot[1] != 0 || o->pivot[2] != 0;
    const std::string name = o->fileName;
    EXPECT_TRUE(fs::exists(Start() / "samples/scene" / name.substr(name.rfind('\\') + 1))) << name;
    EXPECT_GE(o->keyCount, 2);
  }
  EXPECT_EQ(pivots, 1);
  ASSERT_EQ(scene.lights.lightCount, 2);
  const SceneLight* spot = scene.lights.lights;  // newest first
  EXPECT_EQ(spot->type, SCENE_LIGHT_SPOT);
  EXPECT_GT(spot->coneAngle, 0);
  EXPECT_GT(spot->edgeAngle, 0);
  EXPECT_EQ(spot->next->type, SCENE_LIGHT_DIRECTIONAL);
  EXPECT_GE(scene.camera.keyCount, 2);
  Scene_Free(&scene);
}

// The editor's scenes: every part of the figure, one light, and the camera the editor drives
// its view from at (0, 3.5, -14) facing +z; the preview stands still, the run cycles.
TEST(DataTool, TheEditorScenesHoldTheFigureALightAndTheCamera) {
  for (const auto& [file, lastFrame, keys] : {std::tuple{"preview.lws", -1, 1}, std::tuple{"anim.lws", 20, -1}}) {
    SCOPED_TRACE(file);
    SceneFile scene = {};
    ASSERT_TRUE(Scene_Load(&scene, (Start() / "football" / file).c_str()));
    if (lastFrame > 0) {
      EXPECT_EQ(scene.scene.lastFrame, lastFrame);
    }
    int objects = 0;
    for (const SceneObject* o = scene.objects.objects; o; o = o->next, objects++) {
      ASSERT_NE(o->fileName, nullptr);
      // The preview holds one key per part, the run a key every four or five frames.
      EXPECT_EQ(keys > 0 ? o->keyCount == keys : o->keyCount >= 4, true) << o->fileName << " " << o->keyCount;
    }
    EXPECT_EQ(objects, 16);
    EXPECT_EQ(scene.lights.lightCount, 1);
    ASSERT_GE(scene.camera.keyCount, 1);
    const MotionKey& camera = scene.camera.keys[0];
    EXPECT_FLOAT_EQ(camera.position[0], 0);
    EXPECT_FLOAT_EQ(camera.position[1], 3.5f);
    EXPECT_FLOAT_EQ(camera.position[2], -14);
    EXPECT_EQ(camera.heading, 0);
    EXPECT_EQ(camera.pitch, 0);
    Scene_Free(&scene);
  }
}

TEST(DataTool, MeshFilesReadBack) {
  Model crate = {}, coloured = {}, plain = {};
  ASSERT_TRUE(Model_ReadMsh(&crate, (Start() / "samples/crate.msh").c_str()));
  ASSERT_EQ(crate.groupCount, 1u);
  EXPECT_STREQ(crate.materials[0].textureName, "crate.bmp");
  EXPECT_EQ(crate.groups[0].vertexCount, 24u);
  EXPECT_EQ(crate.groups[0].faceCount, 6u);
  // Every group of the coloured mesh names the white picture; its vertices carry opaque colours.
  ASSERT_TRUE(Model_ReadMsh(&coloured, (Start() / "samples/coloured.msh").c_str()));
  ASSERT_EQ(coloured.groupCount, 3u);
  int tinted = 0;
  for (uint32_t g = 0; g < coloured.groupCount; g++) {
    EXPECT_STREQ(coloured.materials[g].textureName, "white.bmp");
    for (uint32_t v = 0; v < coloured.groups[g].vertexCount; v++) {
      EXPECT_EQ(coloured.groups[g].vertices[v].colour >> 24, 0xFFu);
      tinted += coloured.groups[g].vertices[v].colour != 0xFFFFFFFFu;
    }
  }
  EXPECT_GT(tinted, 0);
  ASSERT_TRUE(Model_ReadMsh(&plain, (Start() / "samples/notex.msh").c_str()));
  ASSERT_EQ(plain.groupCount, 1u);
  EXPECT_STREQ(plain.materials[0].textureName, "");  // no name in the file
  for (Model* m : {&crate, &coloured, &plain}) Model_Free(m);
}

// The TIM files as the HMD export reads them: blocks that add up to the file, the bit depth
// its rule gives, and the pixels and colours of the picture of the same name.
TEST(DataTool, TimFilesHoldThePicturesOfTheirNames) {
  const struct {
    const char* name;
    int depth;
    int width, height;  // pixels
  } tims[] = {{"crate", 8, 64, 64}, {"grid", 4, 32, 32}, {"photo", 15, 64, 64}};
  for (const auto& t : tims) {
    SCOPED_TRACE(t.name);
    const std::vector<uint8_t> tim = ReadBytes(Start() / (std::string(t.name) + ".tim"));
    ASSERT_GE(tim.size(), 20u);
    EXPECT_EQ(U32(tim, 0), 0x10u);
    const uint32_t flags = U32(tim, 4);
    size_t at = 8;
    std::vector<uint16_t> clut;
    if (flags & 8) {
      const uint32_t length = U32(tim, at);
      const uint32_t entries = U16(tim, at + 8) * U16(tim, at + 10);
      ASSERT_EQ(length, 12 + 2 * entries);
      for (uint32_t i = 0; i < entries; i++) clut.push_back(static_cast<uint16_t>(U16(tim, at + 12 + 2 * i)));
      at += length;
    }
    const int depth = (flags & 8) ? (clut.size() == 16 ? 4 : clut.size() == 256 ? 8 : -1) : ((flags & 7) == 2 ? 15 : -1);
    EXPECT_EQ(depth, t.depth);
    ASSERT_LE(at + 12, tim.size());
    const uint32_t length = U32(tim, at);
    const uint32_t words = U16(tim, at + 8), rows = U16(tim, at + 10);
    EXPECT_EQ(length, 12 + 2 * words * rows);
    EXPECT_EQ(at + length, tim.size());
    const int perWord = t.depth == 15 ? 1 : 16 / t.depth;
    EXPECT_EQ(static_cast<int>(words) * perWord, t.width);
    EXPECT_EQ(static_cast<int>(rows), t.height);
    // The same picture as the BMP (rows there bottom-up).
    const std::vector<uint8_t> file = ReadBytes(Start() / (std::string(t.name) + ".bmp"));
    BMP_Info bmp = {};
    ASSERT_TRUE(BMP_Parse(file.data(), static_cast<int>(file.size()), &bmp));
    ASSERT_EQ(bmp.width, t.width);
    const size_t pixels = at + 12;
    int differences = 0;
    for (int y = 0; y < t.height; y++)
      for (int x = 0; x < t.width; x++) {
        const uint8_t* row = bmp.pixels + static_cast<size_t>(t.height - 1 - y) * bmp.pitch;
        uint32_t expected, found;
        if (t.depth == 15) {
          const uint8_t* p = row + 3 * x;  // blue, green, red
          expected = (p[2] >> 3) | (p[1] >> 3) << 5 | (p[0] >> 3) << 10;
          found = U16(tim, pixels + 2 * (y * words + x));
        } else {
          const uint8_t index = row[x];
          const uint8_t* c = bmp.palette + 4 * index;
          expected = (c[0] >> 3) | (c[1] >> 3) << 5 | (c[2] >> 3) << 10;
          const uint32_t word = U16(tim, pixels + 2 * (y * words + x / perWord));
          found = clut[(word >> (x % perWord * t.depth)) & ((1u << t.depth) - 1)];
        }
        differences += expected != found;
      }
    EXPECT_EQ(differences, 0);
    BMP_Cleanup(&bmp);
  }
}

// The engine's scene layer reads the crate's .x file: one group of six four-cornered
// faces, asking for the crate's picture.
TEST(DataTool, TheCrateXFileLoadsInTheSceneLayer) {
  std::vector<std::string> asked;
  const auto refuse = [](const char* name, void* arg, platform::scene::Texture**) {
    static_cast<std::vector<std::string>*>(arg)->push_back(name);
    return platform::Result::SceneNotFound;
  };
  platform::scene::MeshBuilder* builder = platform::scene::MeshBuilder::Create();
  const std::string path = (Start() / "samples/crate.x").string();
  ASSERT_EQ(builder->Load(platform::scene::XSource::FromFile(path.c_str()), refuse, &asked), platform::Result::Ok);
  const auto& groups = builder->GetGroups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].faceSizes, std::vector<uint32_t>(6, 4));
  EXPECT_EQ(groups[0].vertices.size(), 24u);
  EXPECT_EQ(asked, std::vector<std::string>{"crate.bmp"});
  builder->Release();
}

// The HMD definitions let the preprocessor run over label text and pass it through unchanged.
TEST(DataTool, TheHmdDefinitionsPassLabelTextThrough) {
  const fs::path lab = fs::temp_directory_path() / ("data_tool_" + std::to_string(getpid()) + ".lab");
  const std::string body =
      "HMD_VERSION;\n\tM(H(3));\n\tSVECTOR(1, -2, 3);\n\tCOORDM(0, 0, 0, 0, 0, 0);\n"
      "\tDEV_ID(SCE)|CTG(CTG_POLY)|DRV(INI)|PRIM_TYPE(TRI|IIP);\n\tTERMINATE;\n";
  {
    FILE* file = std::fopen(lab.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "#include<hmd/hmd.def>\n%s", body.c_str());
    std::fclose(file);
  }
  const auto [output, status] = RunCommand("cpp -P -I '" + Start().string() + "' '" + lab.string() + "'");
  fs::remove(lab);
  EXPECT_EQ(status, 0) << output;
  const auto withoutBlanks = [](const std::string& text) {
    std::string kept;
    for (const char c : text)
      if (c != ' ' && c != '\t') kept += c;
    return kept;
  };
  EXPECT_EQ(withoutBlanks(output), withoutBlanks(body));
}

// The editor's sounds, read by the engine's WAV reader: PCM, 16-bit mono, a click of
// 0.05 s and a crowd loop of 3 s, neither of them silent.
TEST(DataTool, TheEditorSoundsReadAsWaves) {
  for (const auto& [file, seconds] : {std::pair{"Button.wav", 0.05}, std::pair{"football.wav", 3.0}}) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> wav = ReadBytes(Start() / "football" / file);
    WaveFormat* format = nullptr;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(Sound_WaveReadMemory(wav.data(), static_cast<int>(wav.size()), &format, &data, &size), SOUND_WAVE_OK);
    EXPECT_EQ(format->formatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format->channels, 1);
    EXPECT_EQ(format->bitsPerSample, 16);
    EXPECT_NEAR(size / static_cast<double>(format->avgBytesPerSec), seconds, 0.001);
    int loud = 0;  // not silence
    for (uint32_t i = 0; i + 1 < size; i += 2) loud += std::abs(static_cast<int16_t>(data[i] | data[i + 1] << 8)) > 3000;
    EXPECT_GT(loud, 10);
    Mem_Free(format);
    Mem_Free(data);
  }
}
