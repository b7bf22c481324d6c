// parse: scene text tokenizer.
#include "parse.h"

#include <charconv>
#include <cstring>

#include "Dbug.h"

// Node of a singly linked list. One character may sit in several nodes, so it stays a separator
// until the last of them is removed.
struct ParseSeparator {
  char c;
  ParseSeparator* next;
};

static ParseSeparator* g_separators;
// Nodes per character, so that a test needs no walk of the list.
static uint32_t g_separatorCounts[256];

// The unsigned cast matters: where char is signed, byte 0xFF reads as -1 and would never equal
// PARSE_END (255).
static uint8_t Parse_Byte(const char* text, uint32_t position) { return static_cast<uint8_t>(text[position]); }

// The list and the counts change together, or not at all when the allocation fails. Adding a space
// twice gives count 2, so one removal still leaves it a separator.
bool Parse_AddSeparator(char c) {
  ParseSeparator* node = static_cast<ParseSeparator*>(LIBMEM_ALLOC(sizeof(ParseSeparator)));
  if (node == nullptr) return false;
  node->c = c;
  node->next = g_separators;
  g_separators = node;
  g_separatorCounts[static_cast<uint8_t>(c)]++;
  return true;
}

bool Parse_RemoveSeparator(char c) {
  // Since 0 means "empty the set", a node holding 0 cannot be removed on its own.
  if (c == 0) {
    while (g_separators != nullptr) {
      ParseSeparator* next = g_separators->next;
      LIBMEM_FREE(g_separators);
      g_separators = next;
    }
    std::memset(g_separatorCounts, 0, sizeof g_separatorCounts);
    return true;
  }
  // link points at the pointer that leads to the node, so the head and a middle node are unlinked
  // the same way.
  for (ParseSeparator** link = &g_separators; *link != nullptr; link = &(*link)->next) {
    if ((*link)->c != c) continue;
    ParseSeparator* node = *link;
    *link = node->next;
    LIBMEM_FREE(node);
    g_separatorCounts[static_cast<uint8_t>(c)]--;
    return true;
  }
  return false;
}

bool Parse_IsSeparator(char c) { return g_separatorCounts[static_cast<uint8_t>(c)] > 0; }

static bool Parse_IsBreak(const char* text, uint32_t position) {
  return Parse_Byte(text, position) == PARSE_END || Parse_IsSeparator(text[position]);
}

// Skips separators; false at the end of the text.
static bool Parse_SkipSeparators(const char* text, uint32_t* position) {
  while (Parse_Byte(text, *position) != PARSE_END) {
    if (!Parse_IsSeparator(text[*position])) return true;
    (*position)++;
  }
  return false;
}

bool Parse_GetToken(char* out, const char* text, uint32_t* position) {
  out[0] = 0;
  // Works on a copy, so the caller's position stays put when only separators are left.
  uint32_t p = *position;
  if (!Parse_SkipSeparators(text, &p)) return false;
  uint32_t length = 0;
  // p runs to the end of the word even when the buffer is full: a word of 2000 characters is
  // consumed whole and its first 1023 are kept.
  for (; !Parse_IsBreak(text, p); p++)
    if (length < PARSE_BUFFER_SIZE - 1) out[length++] = text[p];
  out[length] = 0;
  *position = p;
  return true;
}

bool Parse_GetLine(char* out, const char* text, uint32_t* position) {
  out[0] = 0;
  // Skipping moves the caller's position directly, so unlike in Parse_GetToken it ends up on the
  // end byte when no text is left. The line end where the last call stopped is passed here only if
  // it is in the separator set; otherwise this call returns true with an empty line and the same
  // position.
  if (!Parse_SkipSeparators(text, position)) return false;
  uint32_t length = 0;
  for (;; (*position)++) {
    const uint8_t c = Parse_Byte(text, *position);
    if (c == PARSE_END || c == '\n' || c == '\r') break;
    if (length < PARSE_BUFFER_SIZE - 1) out[length++] = static_cast<char>(c);
  }
  out[length] = 0;
  return true;
}

bool Parse_IsInteger(const char* text) {
  int minus = 0;
  for (const char* p = text; *p != 0; p++) {
    if (*p == '-') {
      if (++minus > 1) return false;
    } else if (*p < '0' || *p > '9') {
      return false;
    }
  }
  return true;
}

bool Parse_IsFloat(const char* text) {
  int points = 0;
  int minus = 0;
  int exponents = 0;
  for (const char* p = text; *p != 0; p++) {
    if (*p == '.') {
      if (++points > 1) return false;
    } else if (*p == '-') {
      if (++minus > 2) return false;
    } else if (*p == 'e' || *p == 'E') {
      if (++exponents > 1) return false;
    } else if (*p < '0' || *p > '9') {
      return false;
    }
  }
  // Two minus signs need an exponent: "-1e-5" passes, "--1" does not. A plus sign is refused
  // earlier, so "1e+5" fails.
  return !(minus == 2 && exponents != 1);
}

// A leading sign and digits, stopping at the first other character; past the 32-bit range
// the value holds at its limit.
static int32_t Parse_DecimalInt(const char* text) {
  const bool negative = *text == '-';
  if (negative) text++;
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    value = value * 10 + (*text - '0');
    // Holding the value here keeps the next multiplication within 64 bits. The limit is one above
    // INT32_MAX so that "-2147483648" survives, while "2147483648" ends as 2147483647.
    if (value > 0x80000000ll) value = 0x80000000ll;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

bool Parse_GetInt(int32_t* out, const char* text, uint32_t* position) {
  char token[PARSE_BUFFER_SIZE];
  Parse_GetToken(token, text, position);
  // The check counts characters, not their order: "12-3" passes and reads as 12, a lone "-" as 0.
  if (!Parse_IsInteger(token)) return false;
  *out = Parse_DecimalInt(token);
  return true;
}

bool Parse_GetFloat(float* out, const char* text, uint32_t* position) {
  char token[PARSE_BUFFER_SIZE];
  Parse_GetToken(token, text, position);
  if (!Parse_IsFloat(token)) return false;
  // The longest prefix written as a decimal number, whatever the locale; none, or one past
  // the float range, reads as 0.
  float value = 0.0f;
  const auto result = std::from_chars(token, token + std::strlen(token), value, std::chars_format::general);
  if (result.ec != std::errc()) value = 0.0f;
  *out = value;
  return true;
}

bool Parse_ExpectToken(const char* text, const char* word, uint32_t* position) {
  char token[PARSE_BUFFER_SIZE];
  Parse_GetToken(token, text, position);
  // At the end of the text the token is empty and so matches only an empty word.
  return std::strcmp(token, word) == 0;
}

// A linear search in which the first of equal entries wins; callers detect a miss by comparing the
// result with length.
uint32_t Parse_FindKeyword(const char* const* table, const char* token, uint32_t length) {
  for (uint32_t i = 0; i < length; i++)
    if (std::strcmp(table[i], token) == 0) return i;
  return length;
}
