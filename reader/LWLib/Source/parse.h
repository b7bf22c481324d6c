// parse: a word scanner over a text in memory. The text ends at its first byte 0xFF (the
// caller puts one behind the data); tokens are split at the characters of one program-wide
// separator set. Every read advances the caller's position past what it consumed.
#pragma once

#include <cstdint>

enum {
  PARSE_END = 0xFF,
  PARSE_BUFFER_SIZE = 1024,  // every token or line buffer; longer words are cut
};

// Adds one node to the separator set, duplicates included; false when out of memory.
bool Parse_AddSeparator(char c);
// Removes the most recently added node holding c (false when none does); 0 empties the set.
bool Parse_RemoveSeparator(char c);
bool Parse_IsSeparator(char c);

// Skips separators and copies the next word into out (PARSE_BUFFER_SIZE bytes). False, with
// out empty and the position kept, at the end of the text. A word that the end of the text
// closes counts as a word.
bool Parse_GetToken(char* out, const char* text, uint32_t* position);
// Skips separators and copies up to the next line feed or carriage return (not consumed).
bool Parse_GetLine(char* out, const char* text, uint32_t* position);
// Read the next token and convert it when it is written as a number; the token is consumed
// whatever the result, and out is left alone on failure. At the end of the text the empty
// token converts to 0.
bool Parse_GetInt(int32_t* out, const char* text, uint32_t* position);
bool Parse_GetFloat(float* out, const char* text, uint32_t* position);
// True when the next token is exactly the word; the token is consumed either way.
bool Parse_ExpectToken(const char* text, const char* word, uint32_t* position);
// Digits and at most one minus sign, anywhere (the empty string passes).
bool Parse_IsInteger(const char* text);
// Digits, points, minus signs and exponent marks in the counts a number may have.
bool Parse_IsFloat(const char* text);
// The index of the token in the table (exact, case-sensitive), or the table's length.
uint32_t Parse_FindKeyword(const char* const* table, const char* token, uint32_t length);
