// The unused-files report: the input is the used-file list (the engine's own load log), read
// word by word and compared with every file under a small data folder. A file that the list
// names, whole and in any case, is never reported. Each '@' of the input stands for the data
// folder's full path, which changes from run to run, so that seeds can name its files.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>

#include "Error.h"
#include "Files.h"
#include "FuzzData.h"

namespace {

const char* const kFiles[] = {"a.txt", "Sub/B.bmp", "Sub/deeper/c.wav", "Sub/deeper/Ab c.x"};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The list's words as the engine compares them (whole, ignoring case); words the engine
// cuts (1023 characters or more) or that hold a zero byte are left out.
std::unordered_set<std::string> LowerWords(const std::string& list) {
  std::unordered_set<std::string> words;
  const char* const blanks = " \t\n\r\v\f";
  for (size_t at = 0; (at = list.find_first_not_of(blanks, at)) != std::string::npos;) {
    const size_t stop = list.find_first_of(blanks, at);
    const std::string word = list.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
    if (word.size() < 1023 && word.find('\0') == std::string::npos) words.insert(Lower(word));
    at = stop;
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path root = [] {
    const std::filesystem::path folder = fuzzdata::StartDataFolder("fuzzunused");
    for (const char* name : kFiles) fuzzdata::WriteData(name, name);
    return folder;
  }();
  if (size > (1u << 16)) return 0;
  const std::string dataFolder = (root / "Data").string();
  std::string list;
  for (size_t i = 0; i < size; i++) {
    if (data[i] == '@') {
      list += dataFolder;
    } else {
      list += static_cast<char>(data[i]);
    }
  }
  // The list lives where the engine writes its logs.
  const std::filesystem::path user = root / "user" / "vexo";
  std::filesystem::create_directories(user);
  std::ofstream(user / "used.txt", std::ios::binary | std::ios::trunc)
      .write(list.data(), static_cast<std::streamsize>(list.size()));
  if (!Error_SetLogFiles(nullptr, nullptr, nullptr, "unused.txt")) std::abort();
  File_ReportUnusedFiles("used.txt");
  Error_Shutdown();
  // A report line is a data file's full path that no word of the list names.
  const std::unordered_set<std::string> words = LowerWords(list);
  const std::string report = ReadAll(user / "unused.txt");
  size_t start = 0;
  for (size_t end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = report.substr(start, end - start);
    if (line.find("/Data/") == std::string::npos || words.count(Lower(line))) std::abort();
  }
  return 0;
}
