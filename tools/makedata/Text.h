// Text for the data files: the programs read Windows-1252 bytes, the writers are written
// in UTF-8. Only ASCII and the Latin-1 letters U+00A0 to U+00FF are used by the data set.
#pragma once

#include <string>
#include <string_view>

namespace makedata {

// The Windows-1252 bytes of a UTF-8 text; a character outside that range ends the program
// with a message (it is a fault in a writer, not in input).
std::string Windows1252(std::string_view utf8);

}  // namespace makedata
