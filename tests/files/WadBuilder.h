// Archive bytes made by hand, apart from the module's writer: entries with their data,
// stored plain or RNC-packed (method 2), laid out as the format says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Memory.h"
#include "Rnc.h"

// BuildWad turns a list of these entries into the bytes of a whole archive: magic, count, names,
// source names, 16-byte headers, data. The data is packed first, because a header needs its
// entry's stored size and the offset that follows from the sizes before it. WadPut32 writes
// numbers low byte first on any machine.
struct WadBuilderEntry {
  std::string name;
  std::string data;
  bool packed = false;
  bool empty = false;  // an all-zero header, no data
};

inline void WadPut32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string BuildWad(const std::vector<WadBuilderEntry>& entries) {
  std::string head = "WWAD";
  WadPut32(head, static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries) head += e.name + '\0';
  for (const auto& e : entries) head += "source\\" + e.name + '\0';
  std::vector<std::string> stored;
  for (const auto& e : entries) {
    if (e.empty || !e.packed) {
      stored.push_back(e.empty ? std::string() : e.data);
      continue;
    }
    void* packed = nullptr;
    const int size = Rnc_Pack(2, e.data.data(), static_cast<int>(e.data.size()), &packed);
    stored.emplace_back(static_cast<const char*>(packed), static_cast<size_t>(size));
    Mem_Free(packed);
  }
  // The data begins after the names and all headers, so a single entry "e" starts at 4 + 4 + 2 + 9
  // + 16 = 35.
  uint32_t offset = static_cast<uint32_t>(head.size() + 16 * entries.size());
  std::string headers;
  std::string data;
  for (size_t i = 0; i < entries.size(); i++) {
    const auto& e = entries[i];
    WadPut32(headers, e.empty ? 0 : (e.packed ? 2 : 1));
    WadPut32(headers, e.empty ? 0 : static_cast<uint32_t>(stored[i].size()));
    WadPut32(headers, e.empty ? 0 : static_cast<uint32_t>(e.data.size()));
    WadPut32(headers, e.empty ? 0 : offset);
    offset += static_cast<uint32_t>(stored[i].size());
    data += stored[i];
  }
  return head + headers + data;
}
