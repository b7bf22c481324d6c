// Objects as retained meshes with their textures, models copied from and to meshes, ".msh"
// textures through the callback, ".x" saving, and names from files with '\' and any case.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "File.h"
#include "LwTestSupport.h"
#include "common/FailingWrites.h"
#include "anim.h"
#include "lw.h"
#include "lws.h"
#include "mesh.h"
#include "platform/scene/SceneLayer.h"

using platform::Result;
using namespace platform::scene;

namespace {

// A texture callback that records every name it is asked for and delivers a small picture
// for each, except the names it is told to refuse.
struct FakeTextures {
  std::vector<std::string> asked;
  std::vector<std::string> refused;
  std::vector<Texture*> made;  // one reference kept here, to watch what the models hold

  static Result Load(const char* name, void* arg, Texture** out) {
    FakeTextures* self = static_cast<FakeTextures*>(arg);
    // The name is noted before the refusals are looked at, so asked also holds the names that were
    // turned down.
    self->asked.push_back(name);
    for (const std::string& refused : self->refused)
      if (refused == name) return Result::SceneFileNotFound;
    TextureImage image;
    image.width = image.height = 2;
    image.depth = 32;
    image.rgb = true;
    // Two pixels of 32 bits make 8 bytes a line, and two lines make the 16 bytes of pixel data
    // below. The image carries no name, so the names that tests read from these textures were
    // given by the code that called back.
    image.bytesPerLine = 8;
    image.pixels.assign(16, 0x80);
    image.redMask = 0xFF0000, image.greenMask = 0xFF00, image.blueMask = 0xFF;
    *out = Texture::CreateFromImage(image);
    (*out)->AddRef();
    // The reference from CreateFromImage goes to the caller through out; the one added above
    // belongs to this list. It keeps the texture alive for the reference counts the tests read and
    // is released in the destructor.
    self->made.push_back(*out);
    return Result::Ok;
  }
  ~FakeTextures() {
    for (Texture* texture : made) texture->Release();
  }
};

class RetainedTest : public testing::Test {
 protected:
  void SetUp() override {
    live_ = lwtest::LiveBlocks();
    rm_ = SceneLayer::Create();
  }
  void TearDown() override {
    // The models and the mesh let go of what they hold before the scene layer is released, and the
    // block count is compared last. The textures_ member is destroyed after this function, so its
    // own references outlast all of them.
    Model_Free(&model_);
    Model_Free(&other_);
    if (mesh_ != nullptr) mesh_->Release();
    rm_->Release();
    EXPECT_EQ(lwtest::LiveBlocks(), live_);
  }
  Mesh* Load(const std::string& sample, uint32_t flags = 0) {
    std::string name = lwtest::Sample(sample);
    // mesh_ is overwritten without a release, so a test that loads a second time releases the
    // first mesh itself. The returned pointer is the same one and is released by TearDown.
    mesh_ = Lw_LoadObject(name.data(), rm_, FakeTextures::Load, &textures_, flags);
    return mesh_;
  }
  std::string GroupTextureName(const Mesh* mesh, int group) {
    Texture* texture = nullptr;
    // GetGroupTexture hands out a reference, which is given back once the name has been copied.
    // The "(none)" for a group without a texture keeps it apart from a texture whose name is
    // empty.
    mesh->GetGroupTexture(group, &texture);
    if (texture == nullptr) return "(none)";
    const std::string name = texture->GetName();
    texture->Release();
    return name;
  }

  SceneLayer* rm_ = nullptr;
  Mesh* mesh_ = nullptr;
  Model model_ = {};
  Model other_ = {};
  FakeTextures textures_;
  uint32_t live_ = 0;
};

TEST_F(RetainedTest, StockObjectsAskForTheirTexturesByFileName) {
  struct Case {
    const char* sample;
    std::vector<std::string> asked;
    std::vector<std::string> groupTextures;
  };
  const Case cases[] = {
      {"crate", {"crate.bmp"}, {"crate.bmp"}},
      // "NULL" asks for nothing; a folder in the side file's name is dropped.
      {"torso", {"torso_front.bmp", "torso_back.bmp"}, {"(none)", "torso_front.bmp", "torso_back.bmp"}},
      {"uvchunks", {"box.bmp", "lid.bmp"}, {"box.bmp", "lid.bmp"}},
      {"multi", {"grid.bmp", "photo.bmp"}, {"grid.bmp", "photo.bmp", "(none)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    // The callback object serves all cases, so its list is emptied to compare the names of one
    // object alone, in the order they were asked for.
    textures_.asked.clear();
    ASSERT_NE(Load(c.sample), nullptr);
    EXPECT_STREQ(mesh_->GetName(), c.sample);
    EXPECT_EQ(textures_.asked, c.asked);
    ASSERT_EQ(mesh_->GetGroupCount(), c.groupTextures.size());
    for (size_t g = 0; g < c.groupTextures.size(); g++) {
      EXPECT_EQ(GroupTextureName(mesh_, static_cast<int>(g)), c.groupTextures[g]) << g;
      // Masking leaves the other mapping bits open; the check asks for the perspective bit and
      // nothing else.
      EXPECT_EQ(mesh_->GetGroupMapping(static_cast<int>(g)) & Mapping::PerspectiveCorrect, Mapping::PerspectiveCorrect);
    }
    mesh_->Release();
    // TearDown releases mesh_ when it is not null, so the pointer is cleared to avoid a second
    // release of the last mesh.
    mesh_ = nullptr;
  }
}

TEST_F(RetainedTest, ARefusedTextureLeavesItsGroupUntextured) {
  textures_.refused = {"lid.bmp"};
  // A refusal by the callback does not fail the load: the mesh still comes, with its other texture
  // in place.
  ASSERT_NE(Load("uvchunks"), nullptr);
  EXPECT_EQ(GroupTextureName(mesh_, 0), "box.bmp");
  EXPECT_EQ(GroupTextureName(mesh_, 1), "(none)");
}

TEST_F(RetainedTest, MaterialsAndColoursFollowTheSurfacesUnlessDefaultsAreAsked) {
  // The crate's surface: colour (180, 140, 90), specular 64/256, glossiness 40/256.
  ASSERT_NE(Load("crate"), nullptr);
  Material* material = nullptr;
  mesh_->GetGroupMaterial(0, &material);
  ASSERT_NE(material, nullptr);
  float r, g, b;
  material->GetSpecular(&r, &g, &b);
  EXPECT_FLOAT_EQ(r, 0.25f);
  EXPECT_FLOAT_EQ(material->GetPower(), 40.0f / 256);
  material->Release();
  // The mask drops the top byte and compares the colour alone. 0xB4, 0x8C and 0x5A are 180, 140
  // and 90, and the surface's 64 / 256 is the 0.25 found above.
  EXPECT_EQ(mesh_->GetGroupColor(0) & 0xFFFFFF, 0xB48C5Au);
  mesh_->Release();

  ASSERT_NE(Load("crate", LW_FLAG_DEFAULT_MATERIALS), nullptr);
  mesh_->GetGroupMaterial(0, &material);
  material->GetSpecular(&r, &g, &b);
  EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_FLOAT_EQ(material->GetPower(), 0.0f);
  material->Release();
  EXPECT_EQ(mesh_->GetGroupColor(0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(RetainedTest, WithoutACallbackTexturesComeFromTheSceneLayer) {
  // The object names its pictures without a folder, so the scene layer needs a search path to find
  // them once no callback delivers them.
  rm_->SetSearchPath((std::string(VEXO_STAGE_DIR) + "/reader/samples").c_str());
  std::string name = lwtest::Sample("multi");
  mesh_ = Lw_LoadObject(name.data(), rm_, nullptr, nullptr, 0);
  ASSERT_NE(mesh_, nullptr);
  EXPECT_EQ(GroupTextureName(mesh_, 0), "grid.bmp");
  EXPECT_EQ(GroupTextureName(mesh_, 1), "photo.bmp");
  EXPECT_EQ(GroupTextureName(mesh_, 2), "(none)");
}

TEST_F(RetainedTest, MissingFilesAndScenesGiveNoMesh) {
  std::string name = lwtest::ScratchPath("nothing_here");
  EXPECT_EQ(Lw_LoadObject(name.data(), rm_, nullptr, nullptr, 0), nullptr);
  name = lwtest::Sample("crate");
  // The object exists this time; the missing scene layer alone makes the call answer null.
  EXPECT_EQ(Lw_LoadObject(name.data(), nullptr, nullptr, nullptr, 0), nullptr);
}

TEST_F(RetainedTest, AMeshCopiesIntoTheSameModelAndBack) {
  std::string name = lwtest::Sample("multi");
  // The same object is read twice by different ways: straight into other_, and as a mesh that is
  // then copied into model_. Faces and vertices must agree to the byte.
  ASSERT_TRUE(Lw_LoadModel(name.data(), &other_, 0));
  ASSERT_NE(Load("multi"), nullptr);
  ASSERT_TRUE(Model_FromD3DRMMesh(&model_, mesh_));
  ASSERT_EQ(model_.groupCount, other_.groupCount);
  for (uint32_t g = 0; g < model_.groupCount; g++) {
    SCOPED_TRACE(g);
    const ModelGroup& a = model_.groups[g];
    const ModelGroup& b = other_.groups[g];
    ASSERT_EQ(a.vertexCount, b.vertexCount);
    ASSERT_EQ(a.faceDataLength, b.faceDataLength);
    EXPECT_EQ(a.faceCount, b.faceCount);
    EXPECT_EQ(std::memcmp(a.faceData, b.faceData, a.faceDataLength * 4), 0);
    EXPECT_EQ(std::memcmp(a.vertices, b.vertices, a.vertexCount * sizeof(ModelVertex)), 0);
    const ModelMaterial& m = model_.materials[g];
    const ModelMaterial& n = other_.materials[g];
    EXPECT_FLOAT_EQ(m.specular[0], n.specular[0]);
    EXPECT_FLOAT_EQ(m.power, n.power);
    EXPECT_FLOAT_EQ(m.emissive[2], n.emissive[2]);
    // A mesh group keeps its colour in 8 bits a channel, so a value may move by up to half a step,
    // 0.5 / 255, on its way through the mesh.
    for (int i = 0; i < 3; i++) EXPECT_NEAR(m.colour[i], n.colour[i], 0.5f / 255);
    EXPECT_NE(m.material, nullptr);
  }
  // The copies hold references on the mesh's textures.
  EXPECT_EQ(model_.materials[0].texture, textures_.made[0]);
  EXPECT_EQ(textures_.made[0]->GetRefCount(), 3u);  // the test, the mesh, the model
  EXPECT_EQ(model_.materials[2].texture, nullptr);

  Mesh* back = Model_ToD3DRMMesh(&model_, rm_);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetGroupCount(), 3u);
  Texture* texture = nullptr;
  back->GetGroupTexture(1, &texture);
  // The new mesh uses the very texture object the callback made, not a copy of it. The reference
  // from GetGroupTexture is released below, or the count checked at the end would be off for that
  // texture.
  EXPECT_EQ(texture, textures_.made[1]);
  texture->Release();
  back->Release();
  Model_Free(&model_);
  // With the second mesh and the model gone, the test's reference and that of mesh_ remain, which
  // shows that Model_Free gave back the one the model had taken.
  EXPECT_EQ(textures_.made[0]->GetRefCount(), 2u);
  EXPECT_EQ(model_.groups, nullptr);
  EXPECT_EQ(model_.groupCount, 0u);
}

TEST_F(RetainedTest, AMeshWithoutGroupsCopiesIntoNothing) {
  Mesh* empty = rm_->CreateMesh();
  // A mesh without groups is refused like a null mesh, so a caller has no empty model to deal with
  // after a true answer.
  EXPECT_FALSE(Model_FromD3DRMMesh(&model_, empty));
  EXPECT_FALSE(Model_FromD3DRMMesh(&model_, nullptr));
  empty->Release();
}

TEST_F(RetainedTest, AGroupWithoutMaterialKeepsItsTextureAndColour) {
  ASSERT_NE(Load("crate"), nullptr);
  // Removing the material leaves the group's colour and texture, which the mesh keeps apart from
  // it. The copy then has a specular and a power of 0, not the full specular of the default
  // material.
  mesh_->SetGroupMaterial(0, nullptr);
  ASSERT_TRUE(Model_FromD3DRMMesh(&model_, mesh_));
  const ModelMaterial& m = model_.materials[0];
  EXPECT_EQ(m.material, nullptr);
  EXPECT_EQ(m.specular[0], 0.0f);
  EXPECT_EQ(m.power, 0.0f);
  EXPECT_NE(m.texture, nullptr);
  EXPECT_NEAR(m.colour[0], 180.0f / 255, 1e-6);
}

TEST_F(RetainedTest, MshTexturesGoThroughTheCallbackForEveryGroup) {
  ASSERT_NE(Load("multi"), nullptr);
  ASSERT_TRUE(Model_FromD3DRMMesh(&model_, mesh_));
  const std::string path = lwtest::ScratchPath("multi.msh");
  ASSERT_TRUE(Model_WriteMsh(&model_, path.c_str()));
  // The load above has already asked for names, so the list is emptied and holds just the calls
  // made while reading the .msh file.
  textures_.asked.clear();
  textures_.refused = {"photo.bmp"};
  ASSERT_TRUE(Model_ReadMsh(&other_, path.c_str(), rm_, FakeTextures::Load, &textures_));
  // The third group has no texture and is saved with an empty name, which is offered to the
  // callback like the others. A callback for .msh files must therefore be ready for an empty name.
  EXPECT_EQ(textures_.asked, (std::vector<std::string>{"grid.bmp", "photo.bmp", ""}));
  ASSERT_NE(other_.materials[0].texture, nullptr);
  EXPECT_STREQ(other_.materials[0].texture->GetName(), "grid.bmp");
  EXPECT_EQ(other_.materials[1].texture, nullptr);
  // The empty name was offered and delivered: that texture carries the empty name.
  ASSERT_NE(other_.materials[2].texture, nullptr);
  EXPECT_STREQ(other_.materials[2].texture->GetName(), "");
  // Reading fills in the material values but makes no material object, so this pointer stays null
  // even with a scene layer at hand.
  EXPECT_EQ(other_.materials[0].material, nullptr);
}

// A model read back from a .msh file shows the material values and colours it was saved
// with, as the object it came from: the crate's surface has colour (180, 140, 90), specular
// 64/256 and glossiness 40/256, and no luminosity.
TEST_F(RetainedTest, AMeshFileShowsTheMaterialsItWasSavedWith) {
  ASSERT_NE(Load("crate"), nullptr);
  ASSERT_TRUE(Model_FromD3DRMMesh(&model_, mesh_));
  const std::string path = lwtest::ScratchPath("crate.msh");
  ASSERT_TRUE(Model_WriteMsh(&model_, path.c_str()));
  ASSERT_TRUE(Model_ReadMsh(&other_, path.c_str(), rm_, FakeTextures::Load, &textures_));
  // The model read from the file has no material objects, so the values checked below come from a
  // material built out of the stored numbers. The colour 0xB48C5A also has to survive the way to
  // floats and back to 8 bits.
  Mesh* back = Model_ToD3DRMMesh(&other_, rm_);
  ASSERT_NE(back, nullptr);
  Material* material = nullptr;
  back->GetGroupMaterial(0, &material);
  ASSERT_NE(material, nullptr);
  float r, g, b;
  material->GetSpecular(&r, &g, &b);
  EXPECT_FLOAT_EQ(r, 64.0f / 256);
  EXPECT_FLOAT_EQ(b, 64.0f / 256);
  material->GetEmissive(&r, &g, &b);
  EXPECT_FLOAT_EQ(g, 0.0f);
  EXPECT_FLOAT_EQ(material->GetPower(), 40.0f / 256);
  material->Release();
  EXPECT_EQ(back->GetGroupColor(0) & 0xFFFFFF, 0xB48C5Au);
  back->Release();
}

// The vertex of every face corner, face after face.
std::vector<ModelVertex> Corners(const ModelGroup& group) {
  std::vector<ModelVertex> corners;
  // One cursor runs through the face data of the whole group and is not set back between faces.
  // The words 3, 0, 1, 2 give the vertices 0, 1 and 2.
  uint32_t word = 0;
  for (uint32_t f = 0; f < group.faceCount; f++) {
    // Faces of a fixed size have no count word, so the cursor moves past a count only when
    // verticesPerFace is 0. Reading one in the other case would take an index for a count and
    // shift every face after it.
    const uint32_t count = group.verticesPerFace != 0 ? group.verticesPerFace : group.faceData[word++];
    for (uint32_t j = 0; j < count; j++) corners.push_back(group.vertices[group.faceData[word++]]);
  }
  return corners;
}

TEST_F(RetainedTest, ASavedXFileReloadsTheSameGroups) {
  ASSERT_NE(Load("torso"), nullptr);
  const std::string path = lwtest::ScratchPath("torso.x");
  ASSERT_TRUE(Model_SaveX(mesh_, rm_, path.c_str()));
  MeshBuilder* builder = rm_->CreateMeshBuilder();
  textures_.asked.clear();
  ASSERT_EQ(builder->Load(XSource::FromFile(path.c_str()), FakeTextures::Load, &textures_), Result::Ok);
  // The saved file names the two textures in group order and has nothing to ask for the group
  // without one.
  EXPECT_EQ(textures_.asked, (std::vector<std::string>{"torso_front.bmp", "torso_back.bmp"}));
  ASSERT_TRUE(Model_FromD3DRMMesh(&model_, mesh_));
  Mesh* reloaded = nullptr;
  ASSERT_EQ(builder->CreateMesh(&reloaded), Result::Ok);
  // The copy does not depend on the mesh it came from, so both the mesh and the builder can be
  // released before other_ is compared.
  ASSERT_TRUE(Model_FromD3DRMMesh(&other_, reloaded));
  reloaded->Release();
  builder->Release();
  ASSERT_EQ(other_.groupCount, model_.groupCount);
  for (uint32_t g = 0; g < model_.groupCount; g++) {
    SCOPED_TRACE(g);
    // The file may number the vertices its own way: faces are compared corner by corner.
    const std::vector<ModelVertex> a = Corners(model_.groups[g]);
    const std::vector<ModelVertex> b = Corners(other_.groups[g]);
    EXPECT_EQ(other_.groups[g].faceCount, model_.groups[g].faceCount);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
      for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(a[i].position[k], b[i].position[k], 1e-5);
        EXPECT_NEAR(a[i].normal[k], b[i].normal[k], 1e-5);
      }
      EXPECT_NEAR(a[i].tu, b[i].tu, 1e-5);
      EXPECT_NEAR(a[i].tv, b[i].tv, 1e-5);
    }
    EXPECT_NEAR(other_.materials[g].colour[0], model_.materials[g].colour[0], 1.0f / 255);
    // The reload gets new textures from the callback, so the pointers differ even where all is
    // well; the check is whether each group has one or not.
    EXPECT_EQ(other_.materials[g].texture == nullptr, model_.materials[g].texture == nullptr);
  }
}

TEST_F(RetainedTest, SavingXAnswersWhetherTheFileWasWritten) {
  ASSERT_NE(Load("cube"), nullptr);
  EXPECT_FALSE(Model_SaveX(mesh_, rm_, "/nonexistent-folder/cube.x"));
  // A null mesh is refused even though the path can be written, while the case before it has a
  // good mesh and a folder that does not exist.
  EXPECT_FALSE(Model_SaveX(nullptr, rm_, lwtest::ScratchPath("none.x").c_str()));
  EXPECT_TRUE(Model_SaveX(mesh_, rm_, lwtest::ScratchPath("cube.x").c_str()));
}

// A save that cannot be written whole (a full disk) answers false and the old file stays; so
// it does when the writer is killed in the middle. (The killed child is a fork of the test.)
TEST_F(RetainedTest, SavingXThatFailsOrIsKilledKeepsTheOldFile) {
  // The child has to go on from the fork with the loaded mesh in hand. The "threadsafe" style
  // would start the test over in it, loading the mesh and writing the old file again.
  GTEST_FLAG_SET(death_test_style, "fast");
  ASSERT_NE(Load("cube"), nullptr);
  const std::string path = lwtest::ScratchPath("kept.x");
  writetest::WriteFile(path, writetest::OldContent());
  // The saved cube has to be longer than 100 bytes for the limit to strike; a shorter file would
  // be written whole and the call would answer true.
  EXPECT_FALSE(writetest::WithWritesFailingPast(100, [&] { return Model_SaveX(mesh_, rm_, path.c_str()); }));
  EXPECT_EQ(writetest::ReadFile(path), writetest::OldContent());
  EXPECT_EXIT((writetest::KillWritesPast(100), Model_SaveX(mesh_, rm_, path.c_str()), std::exit(0)),
              testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(writetest::ReadFile(path), writetest::OldContent());
  EXPECT_TRUE(Model_SaveX(mesh_, rm_, path.c_str()));
  // Searching backwards from position 0 can match at the start alone, so this asks whether the
  // file begins with the "xof " mark of an .x file.
  EXPECT_EQ(writetest::ReadFile(path).rfind("xof ", 0), 0u);
}

// Names from data: '\' separates folders and any case finds the file; a file written keeps
// the name as given.
TEST(LibFileNames, BackslashesAndCaseFindTheFile) {
  const std::filesystem::path folder = lwtest::Scratch() / "Names" / "Sub";
  std::filesystem::create_directories(folder);
  lwtest::WriteText("Names/Sub/Picture.BMP", "bmp");
  const std::string base = lwtest::Scratch().string();
  // The three spellings are the exact name, backslashes with the wrong case, and both separators
  // mixed. Each has to open the one file on disk, whose folder and file names are in mixed case.
  for (const std::string& name :
       {base + "/Names/Sub/Picture.BMP", base + "\\names\\SUB\\picture.bmp", base + "/NAMES/sub\\PICTURE.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(LibFile_Exists(name.c_str()));
    FILE* file = LibFile_Open(name.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // The buffer is zeroed and one larger than the read, so the three bytes form a terminated
    // string.
    char text[4] = {};
    EXPECT_EQ(LibFile_Read(text, 1, 3, file), 3u);
    EXPECT_STREQ(text, "bmp");
    LibFile_Close(file);
  }
  EXPECT_FALSE(LibFile_Exists((base + "/names/sub/other.bmp").c_str()));
}

TEST(LibFileNames, AFileWrittenNeverLandsOnAnotherDifferingInCase) {
  std::filesystem::create_directories(lwtest::Scratch() / "Written");
  lwtest::WriteText("Written/Model.msh", "keep");
  const std::string base = lwtest::Scratch().string();
  // A lookup that ignored case for the last part as well would find Model.msh here and overwrite
  // its "keep". The test needs a file system that tells the two names apart.
  FILE* file = LibFile_Open((base + "\\written\\model.msh").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  LibFile_Write("new", 1, 3, file);
  // The file is closed before it is read back, so that bytes still buffered have reached the disk.
  LibFile_Close(file);
  // The folder was matched, the file name kept as given.
  const std::vector<uint8_t> kept = lwtest::ReadBytes(base + "/Written/Model.msh");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep");
  const std::vector<uint8_t> written = lwtest::ReadBytes(base + "/Written/model.msh");
  EXPECT_EQ(std::string(written.begin(), written.end()), "new");
}

TEST(LibFileNames, SideFilesAreFoundWhateverTheirCase) {
  // The object's side file named in other case than the object: its coordinates still come.
  const std::string folder = (lwtest::Scratch() / "Case").string();
  std::filesystem::create_directories(folder);
  // Existing files are overwritten because the copy would otherwise fail when a scratch folder
  // still holds them.
  std::filesystem::copy_file(lwtest::Sample("multi.lwo"), folder + "/multi.lwo",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(lwtest::Sample("multi.uv"), folder + "/MULTI.UV",
                             std::filesystem::copy_options::overwrite_existing);
  Model model = {};
  std::string name = folder + "\\multi";
  ASSERT_TRUE(Lw_LoadModel(name.data(), &model, 0));
  ASSERT_EQ(model.groupCount, 3u);
  ASSERT_NE(model.materials[0].textureName, nullptr);
  EXPECT_STREQ(model.materials[0].textureName, "grid.bmp");
  Model_Free(&model);
}

}  // namespace

namespace {

// The tool's stock objects and scenes: every object loads as a mesh whose textures are all
// found (in its own folder or the tool's picture folders, names matched ignoring case), and
// every scene builds its hierarchy, gives its named objects their meshes and poses.
struct FolderTextures {
  std::vector<std::string> folders;
  std::vector<std::string> missing;

  static Result Load(const char* name, void* arg, Texture** out) {
    FolderTextures* self = static_cast<FolderTextures*>(arg);
    // The folders are tried in order and the first that yields a texture wins, so the caller puts
    // the preferred folder first. A name goes into missing once all of them have failed.
    for (const std::string& folder : self->folders) {
      char resolved[LIBFILE_NAME_SIZE];
      LibFile_ResolveName((folder + "/" + name).c_str(), resolved, sizeof resolved, true);
      if ((*out = Texture::Load(resolved)) != nullptr) return Result::Ok;
    }
    self->missing.push_back(name);
    return Result::SceneFileNotFound;
  }
};

std::vector<std::filesystem::path> StockFiles(const char* extension) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(VEXO_STAGE_DIR) + "/reader"))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  return files;
}

TEST(StockModels, EveryObjectLoadsWithItsTextures) {
  const uint32_t live = lwtest::LiveBlocks();
  SceneLayer* rm = SceneLayer::Create();
  const std::vector<std::filesystem::path> objects = StockFiles(".lwo");
  // The minimum keeps the test from passing on an empty or wrong folder, where the loop below
  // would have nothing to check.
  ASSERT_GE(objects.size(), 30u);
  for (const std::filesystem::path& path : objects) {
    SCOPED_TRACE(path.string());
    FolderTextures textures;
    // The object's own folder comes first, so a picture beside it is preferred to one of the same
    // name elsewhere. The callback object is new for each path, which ties the missing names to
    // one object.
    textures.folders = {path.parent_path().string(), std::string(VEXO_STAGE_DIR) + "/reader",
                        std::string(VEXO_STAGE_DIR) + "/reader/samples", std::string(VEXO_STAGE_DIR) + "/reader/football"};
    std::string name = path.string();
    Mesh* mesh = Lw_LoadObject(name.data(), rm, FolderTextures::Load, &textures, 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->GetGroupCount(), 0u);
    EXPECT_EQ(textures.missing, std::vector<std::string>{});
    mesh->Release();
  }
  rm->Release();
  EXPECT_EQ(lwtest::LiveBlocks(), live);
}

TEST(StockModels, EveryScenePosesItsObjects) {
  SceneLayer* rm = SceneLayer::Create();
  for (const std::filesystem::path& path : StockFiles(".lws")) {
    SCOPED_TRACE(path.string());
    SceneFile scene = {};
    SceneAnimation* animation = Scene_LoadAnimation(&scene, path.string().c_str(), 0, rm);
    ASSERT_NE(animation, nullptr);
    ASSERT_GT(animation->objectCount, 0);
    Anim_AddVisuals(animation, rm, Anim_LoadObjectFile, path.parent_path().string().c_str(), nullptr, nullptr, 0);
    // An object with a file name gets one visual on its frame; one without, which just groups or
    // moves others, gets none.
    for (int32_t i = 0; i < animation->objectCount; i++)
      EXPECT_EQ(animation->objectFrames[i]->GetVisuals().size(), animation->objects[i].fileName != nullptr ? 1u : 0u)
          << animation->objects[i].fileName;
    Anim_LoadObjects(&scene, animation, rm, nullptr);
    Anim_GetSceneInfo(&scene, animation);
    Frame* camera = rm->CreateFrame(nullptr);
    // Every object with keys takes its first key's position at its first key's frame.
    for (int32_t i = 0; i < animation->objectCount; i++) {
      const SceneObject& object = animation->objects[i];
      if (object.keyCount == 0) continue;
      // The time is set before the pivot is looked at, so this call is also exercised for the
      // objects whose position is not compared.
      Anim_SetTime(animation, static_cast<float>(object.keys[0].frame), camera, ANIM_CAMERA | ANIM_OBJECTS | ANIM_LIGHTS);
      // With a pivot the frame's offset need not equal the key's position, so the comparison is
      // left to objects that turn about their origin. Row 3 of the local transform holds the
      // offset from the parent frame.
      if (object.pivot[0] != 0 || object.pivot[1] != 0 || object.pivot[2] != 0) continue;
      for (int k = 0; k < 3; k++)
        EXPECT_FLOAT_EQ(animation->objectFrames[i]->GetLocalTransform().m[3][k], object.keys[0].position[k]);
    }
    camera->Release();
    // The camera frame, the animation and the scene are given back in each round, while the scene
    // layer they were made with is released after the last one.
    Anim_Free(animation);
    Scene_Free(&scene);
  }
  rm->Release();
}

}  // namespace
