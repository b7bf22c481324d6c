// WAD archives: reading hand-made archives (sound and damaged), the archive search order,
// open-entry limits, and the writer's round trips and failure behaviour.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DataFolder.h"
#include "WadBuilder.h"
#include "Wad.h"

namespace {

// Most tests build archive bytes with BuildWad, put them on disk and load them through LoadBytes,
// then check entries with ReadEntry, so the reader is tested without the module's writer. The
// WadSave tests go the other way: Save runs the writer over source files or an open archive,
// RecordProgress collects what it reports, and the result is loaded again and read back. Slots and
// handles belong to the archive module, and several tests expect numbering from 0, so they need to
// start with none in use.
std::string EntryText(int handle) {
  return std::string(static_cast<const char*>(Wad_GetHandleData(handle)), static_cast<size_t>(Wad_FileLength(handle)));
}

// The entry's contents read through the archive module, or "<none>" when it does not open.
std::string ReadEntry(const char* name, int slot) {
  const int handle = Wad_FileOpen(name, slot);
  if (handle < 0) return "<none>";
  std::string text = EntryText(handle);
  // The byte just past the entry's length must be zero, so that text entries can be used as C
  // strings.
  EXPECT_EQ(static_cast<const char*>(Wad_GetHandleData(handle))[text.size()], '\0');
  Wad_FileClose(handle);
  return text;
}

// Gives the slot of the loaded archive, or -1 when the module refuses it.
int LoadBytes(const DataFolder& folder, const std::string& name, const std::string& bytes) {
  folder.Write(name, bytes);
  return Wad_Load((folder.Root() / name).c_str());
}

std::string TextOfSize(size_t size) {
  std::string text;
  while (text.size() < size) text += "Line " + std::to_string(text.size() % 977) + " of the archive test\n";
  text.resize(size);
  return text;
}

}  // namespace

// The order of the entries matters, as the checks below use their indexes. A zero-length entry
// opens as empty text, while an all-zero header still counts as an entry but does not open.
TEST(Wad, ReadsPlainPackedAndEmptyEntries) {
  DataFolder folder(false);
  const std::string big = TextOfSize(50000);
  const int slot = LoadBytes(folder, "a.wad", BuildWad({{"World\\Foo.bmp", "plain bytes"},
                                                        {"menus\\main.txt", big, true},
                                                        {"zero.txt", ""},
                                                        {"missing.txt", "", false, true}}));
  ASSERT_GE(slot, 0);
  EXPECT_EQ(Wad_Get(slot)->count, 4);
  EXPECT_EQ(ReadEntry("World\\Foo.bmp", slot), "plain bytes");
  EXPECT_EQ(ReadEntry("menus\\main.txt", slot), big);
  EXPECT_EQ(ReadEntry("zero.txt", slot), "");
  EXPECT_EQ(ReadEntry("missing.txt", slot), "<none>");
  // The answer is 0 for plain and 1 for packed, unlike the header's own flag words, which are 1
  // and 2.
  EXPECT_EQ(Wad_CheckEntryFlags(slot, 0), 0);
  EXPECT_EQ(Wad_CheckEntryFlags(slot, 1), 1);
  EXPECT_EQ(Wad_GetEntryLength(slot, 1), 50000);
  EXPECT_LT(Wad_GetEntryStoredSize(slot, 1), 50000);
  EXPECT_STREQ(Wad_Get(slot)->sourceNames[0], "source\\World\\Foo.bmp");
}

TEST(Wad, NamesMatchIgnoringCaseAndEitherSeparator) {
  DataFolder folder(false);
  const int slot = LoadBytes(folder, "a.wad", BuildWad({{"World\\Foo.bmp", "x"}, {"b", "y"}}));
  EXPECT_EQ(Wad_FindEntryInWad("world/FOO.BMP", slot), 0);
  EXPECT_EQ(Wad_FindEntryInWad("B", slot), 1);
  // One letter too few and one too many must both miss, so a match on a common beginning is not
  // enough.
  EXPECT_EQ(Wad_FindEntryInWad("World\\Foo.bm", slot), -1);
  EXPECT_EQ(Wad_FindEntryInWad("World\\Foo.bmpx", slot), -1);
}

TEST(Wad, ArchiveOfNoEntriesLoadsAndFindsNothing) {
  DataFolder folder(false);
  const int slot = LoadBytes(folder, "a.wad", BuildWad({}));
  ASSERT_GE(slot, 0);
  EXPECT_EQ(Wad_FindEntry("anything", slot), -1);
  EXPECT_EQ(Wad_FileOpen("anything", -1), -1);
}

// Slots are handed out in loading order, so archive n must land in slot n. With -1 the search
// covers all the archives and the highest slot holding the name wins; with a slot number it stays
// in that archive.
TEST(Wad, LaterArchiveWinsTheSearch) {
  DataFolder folder(false);
  for (int n = 0; n < 6; n++) {
    // The entry of its own comes first in each archive, which puts the shared one at index 1 in
    // archives 3 and 5. Archive 5 holds it packed, so the winner also has to be unpacked.
    std::vector<WadBuilderEntry> entries = {{"own" + std::to_string(n), "own"}};
    if (n == 3 || n == 5) entries.push_back({"shared.txt", "from " + std::to_string(n), n == 5});
    ASSERT_EQ(LoadBytes(folder, std::to_string(n) + ".wad", BuildWad(entries)), n);
  }
  EXPECT_EQ(ReadEntry("shared.txt", -1), "from 5");
  EXPECT_EQ(ReadEntry("shared.txt", 3), "from 3");
  // The result is the index within the archive that was found, not its slot.
  EXPECT_EQ(Wad_FindEntry("shared.txt", -1), 1);
  Wad_Close(5);
  EXPECT_EQ(ReadEntry("shared.txt", -1), "from 3");
  EXPECT_EQ(Wad_GetFreeSlot(), 5);
}

TEST(Wad, DamagedArchivesAreRefusedWhole) {
  DataFolder folder(false);
  const std::string good = BuildWad({{"one", "first entry"}, {"two", TextOfSize(3000), true}});
  // Every cut of a sound archive: the names, the headers or the data run out.
  for (size_t cut = 0; cut < good.size(); cut++) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    EXPECT_EQ(LoadBytes(folder, "cut.wad", good.substr(0, cut)), -1);
  }
  // Copies the sound archive and overwrites four bytes at the given position, low byte first as
  // BuildWad writes them, so each case has just one wrong number.
  auto withWord = [&](size_t at, uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
  };
  // The headers start after magic, count and both name lists: 8 + 3 + 3 + 2 + 10 + 10 + 2 = 38.
  // Within a header the flags are at +0, the stored size at +4, the length at +8 and the offset at
  // +12; the second header begins at +16.
  const size_t headers = 8 + std::strlen("one") + std::strlen("two") + 2 + std::strlen("source\\one") + std::strlen("source\\two") + 2;
  // The plain entry is 11 bytes long, so a length of 12 contradicts its stored size. The count in
  // the last two cases is given with an explicit size of 4, because a plain literal would end at
  // its first zero byte. The too-long name is properly terminated and followed by a source name
  // and a header, so only its length is wrong.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"lower-case magic", "wwad" + good.substr(4)},
      {"huge count", withWord(4, 0xFFFFFFF0u)},
      {"unknown flags", withWord(headers, 7)},
      {"plain length unlike stored size", withWord(headers + 8, 12)},
      {"offset past the end", withWord(headers + 12, static_cast<uint32_t>(good.size()))},
      {"stored size past the end", withWord(headers + 16 + 4, 0x10000)},
      {"packed entry shorter than its header", withWord(headers + 16 + 4, 10)},
      {"unterminated name", "WWAD" + std::string("\1\0\0\0", 4) + std::string(5000, 'n')},
      {"name too long", "WWAD" + std::string("\1\0\0\0", 4) + std::string(5000, 'n') + '\0' + "s" + '\0' + std::string(16, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadBytes(folder, "bad.wad", c.bytes), -1);
  }
  EXPECT_EQ(Wad_GetFreeSlot(), 0);  // no refused archive keeps a slot
  EXPECT_GE(LoadBytes(folder, "good.wad", good), 0);
}

TEST(Wad, PackedEntryWithBadStreamDoesNotOpen) {
  DataFolder folder(false);
  std::string bytes = BuildWad({{"packed", TextOfSize(4000), true}, {"other", "fine"}});
  // Copied before the damage below, so that the second case differs from a sound archive in its
  // length alone.
  std::string wrongLength = bytes;
  // The last 4 bytes are the data of "other", so this position is 20 bytes before the end of the
  // packed stream. The exclusive or with a non-zero value is certain to change the byte.
  bytes[bytes.size() - 4 - 20] ^= 0x5A;  // inside the packed stream
  const int damaged = LoadBytes(folder, "d.wad", bytes);
  // A bad stream does not stop the archive from loading; it shows when the entry is opened, and
  // the other entry stays readable.
  ASSERT_GE(damaged, 0);
  EXPECT_EQ(ReadEntry("packed", damaged), "<none>");
  EXPECT_EQ(ReadEntry("other", damaged), "fine");
  // The entry's length must be what the packed data unpacks to.
  const size_t headers = wrongLength.find("source\\other") + std::strlen("source\\other") + 1;
  // Only the low byte of the first entry's length changes: 4000 is 0x0FA0, so 0xA0 becomes 0xA1
  // and the header says 4001.
  wrongLength[headers + 8] = static_cast<char>(wrongLength[headers + 8] + 1);
  const int slot = LoadBytes(folder, "w.wad", wrongLength);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(ReadEntry("packed", slot), "<none>");
  // Opens that failed must have given their handles back, so the first one is free again.
  EXPECT_EQ(Wad_GetFreeHandle(), 0);
}

TEST(Wad, AtMostAHundredEntriesAreOpen) {
  DataFolder folder(false);
  const int slot = LoadBytes(folder, "a.wad", BuildWad({{"e", "data"}}));
  std::vector<int> handles;
  // The same entry may be open many times, and each open takes a handle of its own, counted up
  // from 0.
  for (int i = 0; i < WAD_MAXHANDLES; i++) handles.push_back(Wad_FileOpen("e", slot));
  EXPECT_EQ(handles.back(), WAD_MAXHANDLES - 1);
  EXPECT_EQ(Wad_FileOpen("e", slot), -1);
  for (const int handle : handles) Wad_FileClose(handle);
  EXPECT_EQ(Wad_GetHandleData(3), nullptr);
  Wad_FileClose(3);  // closing a closed handle does nothing
  EXPECT_EQ(Wad_FileOpen("e", slot), 0);
  Wad_FileClose(0);
}

namespace {

// The progress callback has no parameter for the caller's own data, so it reports through these
// two lists. Save empties them first, so they describe the latest save only.
std::vector<std::string> savedStages;
std::vector<std::string> savedErrors;

// An error is recorded by its name text, and a call with neither error nor name is recorded as a
// stage. Calls that name an entry without an error are only checked for their percentage.
void RecordProgress(int percent, int error, const char* name, const char* stage) {
  EXPECT_GE(percent, 0);
  EXPECT_LE(percent, 100);
  if (error) savedErrors.push_back(name ? name : "");
  else if (!name) savedStages.push_back(stage ? stage : "");
}

// The number of entries is taken from flags, so sources and names must be at least as long. The
// pointer arrays point into the caller's strings, which outlive the call. The writer may change
// flags, and the caller sees that.
int Save(const std::filesystem::path& output, const std::vector<std::string>& sources, const std::vector<std::string>& names,
         std::vector<unsigned int>& flags, int existing) {
  std::vector<const char*> sourcePointers, namePointers;
  for (const auto& s : sources) sourcePointers.push_back(s.c_str());
  for (const auto& n : names) namePointers.push_back(n.c_str());
  savedStages.clear();
  savedErrors.clear();
  return Wad_Save(output.c_str(), sourcePointers.data(), namePointers.data(), flags.data(), static_cast<int>(flags.size()), existing,
                  RecordProgress);
}

}  // namespace

TEST(WadSave, RoundTripOfPlainPackedEmptyAndLargeEntries) {
  DataFolder folder(false);
  const std::string text = TextOfSize(40000);
  // This length is already too much for packing. A run of one letter would pack very small, so
  // finding it stored plain shows that the length decided it.
  std::string large(WAD_MAXCOMPRESSED, 'L');
  folder.Write("src/plain.txt", "plain contents");
  folder.Write("src/packed.txt", text);
  folder.Write("src/empty.bin", "");
  folder.Write("src/large.bin", large);
  const auto src = folder.Root() / "src";
  // The fifth source is never written to disk. A missing source is no error here: it is saved as
  // an all-zero header that does not open.
  std::vector<unsigned int> flags = {0, WAD_FLAG_COMPRESS, WAD_FLAG_COMPRESS, WAD_FLAG_COMPRESS, WAD_FLAG_COMPRESS};
  const auto output = folder.Root() / "out.wad";
  ASSERT_EQ(Save(output, {(src / "plain.txt").string(), (src / "packed.txt").string(), (src / "empty.bin").string(),
                          (src / "large.bin").string(), (src / "absent.bin").string()},
                 {"Plain.txt", "Menus\\Packed.txt", "empty.bin", "large.bin", "absent.bin"}, flags, -1),
            1);
  EXPECT_EQ(savedStages, (std::vector<std::string>{"Pass 1/2", "Pass 2/2", "Save Complete"}));
  EXPECT_TRUE(savedErrors.empty());
  EXPECT_EQ(flags[3], unsigned(WAD_FLAG_PLAIN));  // too long to pack

  const int slot = Wad_Load(output.c_str());
  ASSERT_GE(slot, 0);
  const Wad* wad = Wad_Get(slot);
  EXPECT_EQ(wad->headers[0].flags, unsigned(WAD_FLAG_PLAIN));
  EXPECT_EQ(wad->headers[1].flags, unsigned(WAD_FLAG_COMPRESS));
  EXPECT_LT(wad->headers[1].storedSize, 40000u);
  EXPECT_EQ(wad->headers[3].flags, unsigned(WAD_FLAG_PLAIN));
  EXPECT_EQ(wad->headers[3].storedSize, unsigned(WAD_MAXCOMPRESSED));
  EXPECT_EQ(wad->headers[4].flags, unsigned(WAD_FLAG_EMPTY));
  EXPECT_EQ(wad->headers[4].offset, 0u);
  EXPECT_EQ(ReadEntry("plain.txt", slot), "plain contents");
  EXPECT_EQ(ReadEntry("menus/packed.txt", slot), text);
  EXPECT_EQ(ReadEntry("empty.bin", slot), "");
  EXPECT_EQ(ReadEntry("large.bin", slot), large);
  EXPECT_EQ(ReadEntry("absent.bin", slot), "<none>");
  // The data follows the headers in entry order without gaps.
  EXPECT_EQ(wad->headers[1].offset, wad->headers[0].offset + wad->headers[0].storedSize);
  // Entry 3 is the last one with data, since entry 4 has none, so its end must be the end of the
  // file.
  EXPECT_EQ(std::filesystem::file_size(output), wad->headers[3].offset + wad->headers[3].storedSize);
}

TEST(WadSave, TakesEntriesFromTheExistingArchiveAndReplacesIt) {
  DataFolder folder(false);
  const std::string text = TextOfSize(9000);
  const int old = LoadBytes(folder, "game.wad", BuildWad({{"kept.txt", text, true}, {"plain.txt", "old plain"}}));
  ASSERT_GE(old, 0);
  folder.Write("new.txt", "a new file");
  // The first two are taken from the open archive by name, so their source paths are never needed.
  // The third asks for the same, but the old archive has no "new.txt", and its contents come from
  // the source file.
  std::vector<unsigned int> flags = {WAD_FLAG_FROMWAD | WAD_FLAG_COMPRESS, WAD_FLAG_FROMWAD, WAD_FLAG_FROMWAD};
  const auto output = folder.Root() / "game.wad";
  ASSERT_EQ(Save(output, {"unused", "unused", (folder.Root() / "new.txt").string()}, {"kept.txt", "plain.txt", "new.txt"}, flags, old), 1);
  EXPECT_EQ(Wad_Get(old)->active, 0);  // the old archive was closed
  const int slot = Wad_Load(output.c_str());
  ASSERT_GE(slot, 0);
  EXPECT_EQ(ReadEntry("kept.txt", slot), text);
  EXPECT_EQ(ReadEntry("plain.txt", slot), "old plain");
  EXPECT_EQ(ReadEntry("new.txt", slot), "a new file");
  EXPECT_EQ(Wad_Get(slot)->headers[0].flags, unsigned(WAD_FLAG_COMPRESS));
}

TEST(WadSave, FailedSaveLeavesTheOldArchiveAsItWas) {
  DataFolder folder(false);
  // An entry of length 0 taken from an existing archive makes the save fail, whereas an empty
  // source file is saved without complaint in the round trip above.
  const std::string bytes = BuildWad({{"empty.txt", ""}, {"b.txt", "bee"}});
  const int old = LoadBytes(folder, "game.wad", bytes);
  ASSERT_GE(old, 0);
  std::vector<unsigned int> flags = {WAD_FLAG_FROMWAD, WAD_FLAG_FROMWAD};
  const auto output = folder.Root() / "game.wad";
  EXPECT_EQ(Save(output, {"x", "y"}, {"empty.txt", "b.txt"}, flags, old), 0);
  ASSERT_EQ(savedErrors.size(), 1u);
  EXPECT_EQ(savedErrors[0], "empty.txt File length is 0");
  EXPECT_EQ(savedStages.back(), "Save error");
  EXPECT_EQ(DataFolder::Read(output), bytes);
  // The old archive has to stay open as well as unchanged on disk, unlike after a successful save.
  EXPECT_EQ(Wad_Get(old)->active, 1);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Root())) files++;
  EXPECT_EQ(files, 1);  // no temporary file stays behind
  // A writer that cannot create its file fails the same way.
  std::vector<unsigned int> one = {0};
  EXPECT_EQ(Save(folder.Root() / "no-such-folder" / "x.wad", {"y"}, {"y"}, one, -1), 0);
}
