// The file system: name rules, archive precedence, streams over archive entries and disk
// files, whole-file loaders, start-up and the unused-files report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DataFolder.h"
#include "common/FailingWrites.h"
#include "Error.h"
#include "Files.h"
#include "Memory.h"
#include "WadBuilder.h"
#include "platform/system/System.h"

namespace {

// On POSIX current_path() answers with symbolic links resolved, while DataFolder::Root() keeps the
// path as it was made. The two can differ where the temporary folder is itself a link, so expected
// absolute paths are built from here.
std::string Cwd() { return std::filesystem::current_path().string(); }

// A null answer becomes the text "<refused>", so a table can list refusals beside paths and no
// std::string is built from null.
std::string Verified(const char* name) {
  const char* path = File_VerifyFilename(name);
  return path ? path : "<refused>";
}

std::string LoadText(const char* name) {
  int size = -1;
  char* text = static_cast<char*>(File_LoadText(name, &size));
  if (!text) return "<none>";
  std::string out(text, static_cast<size_t>(size));
  // The size leaves out the terminator, which sits one byte behind the last counted one.
  EXPECT_EQ(text[size], '\0');
  Mem_Free(text);
  return out;
}

// A data folder with loose files and the archives 2 and 7 of the program "vexotest".
class FilesTest : public ::testing::Test {
 protected:
  // World\Foo.txt exists three times with different text, so what a test reads tells which source
  // answered. The archives must be on disk before File_Initialise, because no test opens them
  // itself. The stored names differ in case to exercise matching.
  void SetUp() override {
    folder.Write("Data/World/Foo.txt", "loose");
    folder.Write("Data/World/Only.txt", "only loose");
    folder.Write("vexotest2.wad", BuildWad({{"World\\Foo.txt", "from two"}, {"two.txt", "2"}}));
    folder.Write("vexotest7.wad", BuildWad({{"world\\foo.txt", "from seven", true}, {"lines.txt", "first\n\nlast"}}));
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
    // half-started file system.
    ASSERT_EQ(File_Initialise("vexotest", nullptr), 0);
  }
  // Built with the fixture, so the fresh folder is already current when SetUp writes. It is
  // destroyed after the body, which closes the archives before the folder is removed.
  DataFolder folder;
};

}  // namespace

// Plain names resolve below Data, and names starting with "@" below the folder above it. A ".."
// component is refused even where the result would stay inside, as in "a/../b".
TEST_F(FilesTest, NamesResolveInsideTheDataFolder) {
  const std::string data = Cwd() + "/Data";
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      {"\\World\\Foo.txt", data + "/World/Foo.txt"},
      {"World\\Foo.txt", data + "/World/Foo.txt"},
      {"World/Foo.txt", data + "/World/Foo.txt"},
      {".\\World\\.\\Foo.txt", data + "/World/Foo.txt"},
      {"world\\FOO.TXT", data + "/World/Foo.txt"},          // matched ignoring case
      {"WORLD\\missing.bmp", data + "/World/missing.bmp"},  // the folder matched, the rest as written
      {"Nowhere\\X.bmp", data + "/Nowhere/X.bmp"},
      {"@x.cfg", Cwd() + "/x.cfg"},
      {"@\\languages\\fr", Cwd() + "/languages/fr"},
      {"..\\x", "<refused>"},
      {"World\\..\\..\\x", "<refused>"},
      {"a/../b", "<refused>"},
      {"@..\\x", "<refused>"},
      {nullptr, "<refused>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "null");
    EXPECT_EQ(Verified(c.name), c.expected);
  }
}

TEST_F(FilesTest, RefusedNameGoesToTheErrorLog) {
  ASSERT_TRUE(Error_SetLogFiles(nullptr, nullptr, "errors.log", nullptr));
  EXPECT_EQ(File_Open("..\\secret", "r"), nullptr);
  // The log is closed before it is read back, so that buffered text has reached the file. The
  // searched text starts with a line break, so the entry has to begin a line of its own.
  Error_CloseLogs();
  const std::string log = DataFolder::Read(folder.User() / "errors.log");
  EXPECT_NE(log.find("\n3\t..\\secret\n"), std::string::npos) << log;
}

// The base matches ignoring case, but a separator must follow it: "Data2" merely shares its first
// letters, and the bare folder has nothing behind it. Both come back whole.
TEST_F(FilesTest, BaseFolderIsStrippedOnlyAtAWholeComponent) {
  const std::string data = Cwd() + "/Data";
  EXPECT_STREQ(File_StripBaseDirectory((data + "/World/Foo.txt").c_str()), "World/Foo.txt");
  EXPECT_STREQ(File_StripBaseDirectory((Cwd() + "/DATA/x").c_str()), "x");
  const std::string sibling = Cwd() + "/Data2/x";
  EXPECT_STREQ(File_StripBaseDirectory(sibling.c_str()), sibling.c_str());
  EXPECT_STREQ(File_StripBaseDirectory(data.c_str()), data.c_str());
  // With an empty base nothing is stripped, and the call answers 0. The real base is put back at
  // the end.
  EXPECT_EQ(File_SetBaseDirectory(""), 0);
  EXPECT_STREQ(File_StripBaseDirectory((data + "/x").c_str()), (data + "/x").c_str());
  EXPECT_EQ(File_SetBaseDirectory(data.c_str()), 1);
}

TEST_F(FilesTest, LaterArchiveWinsOverEarlierAndOverLooseFiles) {
  EXPECT_EQ(LoadText("World\\Foo.txt"), "from seven");
  EXPECT_EQ(LoadText("World\\Only.txt"), "only loose");
  // The argument is a slot, not the number in the archive's name: archive 2 was the first one
  // found and sits in slot 0. lines.txt is in archive 7 and so becomes invisible until -1 brings
  // back the full search.
  File_SetCurrentWad(0);  // archive 2 alone
  EXPECT_EQ(LoadText("world/foo.txt"), "from two");
  EXPECT_EQ(LoadText("lines.txt"), "<none>");
  File_SetCurrentWad(-1);
  File* file = File_Open("World\\Foo.txt", "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(File_GetKind(file), FILE_KIND_WAD);
  File_Close(file);
}

// After the write three versions exist side by side: the new one in the user folder, the untouched
// loose one and the archive's. Reading still prefers the archive, so a written file does not hide
// an entry of the same name.
TEST_F(FilesTest, WritingNeverLooksAtTheArchives) {
  File* file = File_Open("World\\Foo.txt", "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(File_GetKind(file), FILE_KIND_DISK);
  EXPECT_EQ(File_PrintF(file, "%s %d", "written", 7), 0);
  File_Close(file);
  EXPECT_EQ(DataFolder::Read(folder.User() / "World/Foo.txt"), "written 7");
  EXPECT_EQ(DataFolder::Read(folder.Data() / "World/Foo.txt"), "loose");
  EXPECT_EQ(LoadText("World\\Foo.txt"), "from seven");
  // two.txt exists just in archive 2, so the answer depends on the mode alone: reading finds the
  // entry, appending goes to disk, and an empty mode is an error.
  EXPECT_EQ(File_CheckKind((Cwd() + "/Data/two.txt").c_str(), "r"), FILE_KIND_WAD);
  EXPECT_EQ(File_CheckKind((Cwd() + "/Data/two.txt").c_str(), "a"), FILE_KIND_DISK);
  EXPECT_EQ(File_CheckKind((Cwd() + "/Data/two.txt").c_str(), ""), FILE_KIND_ERROR);
  EXPECT_EQ(File_Open("..\\x", "w"), nullptr);
}

// A file opened with a "w" mode replaces the old one at its close, and only when every write,
// the flush and the close went well: File_Close answers EOF otherwise and the old file stays.
TEST_F(FilesTest, AWriteThatFailsLeavesTheOldFileAndTheCloseSaysSo) {
  const std::filesystem::path old = folder.User() / "saved.txt";
  writetest::WriteFile(old, writetest::OldContent());
  // Both sizes exceed the limit of 10 bytes set below. They differ in when the failure appears:
  // 10000 bytes are too many to wait in a buffer, while 20 can stay there until the close.
  struct Case {
    const char* what;
    size_t bytes;  // written before the close
  } cases[] = {{"a large write that fails at once", 10000}, {"a small write that fails only at the close", 20}};
  for (const Case& c : cases) {
    const std::string text(c.bytes, 'n');
    const bool written = writetest::WithWritesFailingPast(10, [&] {
      File* file = File_Open("saved.txt", "w");
      // A failed open counts as written, so that the EXPECT_FALSE below reports it instead of
      // passing without having tested the close.
      if (!file) return true;
      // The result is dropped on purpose: the caller must be able to rely on File_Close alone to
      // learn of the failure.
      File_Write(text.data(), 1, text.size(), file);
      return File_Close(file) == 0;
    });
    EXPECT_FALSE(written) << c.what;
    EXPECT_EQ(DataFolder::Read(old), writetest::OldContent()) << c.what;
    EXPECT_EQ(writetest::OtherFiles(folder.User(), {"saved.txt"}), 0) << c.what;
  }
  File* file = File_Open("saved.txt", "w");
  ASSERT_NE(file, nullptr);
  File_PrintF(file, "%s", "whole");
  EXPECT_EQ(DataFolder::Read(old), writetest::OldContent());  // nothing lands before the close
  EXPECT_EQ(File_Close(file), 0);
  EXPECT_EQ(DataFolder::Read(old), "whole");
}

// The child is a fork of this process: it writes over the old file this test made.
TEST_F(FilesTest, AWriterKilledInTheMiddleLeavesTheOldFile) {
  // The "fast" style forks and goes straight on in the child. The "threadsafe" style would run the
  // test again from its start, with a new DataFolder, and the child would write somewhere other
  // than the file checked here.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::filesystem::path old = folder.User() / "saved.txt";
  writetest::WriteFile(old, writetest::OldContent());
  const std::string text(10000, 'n');
  // The write of 10000 bytes crosses the limit of 100 and the signal ends the child. If it
  // survives, exit(0) fails the KilledBySignal check. Neither way out destroys the fixture in the
  // child, so the parent's folder is still there to inspect.
  EXPECT_EXIT(
      {
        writetest::KillWritesPast(100);
        File* file = File_Open("saved.txt", "w");
        File_Write(text.data(), 1, text.size(), file);
        File_Close(file);
        std::exit(0);
      },
      testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(DataFolder::Read(old), writetest::OldContent());
}

TEST_F(FilesTest, ArchiveEntryStreamOperations) {
  File* file = File_Open("lines.txt", "rb");
  ASSERT_NE(file, nullptr);
  const std::string expected = "first\n\nlast";
  EXPECT_EQ(File_Length(file), static_cast<long>(expected.size()));
  std::string read;
  // The end is reported as soon as the last byte has been read, without a failed read first as C's
  // feof would need. A loop may therefore test File_EOF before each File_GetC.
  for (size_t i = 0; i < expected.size(); i++) {
    EXPECT_FALSE(File_EOF(file));
    read += static_cast<char>(File_GetC(file));
  }
  EXPECT_EQ(read, expected);
  EXPECT_TRUE(File_EOF(file));
  EXPECT_EQ(File_GetC(file), -1);

  // Seeking outside the entry stops at its nearest end: -5 lands on 0 here, and 10 past the end
  // lands on 11 further down.
  File_Seek(file, -5, SEEK_SET);
  EXPECT_EQ(File_Tell(file), 0);
  char line[64];
  EXPECT_STREQ(File_GetS(line, sizeof line, file), "first\n");
  EXPECT_STREQ(File_GetS(line, sizeof line, file), "\n");
  EXPECT_STREQ(File_GetS(line, sizeof line, file), "last");
  EXPECT_EQ(File_GetS(line, sizeof line, file), nullptr);
  File_Seek(file, 0, SEEK_SET);
  // A buffer of 4 takes three characters and the terminator. The rest of the line stays in the
  // stream, so the next call gets "st"; File_GetLine drops the line end that File_GetS keeps.
  EXPECT_STREQ(File_GetS(line, 4, file), "fir");  // cut to the buffer
  EXPECT_STREQ(File_GetLine(line, sizeof line, file), "st");
  EXPECT_STREQ(File_GetLine(line, sizeof line, file), "");
  EXPECT_STREQ(File_GetLine(line, sizeof line, file), "last");

  EXPECT_EQ(File_Seek(file, 10, SEEK_END), 0);
  EXPECT_EQ(File_Tell(file), static_cast<long>(expected.size()));
  File_Seek(file, -4, SEEK_CUR);
  EXPECT_EQ(File_Tell(file), static_cast<long>(expected.size() - 4));
  // An unknown origin answers -1 and leaves the position at 7, which is 11 - 4 from the seek
  // before.
  EXPECT_EQ(File_Seek(file, 0, 7), -1);
  EXPECT_EQ(File_Tell(file), static_cast<long>(expected.size() - 4));

  File_Seek(file, 0, SEEK_SET);
  char items[16] = {};
  // The count covers whole items, 11 / 4 = 2, yet the 3 bytes left over are copied as well and the
  // position moves to 11.
  EXPECT_EQ(File_Read(items, 4, 10, file), 2u);  // 11 bytes left: two whole items
  EXPECT_EQ(File_Tell(file), 11);
  EXPECT_EQ(std::string(items, 11), expected);
  EXPECT_EQ(File_Write("x", 1, 1, file), 0u);
  EXPECT_EQ(File_PrintF(file, "x"), 0);
  EXPECT_EQ(File_Flush(file), 0);
  EXPECT_EQ(File_Close(file), 0);
}

// Both "\r\n" and "\n" are removed. A last line without an end still counts as a line, and null
// comes only after it.
TEST_F(FilesTest, DiskLinesLoseTheirLineEnds) {
  folder.Write("Data/crlf.txt", "one\r\ntwo\nthree");
  File* file = File_Open("crlf.txt", "r");
  ASSERT_NE(file, nullptr);
  char line[64];
  EXPECT_STREQ(File_GetLine(line, sizeof line, file), "one");
  EXPECT_STREQ(File_GetLine(line, sizeof line, file), "two");
  EXPECT_STREQ(File_GetLine(line, sizeof line, file), "three");
  EXPECT_EQ(File_GetLine(line, sizeof line, file), nullptr);
  File_Close(file);
}

TEST_F(FilesTest, FoldersAreNotFiles) {
  EXPECT_EQ(File_Open("World", "r"), nullptr);
  EXPECT_EQ(File_Exists("World"), 0);
  EXPECT_EQ(File_Exists("World\\Only.txt"), 1);
  EXPECT_EQ(File_Exists("lines.txt"), 1);
  EXPECT_EQ(File_Exists("nothing.txt"), 0);
  EXPECT_EQ(File_Exists("..\\nothing.txt"), 0);
}

namespace {

std::vector<std::pair<std::string, int>> loads;

// The context pointer must come back unchanged; the address of the list itself serves as that
// pointer.
void RecordLoad(const char* name, int size, void* data) {
  EXPECT_EQ(data, &loads);
  loads.push_back({name, size});
}

}  // namespace

TEST_F(FilesTest, WholeFileLoaders) {
  folder.Write("Data/text.txt", "a\r\nb\r\n\r\nc");
  // The list is global, so whatever an earlier run recorded is dropped first.
  loads.clear();
  File_SetLoadCallback(RecordLoad, &loads);
  EXPECT_EQ(LoadText("text.txt"), "a\nb\n\nc");
  int size = 0;
  char* binary = static_cast<char*>(File_LoadBinary("text.txt", &size));
  ASSERT_NE(binary, nullptr);
  EXPECT_EQ(std::string(binary, static_cast<size_t>(size)), "a\r\nb\r\n\r\nc");
  EXPECT_EQ(binary[size], '\0');
  Mem_Free(binary);
  const int handle = File_LoadToHandle("two.txt", &size);
  ASSERT_GE(handle, 0);
  // A handle is not an address: the bytes are reached through Mem_AddressHandle, and the block is
  // released with Mem_FreeHandle rather than Mem_Free.
  EXPECT_EQ(std::string(static_cast<char*>(Mem_AddressHandle(handle)), static_cast<size_t>(size)), "2");
  Mem_FreeHandle(handle);
  File_SetLoadCallback(nullptr, nullptr);
  // The callback gets the size before line ends are converted: text.txt has 9 bytes on disk and is
  // reported as 9 both times, although the text loader hands out 6 characters.
  EXPECT_EQ(loads, (std::vector<std::pair<std::string, int>>{{"text.txt", 9}, {"text.txt", 9}, {"two.txt", 1}}));
  EXPECT_EQ(File_LoadBinary("missing", &size), nullptr);
  EXPECT_EQ(File_LoadToHandle("missing", &size), -1);
}

TEST_F(FilesTest, OverlongFormattedTextIsRefused) {
  IgnoreFatalErrors ignore;
  File* file = File_Open("long.txt", "w");
  ASSERT_NE(file, nullptr);
  const std::string text(2000, 'x');
  // File_PrintF answers 0 here just as it does on success, so the refusal shows in the message box
  // and the empty file instead.
  EXPECT_EQ(File_PrintF(file, "%s", text.c_str()), 0);
  File_Close(file);
  EXPECT_EQ(ignore.Boxes(), 1);
  EXPECT_EQ(DataFolder::Read(folder.User() / "long.txt"), "");
}

TEST_F(FilesTest, MakeDataDirectoryStaysInsideTheUserFolder) {
  File_MakeDataDirectory("Saves");
  EXPECT_TRUE(std::filesystem::is_directory(folder.User() / "Saves"));
  EXPECT_FALSE(std::filesystem::exists(folder.Data() / "Saves"));
  File_MakeDataDirectory("..\\Escaped");
  EXPECT_FALSE(std::filesystem::exists(folder.Root() / "Escaped"));
}

namespace {

// Writes a list of dummies plus paths.size() words. Line breaks follow dummies 0, 7, 14 and so on,
// and spaces follow the others, so the reader has to split words at both.
std::string WriteUsedList(const DataFolder& folder, int dummies, const std::vector<std::string>& paths) {
  std::string list;
  for (int i = 0; i < dummies; i++) list += "unused-word-" + std::to_string(i) + (i % 7 ? " " : "\n");
  for (const std::string& path : paths) list += path + "\n";
  // The list is the engine's own load log, which lives where the engine writes.
  folder.Write("user/vexo/used.txt", list);
  return list;
}

std::string RunReport(const DataFolder& folder) {
  EXPECT_TRUE(Error_SetLogFiles(nullptr, nullptr, nullptr, "unused.txt"));
  File_ReportUnusedFiles("used.txt");
  // Shutting the logs down before reading makes sure the report has reached the file.
  Error_Shutdown();
  return DataFolder::Read(folder.User() / "unused.txt");
}

}  // namespace

TEST_F(FilesTest, UnusedFilesReportListsWhatTheListDoesNotName) {
  folder.Write("Data/sub/b.txt", "b");
  folder.Write("Data/sub/c.txt", "c");
  const std::string data = Cwd() + "/Data";
  // Exactly 2000 words: the last one still counts.
  WriteUsedList(folder, 1997, {data + "/WORLD/foo.txt", data + "/World/Only.txt", data + "/sub/b.txt"});
  const std::string report = RunReport(folder);
  EXPECT_NE(report.find(data + "/sub/c.txt\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("Foo.txt"), std::string::npos);
  EXPECT_EQ(report.find("Only.txt"), std::string::npos);
  EXPECT_EQ(report.find("b.txt"), std::string::npos);
}

TEST_F(FilesTest, UnusedFilesReportRefusesAnOverlongList) {
  IgnoreFatalErrors ignore;
  WriteUsedList(folder, 2001, {});
  // One word over the limit gives an empty report, not one based on the words that fitted, which
  // would name used files as unused.
  EXPECT_EQ(RunReport(folder), "");
  EXPECT_NE(IgnoreFatalErrors::LastText().find("FILE_DEBUG_RLISTSIZE too small"), std::string::npos);
}

TEST(FilesStart, MissingDataEndsTheProgram) {
  DataFolder folder(false);
  // The process id keeps test programs running at the same time from sharing a key.
  const std::string key = "SOFTWARE\\VexoTests\\Files" + std::to_string(getpid());
  ASSERT_TRUE(platform::RegistryWrite(key, "DataMissing", "Install the data first"));
  EXPECT_EXIT(File_Initialise("nothing", key.c_str()), ::testing::ExitedWithCode(1), "Install the data first");
  // Without a key there is no message to look up. The program still exits with 1, and the empty
  // pattern accepts whatever it prints.
  EXPECT_EXIT(File_Initialise("nothing", nullptr), ::testing::ExitedWithCode(1), "");
  std::filesystem::remove(platform::RegistryFilePath(key));
}

TEST(FilesStart, AnyCaseOfTheDataFolderAndAnArchiveAloneWillDo) {
  DataFolder folder(false);
  folder.Write("data/x.txt", "lower-case data folder");
  folder.Write("data/delme.dat", "left over");
  EXPECT_EQ(File_Initialise("vexotest", nullptr), 0);
  EXPECT_EQ(LoadText("X.TXT"), "lower-case data folder");
  EXPECT_FALSE(std::filesystem::exists(folder.Root() / "data/delme.dat"));

  // This second folder becomes current inside the first and remembers it. Locals are destroyed in
  // reverse order, so it restores the first folder while that still exists.
  DataFolder archiveOnly(false);
  archiveOnly.Write("game0.wad", BuildWad({{"menu.txt", "from the archive"}}));
  EXPECT_EQ(File_Initialise("game", nullptr), 0);
  EXPECT_EQ(LoadText("Menu.txt"), "from the archive");
}
