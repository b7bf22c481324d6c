// Whole-file writes through a temporary file and a rename: the new content lands only when
// every write, the flush and the close succeeded; a failing or killed writer leaves the old
// file as it was. The registry store and the external-program pipeline write this way.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/FailingWrites.h"
#include "platform/system/FileReplace.h"
#include "platform/system/Process.h"
#include "platform/system/System.h"

namespace {

namespace fs = std::filesystem;
using writetest::OldContent;
using writetest::ReadFile;
using writetest::WithWritesFailingPast;
using writetest::WriteFile;

// A fresh folder of the test's own in the system's temporary folder.
class Replace : public ::testing::Test {
 protected:
  void SetUp() override {
    // A death test's child is a fork of the test: it writes over the old file the test made.
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string pattern = (fs::temp_directory_path() / "vexo-replace-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    old_ = folder_ / "file.dat";
    WriteFile(old_, OldContent());
  }
  void TearDown() override {
    chmod(folder_.c_str(), 0755);
    fs::remove_all(folder_);
  }
  int FilesInFolder() const { return static_cast<int>(std::distance(fs::directory_iterator(folder_), {})); }

  fs::path folder_, old_;
};

TEST_F(Replace, ANewContentReplacesTheOldFileAndKeepsItsPermissions) {
  chmod(old_.c_str(), 0640);
  const std::string text = "new content\n";
  ASSERT_TRUE(platform::ReplaceFileWith(old_.string(), text.data(), text.size()));
  EXPECT_EQ(ReadFile(old_), text);
  struct stat info = {};
  ASSERT_EQ(stat(old_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(FilesInFolder(), 1);  // no temporary file stays

  // A new file gets the permissions a new file gets: 0666 less the mask.
  const mode_t mask = umask(022);
  ASSERT_TRUE(platform::ReplaceFileWith((folder_ / "fresh.dat").string(), "x", 1));
  umask(mask);
  ASSERT_EQ(stat((folder_ / "fresh.dat").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(Replace, AFailingWriteLeavesTheOldFileAndNoTemporaryFile) {
  const std::string text(10000, 'n');
  platform::ReplacingFile file;
  const bool committed = WithWritesFailingPast(100, [&] {
    if (!platform::BeginReplace(file, old_.string())) return true;
    platform::WriteReplace(file, text.data(), text.size());
    return platform::CommitReplace(file);
  });
  EXPECT_FALSE(committed);
  EXPECT_EQ(file.error, EFBIG);
  EXPECT_EQ(ReadFile(old_), OldContent());
  EXPECT_EQ(FilesInFolder(), 1);
}

// Small files are written only when the buffer is flushed at the close: the failure shows there.
TEST_F(Replace, AFailureAtTheFlushIsReportedAsWell) {
  platform::ReplacingFile file;
  const bool committed = WithWritesFailingPast(10, [&] {
    if (!platform::BeginReplace(file, old_.string())) return true;
    std::fputs("twenty bytes of text", file.stream);  // buffered: nothing written yet
    return platform::CommitReplace(file);
  });
  EXPECT_FALSE(committed);
  EXPECT_EQ(ReadFile(old_), OldContent());
}

TEST_F(Replace, AFolderThatCannotBeWrittenLeavesTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  chmod(folder_.c_str(), 0555);
  platform::ReplacingFile file;
  EXPECT_FALSE(platform::BeginReplace(file, old_.string()));
  EXPECT_EQ(file.error, EACCES);
  EXPECT_FALSE(platform::ReplaceFileWith(old_.string(), "x", 1));
  EXPECT_EQ(ReadFile(old_), OldContent());
}

TEST_F(Replace, AFileThatCannotBeWrittenIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  chmod(old_.c_str(), 0444);
  EXPECT_FALSE(platform::ReplaceFileWith(old_.string(), "x", 1));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(ReadFile(old_), OldContent());
  EXPECT_FALSE(platform::ReplaceFileWith(folder_.string(), "x", 1));  // a folder is no file
}

// A device is written as it stands: renaming a file over /dev/full would put a plain file in
// the place of the device.
TEST_F(Replace, ADeviceIsWrittenAsItStandsAndNeverReplaced) {
  EXPECT_FALSE(platform::ReplaceFileWith("/dev/full", "x", 1));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(platform::ReplaceFileWith("/dev/null", "x", 1));
  for (const char* device : {"/dev/full", "/dev/null"}) {
    struct stat info = {};
    ASSERT_EQ(stat(device, &info), 0) << device;
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << device;
  }
}

TEST_F(Replace, AnAbandonedWriteLeavesTheOldFile) {
  platform::ReplacingFile file;
  ASSERT_TRUE(platform::BeginReplace(file, old_.string()));
  ASSERT_TRUE(platform::WriteReplace(file, "half", 4));
  platform::AbandonReplace(file);
  EXPECT_EQ(ReadFile(old_), OldContent());
  EXPECT_EQ(FilesInFolder(), 1);
}

TEST_F(Replace, ALinkStaysALinkAndItsTargetIsReplaced) {
  const fs::path link = folder_ / "link.dat";
  fs::create_symlink(old_, link);
  ASSERT_TRUE(platform::ReplaceFileWith(link.string(), "through the link", 16));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(old_), "through the link");
}

TEST_F(Replace, AWriterKilledInTheMiddleLeavesTheOldFile) {
  const std::string text(10000, 'n');
  EXPECT_EXIT(
      {
        writetest::KillWritesPast(100);
        platform::ReplaceFileWith(old_.string(), text.data(), text.size());
        std::exit(0);
      },
      testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(ReadFile(old_), OldContent());
}

// The registry store writes its key file whole: a failing write keeps every old value.
TEST_F(Replace, ARegistryWriteThatFailsKeepsTheOldValues) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string previous = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  const std::string key = "SOFTWARE\\Replace\\Test";
  ASSERT_TRUE(platform::RegistryWrite(key, "kept", "old value"));
  const std::string big(5000, 'v');
  EXPECT_FALSE(WithWritesFailingPast(100, [&] { return platform::RegistryWrite(key, "added", big); }));
  std::string value;
  EXPECT_TRUE(platform::RegistryRead(key, "kept", value));
  EXPECT_EQ(value, "old value");
  EXPECT_FALSE(platform::RegistryRead(key, "added", value));
  if (saved) setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

// A pipeline's output replaces the old file only when every program succeeded.
TEST_F(Replace, APipelineThatFailsLeavesTheOldOutput) {
  std::vector<platform::ProcessStatus> statuses;
  EXPECT_TRUE(platform::RunPipeline({{"sh", "-c", "echo partial; exit 3"}}, old_.string(), &statuses));
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].code, 3);
  EXPECT_EQ(ReadFile(old_), OldContent());
  EXPECT_TRUE(platform::RunPipeline({{"sh", "-c", "echo first"}, {"sh", "-c", "cat; exit 4"}}, old_.string(), &statuses));
  EXPECT_EQ(ReadFile(old_), OldContent());
  EXPECT_EQ(FilesInFolder(), 1);
  ASSERT_TRUE(platform::RunPipeline({{"sh", "-c", "echo whole"}}, old_.string(), &statuses));
  EXPECT_TRUE(statuses[0].Succeeded());
  EXPECT_EQ(ReadFile(old_), "whole\n");
  // Output that cannot be written whole (a full disk) fails the program and keeps the old file.
  WriteFile(old_, OldContent());
  WithWritesFailingPast(100, [&] {
    return platform::RunPipeline({{"sh", "-c", "head -c 5000 /dev/zero"}}, old_.string(), &statuses);
  });
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_FALSE(statuses[0].Succeeded());
  EXPECT_EQ(ReadFile(old_), OldContent());
}

}  // namespace
