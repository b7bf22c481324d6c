#include "platform/scene/XFile.h"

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

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsDelimiter(char c) {
  return IsSpace(c) || c == '{' || c == '}' || c == ';' || c == ',' || c == '"' || c == '<' || c == '#' ||
         c == '\0';
}

class Tokenizer {
 public:
  Tokenizer(const char* text, size_t size) : at_(text), end_(text + size) {}

  Token Next() {
    SkipSpaceAndComments();
    Token t;
    if (at_ >= end_) return t;
    t.start = at_;
    const char c = *at_;
    if (c == '{' || c == '}' || c == ';' || c == ',') {
      t.kind = c == '{' ? TokenKind::Open : c == '}' ? TokenKind::Close : TokenKind::Separator;
      t.length = 1;
      at_++;
      return t;
    }
    if (c == '<') return Guid();
    if (c == '"') return String();
    const char* begin = at_;
    while (at_ < end_ && !IsDelimiter(*at_) && !(at_[0] == '/' && at_ + 1 < end_ && at_[1] == '/')) at_++;
    t.start = begin;
    t.length = static_cast<size_t>(at_ - begin);
    if (t.length == 0) {  // a stray character that starts nothing
      t.kind = TokenKind::Bad;
      at_++;
      return t;
    }
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
      const char* first = begin + (c == '+' ? 1 : 0);
      const auto parsed = std::from_chars(first, at_, t.number);
      const bool whole = parsed.ec == std::errc() && parsed.ptr == at_;
      t.kind = whole && std::isfinite(t.number) ? TokenKind::Number : TokenKind::Bad;
      return t;
    }
    t.kind = TokenKind::Word;
    return t;
  }

 private:
  void SkipSpaceAndComments() {
    while (at_ < end_) {
      if (IsSpace(*at_)) {
        at_++;
      } else if (*at_ == '#' || (*at_ == '/' && at_ + 1 < end_ && at_[1] == '/')) {
        while (at_ < end_ && *at_ != '\n') at_++;
      } else {
        break;
      }
    }
  }

  // GUIDs identify templates; data objects do not need them, so they read as separators.
  Token Guid() {
    Token t;
    t.start = at_;
    while (at_ < end_ && *at_ != '>' && *at_ != '\n') at_++;
    if (at_ >= end_ || *at_ != '>') {
      t.kind = TokenKind::Bad;
      return t;
    }
    at_++;
    t.kind = TokenKind::Separator;
    return t;
  }

  Token String() {
    Token t;
    at_++;
    t.start = at_;
    while (at_ < end_ && *at_ != '"') at_++;
    if (at_ >= end_) {
      t.kind = TokenKind::Bad;
      return t;
    }
    t.length = static_cast<size_t>(at_ - t.start);
    t.kind = TokenKind::String;
    at_++;
    return t;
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
      current_ = tokens_.Next();
    }
  }

  const Token& Peek() {
    if (!haveNext_) {
      next_ = tokens_.Next();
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
    for (;;) {
      switch (current_.kind) {
        case TokenKind::Close:
          Advance();
          return true;
        case TokenKind::Separator:
          Advance();
          break;
        case TokenKind::Number:
          object.numbers.push_back(current_.number);
          Advance();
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
  std::vector<char> text;
  const Result result = XFile_ReadSource(source, text);
  if (result != Result::Ok) return result;
  return XFile_Parse(text.data(), text.size(), out);
}

}  // namespace platform::scene
