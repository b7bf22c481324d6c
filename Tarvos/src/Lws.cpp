// Lws: LightWave scenes read, built into frames with engine meshes, posed by time.
#include "Lws.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "3DSound.h"
#include "Error.h"
#include "Files.h"
#include "Main.h"
#include "Maths.h"
#include "Memory.h"
#include "Mesh.h"
#include "Utils.h"
#include "platform/scene/Frame.h"
#include "platform/scene/UserVisual.h"

namespace scene = platform::scene;

namespace {

// LWS_MAXNODES and LWS_MAXKEYS are the largest values of 16 bits. LWS_PATHSIZE leaves room for a
// directory and a name of one line each, plus a little for separators and the extension.
enum { LWS_MAXWORDS = 16, LWS_NODEGROWTH = 10, LWS_MAXNODES = 0xFFFF, LWS_MAXKEYS = 0xFFFF, LWS_PATHSIZE = 2 * LWS_LINESIZE + 8 };

// The entry owns its copy of the key but not the mesh, which belongs to the scenes using it.
// ForgetMesh must therefore drop the entry before the mesh is freed.
struct LwsCacheEntry {
  char* key;
  Mesh* mesh;
};

// Cache 0 is keyed by the full path beside a scene, cache 1 by the bare name in the shared
// directory. In each cache the first cacheCounts entries are in use, in no particular order.
struct LwsModule {
  char* sharedDirectory;
  LwsMatchSoundFn matchSound;
  LwsPlaySoundFn playSound;
  LwsSoundEnabledFn soundEnabled;
  LwsCacheEntry caches[2][LWS_MAXMESHFILES];
  int cacheCounts[2];
} lwsModule;

// ---- Text --------------------------------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// One shared word for all the gaps. It is a char array because the word lists hold char pointers,
// but it must not be written to.
char emptyWord[1] = "";

// Splits the line in place at runs of white space; a line that starts with white space gives
// an empty first word, so that the words of an indented line count from 1.
int SplitWords(char* line, char** words) {
  // For example "  9 0" gives three words, the empty one, "9" and "0", so the first value sits at
  // index 1. Words past LWS_MAXWORDS are dropped; a motion key needs ten places, so it fits.
  int count = 0;
  char* p = line;
  if (IsBlank(*p)) words[count++] = emptyWord;
  while (*p && count < LWS_MAXWORDS) {
    while (IsBlank(*p)) p++;
    // White space at the end of a line adds no further word.
    if (!*p) break;
    words[count++] = p;
    while (*p && !IsBlank(*p)) p++;
    // Ends the word inside the line buffer and steps past the cut. At the end of the line the
    // terminator stays put, which stops the outer loop.
    if (*p) *p++ = '\0';
  }
  return count;
}

// A missing word reads as empty, and so as the number 0.
const char* Word(char* const* words, int count, int k) { return k < count ? words[k] : emptyWord; }

// Text that is not a number also reads as 0, because strtof reports no error here.
float WordFloat(char* const* words, int count, int k) { return std::strtof(Word(words, count, k), nullptr); }

// Reading stops at the first character that is no digit, so "12.7" gives 12.
long WordInt(char* const* words, int count, int k) { return std::strtol(Word(words, count, k), nullptr, 10); }

// Clamps instead of letting the cast wrap: 70000 becomes 65535, where a plain cast would give
// 4464, and -5 becomes 0.
uint16_t ToFrame(long value) { return static_cast<uint16_t>(value < 0 ? 0 : (value > 0xFFFF ? 0xFFFF : value)); }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The first word that is not the empty word of an indented line.
const char* FirstWord(char* const* words, int count) {
  // Lets ReadChannelLine recognise its end keyword whether or not that line is indented.
  return count > 0 && words[0][0] == '\0' ? Word(words, count, 1) : Word(words, count, 0);
}

// ---- Node records ------------------------------------------------------------------------------------------

void FreeNodeData(LwsNode* node) {
  // Frees what the record owns, then resets it, so that the record can be filled again and keeps
  // no pointer to freed memory.
  Mem_Free(node->name);
  Mem_Free(node->keys);
  Mem_Free(node->dissolveLevels);
  Mem_Free(node->dissolveFrames);
  *node = LwsNode{};
}

// Clones copy these pointers, so this may run only for the scene that owns them, once no clone is
// left. Both callers free the scene record straight afterwards.
void FreeSharedData(Lws* scene) {
  // The per-node arrays go first, as they are reached through the node array.
  for (uint32_t i = 0; i < scene->nodeCount; i++) FreeNodeData(&scene->nodes[i]);
  Mem_Free(scene->nodes);
  Mem_Free(scene->directory);
  Mem_Free(scene->triggers);
  scene->nodes = nullptr;
  scene->directory = nullptr;
  scene->triggers = nullptr;
  scene->nodeCount = scene->nodeCapacity = 0;
}

// Room for one more item after count items in an array with room for *capacity; the room
// doubles, so that long motions cost no more than their keys. False when memory runs out.
template <typename T>
bool Reserve(T** items, uint32_t count, uint32_t* capacity) {
  if (count < *capacity) return true;
  // Room runs 8, 16, 32 and so on. A capacity of 0 must go with a null array, or the first item
  // would be written to an array that is not there.
  const uint32_t room = *capacity ? *capacity * 2 : 8;
  T* grown = static_cast<T*>(Mem_ReAlloc(*items, sizeof(T) * room));
  // On failure neither *items nor *capacity has changed, so the owner still holds a matching pair.
  if (!grown) return false;
  *items = grown;
  *capacity = room;
  return true;
}

// A size of 0 still asks for one byte, so that a null result means failure and not an empty
// request.
void* AllocZeroed(size_t size) {
  void* block = Mem_Alloc(size ? size : 1);
  if (block) std::memset(block, 0, size);
  return block;
}

// ---- Reading -----------------------------------------------------------------------------------------------

enum LwsChannel { CHANNEL_NONE, CHANNEL_MOTION, CHANNEL_ENVELOPE };
// The stages follow the lines of a channel block: the channel count, the key count, then a value
// line and a frame line in turn for each key. STAGE_REST skips what follows until "EndBehavior".
enum LwsStage { STAGE_CHANNELS, STAGE_KEYCOUNT, STAGE_VALUE, STAGE_FRAME, STAGE_REST };

// What must be remembered from one line to the next, since the file is read a line at a time.
// Lws_Parse starts it zeroed, with no block or channel open.
struct LwsReader {
  Lws* scene;
  LwsNode node;  // the open block, kept by "ShadowOptions"
  bool inBlock;
  // Counted over the whole file, not per node.
  int staticDissolves;
  LwsChannel channel;
  LwsStage stage;
  // The key count claimed by the file. It decides when to stop, but the arrays grow with the keys
  // really read, so a large claim alone reserves nothing.
  long announced;
  // Holds the value line until the frame line that completes the key arrives.
  LwsKey pendingKey;
  float pendingLevel;
  // levelRoom serves both dissolve arrays, which grow together. Both numbers must return to 0
  // whenever the arrays they describe are freed.
  uint32_t keyRoom, levelRoom;  // the open node's arrays
};

// Starts an empty record; nothing enters the scene until CommitNode.
void OpenNode(LwsReader* reader, const char* name, uint8_t flags) {
  FreeNodeData(&reader->node);  // a block never closed is overwritten
  reader->keyRoom = reader->levelRoom = 0;
  reader->node.name = Util_StrCpy(name);
  reader->node.flags = flags;
  reader->inBlock = true;
  reader->channel = CHANNEL_NONE;
}

// The object's name: the last part of its path, cut at its first ".lwo".
void ObjectName(const char* line, char* out, size_t size) {
  // Works on the uncut line, so a path with spaces stays whole: "LoadObject Objects\Big Ball.lwo"
  // gives "Big Ball". The extension goes because the name is also used for frames and mesh
  // lookups.
  const char* path = line + std::strlen("LoadObject");
  while (IsBlank(*path)) path++;
  if (const char* slash = std::strrchr(path, '\\')) path = slash + 1;
  Util_StrNCpy(out, path, size);
  if (char* extension = Util_StrIStr(out, ".lwo")) *extension = '\0';
}

// The comma is part of the test: "sfx,Kick,10" is a sound, "SFXKick" is a plain null object.
bool IsSoundName(const char* name) { return strncasecmp(name, "SFX,", 4) == 0; }

// Moves the open record into the scene's array. Its place there, counted from 1, is the number
// that "ParentObject" lines refer to, so file order must be kept. On false the reader still owns
// the record and Lws_Parse frees it.
bool CommitNode(LwsReader* reader) {
  Lws* scene = reader->scene;
  if (scene->nodeCount >= LWS_MAXNODES) {
    ERROR_WARNING("Too many objects in scene file");
    return false;
  }
  if (scene->nodeCount == scene->nodeCapacity) {
    // Computed in size_t so that the sum cannot wrap in 16 bits: from 65530 it reaches 65540 and
    // is stored as 65535.
    const size_t capacity = static_cast<size_t>(scene->nodeCapacity) + static_cast<size_t>(LWS_NODEGROWTH);
    LwsNode* grown = static_cast<LwsNode*>(Mem_ReAlloc(scene->nodes, sizeof(LwsNode) * capacity));
    if (!grown) return false;
    // Growing may move the nodes, so no pointer to a node may be kept while reading. Parents stay
    // numbers until LinkTree runs.
    scene->nodes = grown;
    scene->nodeCapacity = static_cast<uint16_t>(capacity > size_t{LWS_MAXNODES} ? size_t{LWS_MAXNODES} : capacity);
  }
  LwsNode& node = reader->node;
  // Instances are counted separately for null objects and meshes: the third mesh named "Ball" is
  // raised twice, and a null object named "Ball" does not count towards it.
  const uint8_t kind = node.flags & LWSNODE_NULL;
  for (uint32_t i = 0; i < scene->nodeCount; i++)
    if ((scene->nodes[i].flags & LWSNODE_NULL) == kind && std::strcmp(scene->nodes[i].name, node.name) == 0)
      node.instance++;
  // Indexes are handed out on commit, in file order, so a sound block that is never closed uses
  // none.
  if (node.flags & LWSNODE_SOUND) node.triggerIndex = static_cast<uint8_t>(scene->triggerCount++);
  // The plain copy hands the name and arrays over to the scene. The reader's record is then reset
  // without freeing, or the next FreeNodeData would free memory that the scene now owns.
  scene->nodes[scene->nodeCount++] = node;
  node = LwsNode{};
  reader->inBlock = false;
  reader->channel = CHANNEL_NONE;
  return true;
}

// Returns false so that a caller can report and give up in one statement.
bool OutOfMemory() {
  ERROR_WARNING("Out of memory reading scene file");
  return false;
}

// One line of a motion or envelope; false on a fatal error.
bool ReadChannelLine(LwsReader* reader, char* const* words, int count) {
  LwsNode& node = reader->node;
  const bool motion = reader->channel == CHANNEL_MOTION;
  // Tested before the stage, so the block can end at any point. A value line still waiting for its
  // frame is then dropped.
  if (std::strcmp(FirstWord(words, count), "EndBehavior") == 0) {
    reader->channel = CHANNEL_NONE;  // a short motion keeps the keys read
    return true;
  }
  switch (reader->stage) {
    case STAGE_CHANNELS:
      // A motion has nine channels (place, angles, scale) and an envelope one. Any other count
      // would put values in the wrong fields, so the scene is refused.
      if (WordInt(words, count, 1) != (motion ? 9 : 1)) {
        ERROR_FATAL("Scene file error");
        return false;
      }
      reader->stage = STAGE_KEYCOUNT;
      return true;
    case STAGE_KEYCOUNT:
      reader->announced = WordInt(words, count, 1);
      if (reader->announced > LWS_MAXKEYS) reader->announced = LWS_MAXKEYS;
      // A count of 0 or less goes straight to skipping, leaving the node without keys.
      reader->stage = reader->announced > 0 ? STAGE_VALUE : STAGE_REST;
      return true;
    case STAGE_VALUE:
      if (motion) {
        // The file gives angles in degrees, while the sine and cosine calls in
        // Lws_SetupNodeTransform take radians: 180 becomes about 3.14159.
        const float toRadians = 3.14159265358979f / 180.0f;
        LwsKey& key = reader->pendingKey;
        key.x = WordFloat(words, count, 1);
        key.y = WordFloat(words, count, 2);
        key.z = WordFloat(words, count, 3);
        key.heading = WordFloat(words, count, 4) * toRadians;
        key.pitch = WordFloat(words, count, 5) * toRadians;
        key.bank = WordFloat(words, count, 6) * toRadians;
        key.scaleX = WordFloat(words, count, 7);
        key.scaleY = WordFloat(words, count, 8);
        key.scaleZ = WordFloat(words, count, 9);
      } else {
        // The file says how far the object is dissolved; the node stores how opaque it is. A
        // dissolve of 0.25 becomes 0.75, and 1.5 is clamped first and becomes 0.
        reader->pendingLevel = 1.0f - Clamp01(WordFloat(words, count, 1));
      }
      reader->stage = STAGE_FRAME;
      return true;
    case STAGE_FRAME: {
      const uint16_t frame = ToFrame(WordInt(words, count, 1));
      if (motion) {
        // A key is stored only here, once its values and its frame are both known.
        if (!Reserve(&node.keys, node.keyCount, &reader->keyRoom)) return OutOfMemory();
        reader->pendingKey.frame = frame;
        node.keys[node.keyCount++] = reader->pendingKey;
      } else {
        // The first Reserve works on a copy of the room. With 8 of 8 used, both calls must see 8
        // to grow to 16; if the first raised levelRoom itself, the second would find room and
        // leave the levels too short.
        uint32_t frameRoom = reader->levelRoom;
        if (!Reserve(&node.dissolveFrames, node.dissolveCount, &frameRoom) ||
            !Reserve(&node.dissolveLevels, node.dissolveCount, &reader->levelRoom))
          return OutOfMemory();
        node.dissolveLevels[node.dissolveCount] = reader->pendingLevel;
        // The count rises last, after both arrays have their item, so it never covers half a pair.
        node.dissolveFrames[node.dissolveCount++] = frame;
      }
      const long read = motion ? node.keyCount : node.dissolveCount;
      reader->stage = read < reader->announced ? STAGE_VALUE : STAGE_REST;
      return true;
    }
    case STAGE_REST:
      return true;  // lines beyond the key count
  }
  return true;
}

// One line inside an object block; false on a fatal error.
bool ReadNodeLine(LwsReader* reader, char* const* words, int count) {
  // Keywords are matched at the very start of the line. An indented line has an empty first word
  // and is passed over, as are unknown keywords.
  LwsNode& node = reader->node;
  const char* keyword = words[0];
  if (std::strcmp(keyword, "ObjectMotion") == 0) {
    // A second motion in one block replaces the first. keyRoom must drop to 0 together with the
    // array.
    Mem_Free(node.keys);
    node.keys = nullptr;
    node.keyCount = 0;
    reader->keyRoom = 0;
    reader->channel = CHANNEL_MOTION;
    reader->stage = STAGE_CHANNELS;
  } else if (std::strcmp(keyword, "ObjDissolve") == 0) {
    // The same keyword starts an envelope or carries one fixed level, depending on its second
    // word.
    if (std::strcmp(Word(words, count, 1), "(envelope)") == 0) {
      Mem_Free(node.dissolveLevels);
      Mem_Free(node.dissolveFrames);
      node.dissolveLevels = nullptr;
      node.dissolveFrames = nullptr;
      node.dissolveCount = 0;
      reader->levelRoom = 0;
      reader->channel = CHANNEL_ENVELOPE;
      reader->stage = STAGE_CHANNELS;
    } else {
      if (reader->staticDissolves >= LWS_MAXSTATICDISSOLVES) {
        ERROR_FATAL("LWS_MAXSTATICDISSOLVES too small");
        return false;
      }
      reader->staticDissolves++;
      // The flag records that a fixed level was given; Lws_LoadNodes applies it once, and
      // Lws_SetTime does not touch it.
      node.flags |= LWSNODE_STATICDISSOLVE;
      node.staticLevel = 1.0f - Clamp01(WordFloat(words, count, 1));
    }
  } else if (std::strcmp(keyword, "ParentObject") == 0) {
    // Parents count from 1, with 0 for none. Values out of range are pulled in just far enough to
    // fit and still be refused by CheckParents: -7 becomes -1, and 100000 becomes 65536, more than
    // any node count.
    const long parent = WordInt(words, count, 1);
    node.parent = static_cast<int32_t>(parent < -1 ? -1 : (parent > LWS_MAXNODES + 1 ? LWS_MAXNODES + 1 : parent));
  } else if (std::strcmp(keyword, "PivotPoint") == 0) {
    // Stored negated, so that adding it moves the pivot to the node's origin: a pivot 2 up the y
    // axis shifts the mesh 2 down.
    for (int i = 0; i < 3; i++) node.pivot[i] = -WordFloat(words, count, 1 + i);
  } else if (std::strcmp(keyword, "UnseenByCamera") == 0) {
    if (WordInt(words, count, 1) == 1) node.flags |= LWSNODE_FACECAMERA;
  } else if (std::strcmp(keyword, "ShadowOptions") == 0) {
    // This keyword ends the block. Lines after it are read as scene settings until another object
    // opens.
    return CommitNode(reader);
  }
  return true;
}

// One line of the file (raw keeps the text that the split cuts); false on a fatal error.
bool ReadLine(LwsReader* reader, const char* raw, char* const* words, int count) {
  // Must come first: inside a channel the lines are numbers, and their meaning depends on the
  // stage and not on a keyword.
  if (reader->channel != CHANNEL_NONE) return ReadChannelLine(reader, words, count);
  const char* keyword = words[0];
  if (std::strcmp(keyword, "LoadObject") == 0) {
    char name[LWS_LINESIZE];
    ObjectName(raw, name, sizeof name);
    OpenNode(reader, name, 0);
    return true;
  }
  if (std::strcmp(keyword, "AddNullObject") == 0) {
    const size_t length = std::strlen("AddNullObject");
    // Skips the keyword and one separator and keeps the rest, spaces included, because a sound's
    // name and frames are all packed into it.
    const char* name = std::strlen(raw) > length ? raw + length + 1 : "";
    uint8_t flags = LWSNODE_NULL;
    if (IsSoundName(name)) {
      // Checked before the block opens, which keeps the index given out by CommitNode below
      // LWS_MAXTRIGGERS.
      if (reader->scene->triggerCount >= LWS_MAXTRIGGERS) {
        ERROR_FATAL("Too many sound trigger frames");
        return false;
      }
      flags |= LWSNODE_SOUND;
    }
    OpenNode(reader, name, flags);
    return true;
  }
  // Comes after the two opening keywords, so a new object is recognised even while an earlier
  // block is still open.
  if (reader->inBlock) return ReadNodeLine(reader, words, count);
  Lws* scene = reader->scene;
  if (std::strcmp(keyword, "FirstFrame") == 0) {
    const long first = WordInt(words, count, 1);
    scene->firstFrame = static_cast<int16_t>(first < -32768 ? -32768 : (first > 32767 ? 32767 : first));
  } else if (std::strcmp(keyword, "LastFrame") == 0) {
    const uint16_t last = ToFrame(WordInt(words, count, 1));
    // Kept at 1 or more, because Lws_SetTime takes a remainder by it and Lws_FramePassed divides
    // by it.
    scene->lastFrame = last == 0 ? 1 : last;
  } else if (std::strcmp(keyword, "FramesPerSecond") == 0) {
    scene->fps = WordFloat(words, count, 1);
  }
  return true;  // lights, camera and effects
}

// The first two lines must begin with "LWSC" and "1", matched exactly and without indentation.
// They are consumed here, so ReadScene goes on from the third line.
bool ReadHeader(File* file) {
  char line[LWS_LINESIZE];
  char* words[LWS_MAXWORDS];
  const char* expected[2] = {"LWSC", "1"};
  for (const char* text : expected) {
    if (!File_GetLine(line, sizeof line, file) || SplitWords(line, words) == 0 || std::strcmp(words[0], text) != 0) {
      ERROR_FATAL("Invalid scene file");
      return false;
    }
  }
  return true;
}

bool ReadScene(LwsReader* reader, File* file) {
  if (!ReadHeader(file)) return false;
  char line[LWS_LINESIZE], raw[LWS_LINESIZE];
  char* words[LWS_MAXWORDS];
  while (File_GetLine(line, sizeof line, file)) {
    // SplitWords writes terminators into line, while object names need the text uncut.
    std::memcpy(raw, line, sizeof raw);
    const int count = SplitWords(line, words);
    // Blank lines must not reach ReadLine: inside a channel one would be taken for a value or
    // frame line and shift all that follows.
    if (count == 0 || (count == 1 && words[0][0] == '\0')) continue;
    if (!ReadLine(reader, raw, words, count)) return false;
  }
  FreeNodeData(&reader->node);  // a block never closed is not kept
  return true;
}

// ---- After reading -----------------------------------------------------------------------------------------

// Parents in range, never the node itself and never in a cycle.
bool CheckParents(Lws* scene) {
  const uint32_t count = scene->nodeCount;
  for (uint32_t i = 0; i < count; i++) {
    const int32_t parent = scene->nodes[i].parent;
    // Valid parents run from 0 to count. Node i has the number i + 1, so the node at index 2 may
    // not name 3.
    if (parent < 0 || parent > static_cast<int32_t>(count) || parent == static_cast<int32_t>(i) + 1) {
      ERROR_WARNING("Bad parent object %d in scene file", static_cast<int>(parent));
      return false;
    }
  }
  // 0 unvisited, i + 1 on the path walked from node i, count + 1 known to reach a root.
  uint32_t* mark = static_cast<uint32_t*>(AllocZeroed(sizeof(uint32_t) * (count + 1)));
  if (!mark) return false;
  bool ok = true;
  for (uint32_t i = 0; i < count && ok; i++) {
    uint32_t at = i;
    // Climbs from node i and marks the way. It stops at a root, at a node an earlier walk has
    // settled, or at a node of this same walk.
    while (mark[at] == 0) {
      mark[at] = i + 1;
      const int32_t parent = scene->nodes[at].parent;
      if (parent == 0) break;
      at = static_cast<uint32_t>(parent - 1);
    }
    // Stopping on this walk's own mark at a node that has a parent means the climb came back to
    // itself. With nodes 1 and 2 as each other's parent, the walk from index 0 marks both and
    // returns to index 0.
    if (mark[at] == i + 1 && scene->nodes[at].parent != 0) ok = false;
    // Goes over the same path again and settles it, so later walks stop on reaching it and the
    // total work stays in proportion to the node count.
    for (at = i; mark[at] == i + 1;) {
      mark[at] = count + 1;
      if (scene->nodes[at].parent == 0) break;
      at = static_cast<uint32_t>(scene->nodes[at].parent - 1);
    }
  }
  Mem_Free(mark);
  if (!ok) ERROR_WARNING("Parent objects form a cycle in scene file");
  return ok;
}

// Keys and levels that end before the last frame hold their last value to it.
bool PadKeys(Lws* scene) {
  for (uint32_t i = 0; i < scene->nodeCount; i++) {
    LwsNode& node = scene->nodes[i];
    // Nodes with one key are left alone: Lws_LoadNodes poses them once and they do not move. With
    // keys at 0 and 20 and a last frame of 50, a copy of the second key is added at 50.
    if (node.keyCount >= 2 && node.keyCount < LWS_MAXKEYS && node.keys[node.keyCount - 1].frame < scene->lastFrame) {
      // The real room is no longer known after reading, so the array is declared full and Reserve
      // always enlarges it.
      uint32_t room = node.keyCount;
      if (!Reserve(&node.keys, node.keyCount, &room)) return OutOfMemory();
      node.keys[node.keyCount] = node.keys[node.keyCount - 1];
      node.keys[node.keyCount++].frame = scene->lastFrame;
    }
    const uint32_t levels = node.dissolveCount;
    // One level is enough here, unlike keys. A single level before the last frame becomes two,
    // which makes Lws_SetTime apply it, since that asks for more than one.
    if (levels >= 1 && levels < LWS_MAXKEYS && node.dissolveFrames[levels - 1] < scene->lastFrame) {
      uint32_t frameRoom = levels, levelRoom = levels;
      if (!Reserve(&node.dissolveFrames, levels, &frameRoom) || !Reserve(&node.dissolveLevels, levels, &levelRoom))
        return OutOfMemory();
      node.dissolveLevels[levels] = node.dissolveLevels[levels - 1];
      node.dissolveFrames[levels] = scene->lastFrame;
      node.dissolveCount++;
    }
  }
  return true;
}

// Children and roots keep file order.
void LinkTree(Lws* scene) {
  // Turns parent numbers into pointers into the node array, so it must run after CheckParents and
  // after the array has stopped growing.
  scene->rootNode = nullptr;
  // Each node is put at the head of its list, so walking backwards leaves the earliest node first.
  for (uint32_t i = scene->nodeCount; i-- > 0;) {
    LwsNode& node = scene->nodes[i];
    LwsNode** list = node.parent == 0 ? &scene->rootNode : &scene->nodes[node.parent - 1].child;
    node.next = *list;
    *list = &node;
  }
}

// ---- Frames and meshes -------------------------------------------------------------------------------------

// The nodes of start's tree, parent before children, into out (room for every node).
uint32_t PreOrder(const Lws* scene, LwsNode* start, LwsNode** out) {
  // Walks without recursion, climbing by parent numbers, so a deep tree uses no extra stack. The
  // result stays valid while the node array does not move.
  uint32_t count = 0;
  LwsNode* node = start;
  while (node && count < scene->nodeCount) {
    out[count++] = node;
    if (node->child) {
      node = node->child;
      continue;
    }
    // Up to the first ancestor (below start) with a next sibling.
    while (node != start && !node->next) node = node->parent ? &scene->nodes[node->parent - 1] : start;
    // Back at start the walk ends without following start's own next, so its siblings are left
    // out.
    node = node == start ? nullptr : node->next;
  }
  return count;
}

LwsNode** NodeList(const Lws* scene) {
  // Sized for the whole scene, which is enough for any subtree. The caller frees it.
  return static_cast<LwsNode**>(Mem_Alloc(sizeof(LwsNode*) * (scene->nodeCount ? scene->nodeCount : 1)));
}

scene::Frame* NodeFrame(const Lws* scene, const LwsNode* node) {
  // Nodes are shared between clones but frames are not, so the frame is looked up in the given
  // scene by the node's index. Null until that scene has made its frames.
  return scene->frames && node->frameIndex < scene->framesMade ? scene->frames[node->frameIndex] : nullptr;
}

Mesh* NodeMesh(const Lws* scene, const LwsNode* node) {
  return scene->meshes && node->frameIndex < scene->framesMade ? scene->meshes[node->frameIndex] : nullptr;
}

// After a failure one of the two arrays may still be allocated and stays in the scene for its
// owner to free.
bool AllocateFrames(Lws* scene) {
  const size_t count = scene->nodeCount ? scene->nodeCount : 1;
  scene->frames = static_cast<scene::Frame**>(AllocZeroed(sizeof(scene::Frame*) * count));
  scene->meshes = static_cast<Mesh**>(AllocZeroed(sizeof(Mesh*) * count));
  scene->framesMade = 0;
  return scene->frames && scene->meshes;
}

void SetFrameName(scene::Frame* frame, const LwsNode* node) {
  char name[LWS_LINESIZE + 16];
  // Instance 2 of "Ball" becomes "Ball_02", so that objects loaded several times have different
  // frame names.
  std::snprintf(name, sizeof name, "%s_%.2i", node->name ? node->name : "", static_cast<int>(node->instance));
  for (char* p = name; *p; p++)
    if (!std::isprint(static_cast<unsigned char>(*p))) *p = '_';
  frame->SetName(name);
}

void ApplyLevel(Mesh* mesh, float opacity) {
  const uint32_t groups = Mesh_GetGroupCount(mesh);
  for (uint32_t g = 0; g < groups; g++) Mesh_SetGroupMaterialValue(mesh, static_cast<int>(g), opacity, MESHVALUE_ALPHA);
}

// Forgets the cache entries of a mesh that is about to be freed.
void ForgetMesh(Mesh* mesh) {
  for (int cache = 0; cache < 2; cache++) {
    int& count = lwsModule.cacheCounts[cache];
    for (int i = 0; i < count;) {
      LwsCacheEntry& entry = lwsModule.caches[cache][i];
      if (entry.mesh != mesh) {
        i++;
        continue;
      }
      Mem_Free(entry.key);
      // The last entry fills the hole, so i does not advance and the moved entry is examined next.
      entry = lwsModule.caches[cache][--count];
    }
  }
}

// Must run before ReleaseFrames, because taking a mesh off needs its frame.
void RemoveMeshes(Lws* scene) {
  if (!scene->meshes) return;
  for (uint32_t i = 0; i < scene->framesMade; i++) {
    Mesh* mesh = scene->meshes[i];
    if (!mesh) continue;
    // The last reference on a source frees it: no cache may keep it.
    Mesh* source = mesh->cloneOf ? mesh->cloneOf : mesh;
    // The count has to be read before the removal below, after which the source may be gone.
    if (source->refCount <= 1) ForgetMesh(source);
    Mesh_RemoveFromFrame(mesh, scene->frames[i]);
    scene->meshes[i] = nullptr;
  }
}

void ReleaseFrames(Lws* scene) {
  if (scene->frames) {
    // Only roots hang on frames outside the scene, so detaching them takes the whole tree out.
    for (LwsNode* root = scene->rootNode; root; root = root->next) {
      scene::Frame* frame = NodeFrame(scene, root);
      if (frame && frame->GetParent()) frame->GetParent()->DeleteChild(frame);
    }
    // Gives up the reference the scene got from creating each frame.
    for (uint32_t i = 0; i < scene->framesMade; i++) scene->frames[i]->Release();
  }
  Mem_Free(scene->frames);
  Mem_Free(scene->meshes);
  scene->frames = nullptr;
  scene->meshes = nullptr;
  scene->framesMade = 0;
}

// ---- Mesh caches -------------------------------------------------------------------------------------------

Mesh* CacheFind(int cache, const char* key) {
  // Case is ignored, so different spellings of one path share a mesh.
  for (int i = 0; i < lwsModule.cacheCounts[cache]; i++)
    if (strcasecmp(lwsModule.caches[cache][i].key, key) == 0) return lwsModule.caches[cache][i].mesh;
  return nullptr;
}

void CacheAdd(int cache, const char* key, Mesh* mesh) {
  if (lwsModule.cacheCounts[cache] >= LWS_MAXMESHFILES) {
    ERROR_FATAL("LWS_MAXMESHFILES too small");
    return;  // the mesh stays loaded, only not shared
  }
  // Callers build their keys in local buffers, so the entry needs a copy. If that fails, the mesh
  // is merely not shared.
  char* copy = Util_StrCpy(key);
  if (!copy) return;
  lwsModule.caches[cache][lwsModule.cacheCounts[cache]++] = {copy, mesh};
}

// Frees the keys but no meshes, which stay with their scenes.
void ClearCaches() {
  for (int cache = 0; cache < 2; cache++) {
    for (int i = 0; i < lwsModule.cacheCounts[cache]; i++) Mem_Free(lwsModule.caches[cache][i].key);
    lwsModule.cacheCounts[cache] = 0;
  }
}

// A cached mesh cloned onto the frame, or the file loaded and cached under key.
Mesh* LoadCached(int cache, const char* key, const char* path, scene::Frame* frame, int noTexture) {
  if (Mesh* hit = CacheFind(cache, key)) return Mesh_Clone(hit, frame);
  Mesh* mesh = Mesh_Load(path, frame, noTexture);
  // A failed load is not remembered, so the next request tries the file again.
  if (mesh) CacheAdd(cache, key, mesh);
  return mesh;
}

// ---- Posing ------------------------------------------------------------------------------------------------

LwsKey LerpKey(const LwsKey& a, const LwsKey& b, float t) {
  // Angles are blended as plain numbers and do not take the shorter way round: halfway from 350 to
  // 10 degrees is 180.
  LwsKey key;
  key.x = Math_Lerp(a.x, b.x, t);
  key.y = Math_Lerp(a.y, b.y, t);
  key.z = Math_Lerp(a.z, b.z, t);
  key.heading = Math_Lerp(a.heading, b.heading, t);
  key.pitch = Math_Lerp(a.pitch, b.pitch, t);
  key.bank = Math_Lerp(a.bank, b.bank, t);
  key.scaleX = Math_Lerp(a.scaleX, b.scaleX, t);
  key.scaleY = Math_Lerp(a.scaleY, b.scaleY, t);
  key.scaleZ = Math_Lerp(a.scaleZ, b.scaleZ, t);
  key.frame = 0;
  return key;
}

LwsKey KeyAt(const LwsNode* node, float time) {
  // Needs at least one key, which Lws_SetTime checks before calling.
  int i = Lws_FindPrevKey(node, time);
  const int last = node->keyCount - 1;
  // Keys on the same frame: the later one holds.
  while (i < last && node->keys[i + 1].frame == node->keys[i].frame) i++;
  if (i >= last) return node->keys[last];
  const LwsKey& a = node->keys[i];
  const LwsKey& b = node->keys[i + 1];
  // The frames differ here, as the loop above stepped over equal ones, so the span is not zero.
  // Between keys at 10 and 20, time 15 gives 0.5.
  return LerpKey(a, b, Math_InverseLerp(a.frame, b.frame, time));
}

float LevelAt(const LwsNode* node, float time) {
  const int count = node->dissolveCount;
  for (int i = 1; i < count; i++) {
    // Stops at the first level whose frame is not before time. With frames 0, 10 and 20 and time
    // 15 that is 20, halfway on from 10.
    if (node->dissolveFrames[i] < time) continue;
    const float from = node->dissolveFrames[i - 1], to = node->dissolveFrames[i];
    // Two levels on one frame make a sudden change; returning the later one avoids a span of zero.
    if (from == to) return node->dissolveLevels[i];
    return Math_Lerp(node->dissolveLevels[i - 1], node->dissolveLevels[i], Math_InverseLerp(from, to, time));
  }
  return node->dissolveLevels[count - 1];
}

}  // namespace

// ---- Module ------------------------------------------------------------------------------------------------

void Lws_Initialise(const char* sharedDirectory, LwsMatchSoundFn matchSound, LwsPlaySoundFn playSound,
                    LwsSoundEnabledFn soundEnabled) {
  // Clears earlier settings and caches first. Cache 1 is keyed by name alone, so its entries would
  // be wrong for a new shared directory.
  Lws_Shutdown();
  if (sharedDirectory) {
    size_t length = std::strlen(sharedDirectory);
    const bool slashed = length > 0 && sharedDirectory[length - 1] == '\\';
    // Two extra bytes, for the backslash that may be added and for the terminator. Lws_LoadMesh
    // joins directory and name with nothing between, so the backslash must be there.
    char* copy = static_cast<char*>(Mem_Alloc(length + 2));
    if (copy) {
      std::memcpy(copy, sharedDirectory, length);
      if (!slashed) copy[length++] = '\\';
      copy[length] = '\0';
    }
    lwsModule.sharedDirectory = copy;
  }
  lwsModule.matchSound = matchSound;
  lwsModule.playSound = playSound;
  lwsModule.soundEnabled = soundEnabled;
}

// Scenes still loaded keep their meshes; those meshes are only no longer found for sharing.
void Lws_Shutdown(void) {
  ClearCaches();
  Mem_Free(lwsModule.sharedDirectory);
  lwsModule.sharedDirectory = nullptr;
  lwsModule.matchSound = nullptr;
  lwsModule.playSound = nullptr;
  lwsModule.soundEnabled = nullptr;
}

int Lws_GetMeshCacheCount(int cache) { return cache == 0 || cache == 1 ? lwsModule.cacheCounts[cache] : 0; }

// ---- Reading -----------------------------------------------------------------------------------------------

namespace {
// Declared early because Lws_Parse calls it before its definition.
bool SetupTriggers(Lws* scene);
}

// Takes the path without its extension and returns a scene with one reference, to be given back
// through Lws_Free, or null. Frames and meshes are not made here; Lws_LoadMeshes does that.
Lws* Lws_Parse(const char* baseName, int looping) {
  if (!baseName) return nullptr;
  char path[LWS_PATHSIZE];
  std::snprintf(path, sizeof path, "%s.%s", baseName, "lws");
  File* file = File_Open(path, "r");
  if (!file) return nullptr;
  Lws* scene = static_cast<Lws*>(Mem_Alloc(sizeof(Lws)));
  if (!scene) {
    File_Close(file);
    return nullptr;
  }
  *scene = Lws{};
  // Holds if the file gives no last frame, so that later divisions have a divisor.
  scene->lastFrame = 1;
  scene->refCount = 1;
  scene->flags = looping ? LWS_LOOPING : 0;
  if (const char* slash = std::strrchr(baseName, '\\')) {
    // The backslash is kept: "Scenes\Match" gives "Scenes\", 7 characters. Without a backslash the
    // directory stays null and mesh names are used as they are.
    const size_t length = static_cast<size_t>(slash - baseName) + 1;
    scene->directory = static_cast<char*>(Mem_Alloc(length + 1));
    if (scene->directory) {
      std::memcpy(scene->directory, baseName, length);
      scene->directory[length] = '\0';
    }
  }
  LwsReader reader = {};
  reader.scene = scene;
  bool ok = ReadScene(&reader, file);
  // After a failed read the open block may still own a name and arrays.
  FreeNodeData(&reader.node);
  File_Close(file);
  // Parents are checked first, because LinkTree uses them as indexes and PreOrder relies on there
  // being no cycle.
  ok = ok && CheckParents(scene) && PadKeys(scene);
  if (ok) {
    LinkTree(scene);
    ok = SetupTriggers(scene);
  }
  if (!ok) {
    FreeSharedData(scene);
    Mem_Free(scene);
    return nullptr;
  }
  return scene;
}

// Does nothing more for a scene that already has its trigger records.
void Lws_SetupSoundTriggers(Lws* scene) {
  if (scene) SetupTriggers(scene);
}

namespace {

// False after a fatal error, which refuses the scene.
// One sound null's record from its name: "SFX", the sound name, then frames or ranges
// "f-g", joined by ","; the sound is matched through the callback.
bool SetupTrigger(const LwsNode& node, LwsSoundTrigger* trigger) {
  for (int32_t& handle : trigger->playHandles) handle = -1;  // nothing playing yet
  // The name is split in a copy, since the node's own is still needed for frame names and the
  // dump.
  char text[LWS_LINESIZE];
  Util_StrNCpy(text, node.name, sizeof text);
  // One part more than allowed shows an overflow.
  enum { MAXPARTS = 2 + LWS_MAXTRIGGERKEYS + 1 };
  char* parts[MAXPARTS];
  // "SFX,Crowd,10,20-40" has four parts and so two specs: frame 10 alone, and the range 20 to 40.
  const int specs = Util_Tokenise(text, parts, MAXPARTS, ",") - 2;
  if (specs < 1) {
    ERROR_FATAL("No trigger frames specified");
    return false;
  }
  if (specs > LWS_MAXTRIGGERKEYS) {
    ERROR_FATAL("LWS_MAXTRIGGERKEYS too small");
    return false;
  }
  for (int s = 0; s < specs; s++) {
    const char* spec = parts[2 + s];
    trigger->startFrames[s] = ToFrame(std::strtol(spec, nullptr, 10));
    const char* dash = std::strchr(spec, '-');
    // A single frame is stored as a range with equal ends, which Lws_HandleTrigger tests to decide
    // whether there is an end to stop at.
    trigger->endFrames[s] = dash ? ToFrame(std::strtol(dash + 1, nullptr, 10)) : trigger->startFrames[s];
  }
  trigger->count = static_cast<uint16_t>(specs);
  if (lwsModule.matchSound(parts[1], trigger)) return true;
  // An unknown sound refuses the scene, except with reduced samples, where it gives a warning and
  // sound 0.
  if (!(Main_GetFlags() & MAINFLAG_REDUCESAMPLES)) {
    ERROR_FATAL("Cannot match sound with %s", parts[1]);
    return false;
  }
  ERROR_WARNING("Cannot match sound with %s", parts[1]);
  trigger->soundId = 0;
  return true;
}

// False after a fatal error, which refuses the scene.
bool SetupTriggers(Lws* scene) {
  // With no matcher there can be no triggers, and a count of 0 makes Lws_HandleTrigger pass over
  // the sound nodes.
  if (!lwsModule.matchSound) {
    scene->triggerCount = 0;
    return true;
  }
  if (scene->triggerCount == 0 || scene->triggers) return true;
  scene->triggers = static_cast<LwsSoundTrigger*>(AllocZeroed(sizeof(LwsSoundTrigger) * scene->triggerCount));
  if (!scene->triggers) return false;
  for (uint32_t i = 0; i < scene->nodeCount; i++) {
    const LwsNode& node = scene->nodes[i];
    if (!(node.flags & LWSNODE_SOUND) || node.triggerIndex >= scene->triggerCount) continue;
    if (!SetupTrigger(node, &scene->triggers[node.triggerIndex])) return false;
  }
  return true;
}

}  // namespace

// ---- Frames and meshes -------------------------------------------------------------------------------------

void Lws_CreateFrames(Lws* scene, LwsNode* node, scene::Frame* parentFrame) {
  if (!scene || !node || !parentFrame || !scene->frames) return;
  LwsNode** order = NodeList(scene);
  if (!order) return;
  // Parents come first in this order, so the frame a child hangs on has been made by the time the
  // child is reached.
  const uint32_t count = PreOrder(scene, node, order);
  for (uint32_t i = 0; i < count && scene->framesMade < scene->nodeCount; i++) {
    LwsNode* n = order[i];
    scene::Frame* parent = n == node ? parentFrame : NodeFrame(scene, &scene->nodes[n->parent - 1]);
    scene::Frame* frame = scene::Frame::Create(parent);
    if (!frame) break;
    // A node that faces the camera is turned by its mesh; its pose sets only scale and place.
    if (n->flags & LWSNODE_FACECAMERA) frame->AddTransform(scene::CombineType::Replace, scene::MatrixIdentity());
    // Indexes follow the order of the walk. The node is shared with clones, so each clone must
    // make its frames in the same order, or the indexes would change under the other scenes.
    n->frameIndex = scene->framesMade;
    scene->frames[scene->framesMade++] = frame;
    SetFrameName(frame, n);
  }
  Mem_Free(order);
}

void Lws_LoadNodes(Lws* scene, LwsNode* node) {
  if (!scene || !node || !scene->frames) return;
  LwsNode** order = NodeList(scene);
  if (!order) return;
  const uint32_t count = PreOrder(scene, node, order);
  for (uint32_t i = 0; i < count; i++) {
    LwsNode* n = order[i];
    scene::Frame* frame = NodeFrame(scene, n);
    if (!frame) continue;
    // A single key is applied once, here, because Lws_SetTime poses only nodes with more than one.
    if (n->keyCount == 1) Lws_SetupNodeTransform(scene, n, &n->keys[0]);
    // Null objects have a frame for their children or sound to follow, but no mesh.
    if (n->flags & LWSNODE_NULL) continue;
    Mesh* mesh = Lws_LoadMesh(scene->directory, n->name, frame, 0);
    if (!mesh) {
      ERROR_FATAL("Missing object file in lightwave scene \"%s\"", n->name);
      continue;
    }
    scene->meshes[n->frameIndex] = mesh;
    if (n->flags & LWSNODE_FACECAMERA) mesh->flags |= MESH_FACECAMERA;
    if (n->flags & LWSNODE_STATICDISSOLVE) ApplyLevel(mesh, n->staticLevel);
  }
  Mem_Free(order);
}

// Does nothing if the scene already has frames. All frames are made before any mesh is loaded, and
// the pose comes last.
void Lws_LoadMeshes(Lws* scene, scene::Frame* parentFrame) {
  if (!scene || !parentFrame || scene->frames) return;
  if (!AllocateFrames(scene)) return;
  for (LwsNode* root = scene->rootNode; root; root = root->next) Lws_CreateFrames(scene, root, parentFrame);
  for (LwsNode* root = scene->rootNode; root; root = root->next) Lws_LoadNodes(scene, root);
  // Both the old and the new time are 0 here, so a sound trigger on frame 0 counts as passed.
  Lws_SetTime(scene, 0.0f);
}

Mesh* Lws_LoadMesh(const char* directory, const char* name, scene::Frame* frame, int noTexture) {
  if (!name || !frame) return nullptr;
  char path[LWS_PATHSIZE];
  std::snprintf(path, sizeof path, "%s%s", directory ? directory : "", name);
  // The scene's own directory is tried before the shared one, so a file there takes precedence
  // over a shared file of the same name.
  if (Mesh* mesh = LoadCached(0, path, path, frame, noTexture)) return mesh;
  if (lwsModule.sharedDirectory) {
    std::snprintf(path, sizeof path, "%s%s", lwsModule.sharedDirectory, name);
    // Keyed by name only, so scenes in different directories find the same shared mesh.
    if (Mesh* mesh = LoadCached(1, name, path, frame, noTexture)) return mesh;
  }
  ERROR_WARNING("Cannot find or load mesh >(%s\\)%s<", directory ? directory : "", name);
  return nullptr;
}

Mesh* Lws_GetNodeMesh(Lws* scene, const LwsNode* node) {
  scene::Frame* frame = scene && node ? NodeFrame(scene, node) : nullptr;
  // The mesh is reached through the frame's visual and not through the scene's array, so exactly
  // one visual must be attached. A null object therefore ends in this error.
  if (!frame || frame->GetVisuals().size() != 1) {
    ERROR_FATAL("Failed to obtain lwo mesh from lightwave scene.\nLws_GetNodeMesh() - Node name == '%s'",
                node && node->name ? node->name : "");
    return nullptr;
  }
  scene::UserVisual* visual = frame->GetVisuals()[0]->AsUserVisual();
  if (!visual) {
    ERROR_FATAL("Cannot get user visual");
    return nullptr;
  }
  Mesh* mesh = reinterpret_cast<Mesh*>(visual->GetAppData());
  if (!mesh) ERROR_FATAL("Cannot get mesh");
  return mesh;
}

void Lws_SetDissolveLevel(Lws* scene, const LwsNode* node, float opacity) {
  if (!scene || !node) return;
  if (Mesh* mesh = NodeMesh(scene, node)) ApplyLevel(mesh, opacity);
}

Lws* Lws_Clone(Lws* scene, scene::Frame* parentFrame) {
  if (!scene || !parentFrame) return nullptr;
  // A clone of a clone refers to the original, so the chain is never longer than one step.
  Lws* source = scene->cloneOf ? scene->cloneOf : scene;
  Lws* clone = static_cast<Lws*>(Mem_Alloc(sizeof(Lws)));
  if (!clone) return nullptr;
  *clone = *source;  // nodes, keys, names, triggers and directory shared
  clone->refCount = 1;
  clone->cloneOf = source;
  clone->previousTime = clone->time = 0.0f;
  // Replaces the array pointers copied from the source, so the cleanup below frees only the
  // clone's own. The source's count is raised after this point, leaving nothing to undo.
  if (!AllocateFrames(clone)) {
    Mem_Free(clone->frames);
    Mem_Free(clone->meshes);
    Mem_Free(clone);
    return nullptr;
  }
  source->refCount++;
  for (LwsNode* root = clone->rootNode; root; root = root->next) Lws_CreateFrames(clone, root, parentFrame);
  // A source without frames has nothing to copy, and the clone then has frames without meshes.
  const uint32_t shared = source->frames && source->meshes ? source->framesMade : 0;
  for (uint32_t i = 0; i < clone->framesMade && i < shared; i++) {
    // Needed for nodes with a single key, which Lws_SetTime will not pose. Equal indexes mean the
    // same node, because both scenes walk the same tree.
    clone->frames[i]->AddTransform(scene::CombineType::Replace, source->frames[i]->GetLocalTransform());
    if (source->meshes[i]) clone->meshes[i] = Mesh_Clone(source->meshes[i], clone->frames[i]);
  }
  Lws_SetTime(clone, 0.0f);
  return clone;
}

void Lws_Free(Lws* scene) {
  // Each clone holds one reference on its source. A source with two clones counts 3, and stays
  // whole until its own user and both clones have let go.
  if (!scene || --scene->refCount > 0) return;
  RemoveMeshes(scene);
  ReleaseFrames(scene);
  // Read before the record is freed; the source is released last, since the clone used its nodes
  // until then.
  Lws* source = scene->cloneOf;
  if (!source) FreeSharedData(scene);
  Mem_Free(scene);
  if (source) Lws_Free(source);
}

// ---- Posing ------------------------------------------------------------------------------------------------

int Lws_FindPrevKey(const LwsNode* node, float time) {
  // Halves the range to find the last key at or before time; frames must not descend. For frames
  // 0, 10, 20, 30 and time 25, it tries index 2, then 3, and returns 2. A time before the first
  // key gives 0.
  int lo = 0, hi = node->keyCount;
  for (;;) {
    const int mid = (lo + hi) / 2;
    if (mid == lo) return mid;
    if (node->keys[mid].frame > time)
      hi = mid;
    else
      lo = mid;
  }
}

void Lws_SetupNodeTransform(Lws* scene, const LwsNode* node, const LwsKey* key) {
  scene::Frame* frame = NodeFrame(scene, node);
  if (!frame || !key) return;
  const float scale[3] = {key->scaleX, key->scaleY, key->scaleZ};
  scene::Matrix4 m;
  if (node->flags & LWSNODE_FACECAMERA) {
    // The turn towards the camera is kept; the scale replaces the last one rather than
    // multiplying it, so that posing twice gives the same matrix.
    m = frame->GetLocalTransform();
    for (int row = 0; row < 3; row++) {
      const Vec3 axis = {m.m[row][0], m.m[row][1], m.m[row][2]};
      const float length = Vec3_Length(&axis);
      for (int col = 0; col < 3; col++) {
        // Dividing by the row's length removes the old scale. A row of length zero has no
        // direction, so the matching unit axis takes its place.
        const float unit = length > 0.0f ? m.m[row][col] / length : (row == col ? 1.0f : 0.0f);
        m.m[row][col] = unit * scale[row];
      }
    }
    m.m[3][0] = key->x, m.m[3][1] = key->y, m.m[3][2] = key->z;
  } else {
    const float cH = std::cos(key->heading), sH = std::sin(key->heading);
    const float cP = std::cos(key->pitch), sP = std::sin(key->pitch);
    const float cB = std::cos(key->bank), sB = std::sin(key->bank);
    // The node is banked first, then pitched, then turned by its heading, with points as row
    // vectors. A heading of 90 degrees alone turns the z axis, row 2, into (1, 0, 0).
    const float rows[3][3] = {{cB * cH + sB * sP * sH, sB * cP, -cB * sH + sB * sP * cH},
                              {-sB * cH + cB * sP * sH, cB * cP, sB * sH + cB * sP * cH},
                              {cP * sH, -sP, cP * cH}};
    const float place[3] = {key->x, key->y, key->z};
    for (int row = 0; row < 3; row++) {
      // Scaling whole rows stretches the node along its own axes, before the turn.
      for (int col = 0; col < 3; col++) m.m[row][col] = scale[row] * rows[row][col];
      m.m[row][3] = 0.0f;
    }
    // The pivot turns and scales with the node: row 3 = pivot x rows + place.
    for (int col = 0; col < 3; col++)
      m.m[3][col] = node->pivot[0] * m.m[0][col] + node->pivot[1] * m.m[1][col] + node->pivot[2] * m.m[2][col] + place[col];
    m.m[3][3] = 1.0f;
  }
  frame->AddTransform(scene::CombineType::Replace, m);
}

int Lws_FramePassed(const Lws* scene, float frame) {
  const float a = scene->previousTime, b = scene->time;
  // Ordered by size, so that playing backwards is handled too. With 100 frames, a step from 98 to
  // 3 spans 95 and counts as wrapped: frames 99 and 1 were passed, 50 was not.
  const float high = a > b ? a : b, low = a > b ? b : a;
  // A step of half the animation or more is taken to have wrapped round its end.
  if ((high - low) / static_cast<float>(scene->lastFrame) >= 0.5f) return frame >= high || frame <= low;
  return low <= frame && frame <= high;
}

void Lws_HandleTrigger(Lws* scene, const LwsNode* node) {
  if (!scene || !node || !lwsModule.matchSound || !(node->flags & LWSNODE_SOUND)) return;
  if (!scene->triggers || node->triggerIndex >= scene->triggerCount) return;
  LwsSoundTrigger& trigger = scene->triggers[node->triggerIndex];
  // Ranges are handled independently and each keeps its own handle, so several can be playing at
  // once.
  for (uint32_t i = 0; i < trigger.count && i < LWS_MAXTRIGGERKEYS; i++) {
    const uint16_t start = trigger.startFrames[i], end = trigger.endFrames[i];
    const bool enabled = !lwsModule.soundEnabled || lwsModule.soundEnabled();
    if (Lws_FramePassed(scene, start) && enabled && lwsModule.playSound)
      trigger.playHandles[i] = lwsModule.playSound(NodeFrame(scene, node), trigger.soundId, start != end, 1, 0);
    // Not tied to the enabled test, so a sound already started still stops when sound is switched
    // off.
    if (start != end && Lws_FramePassed(scene, end)) Sound3D_StopSound(trigger.playHandles[i]);
  }
}

void Lws_SetTime(Lws* scene, float time) {
  if (!scene) return;
  const float last = static_cast<float>(scene->lastFrame);
  // The old time must be saved first; Lws_FramePassed compares the two. Time is counted in frames,
  // not seconds.
  scene->previousTime = scene->time;
  // With 50 frames, time 120 becomes 20 in a looping scene and 50 in one that plays once.
  scene->time = (scene->flags & LWS_LOOPING) ? std::fmod(time, last) : (time < last ? time : last);
  const float t = scene->time;
  for (uint32_t i = 0; i < scene->nodeCount; i++) {
    const LwsNode* node = &scene->nodes[i];
    if (node->keyCount > 1) {
      const LwsKey key = KeyAt(node, t);
      Lws_SetupNodeTransform(scene, node, &key);
    }
    if (node->dissolveCount > 1) Lws_SetDissolveLevel(scene, node, LevelAt(node, t));
    if (Mesh* mesh = NodeMesh(scene, node)) Mesh_SetTextureTime(mesh, t);
    // Comes after the node is posed, so that the sound starts from the frame's new place.
    if (node->flags & LWSNODE_SOUND) Lws_HandleTrigger(scene, node);
  }
}

uint32_t Lws_GetFrameCount(const Lws* scene) { return scene ? scene->lastFrame : 0; }

// ---- Debug output ------------------------------------------------------------------------------------------

namespace {

// The tree below node, each child indented one step per level.
void DumpNode(const Lws* scene, const LwsNode* node) {
  LwsNode** order = NodeList(scene);
  if (!order) return;
  // The cast is only to fit the parameter type: PreOrder does not change the nodes.
  const uint32_t count = PreOrder(scene, const_cast<LwsNode*>(node), order);
  // Entry 0 is the root itself, which Lws_Dump has already printed.
  for (uint32_t i = 1; i < count; i++) {
    const LwsNode* n = order[i];
    int level = 0;
    for (const LwsNode* up = n; up != node && up->parent; up = &scene->nodes[up->parent - 1]) level++;
    char indent[64];
    // Two spaces per level, capped at 62 so that the text and its terminator fit in 64 bytes.
    const int width = level * 2 < 62 ? level * 2 : 62;
    std::memset(indent, ' ', static_cast<size_t>(width));
    indent[width] = '\0';
    Error_Out(0, "%s<%s> (%i)\n", indent, n->name, static_cast<int>(n->instance));
    // Angles appear in radians, as they are stored, and keys added by PadKeys are listed too.
    for (uint32_t k = 0; k < n->keyCount; k++) {
      const LwsKey& key = n->keys[k];
      Error_Out(0, "%s%i\t%0.2f %0.2f %0.2f %0.2f %0.2f %0.2f %0.2f %0.2f %0.2f\n", indent, static_cast<int>(key.frame),
                key.x, key.y, key.z, key.heading, key.pitch, key.bank, key.scaleX, key.scaleY, key.scaleZ);
    }
  }
  Mem_Free(order);
}

}  // namespace

void Lws_Dump(const Lws* scene) {
  if (!scene) return;
  Error_Out(0, "FirstFrame\t%i\n", static_cast<int>(scene->firstFrame));
  Error_Out(0, "LastFrame\t%i\n", static_cast<int>(scene->lastFrame));
  Error_Out(0, "FPS\t%f\n", scene->fps);
  for (const LwsNode* root = scene->rootNode; root; root = root->next) {
    Error_Out(0, "Root node: <%s> (%i)\n", root->name, static_cast<int>(root->instance));
    DumpNode(scene, root);
  }
}
