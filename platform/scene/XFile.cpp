#include "platform/scene/XFile.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform::scene {

namespace {

constexpr int kMaxDepth = 64;
constexpr size_t kMaxSourceSize = size_t{256} << 20;

enum class TokenKind { End, Open, Close, Separator, Number, String, Word, Bad };

struct Token {
  TokenKind kind = TokenKind::End;
  const char* start = nullptr;
  size_t length = 0;
  double number = 0;
};

// Character classes, looked up once per character: the tokenizer spends most of a load
// walking over digits and separators.
enum CharClass : uint8_t { kSpace = 1, kDelimiter = 2, kSlash = 4, kSeparator = 8 };

constexpr std::array<uint8_t, 256> MakeCharClasses() {
  std::array<uint8_t, 256> classes{};
  for (const unsigned char c : {' ', '\t', '\r', '\n', '\f', '\v'}) classes[c] = kSpace | kDelimiter;
  for (const unsigned char c : {'{', '}', ';', ',', '"', '<', '#', '\0'}) classes[c] = kDelimiter;
  classes[';'] |= kSeparator;
  classes[','] |= kSeparator;
  classes['/'] = kSlash;
  return classes;
}
constexpr std::array<uint8_t, 256> kCharClasses = MakeCharClasses();

bool IsSpace(char c) { return kCharClasses[static_cast<unsigned char>(c)] & kSpace; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Plain decimals ("-12.375", "40") as the files write them: at most 15 digits make an
// exact integer and at most 22 decimals an exact power of ten, so one division rounds
// exactly as a full conversion does. Reads [-]digits[.digits] from at and sets stop where
// that ends; answers false when there is no digit or too many, and the caller takes the
// full conversion then, as it does when the word goes on past stop (exponents, malformed
// text).
bool ReadPlainDecimalByteWise(const char* at, const char* end, double& out, const char*& stop) {
  const bool negative = at < end && *at == '-';
  if (negative) at++;
  uint64_t mantissa = 0;
  const char* p = at;
  for (; p < end && IsDigit(*p); p++) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  const ptrdiff_t whole = p - at;
  ptrdiff_t decimals = 0;
  if (p < end && *p == '.') {
    const char* fraction = ++p;
    for (; p < end && IsDigit(*p); p++) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    decimals = p - fraction;
  }
  stop = p;
  if (whole + decimals == 0 || whole + decimals > 15) return false;
  const double value = static_cast<double>(mantissa) / kPowersOfTen[decimals];
  out = negative ? -value : value;
  return true;
}

uint64_t Load8(const char* at) {
  uint64_t chunk;
  std::memcpy(&chunk, at, 8);
  return chunk;
}

// How many of the eight characters in chunk (the first in the low byte) are digits before
// the first other one. A carry or borrow only runs from a byte that is no digit into the
// bytes after it, which are not looked at.
[[gnu::always_inline]] inline int LeadingDigits(uint64_t chunk) {
  const uint64_t above = chunk + 0x4646464646464646ull;  // high bit from '9' + 1 on
  const uint64_t below = chunk - 0x3030303030303030ull;  // high bit below '0'
  const uint64_t other = (above | below | chunk) & 0x8080808080808080ull;
  return other ? std::countr_zero(other) / 8 : 8;
}

// The value of the first count (1 to 7) digits in chunk: the digits are moved to the top,
// the bytes shifted in read as leading zeros, and pairs, fours and eights are combined by
// three multiplications.
[[gnu::always_inline]] inline uint64_t DigitsValue(uint64_t chunk, int count) {
  uint64_t v = chunk << (8 * (8 - count));
  v = ((v & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
  return ((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

// A plain decimal read: where it stops (null when the text is none) and its value.
struct PlainDecimal {
  const char* stop;
  double value;
};

PlainDecimal ReadPlainDecimalSlowly(const char* at, const char* end) {
  PlainDecimal d;
  return ReadPlainDecimalByteWise(at, end, d.value, d.stop) ? d : PlainDecimal{nullptr, 0};
}

// The same as ReadPlainDecimalByteWise, eight characters at a time where the text has room:
// runs of up to seven digits on either side of the point, which covers the files' numbers.
// Stop and value come back in registers: through memory, the next number waited for them.
[[gnu::always_inline]] inline PlainDecimal ReadPlainDecimal(const char* at, const char* end) {
  if (end - at < 18) return ReadPlainDecimalSlowly(at, end);
  const bool negative = *at == '-';
  const char* p = at + (negative ? 1 : 0);
  uint64_t chunk = Load8(p);
  const int whole = LeadingDigits(chunk);
  if (whole == 8) return ReadPlainDecimalSlowly(at, end);
  uint64_t mantissa = whole ? DigitsValue(chunk, whole) : 0;
  p += whole;
  int decimals = 0;
  if (*p == '.') {
    chunk = Load8(++p);  // at most 1 + 7 + 1 + 8 characters from at
    decimals = LeadingDigits(chunk);
    if (decimals == 8) return ReadPlainDecimalSlowly(at, end);
    static constexpr uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    if (decimals) mantissa = mantissa * kScale[decimals] + DigitsValue(chunk, decimals);
    p += decimals;
  }
  if (whole + decimals == 0) return {nullptr, 0};
  // Whole numbers (indices, counts) need no division: by 1 it gives the same value.
  const double value =
      decimals ? static_cast<double>(mantissa) / kPowersOfTen[decimals] : static_cast<double>(mantissa);
  return {p, negative ? -value : value};
}

// Whether a word ends at at: it does at the end, at a delimiter or at "//".
bool EndsWord(const char* at, const char* end) {
  if (at >= end) return true;
  const uint8_t cls = kCharClasses[static_cast<unsigned char>(*at)];
  return (cls & kDelimiter) || (cls && at + 1 < end && at[1] == '/');
}

// Tokens are written into the caller's record: the parser keeps two of them, and building
// each on the stack and copying it over cost as much as finding it.
class Tokenizer {
 public:
  Tokenizer(const char* text, size_t size) : at_(text), end_(text + size) {}

  void Next(Token& t) {
    SkipSpaceAndComments();
    t.kind = TokenKind::End;
    t.start = nullptr;
    t.length = 0;
    if (at_ >= end_) return;
    t.start = at_;
    const char c = *at_;
    if (c == '{' || c == '}' || c == ';' || c == ',') {
      t.kind = c == '{' ? TokenKind::Open : c == '}' ? TokenKind::Close : TokenKind::Separator;
      t.length = 1;
      at_++;
      return;
    }
    if (c == '<') return Guid(t);
    if (c == '"') return String(t);
    const char* begin = at_;
    const bool numeric = IsDigit(c) || c == '-' || c == '+' || c == '.';
    const char* first = begin + (c == '+' ? 1 : 0);
    const PlainDecimal plain = numeric ? ReadPlainDecimal(first, end_) : PlainDecimal{nullptr, 0};
    if (plain.stop && EndsWord(plain.stop, end_)) {
      const char* stop = plain.stop;
      t.number = plain.value;
      at_ = stop;
      t.length = static_cast<size_t>(stop - begin);
      t.kind = TokenKind::Number;
      return;
    }
    at_ = WordEnd(begin);
    t.length = static_cast<size_t>(at_ - begin);
    if (t.length == 0) {  // a stray character that starts nothing
      t.kind = TokenKind::Bad;
      at_++;
      return;
    }
    if (numeric) {
      const auto parsed = std::from_chars(first, at_, t.number);
      const bool whole = parsed.ec == std::errc() && parsed.ptr == at_;
      t.kind = whole && std::isfinite(t.number) ? TokenKind::Number : TokenKind::Bad;
      return;
    }
    t.kind = TokenKind::Word;
  }

  // Reads a run of plain numbers, with the spaces, comments and separators between them,
  // straight into numbers, and stops before anything else, which Next then reads as it
  // would have. Member lists are mostly such runs, and one token record per number cost
  // as much as reading the number.
  void ReadNumbers(std::vector<double>& numbers) {
    const char* at = at_;
    const char* const end = end_;  // kept in a register across the stores to numbers
    for (;;) {
      while (at < end && (kCharClasses[static_cast<unsigned char>(*at)] & (kSpace | kSeparator))) at++;
      if (at >= end) break;
      const char c = *at;
      if (c == '#' || (c == '/' && at + 1 < end && at[1] == '/')) {
        while (at < end && *at != '\n') at++;
        continue;
      }
      if (!IsDigit(c) && c != '-' && c != '+' && c != '.') break;
      const PlainDecimal plain = ReadPlainDecimal(at + (c == '+' ? 1 : 0), end);
      if (!plain.stop || !EndsWord(plain.stop, end)) break;
      numbers.push_back(plain.value);
      at = plain.stop;
    }
    at_ = at;
  }

 private:

  // Where a word starting at at ends: at a delimiter or at the "//" that starts a comment.
  // A local pointer lets the loop run in registers.
  const char* WordEnd(const char* at) const {
    for (; at < end_; at++) {
      const uint8_t cls = kCharClasses[static_cast<unsigned char>(*at)];
      if (cls && ((cls & kDelimiter) || (at + 1 < end_ && at[1] == '/'))) break;
    }
    return at;
  }

  void SkipSpaceAndComments() {
    const char* at = at_;
    while (at < end_) {
      if (IsSpace(*at)) {
        at++;
      } else if (*at == '#' || (*at == '/' && at + 1 < end_ && at[1] == '/')) {
        while (at < end_ && *at != '\n') at++;
      } else {
        break;
      }
    }
    at_ = at;
  }

  // GUIDs identify templates; data objects do not need them, so they read as separators.
  void Guid(Token& t) {
    while (at_ < end_ && *at_ != '>' && *at_ != '\n') at_++;
    if (at_ >= end_ || *at_ != '>') {
      t.kind = TokenKind::Bad;
      return;
    }
    at_++;
    t.kind = TokenKind::Separator;
  }

  void String(Token& t) {
    at_++;
    t.start = at_;
    while (at_ < end_ && *at_ != '"') at_++;
    if (at_ >= end_) {
      t.kind = TokenKind::Bad;
      return;
    }
    t.length = static_cast<size_t>(at_ - t.start);
    t.kind = TokenKind::String;
    at_++;
  }

  const char* at_;
  const char* end_;
};

class Parser {
 public:
  Parser(const char* text, size_t size) : tokens_(text, size) { Advance(); }

  Result ParseDocument(XDocument& out) {
    while (current_.kind != TokenKind::End) {
      if (current_.kind == TokenKind::Separator) {
        Advance();
        continue;
      }
      if (current_.kind != TokenKind::Word) return Result::SceneBadFile;
      if (Text(current_) == "template") {
        if (!SkipTemplate()) return Result::SceneBadFile;
        continue;
      }
      XObject object;
      if (!ParseObject(object, 0)) return Result::SceneBadFile;
      out.objects.push_back(std::move(object));
    }
    return Result::Ok;
  }

 private:
  static std::string Text(const Token& t) { return std::string(t.start, t.length); }

  void Advance() {
    if (haveNext_) {
      current_ = next_;
      haveNext_ = false;
    } else {
      tokens_.Next(current_);
    }
  }

  const Token& Peek() {
    if (!haveNext_) {
      tokens_.Next(next_);
      haveNext_ = true;
    }
    return next_;
  }

  bool SkipTemplate() {
    Advance();  // "template"
    if (current_.kind != TokenKind::Word) return false;
    Advance();
    if (current_.kind != TokenKind::Open) return false;
    int depth = 0;
    do {
      if (current_.kind == TokenKind::Open) depth++;
      if (current_.kind == TokenKind::Close) depth--;
      if (current_.kind == TokenKind::End || current_.kind == TokenKind::Bad) return false;
      Advance();
    } while (depth > 0);
    return true;
  }

  // Type [name] { members }, with current_ on the type.
  bool ParseObject(XObject& object, int depth) {
    if (depth >= kMaxDepth) return false;
    object.type = Text(current_);
    Advance();
    if (current_.kind == TokenKind::Word || current_.kind == TokenKind::Number) {
      object.name = Text(current_);
      Advance();
    }
    if (current_.kind != TokenKind::Open) return false;
    Advance();
    // The numbers gather in a list kept for this depth across objects and go to the object
    // in one allocation when it closes, rather than growing its own list step by step.
    std::vector<double>& numbers = numbers_[static_cast<size_t>(depth)];
    numbers.clear();
    for (;;) {
      switch (current_.kind) {
        case TokenKind::Close:
          object.numbers.assign(numbers.begin(), numbers.end());
          Advance();
          return true;
        case TokenKind::Separator:
          NumbersAfter(numbers);
          break;
        case TokenKind::Number:
          numbers.push_back(current_.number);
          NumbersAfter(numbers);
          break;
        case TokenKind::String:
          object.strings.push_back(Text(current_));
          Advance();
          break;
        case TokenKind::Open: {
          if (!ParseReference(object)) return false;
          break;
        }
        case TokenKind::Word: {
          const TokenKind after = Peek().kind;
          if (after != TokenKind::Open && after != TokenKind::Word && after != TokenKind::Number) return false;
          XObject child;
          if (!ParseObject(child, depth + 1)) return false;
          object.children.push_back(std::move(child));
          break;
        }
        default:
          return false;
      }
    }
  }

  // Moves past current_, reading the run of numbers after it at once when nothing has been
  // looked ahead.
  void NumbersAfter(std::vector<double>& numbers) {
    if (!haveNext_) tokens_.ReadNumbers(numbers);
    Advance();
  }

  // { name [guid] } : a reference to a named object.
  bool ParseReference(XObject& object) {
    Advance();
    while (current_.kind == TokenKind::Separator) Advance();
    if (current_.kind != TokenKind::Word && current_.kind != TokenKind::Number) return false;
    XObject reference;
    reference.name = Text(current_);
    Advance();
    while (current_.kind == TokenKind::Separator) Advance();
    if (current_.kind != TokenKind::Close) return false;
    Advance();
    object.children.push_back(std::move(reference));
    return true;
  }

  Tokenizer tokens_;
  std::vector<std::vector<double>> numbers_ = std::vector<std::vector<double>>(kMaxDepth);  // by depth, never resized
  Token current_;
  Token next_;
  bool haveNext_ = false;
};

}  // namespace

Result XFile_Parse(const char* text, size_t size, XDocument& out) {
  out.objects.clear();
  // "xof 0302txt 0032": magic, version, format, float size.
  if (!text || size < 16 || std::memcmp(text, "xof ", 4) != 0) return Result::SceneBadFile;
  if (std::memcmp(text + 8, "txt ", 4) != 0) {
    const bool known = std::memcmp(text + 8, "bin ", 4) == 0 || std::memcmp(text + 8, "tzip", 4) == 0 ||
                       std::memcmp(text + 8, "bzip", 4) == 0;
    return known ? Result::SceneNotDoneYet : Result::SceneBadFile;
  }
  Parser parser(text + 16, size - 16);
  const Result result = parser.ParseDocument(out);
  if (result != Result::Ok) out.objects.clear();
  return result;
}

Result XFile_ReadSource(const XSource& source, std::vector<char>& out) {
  out.clear();
  if (source.data) {
    if (source.size > kMaxSourceSize) return Result::SceneBadValue;
    const char* bytes = static_cast<const char*>(source.data);
    out.assign(bytes, bytes + source.size);
    return Result::Ok;
  }
  if (!source.path || !*source.path) return Result::SceneBadValue;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(source.path, "rb"), std::fclose);
  if (!file) return Result::SceneFileNotFound;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    if (out.size() + got > kMaxSourceSize) return Result::SceneBadFile;
    out.insert(out.end(), buffer, buffer + got);
  }
  return Result::Ok;
}

Result XFile_ReadDocument(const XSource& source, XDocument& out) {
  // Text in memory is parsed where it lies: the document keeps no pointer into it.
  if (source.data) {
    if (source.size > kMaxSourceSize) return Result::SceneBadValue;
    return XFile_Parse(static_cast<const char*>(source.data), source.size, out);
  }
  std::vector<char> text;
  const Result result = XFile_ReadSource(source, text);
  if (result != Result::Ok) return result;
  return XFile_Parse(text.data(), text.size(), out);
}

}  // namespace platform::scene
