// The PlayStation export commands: the label file written, the preprocessor and the label
// processor run from the start folder without a shell, their failures named in a box.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <sstream>
#include <vector>

#include "ReaderTestSupport.h"
#include "common/FailingWrites.h"
#include "hmd.h"
#include "platform/system/System.h"

using namespace readertest;
namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
}

class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    AnswerFiles({Stock("samples/crate.lwo")});
    reader::OnCommand(reader::CMD_LOAD_LWO);
    ASSERT_NE(reader::Viewer_State().currentMesh, nullptr);
    // A start folder of the test's own, with the stock definitions and, when a test
    // writes one, a label processor.
    folder_ = TempFolder();
    start_ = folder_ + "/start folder";
    fs::create_directories(start_ + "/hmd");
    fs::copy_file(Stock("hmd/hmd.def"), start_ + "/hmd/hmd.def");
    std::snprintf(saved_, sizeof(saved_), "%s", reader::Main_State().toolFolder);
    std::snprintf(reader::Main_State().toolFolder, sizeof(reader::Main_State().toolFolder), "%s", start_.c_str());
    boxes_ = platform::LastMessageBox().count;
  }
  void TearDown() override {
    std::snprintf(reader::Main_State().toolFolder, sizeof(reader::Main_State().toolFolder), "%s", saved_);
  }
  void Save(int command, const std::string& path) {
    AnswerFiles({path});
    reader::OnCommand(command);
  }
  int Boxes() const { return platform::LastMessageBox().count - boxes_; }
  // A fake label processor: a marker line, then what it read.
  void FakeLabp(const std::string& tail = "") { WriteScript(start_ + "/labp", "echo FAKE-HMD\ncat\n" + tail); }

  std::string folder_, start_;
  char saved_[1024] = "";
  int boxes_ = 0;
};

TEST_F(Export, BinaryHmdPipesThePreprocessedLabelsIntoTheLabelProcessor) {
  FakeLabp();
  Save(reader::CMD_SAVE_HMD, folder_ + "/a.HMD");
  const std::string hmd = ReadText(folder_ + "/a.hmd");
  EXPECT_EQ(hmd.rfind("FAKE-HMD\n", 0), 0u);
  EXPECT_NE(hmd.find("HMD_VERSION;"), std::string::npos);
  EXPECT_EQ(hmd.find("#include"), std::string::npos);  // the definitions were read
  EXPECT_EQ(hmd.find("# 1 \""), std::string::npos);     // no line markers
  EXPECT_FALSE(fs::exists(folder_ + "/a.lab"));
  EXPECT_EQ(Boxes(), 0);
}

TEST_F(Export, AMissingLabelProcessorIsReportedAndTheLabelsKept) {
  Save(reader::CMD_SAVE_HMD, folder_ + "/a.hmd");
  EXPECT_NE(platform::LastMessageBox().text.find("labp"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder_ + "/a.lab"));
  EXPECT_FALSE(fs::exists(folder_ + "/a.hmd"));
}

TEST_F(Export, AFailingLabelProcessorIsNamedItsOutputRemovedItsInputKept) {
  struct Case {
    const char* tail;
    const char* box;
  } cases[] = {{"exit 3\n", "labp failed with exit status 3"}, {"kill -9 $$\n", "labp was ended by signal 9"}};
  for (const Case& c : cases) {
    FakeLabp(c.tail);
    Save(reader::CMD_SAVE_HMD, folder_ + "/a.hmd");
    EXPECT_EQ(platform::LastMessageBox().text, c.box);
    EXPECT_TRUE(fs::exists(folder_ + "/a.lab")) << c.box;
    EXPECT_FALSE(fs::exists(folder_ + "/a.hmd")) << c.box;
    fs::remove(folder_ + "/a.lab");
  }
}

TEST_F(Export, ProcessedLabGoesThroughATemporaryFileAndTheStockDefinitions) {
  Save(reader::CMD_SAVE_LAB_PROCESSED, folder_ + "/b.lab");
  const std::string lab = ReadText(folder_ + "/b.lab");
  EXPECT_NE(lab.find("HMD_VERSION;"), std::string::npos);
  EXPECT_NE(lab.find("SVECTOR("), std::string::npos);
  EXPECT_EQ(lab.find("#include"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_ + "/b_tmp.lab"));
  EXPECT_EQ(Boxes(), 0);
}

TEST_F(Export, AFailingPreprocessorKeepsTheTemporaryLabels) {
  fs::remove(start_ + "/hmd/hmd.def");  // the include cannot be found
  Save(reader::CMD_SAVE_LAB_PROCESSED, folder_ + "/b.lab");
  EXPECT_EQ(platform::LastMessageBox().text.rfind("cpp failed with exit status", 0), 0u);
  EXPECT_TRUE(fs::exists(folder_ + "/b_tmp.lab"));
  EXPECT_FALSE(fs::exists(folder_ + "/b.lab"));
}

TEST_F(Export, UnprocessedLabRunsNothing) {
  Save(reader::CMD_SAVE_LAB, folder_ + "/c.LAB");
  const std::string lab = ReadText(folder_ + "/c.lab");
  EXPECT_EQ(lab.find("/* HMD label file"), 0u);
  EXPECT_NE(lab.find("#include<hmd/hmd.def>"), std::string::npos);
  EXPECT_EQ(Boxes(), 0);
}

TEST_F(Export, HostileNamesReachTheToolsWholeAndRunNothing) {
  FakeLabp();
  const std::string dir = folder_ + "/with blank";
  fs::create_directories(dir);
  const std::string name = "-x \"q\" 'a' $(touch pwned) `touch pwned2`; touch pwned3";
  Save(reader::CMD_SAVE_HMD, dir + "/" + name + ".hmd");
  EXPECT_TRUE(fs::exists(dir + "/" + name + ".hmd"));
  Save(reader::CMD_SAVE_LAB_PROCESSED, dir + "/" + name + ".lab");
  EXPECT_TRUE(fs::exists(dir + "/" + name + ".lab"));
  for (const char* p : {"pwned", "pwned2", "pwned3"}) {
    EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_FALSE(fs::exists(dir + "/" + p)) << p;
    EXPECT_FALSE(fs::exists(start_ + "/" + p)) << p;
  }
  EXPECT_EQ(Boxes(), 0);
}

// Failing tools leave the files of an earlier export as they were.
TEST_F(Export, FailingToolsLeaveTheOldOutput) {
  FakeLabp("exit 3\n");
  writetest::WriteFile(folder_ + "/a.hmd", writetest::OldContent());
  Save(reader::CMD_SAVE_HMD, folder_ + "/a.hmd");
  EXPECT_EQ(platform::LastMessageBox().text, "labp failed with exit status 3");
  EXPECT_EQ(writetest::ReadFile(folder_ + "/a.hmd"), writetest::OldContent());

  fs::remove(start_ + "/hmd/hmd.def");  // the preprocessor fails
  writetest::WriteFile(folder_ + "/b.lab", writetest::OldContent());
  Save(reader::CMD_SAVE_LAB_PROCESSED, folder_ + "/b.lab");
  EXPECT_EQ(platform::LastMessageBox().text.rfind("cpp failed with exit status", 0), 0u);
  EXPECT_EQ(writetest::ReadFile(folder_ + "/b.lab"), writetest::OldContent());
}

// Every name of an export comes from the name chosen in one way: the tools run on the label
// file the writer wrote, the output lands on the name chosen, and no other file is touched.
TEST_F(Export, NamesWithSeveralDotsNoneOrALeadingDotExportWhole) {
  FakeLabp();
  struct Case {
    int command;
    const char* chosen;
    std::vector<std::string> files;  // the folder afterwards, besides "keep.lab"
  } cases[] = {
      {reader::CMD_SAVE_HMD, "model.lab.hmd", {"model.lab.hmd"}},
      {reader::CMD_SAVE_HMD, "model.v2.HMD", {"model.v2.hmd"}},
      {reader::CMD_SAVE_HMD, "model", {"model.hmd"}},
      {reader::CMD_SAVE_HMD, ".model.hmd", {".model.hmd"}},
      {reader::CMD_SAVE_HMD, ".hmd", {".hmd"}},
      {reader::CMD_SAVE_LAB_PROCESSED, "b.v2.lab", {"b.v2.lab"}},
      {reader::CMD_SAVE_LAB_PROCESSED, "b", {"b.lab"}},
      {reader::CMD_SAVE_LAB_PROCESSED, ".b.lab", {".b.lab"}},
      {reader::CMD_SAVE_LAB, "u.v2.LAB", {"u.v2.lab"}},
      {reader::CMD_SAVE_LAB, "u", {"u.lab"}},
      {reader::CMD_SAVE_LAB, ".u.lab", {".u.lab"}},
  };
  for (const Case& c : cases) {
    const std::string dir = folder_ + "/case";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A label file of the user's own beside it, named as a careless export would write one.
    for (const char* name : {"keep.lab", "model.lab"}) writetest::WriteFile(dir + "/" + name, writetest::OldContent());
    const int boxes = Boxes();
    Save(c.command, dir + "/" + c.chosen);
    EXPECT_EQ(Boxes(), boxes) << c.chosen << ": " << platform::LastMessageBox().text;
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name == "keep.lab" || name == "model.lab") {
        EXPECT_EQ(writetest::ReadFile(entry.path()), writetest::OldContent()) << c.chosen << ": " << name;
        continue;
      }
      found.push_back(name);
      const std::string text = ReadText(entry.path().string());
      EXPECT_NE(text.find("HMD_VERSION"), std::string::npos) << c.chosen << ": " << name;
      if (c.command != reader::CMD_SAVE_LAB) EXPECT_EQ(text.find("#include"), std::string::npos) << name;
    }
    EXPECT_EQ(found, c.files) << c.chosen;
  }
}

TEST_F(Export, NothingHappensWithoutAMesh) {
  reader::ClearModel();
  const size_t asked = FileRequests().size();
  AnswerFiles({folder_ + "/d.lab"});
  reader::OnCommand(reader::CMD_SAVE_LAB);
  EXPECT_EQ(FileRequests().size(), asked);
  EXPECT_FALSE(fs::exists(folder_ + "/d.lab"));
}

}  // namespace


// The primitive headers of a label file (type, count, offset), its texture map section, and
// how many packets each mesh group wrote, with the label numbers taken out.
struct Primitives {
  std::vector<std::string> headers;
  std::string images;
  int groups = 0;
};

Primitives PrimitivesOf(const std::string& lab) {
  std::string text;
  for (size_t at = 0; at < lab.size();) {
    const size_t token = lab.find("Token_", at);
    const size_t end = token == std::string::npos ? lab.size() : token;
    text += lab.substr(at, end - at);
    if (token == std::string::npos) break;
    size_t name = token + 6;
    while (name < lab.size() && std::isalpha(static_cast<unsigned char>(lab[name]))) ++name;
    text += lab.substr(token, name - token);
    at = name;
    if (at < lab.size() && lab[at] == '_') ++at;
    while (at < lab.size() && std::isdigit(static_cast<unsigned char>(lab[at]))) ++at;
  }
  Primitives p;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line == "Token_PolyPrim:") {
      std::string header;
      for (int i = 0; i < 4 && std::getline(lines, line); ++i) header += line + "\n";
      p.headers.push_back(header);
    }
    if (line.rfind("/* Writing group no", 0) == 0) ++p.groups;
  }
  const size_t images = text.find("Token_ImagePrimSet:");
  if (images != std::string::npos) p.images = text.substr(images);
  return p;
}

// The stock crate as a LightWave object and as the .x file made of it: the same textured
// quads and the same texture map; likewise a .x file saved from the object (with the picture
// it names beside it) and a .msh file saved from the .x model.
TEST_F(Export, TheCrateExportsTheSamePrimitivesFromEveryFileKind) {
  Save(reader::CMD_SAVE_LAB, folder_ + "/lwo.lab");
  const Primitives lwo = PrimitivesOf(ReadText(folder_ + "/lwo.lab"));
  ASSERT_EQ(lwo.headers.size(), 1u);
  EXPECT_NE(lwo.headers[0].find("PRIM_TYPE(QUAD|IIP|TME|TILE);\n\tH(2);\n\tM(H(6));"), std::string::npos);
  EXPECT_FALSE(lwo.images.empty());
  Save(reader::CMD_SAVE_X, folder_ + "/saved.x");
  fs::copy_file(Stock("crate.bmp"), folder_ + "/crate.bmp");
  const struct {
    int command;
    std::string file;
    bool saveMsh;
  } loads[] = {{reader::CMD_LOAD_X, Stock("samples/crate.x"), true},
               {reader::CMD_LOAD_X, folder_ + "/saved.x", false},
               {reader::CMD_LOAD_MSH, folder_ + "/saved.msh", false}};
  for (const auto& load : loads) {
    SCOPED_TRACE(load.file);
    const platform::scene::Mesh* before = reader::Viewer_State().currentMesh;
    AnswerFiles({load.file});
    reader::OnCommand(load.command);
    ASSERT_NE(reader::Viewer_State().currentMesh, before);
    Save(reader::CMD_SAVE_LAB, folder_ + "/other.lab");
    const Primitives other = PrimitivesOf(ReadText(folder_ + "/other.lab"));
    EXPECT_EQ(other.headers, lwo.headers);
    EXPECT_EQ(other.groups, lwo.groups);
    EXPECT_EQ(other.images, lwo.images);
    if (load.saveMsh) Save(reader::CMD_SAVE_MSH, folder_ + "/saved.msh");
  }
  EXPECT_EQ(Boxes(), 0);
}
