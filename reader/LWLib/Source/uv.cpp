// uv: texture-coordinate side files.
#include "uv.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "Dbug.h"
#include "File.h"

// Because the arrays lie behind the record, freeing the record frees them too, and u and v must
// never be freed or reallocated separately.
UvPolygon* Uv_NewPolygon(int32_t pointCount, int32_t index) {
  if (pointCount < 0) return nullptr;
  const size_t floats = static_cast<size_t>(pointCount);
  // The record and both arrays live in one block: a polygon costs one slot of the table.
  const size_t bytes = sizeof(UvPolygon) + 2 * floats * sizeof(float);
  UvPolygon* polygon = static_cast<UvPolygon*>(LIBMEM_ALLOC_CLEARED(bytes));
  if (polygon == nullptr) return nullptr;
  // The floats start right after the record. With pointCount 3, u covers values 0 to 2 and v
  // covers 3 to 5; with 0 points both pointers exist but hold nothing to read.
  float* values = reinterpret_cast<float*>(polygon + 1);
  polygon->index = index;
  polygon->pointCount = pointCount;
  polygon->u = values;
  polygon->v = values + floats;
  return polygon;
}

void Uv_FreePolygon(UvPolygon* polygon) { LIBMEM_FREE(polygon); }

// Entries that a broken-off read never reached are null, since the arrays are allocated cleared.
static void Uv_FreeTexts(char** texts, uint32_t count) {
  if (texts == nullptr) return;
  for (uint32_t i = 0; i < count; i++) LIBMEM_FREE(texts[i]);
  LIBMEM_FREE(texts);
}

// Both name arrays share nameCount, so whoever fills the record must give each of them that many
// entries or leave it null. The final clearing turns a second call into one that finds null arrays
// and zero counts.
void Uv_Free(UvData* data) {
  Uv_FreeTexts(data->imageNames, data->nameCount);
  Uv_FreeTexts(data->surfaceNames, data->nameCount);
  if (data->polygons != nullptr) {
    for (uint32_t i = 0; i < data->polygonCount; i++) Uv_FreePolygon(data->polygons[i]);
    LIBMEM_FREE(data->polygons);
  }
  std::memset(data, 0, sizeof *data);
}

// The whole line is consumed even when only its first 1023 characters fit. At the end of the text
// the result is an empty line, with no sign that nothing was left.
void Uv_ReadLine(char* buffer, UvText* text) {
  uint32_t length = 0;
  while (text->position < text->size) {
    const char c = text->data[text->position++];
    if (c == '\n') break;
    if (length < UV_LINE_SIZE - 1) buffer[length++] = c;
  }
  if (length > 0 && buffer[length - 1] == '\r') length--;
  buffer[length] = 0;
}

// ---------------------------------------------------------------------------------------
// Numbers as the side file's scanf patterns read them, whatever the locale.

static bool Uv_IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Line ends count as space, so the numbers of a record may be spread over lines in any way.
static void Uv_SkipSpace(UvText* text) {
  while (text->position < text->size && Uv_IsSpace(text->data[text->position])) text->position++;
}

// Cannot wrap: the readers here never move position past size.
static uint32_t Uv_Remaining(const UvText* text) { return text->size - text->position; }

// An integer literal with optional sign: 0x.. hexadecimal, 0.. octal, else decimal.
static bool Uv_ReadInt(UvText* text, int32_t* out) {
  Uv_SkipSpace(text);
  const char* p = text->data + text->position;
  const char* end = text->data + text->size;
  bool negative = false;
  // The sign is taken off here because from_chars accepts none for an unsigned type; a second sign
  // therefore makes the read fail.
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int base = 10;
  if (p < end && *p == '0') {
    base = 8;
    // The prefix counts only with a hexadecimal digit behind it. "0x1F" gives 31 and "017" gives
    // 15, while "0xg" gives 0 and stops at the x.
    if (end - p >= 3 && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
      base = 16;
      p += 2;
    }
  }
  uint64_t magnitude = 0;
  const auto [stop, error] = std::from_chars(p, end, magnitude, base);
  // The negative side reaches one further, so -2147483648 is accepted and 2147483648 refused. On
  // failure position has moved past the leading space only.
  if (error != std::errc() || magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
  *out = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
  text->position = static_cast<uint32_t>(stop - text->data);
  return true;
}

static bool Uv_ReadFloat(UvText* text, float* out) {
  Uv_SkipSpace(text);
  const char* p = text->data + text->position;
  const char* end = text->data + text->size;
  // from_chars takes no plus sign, so one is stepped over. Before another sign it is left in
  // place, which makes "+-1" fail.
  if (p < end && *p == '+' && end - p > 1 && p[1] != '-' && p[1] != '+') p++;
  // A number past the float range reads as 0.
  float value = 0.0f;
  const auto [stop, error] = std::from_chars(p, end, value);
  // Only text that is no number fails. For a number out of range, stop still points behind it, so
  // reading goes on with the next field.
  if (error == std::errc::invalid_argument) return false;
  *out = error == std::errc() ? value : 0.0f;
  text->position = static_cast<uint32_t>(stop - text->data);
  return true;
}

// ---------------------------------------------------------------------------------------

static bool Uv_ReadNames(char** names, uint32_t count, UvText* text) {
  char line[UV_LINE_SIZE];
  for (uint32_t i = 0; i < count; i++) {
    Uv_ReadLine(line, text);
    // If the text runs out early, the remaining names become empty strings rather than an error.
    // After a failed copy the earlier names stay in the array for Uv_Free.
    names[i] = LIBMEM_COPY_TEXT(line, std::strlen(line));
    if (names[i] == nullptr) return false;
  }
  return true;
}

// A polygon is its index, its point count and then three numbers per point: u, v and an integer
// that is read but dropped. The index must equal the polygon's place in the file, counted from 0.
static bool Uv_ReadPolygon(UvData* out, uint32_t i, UvText* text) {
  int32_t index = 0;
  int32_t pointCount = 0;
  if (!Uv_ReadInt(text, &index) || !Uv_ReadInt(text, &pointCount)) return false;
  // Every point line needs bytes of its own, so a count the file cannot hold is refused.
  if (index != static_cast<int32_t>(i) || pointCount < 0 || static_cast<uint32_t>(pointCount) > Uv_Remaining(text))
    return false;
  UvPolygon* polygon = Uv_NewPolygon(pointCount, index);
  if (polygon == nullptr) return false;
  // Stored before its values are read, so that Uv_Free also releases a polygon whose points break
  // off.
  out->polygons[i] = polygon;
  for (int32_t j = 0; j < pointCount; j++) {
    int32_t unused = 0;
    if (!Uv_ReadFloat(text, &polygon->u[j]) || !Uv_ReadFloat(text, &polygon->v[j]) || !Uv_ReadInt(text, &unused))
      return false;
  }
  return true;
}

// The order is fixed: version, name count, all surface names, all image names, polygon count,
// polygons. On failure the partly filled record is left for Uv_ReadFile to free.
static bool Uv_ReadText(UvData* out, UvText* text) {
  int32_t nameCount = 0;
  if (!Uv_ReadInt(text, &out->version) || !Uv_ReadInt(text, &nameCount)) return false;
  // Uv_ReadInt stops right behind the count, so without this the first name would be the empty
  // rest of that line. Blank lines and leading spaces before the first name are lost as well.
  Uv_SkipSpace(text);
  // Two name lines per surface, each at least its line end.
  if (nameCount < 0 || 2 * static_cast<uint64_t>(nameCount) > Uv_Remaining(text)) return false;
  out->nameCount = static_cast<uint32_t>(nameCount);
  out->surfaceNames = static_cast<char**>(LIBMEM_ALLOC_CLEARED(out->nameCount * sizeof(char*)));
  out->imageNames = static_cast<char**>(LIBMEM_ALLOC_CLEARED(out->nameCount * sizeof(char*)));
  if (out->surfaceNames == nullptr || out->imageNames == nullptr) return false;
  if (!Uv_ReadNames(out->surfaceNames, out->nameCount, text) || !Uv_ReadNames(out->imageNames, out->nameCount, text))
    return false;
  int32_t polygonCount = 0;
  if (!Uv_ReadInt(text, &polygonCount)) return false;
  // Limits the pointer array by the size of the file, so a damaged count cannot ask for a huge
  // block.
  if (polygonCount < 0 || static_cast<uint32_t>(polygonCount) > Uv_Remaining(text)) return false;
  out->polygonCount = static_cast<uint32_t>(polygonCount);
  out->polygons = static_cast<UvPolygon**>(LIBMEM_ALLOC_CLEARED(out->polygonCount * sizeof(UvPolygon*)));
  if (out->polygons == nullptr) return false;
  for (uint32_t i = 0; i < out->polygonCount; i++)
    if (!Uv_ReadPolygon(out, i, text)) return false;
  return true;
}

bool Uv_ReadFile(UvData* out, const char* path) {
  if (out == nullptr) return false;
  // Cleared before the first check of the file, so every later return leaves a record that Uv_Free
  // can take.
  std::memset(out, 0, sizeof *out);
  if (!LibFile_Exists(path)) return false;
  UvText text = {};
  uint8_t* bytes = LibFile_Load(path, "r", 0, &text.size);
  if (bytes == nullptr) return false;
  text.data = reinterpret_cast<const char*>(bytes);
  const bool read = Uv_ReadText(out, &text);
  LIBMEM_FREE(bytes);
  // Only a file that was loaded but does not parse gets the warning; a missing or unloadable one
  // has returned before.
  if (!read) {
    DBUG_WARNING(Dbug_Format("%s: not a texture-coordinate file the tool reads", path));
    Uv_Free(out);
  }
  return read;
}
