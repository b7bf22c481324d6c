// uv: the tool's texture coordinates of a LightWave object: per polygon a list of (u, v)
// pairs, per surface the name of its image. They come from the object's UVIM and UVCV chunks
// or from the side file (object name + ".uv", positional form), read here.
#pragma once

#include <cstdint>

enum { UV_LINE_SIZE = 1024 };

// Corner j of the polygon has the coordinates (u[j], v[j]).
struct UvPolygon {
  int32_t index;
  int32_t pointCount;
  float* u;
  float* v;
};

// Owned by the caller and cleared before use; every text and array is a tracked block.
struct UvData {
  int32_t version;          // the side file's first number; 2 from chunks
  uint32_t nameCount;       // image names, one per surface
  char** imageNames;        // entry k belongs to surface k + 1; "NULL" = no image
  uint32_t polygonCount;
  UvPolygon** polygons;     // entry k belongs to polygon k of the POLS chunk
  char** surfaceNames;      // the side file's surface names (nameCount of them); unused
};

// A text held in memory, read from its start.
struct UvText {
  const char* data;
  uint32_t size;
  uint32_t position;
};

// True on success; on failure the record is left cleared. No side file is no message.
bool Uv_ReadFile(UvData* out, const char* path);
void Uv_Free(UvData* data);
// A polygon with zeroed u and v arrays of pointCount floats (one tracked block), or null.
UvPolygon* Uv_NewPolygon(int32_t pointCount, int32_t index);
void Uv_FreePolygon(UvPolygon* polygon);
// Reads up to a line feed or the end of the text into a UV_LINE_SIZE buffer and terminates
// it; the line feed and a carriage return before it are dropped, a longer line is cut.
void Uv_ReadLine(char* buffer, UvText* text);
