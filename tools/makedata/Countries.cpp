/*
 * Holds one constant table of teams and hands out a reference to it, so its readers share the same
 * names, colours and coordinates. A team's position in the table is its identity: index i belongs
 * to language key kFirstCountryKey + i, so Sweden at index 14 has key 18. Reordering or inserting
 * rows would therefore shift teams against their keys.
 */
#include "Countries.h"

namespace makedata {

// Places are near each country's capital or centre; colours are those of the flags, with
// black lifted to (24, 24, 24) so that no colour-keyed picture loses it.
const std::array<Country, kCountryCount>& Countries() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. West is negative, as in England's -1.5. Flags with two colours repeat the first in
  // third place, as Denmark does, so that all three slots are filled.
  static const std::array<Country, kCountryCount> countries = {{
      {"LS_Croatia", "Croatia", "CRO", 15.9f, 45.8f, {{{220, 30, 40}, {250, 250, 250}, {20, 60, 150}}}},
      {"LS_Denmark", "Denmark", "DEN", 10.0f, 56.0f, {{{200, 16, 46}, {250, 250, 250}, {200, 16, 46}}}},
      {"LS_England", "England", "ENG", -1.5f, 52.5f, {{{250, 250, 250}, {206, 17, 36}, {20, 40, 110}}}},
      {"LS_France", "France", "FRA", 2.4f, 46.6f, {{{0, 50, 160}, {250, 250, 250}, {230, 30, 50}}}},
      {"LS_Germany", "Germany", "GER", 10.4f, 51.2f, {{{24, 24, 24}, {220, 0, 0}, {255, 204, 0}}}},
      {"LS_Ireland", "Ireland", "IRL", -8.0f, 53.3f, {{{22, 155, 98}, {250, 250, 250}, {255, 136, 62}}}},
      {"LS_Italy", "Italy", "ITA", 12.6f, 42.8f, {{{0, 146, 70}, {250, 250, 250}, {206, 43, 55}}}},
      {"LS_Netherlands", "Netherlands", "NED", 5.3f, 52.1f, {{{174, 28, 40}, {250, 250, 250}, {33, 70, 139}}}},
      {"LS_Norway", "Norway", "NOR", 9.5f, 61.0f, {{{186, 12, 47}, {250, 250, 250}, {0, 32, 91}}}},
      {"LS_Poland", "Poland", "POL", 19.4f, 52.0f, {{{250, 250, 250}, {220, 20, 60}, {250, 250, 250}}}},
      {"LS_Portugal", "Portugal", "POR", -8.2f, 39.6f, {{{0, 102, 0}, {255, 0, 0}, {255, 204, 0}}}},
      {"LS_Romania", "Romania", "ROU", 24.9f, 45.9f, {{{0, 43, 127}, {252, 209, 22}, {206, 17, 38}}}},
      {"LS_Russia", "Russia", "RUS", 37.6f, 55.8f, {{{250, 250, 250}, {0, 57, 166}, {213, 43, 30}}}},
      {"LS_Spain", "Spain", "ESP", -3.7f, 40.4f, {{{170, 21, 27}, {241, 191, 0}, {170, 21, 27}}}},
      {"LS_Sweden", "Sweden", "SWE", 15.0f, 60.1f, {{{0, 106, 167}, {254, 204, 0}, {0, 106, 167}}}},
      {"LS_Switzerland", "Switzerland", "SUI", 8.2f, 46.8f, {{{213, 43, 30}, {250, 250, 250}, {213, 43, 30}}}},
  }};
  return countries;
}

}  // namespace makedata
