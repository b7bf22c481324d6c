// The sixteen national teams of the data set, in the order of their country keys
// (LS_Croatia ... LS_Switzerland, keys 4 to 19): the names and folders of the team files,
// the kit codes, the national colours and the place on the globe. Every writer that names a
// team (game configuration, languages, flags, badges, kits, globe, menus) takes it from here.
#pragma once

#include <array>
#include <cstdint>

namespace makedata {

struct Country {
  const char* key;     // the language key, e.g. "LS_Croatia"
  const char* folder;  // Teams\<folder>\badge.bmp and flag.bmp
  const char* code;    // Kits\<code>_1 and Kits\<code>_2
  float longitude;     // degrees east: GlobalPos and the globe's dot
  float latitude;      // degrees north
  std::array<std::array<uint8_t, 3>, 3> colours;  // national colours (red, green, blue), the strongest first
};

constexpr int kCountryCount = 16;
constexpr int kFirstCountryKey = 4;  // the language key of country 0

const std::array<Country, kCountryCount>& Countries();

}  // namespace makedata
