#include "Text.h"

#include <cstdio>
#include <cstdlib>

namespace makedata {

std::string Windows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Two-byte sequences C2 xx and C3 xx are U+0080 to U+00FF, the same numbers in Latin-1.
    if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + 1]);
      const unsigned code = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
      if ((next & 0xC0) == 0x80 && code >= 0xA0) {
        out.push_back(static_cast<char>(code));
        i++;
        continue;
      }
    }
    std::fprintf(stderr, "makedata: no Windows-1252 byte for the text \"%.*s\"\n", static_cast<int>(utf8.size()),
                 utf8.data());
    std::exit(1);
  }
  return out;
}

}  // namespace makedata
