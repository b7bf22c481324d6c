// Stadium: the stadium configuration (KeluFootball::Parts), per-frame culling of parts
// against the quad of ground in view, and the outline debug view.
#include "Stadium.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Config.h"
#include "Containers.h"
#include "Draw.h"
#include "Error.h"
#include "Utils.h"

namespace {

// Where a message points: the configuration file and the part being read.
struct StadiumSource {
  const char* file;
  const char* part;
};

// "x,y" into a point with y negated: the ground's y axis runs the other way from the file's.
bool ReadPoint(char* text, Vec2* out, const StadiumSource& source) {
  // Room for more than the two numbers wanted, so that a text such as "1,2,3" is counted as wrong
  // rather than cut to two. A good "10,25" becomes (10, -25).
  char* numbers[4];
  if (Util_Tokenise(text, numbers, 4, ",") != 2) {
    ERROR_FATAL("Invalid coordinate (%s, part %s)", source.file, source.part);
    return false;
  }
  // atof gives 0 for text that is no number; just the count of numbers is checked.
  out->x = static_cast<float>(std::atof(numbers[0]));
  out->y = -static_cast<float>(std::atof(numbers[1]));
  return true;
}

// Reads points parted by colons, such as "*0,0:10,0:10,5", where a leading star marks the part as
// outline only.
void ReadOutline(StadiumPart* part, const char* value, const StadiumSource& source) {
  char text[1024];
  // Tokenising needs a text it may write to, so the value is copied first; what goes beyond the
  // buffer is cut.
  Util_StrNCpy(text, value ? value : "", sizeof text);
  // The spare places let an eleventh point show up in the count and be refused.
  char* points[STADIUM_MAXPOINTS + 2];
  const int count = Util_Tokenise(text, points, STADIUM_MAXPOINTS + 2, ":");
  if (count > STADIUM_MAXPOINTS) {
    ERROR_FATAL("Too many points defined for object shape (%s, part %s)", source.file, source.part);
    return;
  }
  if (count > 0 && points[0][0] == '*') {
    part->flags |= STADIUM_OUTLINEONLY;
    // Steps over the star, or atof would read the first x as 0.
    points[0]++;
  }
  for (int i = 0; i < count; i++) {
    if (!ReadPoint(points[i], &part->outline[i], source)) return;
    // Raised after each point that was read, so pointCount never covers one that failed.
    part->pointCount = i + 1;
  }
  // Closes the outline: with three points, outline[3] repeats outline[0]. Edge i can then run from
  // outline[i] to outline[i + 1] without a wrap, as the culling and drawing below rely on.
  if (part->pointCount > 0) part->outline[part->pointCount] = part->outline[0];
}

void ReadPart(Stadium* stadium, Container* parent, const char* folder, Config* item, const char* file) {
  if (stadium->partCount >= STADIUM_MAXPARTS) {
    ERROR_FATAL("STADIUM_MAXPARTS too small (%s)", file);
    return;
  }
  // The place is taken before the model loads, so a part whose object is missing still has an
  // outline and a number.
  StadiumPart* part = &stadium->parts[stadium->partCount++];
  const StadiumSource source = {file, Config_GetItemName(item)};
  char path[512];
  std::snprintf(path, sizeof path, "%s\\%s", folder, source.part);
  part->model = Container_Load(parent, path, "LWO", 0);
  if (part->model) Container_SetOrientation(part->model, nullptr, 1, 0, 0, 0, 0, -1);
  else ERROR_WARNING("Stadium part %s (%s) did not load: the stadium goes on without it", path, file);
  ReadOutline(part, Config_GetDataString(item), source);
}

// True when a corner of the outline lies in the quad or one of its edges crosses an edge of the
// quad. A quad wholly inside the outline meets neither test and is left to Encloses.
bool Overlaps(const StadiumPart& part, const Vec2 starts[4], const Vec2 ends[4]) {
  for (int j = 1; j <= part.pointCount; j++) {
    const Vec2* from = &part.outline[j - 1];
    if (Math_PointInPoly2D(from, starts, ends, 4)) return true;
    for (int edge = 0; edge < 4; edge++) {
      Vec2 hit;
      if (Math_SegmentIntersection2D(&hit, from, &part.outline[j], &starts[edge], &ends[edge])) return true;
    }
  }
  return false;
}

bool Encloses(const StadiumPart& part, const Vec2 starts[4]) {
  // For such a part, ground inside its outline does not count as the part being in view; just its
  // border does.
  if (part.flags & STADIUM_OUTLINEONLY) return false;
  for (int corner = 0; corner < 4; corner++) {
    // One corner is enough: CullToView's quad comes here after Overlaps found no crossing, so its
    // corners lie on the same side of the outline.
    if (Math_PointInPoly2D(&starts[corner], part.outline, part.outline + 1, part.pointCount)) return true;
  }
  return false;
}

void DrawOutline(const StadiumPart& part, Viewport* viewport) {
  if (part.pointCount <= 0) return;
  Vec3 from[STADIUM_MAXPOINTS], to[STADIUM_MAXPOINTS];
  for (int i = 0; i < part.pointCount; i++) {
    from[i] = {part.outline[i].x, part.outline[i].y, 0.0f};
    to[i] = {part.outline[i + 1].x, part.outline[i + 1].y, 0.0f};
  }
  Draw_WorldLineList(viewport, from, to, part.pointCount, 1.0f, 0.0f, 0.0f, 0);
}

}  // namespace

Stadium* Stadium_Load(Container* parent, const char* path) {
  if (!path) return nullptr;
  char folder[512];
  Util_StrNCpy(folder, path, sizeof folder);
  // "Stadiums\Stadium1\Stadium1.cfg" leaves the folder "Stadiums\Stadium1", from which the parts
  // load.
  char* slash = std::strrchr(folder, '\\');
  if (slash) *slash = '\0';
  else folder[0] = '\0';
  Config* config = Config_Load(path);
  if (!config) {
    ERROR_WARNING("Cannot load the stadium configuration %s", path);
    return nullptr;
  }
  // Zeroed, so it starts with no parts and nothing animated. If the memory is refused, the
  // configuration is still freed below and the caller gets null.
  Stadium* stadium = new (std::nothrow) Stadium{};
  if (stadium) {
    for (Config* item = Config_FindArray(config, "KeluFootball::Parts"); item; item = Config_GetNextItem(item)) {
      ReadPart(stadium, parent, folder, item, path);
    }
  }
  Config_Free(config);
  return stadium;
}

int Stadium_CountModels(const Stadium* stadium) {
  int count = 0;
  // A null stadium counts as 0, which lets VEXO_Initialise treat a failed load and a stadium
  // without models alike.
  for (int i = 0; stadium && i < stadium->partCount; i++) count += stadium->parts[i].model != nullptr;
  return count;
}

// The part models belong to the parent's container tree and go with it.
void Stadium_Free(Stadium* stadium) { delete stadium; }

// The quad comes as edges, edge k from starts[k] to ends[k]. The result counts the parts in view,
// including those without a model.
int Stadium_CullParts(Stadium* stadium, const Vec2 starts[4], const Vec2 ends[4]) {
  if (!stadium) return 0;
  int shown = 0;
  for (int i = 0; i < stadium->partCount; i++) {
    StadiumPart& part = stadium->parts[i];
    const bool visible = Overlaps(part, starts, ends) || Encloses(part, starts);
    if (part.model) Container_Hide(part.model, visible ? 0 : 1);
    if (visible) shown++;
  }
  return shown;
}

void Stadium_Animate(Stadium* stadium, float frameTime) {
  if (stadium && stadium->animated) Container_AddAnimationTime(stadium->animated, frameTime);
}

void Stadium_DrawOutlines(Stadium* stadium, Viewport* viewport, int part) {
  if (!stadium) return;
  // A number from 0 picks one part, and one past the end draws nothing; a negative number draws
  // them all.
  if (part >= 0) {
    if (part < stadium->partCount) DrawOutline(stadium->parts[part], viewport);
    return;
  }
  for (int i = 0; i < stadium->partCount; i++) DrawOutline(stadium->parts[i], viewport);
}
