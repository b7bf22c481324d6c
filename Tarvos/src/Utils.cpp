// Utils: string helpers, hashing and the symbolic-matrix printer.
#include "Utils.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Error.h"
#include "Memory.h"

namespace {

// Copies, searches, cuts, hashes and tests C strings, and multiplies 4 x 4 matrices whose entries
// are texts of expressions. The two tokenisers and Util_GetLine write terminators into the
// caller's text and answer pointers into it, while Util_StrCpy and Util_RemoveUnderscores answer
// new blocks that the caller has to free. Matrix entries are blocks of that second kind, so a
// matrix is filled with copies, multiplied into another one and then released with
// Util_FreeSymbolicMatrix. Util_GenerateSymbolicTransform runs that whole path on fixed tables and
// prints the product. No state is kept between calls.
enum { UTIL_REMOVEUNDERSCORES_MAX = 255, UTIL_TERMSIZE = 1024 };

// Folds the letters A to Z only, whatever the locale; accented bytes pass through unchanged.
int LowerCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// The range from tab to carriage return is 9 to 13, so line feed, vertical tab and form feed count
// as well.
bool IsWhiteSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; a++, b++) {
    if (LowerCase(static_cast<unsigned char>(*a)) != LowerCase(static_cast<unsigned char>(*b))) return false;
  }
  // At least one text has ended here, so they are equal only if both have: "ON" against "ONE"
  // compares the terminator with 'E' and fails.
  return *a == *b;
}

}  // namespace

// Null answers null, and so does a failed allocation; an empty text still gets a block of one
// byte.
char* Util_StrCpy(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(Mem_Alloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

// A null src counts as empty. Text that is too long is cut to size - 1 characters: "abcdef" into
// size 4 leaves "abc".
char* Util_StrNCpy(char* dst, const char* src, size_t size) {
  if (dst == nullptr || size == 0) return dst;
  size_t length = src != nullptr ? std::strlen(src) : 0;
  if (length > size - 1) length = size - 1;
  // memmove lets src lie inside dst, for instance when a prefix is dropped in place.
  if (length > 0) std::memmove(dst, src, length);
  dst[length] = '\0';
  return dst;
}

// Answers the first match, with only ASCII case ignored: "world" in "Hello World" gives the
// pointer to 'W'. An empty part finds nothing, unlike strstr, which would answer text.
char* Util_StrIStr(const char* text, const char* part) {
  if (text == nullptr || part == nullptr || *text == '\0' || *part == '\0') return nullptr;
  for (const char* start = text; *start != '\0'; start++) {
    const char* t = start;
    const char* p = part;
    while (*p != '\0' && *t != '\0' &&
           LowerCase(static_cast<unsigned char>(*t)) == LowerCase(static_cast<unsigned char>(*p))) {
      t++;
      p++;
    }
    if (*p == '\0') return const_cast<char*>(start);
    // The text ran out before the part did, and later starts have even less text left, so the
    // search can end.
    if (*t == '\0') return nullptr;
  }
  return nullptr;
}

// Neighbouring separators give empty parts: "a,,b" cut at "," becomes "a", "" and "b". Once
// maxParts is reached the last part keeps its remaining separators: with 2 parts the same text
// gives "a" and ",b". A null or empty separator leaves the text whole as one part.
int Util_Tokenise(char* text, char** parts, int maxParts, const char* separator) {
  if (text == nullptr || *text == '\0' || parts == nullptr || maxParts <= 0) return 0;
  parts[0] = text;
  int count = 1;
  const size_t separatorLength = separator != nullptr ? std::strlen(separator) : 0;
  if (separatorLength == 0) return count;
  // Every character is a candidate, even one just cut, so overlapping separators cut twice.
  char* const end = text + std::strlen(text);
  for (char* p = text; p + separatorLength <= end && count < maxParts; p++) {
    if (std::memcmp(p, separator, separatorLength) == 0) {
      *p = '\0';
      parts[count++] = p + separatorLength;
    }
  }
  return count;
}

// A run of white space is one cut, but white space at either end still makes an empty part: " a b"
// gives "", "a" and "b".
int Util_WSTokenise(char* text, char** parts, int maxParts) {
  if (text == nullptr || *text == '\0' || parts == nullptr || maxParts <= 0) return 0;
  parts[0] = text;
  int count = 1;
  char* p = text;
  while (*p != '\0' && count < maxParts) {
    if (!IsWhiteSpace(static_cast<unsigned char>(*p))) {
      p++;
      continue;
    }
    char* const run = p;
    while (*p != '\0' && IsWhiteSpace(static_cast<unsigned char>(*p))) p++;
    *run = '\0';
    // When the run reached the end of the text, p points at the terminator, so this last part is
    // empty.
    parts[count++] = p;
  }
  return count;
}

// Call repeatedly with the same position to walk a buffer that ends at end. The whole run of line
// ends is consumed, so blank lines between two lines are skipped: "a\r\n\r\nb\n" gives "a", then
// "b".
char* Util_GetLine(char** position, char* end) {
  if (position == nullptr || *position == nullptr || end == nullptr) return nullptr;
  char* const line = *position;
  char* p = line;
  while (p < end && *p != '\r' && *p != '\n') p++;
  // Text without a line end before end is not answered, and position stays where it was. No
  // terminator could be written there without touching *end.
  if (p >= end) return nullptr;
  while (p < end && (*p == '\r' || *p == '\n')) *p++ = '\0';
  *position = p;
  return line;
}

// Formats first and replaces afterwards, so underscores that come from the arguments become spaces
// too. A backslash followed by 'n' becomes one line feed. The answer is a new block for the caller
// to free.
char* Util_RemoveUnderscores(const char* format, ...) {
  char text[UTIL_REMOVEUNDERSCORES_MAX + 2] = "";
  int length = 0;
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  // vsnprintf answers the length the full text would have had, so a cut text is noticed here; a
  // negative length is a formatting error.
  if (length < 0 || length > UTIL_REMOVEUNDERSCORES_MAX) {
    ERROR_FATAL("String too big for 'Util_RemoveUnderscores'.");
    return nullptr;
  }
  // Rewriting in place works because out never gets ahead of in: a step writes one character and
  // reads one or two.
  char* out = text;
  for (const char* in = text; *in != '\0'; in++) {
    if (in[0] == '\\' && in[1] == 'n') {
      *out++ = '\n';
      in++;
    } else {
      *out++ = (*in == '_') ? ' ' : *in;
    }
  }
  *out = '\0';
  return Util_StrCpy(text);
}

// Sums character * position * 6293815^position modulo 2^32, so the order of characters matters:
// "AB" gives 65 * 1 * 6293815 + 66 * 2 * 6293815^2. Null and the empty text both give 0.
unsigned int Util_HashString(const char* text, int skipWhiteSpace, int upperCase) {
  if (text == nullptr) return 0;
  unsigned int hash = 0;
  unsigned int multiplier = 6293815u;
  unsigned int index = 1;
  for (const char* p = text; *p != '\0'; p++) {
    const unsigned char byte = static_cast<unsigned char>(*p);
    // Skipped characters advance neither index nor multiplier, so "a b" hashes like "ab".
    if (skipWhiteSpace && IsWhiteSpace(byte)) continue;
    // Characters count as signed bytes, as the engine's compilers have always read them.
    int c = static_cast<signed char>(byte);
    if (upperCase && c >= 'a' && c <= 'z') c -= 'a' - 'A';
    // The cast wraps negative characters modulo 2^32, which keeps the whole sum in unsigned
    // arithmetic, where overflow is defined.
    hash += index * multiplier * static_cast<unsigned int>(c);
    multiplier *= 6293815u;
    index++;
  }
  return hash;
}

// Tests the characters only: digits and dots pass, a sign or an exponent fails, and an empty text
// answers 1.
int Util_IsNumber(const char* text) {
  if (text == nullptr) return 0;
  for (const char* p = text; *p != '\0'; p++) {
    if (!((*p >= '0' && *p <= '9') || *p == '.')) return 0;
  }
  return 1;
}

// Answers 1 or 0 for the known words in either case, and 2 for other text or null, so callers must
// not use the answer as a plain truth value.
int Util_GetBoolFromString(const char* text) {
  if (text == nullptr) return 2;
  if (SameIgnoringCase(text, "YES") || SameIgnoringCase(text, "TRUE") || SameIgnoringCase(text, "ON")) return 1;
  if (SameIgnoringCase(text, "NO") || SameIgnoringCase(text, "FALSE") || SameIgnoringCase(text, "OFF")) return 0;
  return 2;
}

// Symbolic matrices --------------------------------------------------------------------------

namespace {

// Joins a term to an entry's expression with " + "; the entry is a block of its own.
char* AppendTerm(char* entry, const char* term) {
  if (entry == nullptr) return Util_StrCpy(term);
  const size_t oldLength = std::strlen(entry);
  const size_t termLength = std::strlen(term);
  // Three characters for " + " and one for the terminator: "a" and "b" need 1 + 3 + 1 + 1 = 6
  // bytes for "a + b".
  char* grown = static_cast<char*>(Mem_ReAlloc(entry, oldLength + 3 + termLength + 1));
  if (grown == nullptr) return entry;
  std::memcpy(grown + oldLength, " + ", 3);
  std::memcpy(grown + oldLength + 3, term, termLength + 1);
  return grown;
}

// The entries are copied because Util_FreeSymbolicMatrix frees them, which must not happen to
// string literals.
void SetEntries(SymbolicMatrix m, const char* const texts[16]) {
  for (int i = 0; i < 16; i++) m[i] = texts[i] != nullptr ? Util_StrCpy(texts[i]) : nullptr;
}

}  // namespace

// The old entries of result are overwritten without being read or freed, so result may be
// unfilled, and texts it already owns must be kept elsewhere by the caller.
void Util_MultiplySymbolicMatrix(SymbolicMatrix result, SymbolicMatrix a, SymbolicMatrix b) {
  // Built apart so that result may be a or b.
  char* product[16] = {};
  char term[UTIL_TERMSIZE];
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      for (int k = 0; k < 4; k++) {
        const char* left = a[i * 4 + k];
        const char* right = b[k * 4 + j];
        // A zero factor drops the term. If all four terms drop out, the entry stays null and so is
        // zero itself.
        if (left == nullptr || right == nullptr) continue;
        std::snprintf(term, sizeof term, "(%s * %s)", left, right);
        product[i * 4 + j] = AppendTerm(product[i * 4 + j], term);
      }
    }
  }
  for (int i = 0; i < 16; i++) result[i] = product[i];
}

void Util_PrintSymbolicMatrix(SymbolicMatrix m) {
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      const char* entry = m[i * 4 + j];
      const char* expression = entry == nullptr ? "0.0f" : (entry[0] == '\0' ? "1.0f" : entry);
      Error_Out(0, "m[%i][%i] = %s;\n", i, j, expression);
    }
  }
}

void Util_TransposeSymbolicMatrix(SymbolicMatrix m) {
  // Starting right of the diagonal swaps each pair once; a full loop would swap them back. Only
  // pointers move, so ownership stays with the matrix.
  for (int i = 0; i < 4; i++) {
    for (int j = i + 1; j < 4; j++) {
      char* swap = m[i * 4 + j];
      m[i * 4 + j] = m[j * 4 + i];
      m[j * 4 + i] = swap;
    }
  }
}

void Util_FreeSymbolicMatrix(SymbolicMatrix m) {
  for (int i = 0; i < 16; i++) {
    Mem_Free(m[i]);
    m[i] = nullptr;
  }
}

// Prints the product of the six transposed factors in table order. Transposing moves the
// translations from the last row to the last column, so the first product has "(pVx * 1.0f)" as
// its entry [0][3].
void Util_GenerateSymbolicTransform(void) {
  static const char* const translation1[16] = {"1.0f", nullptr, nullptr, nullptr, nullptr, "1.0f", nullptr, nullptr,
                                               nullptr, nullptr, "1.0f", nullptr, "pVx", "pVy", "pVz", "1.0f"};
  static const char* const scale[16] = {"scale->x", nullptr, nullptr,    nullptr, nullptr, "scale->y",
                                        nullptr,    nullptr, nullptr,    nullptr, "scale->z", nullptr,
                                        nullptr,    nullptr, nullptr,    "1.0f"};
  static const char* const rotationZ[16] = {" Cz",   "-Sz",   nullptr, nullptr, " Sz",   " Cz",
                                            nullptr, nullptr, nullptr, nullptr, "1.0f", nullptr,
                                            nullptr, nullptr, nullptr, "1.0f"};
  static const char* const rotationX[16] = {"1.0f",  nullptr, nullptr, nullptr, nullptr, " Cx",
                                            "-Sx",   nullptr, nullptr, " Sx",   " Cx",   nullptr,
                                            nullptr, nullptr, nullptr, "1.0f"};
  static const char* const rotationY[16] = {" Cy",   nullptr, " Sy",   nullptr, nullptr, "1.0f",
                                            nullptr, nullptr, "-Sy",   nullptr, " Cy",   nullptr,
                                            nullptr, nullptr, nullptr, "1.0f"};
  static const char* const translation2[16] = {"1.0f",  nullptr, nullptr, nullptr, nullptr, "1.0f",
                                               nullptr, nullptr, nullptr, nullptr, "1.0f", nullptr,
                                               "pos->x", "pos->y", "pos->z", "1.0f"};
  static const char* const* const factors[6] = {translation1, scale, rotationZ, rotationX, rotationY, translation2};

  char* matrices[6][16];
  for (int n = 0; n < 6; n++) {
    SetEntries(matrices[n], factors[n]);
    Util_TransposeSymbolicMatrix(matrices[n]);
  }
  char* product[16];
  char* next[16];
  Util_MultiplySymbolicMatrix(product, matrices[0], matrices[1]);
  for (int n = 2; n < 6; n++) {
    Util_MultiplySymbolicMatrix(next, product, matrices[n]);
    // The new product holds its own texts, so the old one can go. The pointers in next then pass
    // to product, and next must not be freed as well.
    Util_FreeSymbolicMatrix(product);
    for (int i = 0; i < 16; i++) product[i] = next[i];
  }
  Util_PrintSymbolicMatrix(product);
  Util_FreeSymbolicMatrix(product);
  for (auto& matrix : matrices) Util_FreeSymbolicMatrix(matrix);
}
