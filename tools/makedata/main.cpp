// makedata OUT: writes OUT/Data/... for the game and OUT/reader/... for the tool.
#include "Makedata.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace makedata {

namespace {

// A registered writer: whole, or in parts.
struct Entry {
  Writer whole = nullptr;
  PartWriter part = nullptr;
  int parts = 1;
};

std::map<std::string, Entry>& Writers() {
  static std::map<std::string, Entry> writers;
  return writers;
}

// One piece of work for the threads: a whole writer or one part of one.
struct Task {
  std::string name;
  const Entry* entry;
  int part;
};

bool RunTask(const Task& task, const std::filesystem::path& out) {
  return task.entry->whole ? task.entry->whole(out) : task.entry->part(out, task.part);
}

}  // namespace

bool Register(const char* name, Writer writer) {
  Writers()[name] = Entry{writer, nullptr, 1};
  return true;
}

bool RegisterParts(const char* name, PartWriter writer, int parts) {
  Writers()[name] = Entry{nullptr, writer, parts};
  return true;
}

namespace {

int Create(const std::filesystem::path& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// Writes all the bytes, however the system splits the write.
bool WriteAll(int file, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(file, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool WriteBytes(const std::filesystem::path& out, const std::string& relative, const uint8_t* bytes, size_t size) {
  const std::filesystem::path path = out / relative;
  // Most files go into a folder that is there already: the folders are made only when the
  // file cannot be created for want of them.
  int file = Create(path);
  if (file < 0 && errno == ENOENT) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    file = Create(path);
  }
  bool ok = file >= 0 && WriteAll(file, bytes, size);
  if (file >= 0) ok = close(file) == 0 && ok;
  if (!ok) std::fprintf(stderr, "makedata: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

bool WriteFile(const std::filesystem::path& out, const std::string& relative, const std::vector<uint8_t>& bytes) {
  return WriteBytes(out, relative, bytes.data(), bytes.size());
}

bool WriteText(const std::filesystem::path& out, const std::string& relative, const std::string& text) {
  return WriteBytes(out, relative, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void PutU8(std::vector<uint8_t>& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
void PutU16LE(std::vector<uint8_t>& b, uint32_t v) { PutU8(b, v); PutU8(b, v >> 8); }
void PutU32LE(std::vector<uint8_t>& b, uint32_t v) { PutU16LE(b, v); PutU16LE(b, v >> 16); }
void PutU16BE(std::vector<uint8_t>& b, uint32_t v) { PutU8(b, v >> 8); PutU8(b, v); }
void PutU32BE(std::vector<uint8_t>& b, uint32_t v) { PutU16BE(b, v >> 16); PutU16BE(b, v); }

void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

void PutRiffChunk(std::vector<uint8_t>& b, const char* tag, const std::vector<uint8_t>& data) {
  PutTag(b, tag);
  PutU32LE(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) PutU8(b, 0);
}

}  // namespace makedata

// Packs OUT/Data into the archive OUT/vexo0.wad (Wad.cpp).
namespace makedata {
bool WriteDataWad(const std::filesystem::path& out);
}

int main(int argc, char** argv) {
  // "--wad" (anywhere) also packs the game's data into a plain archive beside it.
  bool wad = false;
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; i++) {
    if (std::string(argv[i]) == "--wad")
      wad = true;
    else
      arguments.push_back(argv[i]);
  }
  if (arguments.empty()) {
    std::fprintf(stderr, "usage: makedata [--wad] OUT [writer ...]\n");
    return 2;
  }
  const std::filesystem::path out = arguments[0];
  std::vector<std::pair<std::string, const makedata::Entry*>> chosen;
  for (const auto& [name, entry] : makedata::Writers())
    if (arguments.size() == 1 || std::find(arguments.begin() + 1, arguments.end(), name) != arguments.end())
      chosen.push_back({name, &entry});
  // The large writers come in parts, each with its largest part first. Their parts are
  // queued round by round (every first part, then every second part, ...) and the whole
  // writers after them, so that the longest pieces start at once and the small ones fill
  // the threads' gaps at the end.
  std::vector<makedata::Task> tasks;
  for (size_t round = 0, queued = 1; queued > 0; round++) {
    queued = 0;
    for (const auto& [name, entry] : chosen)
      if (!entry->whole && static_cast<int>(round) < entry->parts) {
        tasks.push_back({name, entry, static_cast<int>(round)});
        queued++;
      }
  }
  for (const auto& [name, entry] : chosen)
    if (entry->whole) tasks.push_back({name, entry, 0});
  // The output folder is made once here: otherwise every thread's first file would try to
  // make it at the same moment, each waiting on the folder above.
  std::error_code error;
  std::filesystem::create_directories(out, error);
  // The tasks share no state and no file, so they run side by side; each thread takes the
  // next task not yet started.
  std::vector<char> succeeded(tasks.size(), 0);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < tasks.size(); i = next++) succeeded[i] = makedata::RunTask(tasks[i], out);
  };
  const size_t threads = std::min<size_t>(tasks.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; t++) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  // One message per writer, however many of its parts failed.
  std::set<std::string> failed;
  for (size_t i = 0; i < tasks.size(); i++)
    if (!succeeded[i] && failed.insert(tasks[i].name).second)
      std::fprintf(stderr, "makedata: writer %s failed\n", tasks[i].name.c_str());
  int failures = static_cast<int>(failed.size());
  if (wad && !makedata::WriteDataWad(out)) failures++;
  return failures == 0 ? 0 : 1;
}
