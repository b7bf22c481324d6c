// lws: LightWave scene reader.
#include "lws.h"

#include <cmath>
#include <cstring>

#include "Dbug.h"
#include "anim.h"
#include "File.h"
#include "parse.h"

// The state of one load.
struct SceneReader {
  // All parsing goes through this record: the block readers run in file order on one shared
  // position, so each block starts at the token the one before it left unread.
  SceneFile* scene;
  // Borrowed from the scene, which frees it. The Parse calls get no size, so this text has to end
  // in PARSE_END.
  const char* text;
  // Counts the file's bytes without the PARSE_END behind them. It only serves to check key counts
  // against what is left of the text.
  uint32_t size;
  uint32_t position;
  SceneObject* objects;  // the objects block's list until the block is done
  // Gives each object its 1-based load number, and is the limit that object and light parents are
  // checked against.
  int32_t objectCount;
};

// Position moves through the pointer, so a caller that wants to look ahead must pass a copy of it
// to the Parse call, as Scene_ReadValues does.
static bool Scene_GetInt(SceneReader* reader, int32_t* out) { return Parse_GetInt(out, reader->text, &reader->position); }

static bool Scene_GetFloat(SceneReader* reader, float* out) {
  return Parse_GetFloat(out, reader->text, &reader->position);
}

static bool Scene_Expect(SceneReader* reader, const char* word) {
  return Parse_ExpectToken(reader->text, word, &reader->position);
}

// ---------------------------------------------------------------------------------------
// Motions and envelopes

bool Scene_ReadMotionKeys(MotionKey** keys, const char* text, uint32_t textSize, uint32_t* position,
                          int32_t channelCount, int32_t keyCount) {
  (void)channelCount;  // every key holds nine values, whatever the motion's channel count
  *keys = nullptr;
  // A motion has keys, and every key needs bytes of its own in the text.
  const uint32_t remaining = *position < textSize ? textSize - *position : 0;
  // The test for less than 1 comes first, so a negative count never reaches the unsigned cast. The
  // second test bounds the allocation by the text: a count of 500 with 300 bytes left is refused
  // before any memory is asked for.
  if (keyCount < 1 || static_cast<uint32_t>(keyCount) > remaining) return false;
  MotionKey* read = static_cast<MotionKey*>(LIBMEM_ALLOC_CLEARED(static_cast<size_t>(keyCount) * sizeof(MotionKey)));
  if (read == nullptr) return false;
  for (int32_t k = 0; k < keyCount; k++) {
    MotionKey* key = &read[k];
    // The order of these pointers is the order of the numbers in the text: position, then heading,
    // pitch and bank, then scale. Rearranging them would put values in the wrong members without
    // any read failing.
    float* values[9] = {&key->position[0], &key->position[1], &key->position[2], &key->heading, &key->pitch,
                        &key->bank,        &key->scale[0],    &key->scale[1],    &key->scale[2]};
    bool ok = true;
    // Once one value fails, the && keeps all later reads of the key from running, so position
    // stays where the failed read left it.
    for (float* value : values) ok = ok && Parse_GetFloat(value, text, position);
    ok = ok && Parse_GetInt(&key->frame, text, position) && Parse_GetInt(&key->linear, text, position) &&
         Parse_GetFloat(&key->tension, text, position) && Parse_GetFloat(&key->continuity, text, position) &&
         Parse_GetFloat(&key->bias, text, position);
    if (!ok) {
      // Keys are handed over only when all of them were read. On failure the caller still holds
      // the null set at the start and has nothing to free.
      LIBMEM_FREE(read);
      return false;
    }
  }
  *keys = read;
  return true;
}

// Also takes an envelope that is only partly built: the key array starts cleared, so keys that
// were not reached have null values. The clearing at the end makes a second call do nothing.
void Scene_FreeEnvelope(SceneEnvelope* envelope) {
  if (envelope->keys != nullptr) {
    for (int32_t k = 0; k < envelope->keyCount; k++) LIBMEM_FREE(envelope->keys[k].values);
    LIBMEM_FREE(envelope->keys);
  }
  std::memset(envelope, 0, sizeof *envelope);
}

// With a null key it moves position over one key and stores nothing, which lets Scene_ReadEnvelope
// use the same steps for reading and for skipping.
static bool Scene_ReadEnvelopeKey(EnvelopeKey* key, int32_t channelCount, const char* text, uint32_t* position) {
  bool ok = true;
  for (int32_t c = 0; c < channelCount; c++) {
    float value = 0.0f;
    const bool read = Parse_GetFloat(&value, text, position);
    if (key == nullptr) continue;  // read over: the values' results do not count
    ok = ok && read;
    key->values[c] = value;
  }
  // Gives the five numbers after the channel values somewhere to go when the key is only skipped;
  // they are parsed and checked in both cases.
  EnvelopeKey scratch = {};
  EnvelopeKey* target = key == nullptr ? &scratch : key;
  return ok && Parse_GetInt(&target->frame, text, position) && Parse_GetInt(&target->linear, text, position) &&
         Parse_GetFloat(&target->tension, text, position) && Parse_GetFloat(&target->continuity, text, position) &&
         Parse_GetFloat(&target->bias, text, position);
}

// With a null target the envelope is read over and nothing is allocated. Otherwise the target is
// overwritten without being freed first, so it must not own keys when this is called; on success
// the caller owns them and releases them with Scene_FreeEnvelope.
bool Scene_ReadEnvelope(SceneEnvelope* target, const char* text, uint32_t textSize, uint32_t* position) {
  int32_t channelCount = 0;
  int32_t keyCount = 0;
  if (!Parse_GetInt(&channelCount, text, position) || !Parse_GetInt(&keyCount, text, position)) return false;
  // Each key holds its channel values and five more numbers, each needing bytes of its own.
  const uint32_t remaining = *position < textSize ? textSize - *position : 0;
  // The sign tests come first, because a negative count would turn huge in the 64-bit cast. The
  // product cannot overflow 64 bits. For example, 10 keys of 3 channels need at least 10 * (3 + 5)
  // = 80 bytes, so with 60 left the envelope is refused.
  if (channelCount < 0 || keyCount < 0 ||
      static_cast<uint64_t>(keyCount) * (static_cast<uint64_t>(channelCount) + 5) > remaining)
    return false;
  if (target == nullptr) {
    for (int32_t k = 0; k < keyCount; k++)
      if (!Scene_ReadEnvelopeKey(nullptr, channelCount, text, position)) return false;
    return true;
  }
  std::memset(target, 0, sizeof *target);
  target->channelCount = channelCount;
  target->keys = static_cast<EnvelopeKey*>(LIBMEM_ALLOC_CLEARED(static_cast<size_t>(keyCount) * sizeof(EnvelopeKey)));
  if (target->keys == nullptr) return false;
  // Set only once the array exists and before any values are read, so that Scene_FreeEnvelope can
  // walk the array if a later key fails.
  target->keyCount = keyCount;
  for (int32_t k = 0; k < keyCount; k++) {
    EnvelopeKey* key = &target->keys[k];
    key->values = static_cast<float*>(LIBMEM_ALLOC_CLEARED(static_cast<size_t>(channelCount) * sizeof(float)));
    if (key->values == nullptr || !Scene_ReadEnvelopeKey(key, channelCount, text, position)) {
      Scene_FreeEnvelope(target);
      return false;
    }
  }
  return true;
}

// A motion: its label, channel count, key count, the keys and "EndBehavior" with a value.
// Keys read replace those the target had.
static bool Scene_ReadMotion(SceneReader* reader, MotionKey** keys, int32_t* keyCount, int32_t* channelCount) {
  char label[PARSE_BUFFER_SIZE];
  Parse_GetToken(label, reader->text, &reader->position);
  int32_t channels = 0;
  int32_t count = 0;
  MotionKey* read = nullptr;
  if (!Scene_GetInt(reader, &channels) || !Scene_GetInt(reader, &count) || channels < 0 ||
      !Scene_ReadMotionKeys(&read, reader->text, reader->size, &reader->position, channels, count))
    return false;
  // The old keys go only after the new ones were read whole, so a bad key leaves the target as it
  // was. From here on the target owns the new keys, even if the "EndBehavior" check below fails.
  LIBMEM_FREE(*keys);
  *keys = read;
  *keyCount = count;
  *channelCount = channels;
  // The value has to be present for the motion to count as read, but it is not kept.
  int32_t behaviour = 0;
  return Scene_Expect(reader, "EndBehavior") && Scene_GetInt(reader, &behaviour);
}

// A motion of no object or light: read over it.
static bool Scene_SkipMotion(SceneReader* reader) {
  MotionKey* keys = nullptr;
  int32_t keyCount = 0;
  int32_t channelCount = 0;
  const bool read = Scene_ReadMotion(reader, &keys, &keyCount, &channelCount);
  // Freed whatever the result, because Scene_ReadMotion can hand over keys and still fail at
  // "EndBehavior".
  LIBMEM_FREE(keys);
  return read;
}

// ---------------------------------------------------------------------------------------
// Keyword tables

// What a keyword's row reads.
struct SceneRow {
  // Compared with the token as a whole by Parse_FindKeyword. The row's place in its table is the
  // index that the keyword functions test.
  const char* keyword;
  // How many integers follow the keyword. SceneValues holds four, so neither this nor floats may
  // be larger than 4.
  uint8_t ints;
  uint8_t floats;
  uint8_t line;      // the rest of the line
  uint8_t envelope;  // 1: "(envelope)" and an envelope, or a float; 2: an envelope
  uint8_t must;      // a failed read ends the block with failure
  const char* label; // an unsupported function, named in a debug text
  uint8_t unknown;   // issues the unknown-token text
};

// Callers clear it before each keyword, so a value that was not read counts as zero.
struct SceneValues {
  int32_t ints[4];
  float floats[4];
  char line[PARSE_BUFFER_SIZE];
  bool envelope;  // the value came as an envelope
};

static void Scene_Debug(const char* text) { Dbug_Message(text, "Message:", __FILE_NAME__, __LINE__); }

// Reads what the row names; false when a required read failed.
static bool Scene_ReadValues(SceneReader* reader, const SceneRow* row, SceneValues* values) {
  bool ok = true;
  // The read stands before "&& ok" so that it runs even after an earlier one failed. Swapping the
  // two would stop at the first bad value and leave the rest of the row unread.
  for (int i = 0; i < row->ints; i++) ok = Scene_GetInt(reader, &values->ints[i]) && ok;
  for (int i = 0; i < row->floats; i++) ok = Scene_GetFloat(reader, &values->floats[i]) && ok;
  if (row->line) ok = Parse_GetLine(values->line, reader->text, &reader->position) && ok;
  if (row->envelope == 1) {
    // Looks ahead on a copy of position. For "FalloffA 0.5" style input, where the next token is a
    // plain number, the match fails, position has not moved and the number is then read as a
    // float.
    uint32_t look = reader->position;
    if (Parse_ExpectToken(reader->text, "(envelope)", &look)) {
      reader->position = look;
      values->envelope = true;
      // The envelope's contents are dropped; the caller learns only that there was one and picks a
      // fixed value in its place.
      Scene_ReadEnvelope(nullptr, reader->text, reader->size, &reader->position);
    } else {
      ok = Scene_GetFloat(reader, &values->floats[0]) && ok;
    }
  } else if (row->envelope == 2) {
    ok = Scene_ReadEnvelope(nullptr, reader->text, reader->size, &reader->position) && ok;
  }
  if (row->label != nullptr) Scene_Debug(Dbug_Format("Unsupprted Object function - %s", row->label));
  if (row->unknown) Scene_Debug(Dbug_Format("Unknown token - %s", row->keyword));
  // A row without must succeeds even when its values could not be read. The block then goes on
  // from wherever position stands, and a leftover token that is no keyword ends it.
  return ok || !row->must;
}

using SceneKeywordFunction = bool (*)(SceneReader* reader, uint32_t index, const SceneRow* row);

// Runs keywords until a token that is not in the table, which stays unread for the next
// block; debug texts are silent meanwhile.
static bool Scene_RunBlock(SceneReader* reader, const SceneRow* rows, uint32_t count, SceneKeywordFunction keyword) {
  // Holds the keywords of one table, so a table may have at most 64 rows; the largest here has 49.
  const char* names[64];
  for (uint32_t i = 0; i < count; i++) names[i] = rows[i].keyword;
  // Both ways out of the loop are breaks, so the mode is put back on success and on failure. A
  // return inside the loop would leave debug texts silent for the rest of the program.
  const int32_t mode = Dbug_GetMode();
  Dbug_SetMode(DBUG_MODE_SILENT);
  bool ok = true;
  for (;;) {
    const uint32_t saved = reader->position;
    char token[PARSE_BUFFER_SIZE];
    Parse_GetToken(token, reader->text, &reader->position);
    const uint32_t index = Parse_FindKeyword(names, token, count);
    if (index == count) {
      // Puts the foreign token back. This is how "AmbientColor" ends the objects block and is then
      // the first keyword the lights block sees. An unknown token therefore counts as the normal
      // end of a block and not as an error.
      reader->position = saved;
      Scene_Debug(Dbug_Format("Unknown token - %s", token));
      break;
    }
    if (!keyword(reader, index, &rows[index])) {
      ok = false;
      break;
    }
  }
  Dbug_SetMode(mode);
  return ok;
}

// ---------------------------------------------------------------------------------------
// Scene block

static bool Scene_SkipToFramesPerSecond(SceneReader* reader) {
  for (;;) {
    const uint32_t saved = reader->position;
    char token[PARSE_BUFFER_SIZE];
    if (!Parse_GetToken(token, reader->text, &reader->position)) return false;
    if (std::strcmp(token, "FramesPerSecond") == 0) {
      // Steps back in front of the keyword, because Scene_ReadSceneBlock expects to read it
      // itself.
      reader->position = saved;
      return true;
    }
  }
}

static bool Scene_ReadSceneBlock(SceneReader* reader) {
  SceneInfo* info = &reader->scene->scene;
  // Points into the scene's text, as the other blocks' starts do, so it is valid only until
  // Scene_Free.
  info->blockStart = reader->text + reader->position;
  // Unlike the later blocks this one has a fixed order: the && chain stops at the first word or
  // number that does not fit, and the members after it keep the zeros from Scene_Load.
  return Scene_Expect(reader, "LWSC") && Scene_GetInt(reader, &info->version) &&
         Scene_Expect(reader, "FirstFrame") && Scene_GetInt(reader, &info->firstFrame) &&
         Scene_Expect(reader, "LastFrame") && Scene_GetInt(reader, &info->lastFrame) &&
         Scene_Expect(reader, "FrameStep") && Scene_GetInt(reader, &info->frameStep) &&
         Scene_SkipToFramesPerSecond(reader) && Scene_Expect(reader, "FramesPerSecond") &&
         Scene_GetFloat(reader, &info->framesPerSecond);
}

// ---------------------------------------------------------------------------------------
// Objects block

static const SceneRow kObjectRows[] = {
    {"LoadObject", 0, 0, 0, 0, 0, nullptr, 0},
    {"AddNullObject", 0, 0, 1, 0, 0, nullptr, 0},
    {"ShowObject", 2, 0, 0, 0, 1, nullptr, 0},
    {"ObjectMotion", 0, 0, 0, 0, 1, nullptr, 0},
    {"EndBehavior", 1, 0, 0, 0, 0, nullptr, 0},
    {"LockedChannels", 1, 0, 0, 0, 1, "LockedChannels", 0},
    {"HLimits", 2, 0, 0, 0, 1, "HLimits", 0},
    {"PLimits", 2, 0, 0, 0, 1, "PLimits", 0},
    {"BLimits", 2, 0, 0, 0, 1, "BLimits", 0},
    {"PivotPoint", 0, 3, 0, 0, 1, nullptr, 0},
    {"ParentObject", 1, 0, 0, 0, 1, nullptr, 0},
    {"GoalObject", 1, 0, 0, 0, 1, "GoalObject", 0},
    {"IKAnchor", 1, 0, 0, 0, 1, "IKAnchor", 0},
    {"Metamorph", 0, 0, 0, 0, 0, "Metamorph", 0},
    {"MorphTarget", 0, 0, 0, 0, 0, nullptr, 1},
    {"MorphSurfaces", 0, 0, 0, 0, 0, nullptr, 1},
    {"DisplacementMap", 0, 0, 1, 0, 1, "Disp Map", 0},
    {"ClipMap", 0, 0, 0, 0, 0, "Clip Map", 0},
    {"ObjDissolve", 0, 0, 0, 0, 0, "Obj Dissolve", 0},
    {"DistanceDissolve", 0, 0, 0, 0, 0, "Distance Disslove", 0},
    {"MaxDissolveDistance", 0, 0, 0, 0, 0, nullptr, 1},
    {"PolygonSize", 0, 0, 0, 0, 0, "Polygon Size", 0},
    {"UnaffectedByFog", 0, 0, 0, 0, 0, "Unaffected by fog", 0},
    {"ObjPolygonEdges", 0, 0, 0, 0, 0, "Obj Polygons edges", 0},
    {"ObjEdgeColor", 0, 0, 0, 0, 0, nullptr, 1},
    {"UnseenByRays", 0, 0, 0, 0, 0, "Unseen by rays", 0},
    {"ShadowOptions", 1, 0, 0, 0, 1, "Shadow options", 0},
    {"FullTimeIK", 1, 0, 0, 0, 1, "FullTimeIK", 0},
    {"GoalStrength", 1, 0, 0, 0, 1, "GoalStrength", 0},
    {"MatchGoalOrientation", 1, 0, 0, 0, 1, "MatchGoalOrientation", 0},
    {"TextureImage", 0, 0, 1, 0, 1, "TextureImage", 0},
    {"TextureWrapModes", 2, 0, 0, 0, 1, "TextureWrapModes", 0},
    {"TextureFlags", 1, 0, 0, 0, 1, "TextureFlags", 0},
    {"TextureAxis", 1, 0, 0, 0, 1, "TextureAxis", 0},
    {"TextureSize", 3, 0, 0, 0, 1, "TextureSize", 0},
    {"TextureAmplitude", 0, 1, 0, 0, 1, "TextureAmplitude", 0},
    {"AddBone", 0, 0, 0, 0, 0, nullptr, 0},
    {"BoneName", 0, 0, 1, 0, 1, nullptr, 0},
    {"ShowBone", 1, 0, 0, 0, 0, nullptr, 0},
    {"BoneActive", 1, 0, 0, 0, 0, nullptr, 0},
    {"BoneRestPosition", 0, 3, 0, 0, 0, nullptr, 0},
    {"BoneRestDirection", 0, 0, 0, 0, 0, nullptr, 0},
    {"BoneRestLength", 0, 0, 0, 0, 0, nullptr, 0},
    {"ScaleBoneStrength", 0, 0, 0, 0, 0, nullptr, 0},
    {"BoneStrength", 0, 0, 0, 0, 0, nullptr, 0},
    {"BoneLimitedRange", 0, 0, 0, 0, 0, nullptr, 0},
    {"BoneMinRange", 0, 0, 0, 0, 0, nullptr, 0},
    {"BoneMaxRange", 0, 0, 0, 0, 0, nullptr, 0},
    {"BoneMotion", 0, 0, 0, 0, 0, nullptr, 0},
};
// The positions in the enum below depend on this table. The check notices a row added or removed,
// but not two rows that changed places, so move the enum values together with the rows.
static_assert(sizeof kObjectRows / sizeof kObjectRows[0] == 49);

enum { OBJ_LOAD = 0, OBJ_NULL = 1, OBJ_MOTION = 3, OBJ_PIVOT = 9, OBJ_PARENT = 10 };

static void Scene_FreeObject(SceneObject* object) {
  LIBMEM_FREE(object->fileName);
  LIBMEM_FREE(object->keys);
  LIBMEM_FREE(object);
}

static void Scene_FreeObjects(SceneObject* objects) {
  while (objects != nullptr) {
    // Taken before the object is freed, since the link lies inside it.
    SceneObject* next = objects->next;
    Scene_FreeObject(objects);
    objects = next;
  }
}

static SceneObject* Scene_NewObject(SceneReader* reader) {
  SceneObject* object = static_cast<SceneObject*>(LIBMEM_ALLOC_CLEARED(sizeof(SceneObject)));
  if (object == nullptr) return nullptr;
  // -1 stands for no parent. The zero of cleared memory would name the first object.
  object->parentIndex = -1;
  // Numbers start at 1 in file order. The list itself runs the other way, so this number is what
  // ties an object to the parent indices: the object with load number 3 has index 2.
  object->loadNumber = ++reader->objectCount;
  // New objects go in front, which makes the head of the list the object that the following
  // keywords describe.
  object->next = reader->objects;
  reader->objects = object;
  return object;
}

// Object keywords before the first object are read and dropped.
static bool Scene_ObjectKeyword(SceneReader* reader, uint32_t index, const SceneRow* row) {
  if (index == OBJ_LOAD) {
    SceneObject* object = Scene_NewObject(reader);
    if (object == nullptr) return false;
    char name[PARSE_BUFFER_SIZE];
    Parse_GetToken(name, reader->text, &reader->position);
    object->fileName = LIBMEM_COPY_TEXT(name, std::strlen(name));
    // On a failed copy the object is already in the list, so it is not freed here;
    // Scene_ReadObjectsBlock frees the whole list when the block fails.
    return object->fileName != nullptr;
  }
  // A null object gets its place in the numbering like a loaded one, so parent numbers count both.
  // Its name is read as a line further down and dropped, and fileName stays null.
  if (index == OBJ_NULL && Scene_NewObject(reader) == nullptr) return false;
  // Must be fetched after the line above, or the rest of an AddNullObject would be applied to the
  // object before it.
  SceneObject* current = reader->objects;
  if (index == OBJ_MOTION) {
    if (current == nullptr) return Scene_SkipMotion(reader);
    return Scene_ReadMotion(reader, &current->keys, &current->keyCount, &current->channelCount);
  }
  SceneValues values = {};
  if (!Scene_ReadValues(reader, row, &values)) return false;
  if (current == nullptr) return true;
  if (index == OBJ_PIVOT)
    for (int i = 0; i < 3; i++) current->pivot[i] = -values.floats[i];
  // The text counts from 1 and the code from 0: "ParentObject 1" becomes index 0. The value is not
  // checked yet, because it may name an object that comes later in the file; Scene_CheckParents
  // does that at the end of the block.
  if (index == OBJ_PARENT) current->parentIndex = values.ints[0] - 1;
  return true;
}

// Every parent must be one of the objects, and no object may be its own ancestor.
static bool Scene_CheckParents(SceneReader* reader) {
  const int32_t count = reader->objectCount;
  if (count == 0) return true;
  SceneObject** byPosition = static_cast<SceneObject**>(LIBMEM_ALLOC_CLEARED(count * sizeof(SceneObject*)));
  uint8_t* state = static_cast<uint8_t*>(LIBMEM_ALLOC_CLEARED(static_cast<size_t>(count)));
  bool ok = byPosition != nullptr && state != nullptr;
  for (SceneObject* object = reader->objects; ok && object != nullptr; object = object->next) {
    // Load numbers run from 1 to count without gaps or repeats, so every slot is filled if this
    // loop gets to its end. If it stops at a bad index, ok is false and the walk below does not
    // start.
    byPosition[object->loadNumber - 1] = object;
    ok = object->parentIndex >= -1 && object->parentIndex < count;
  }
  // state: 0 unvisited, 1 on the current chain, 2 known to reach a root.
  for (int32_t i = 0; ok && i < count; i++) {
    // Follows the parents from object i until a root or an object seen before. With parents {-1,
    // 0, 1}, the walk from 1 stops at 0, which is already marked 2, and passes. With parents {1,
    // 0}, the walk from 0 marks 0 and 1, comes back to 0 while it is still marked 1, and fails as
    // a cycle.
    int32_t at = i;
    while (at != -1 && state[at] == 0) {
      state[at] = 1;
      at = byPosition[at]->parentIndex;
    }
    ok = at == -1 || state[at] == 2;
    // Marks the finished chain as 2. Later walks stop there, so no object is walked twice, and
    // meeting a 1 can only mean the current chain.
    for (int32_t mark = i; ok && mark != at; mark = byPosition[mark]->parentIndex) state[mark] = 2;
  }
  LIBMEM_FREE(byPosition);
  LIBMEM_FREE(state);
  if (!ok) DBUG_WARNING("Scene objects name a parent that does not exist or form a cycle");
  return ok;
}

static bool Scene_ReadObjectsBlock(SceneReader* reader) {
  reader->scene->objects.blockStart = reader->text + reader->position;
  const uint32_t count = sizeof kObjectRows / sizeof kObjectRows[0];
  if (!Scene_RunBlock(reader, kObjectRows, count, Scene_ObjectKeyword) || !Scene_CheckParents(reader)) {
    // The list has not been given to the scene yet, so it is freed here and Scene_Free finds none.
    Scene_FreeObjects(reader->objects);
    reader->objects = nullptr;
    reader->objectCount = 0;
    return false;
  }
  // Ownership passes to the scene only after the parents were checked.
  reader->scene->objects.objects = reader->objects;
  return true;
}

// ---------------------------------------------------------------------------------------
// Lights block

static const SceneRow kLightRows[] = {
    {"AmbientColor", 3, 0, 0, 0, 1, nullptr, 0},
    {"AmbIntensity", 0, 0, 0, 1, 1, nullptr, 0},
    {"GlobalFlareIntensity", 0, 0, 0, 2, 1, nullptr, 0},
    {"EnableLensFlare", 1, 0, 0, 0, 1, nullptr, 0},
    {"EnableShadowMaps", 1, 0, 0, 0, 1, nullptr, 0},
    {"AddLight", 0, 0, 0, 0, 1, nullptr, 0},
    {"LightName", 0, 0, 1, 0, 1, nullptr, 0},
    {"ShowLight", 2, 0, 0, 0, 1, nullptr, 0},
    {"LightMotion", 0, 0, 0, 0, 1, nullptr, 0},
    {"EndBehavior", 1, 0, 0, 0, 1, nullptr, 0},
    {"LockedChannels", 1, 0, 0, 0, 1, nullptr, 0},
    {"ParentObject", 1, 0, 0, 0, 1, nullptr, 0},
    {"TargetObject", 1, 0, 0, 0, 1, nullptr, 0},
    {"LightColor", 3, 0, 0, 0, 1, nullptr, 0},
    {"LgtIntensity", 0, 0, 0, 1, 1, nullptr, 0},
    {"LightType", 1, 0, 0, 0, 1, nullptr, 0},
    {"Falloff", 0, 0, 0, 1, 1, nullptr, 0},
    {"ConeAngle", 0, 0, 0, 1, 1, nullptr, 0},
    {"EdgeAngle", 0, 0, 0, 1, 1, nullptr, 0},
    {"LensFlare", 1, 0, 0, 0, 1, nullptr, 0},
    {"FlareIntensity", 0, 0, 0, 1, 1, nullptr, 0},
    {"FlareDissolve", 0, 0, 0, 1, 1, nullptr, 0},
    {"LensFlareFade", 1, 0, 0, 0, 1, nullptr, 0},
    {"LensFlareOptions", 1, 0, 0, 0, 1, nullptr, 0},
    {"FlareRandStreakInt", 0, 1, 0, 0, 1, nullptr, 0},
    {"FlareRandStreakDens", 0, 1, 0, 0, 1, nullptr, 0},
    {"FlareRandStreakSharp", 0, 1, 0, 0, 1, nullptr, 0},
    {"ShadowCasting", 1, 0, 0, 0, 1, nullptr, 0},
    {"ShadowMapSize", 1, 0, 0, 0, 1, nullptr, 0},
    {"UseConeAngle", 0, 1, 0, 0, 1, nullptr, 0},
    {"ShadowMapAngle", 0, 1, 0, 0, 1, nullptr, 0},
    {"ShadowFuzziness", 0, 1, 0, 0, 1, nullptr, 0},
    {"ShadowType", 1, 0, 0, 0, 1, nullptr, 0},
};
// Guards the number of rows for the enum below; as with the objects, their order has to be kept by
// hand.
static_assert(sizeof kLightRows / sizeof kLightRows[0] == 33);

enum {
  LIGHT_AMBIENT_COLOUR = 0, LIGHT_AMBIENT_INTENSITY = 1, LIGHT_ADD = 5, LIGHT_NAME = 6, LIGHT_MOTION = 8,
  LIGHT_PARENT = 11, LIGHT_TARGET = 12, LIGHT_COLOUR = 13, LIGHT_TYPE = 15, LIGHT_FALLOFF = 16,
  LIGHT_CONE = 17, LIGHT_EDGE = 18,
};

// Frees only what the light owns and not the light itself, because lights in an array share one
// allocation. For a light from the list the caller frees the record afterwards.
static void Scene_FreeLight(SceneLight* light) {
  LIBMEM_FREE(light->name);
  LIBMEM_FREE(light->keys);
}

static bool Scene_AddLight(SceneReader* reader) {
  SceneLights* lights = &reader->scene->lights;
  SceneLight* light = static_cast<SceneLight*>(LIBMEM_ALLOC_CLEARED(sizeof(SceneLight)));
  if (light == nullptr) return false;
  light->parentIndex = -1;
  light->targetIndex = -1;
  // As with objects, the newest light is at the head and is the one that following keywords fill
  // in, so the list ends up in reverse file order.
  light->next = lights->lights;
  lights->lights = light;
  lights->lightCount++;
  return true;
}

// Stores what a light keyword read into the current light.
static bool Scene_StoreLightValue(SceneReader* reader, SceneLight* light, uint32_t index, const SceneValues* values) {
  switch (index) {
    case LIGHT_NAME: {
      // Copied before the old name is freed, so a failed copy leaves the light with its earlier
      // name. A second LightName replaces the first.
      char* name = LIBMEM_COPY_TEXT(values->line, std::strlen(values->line));
      if (name == nullptr) return false;
      LIBMEM_FREE(light->name);
      light->name = name;
      return true;
    }
    case LIGHT_PARENT: {
      // 1-based in the text, with 0 meaning no parent, which gives -1 here.
      const int32_t parent = values->ints[0] - 1;
      // Can be checked at once, unlike an object's parent, because the objects block is complete
      // by now and objectCount is final.
      if (parent < -1 || parent >= reader->objectCount) {
        DBUG_WARNING(Dbug_Format("Light parented to object %i of %i", values->ints[0], reader->objectCount));
        return false;
      }
      light->parentIndex = parent;
      return true;
    }
    case LIGHT_TARGET: light->targetIndex = values->ints[0] - 1; return true;
    case LIGHT_COLOUR:
      for (int i = 0; i < 3; i++) light->colour[i] = values->ints[i] / 255.0f;
      return true;
    case LIGHT_TYPE: {
      static const int32_t kTypes[3] = {SCENE_LIGHT_DIRECTIONAL, SCENE_LIGHT_POINT, SCENE_LIGHT_SPOT};
      // Numbers outside 0 to 2 are passed over without failing, and the type keeps what it had
      // before.
      if (values->ints[0] >= 0 && values->ints[0] < 3) light->type = kTypes[values->ints[0]];
      return true;
    }
    // An envelope is not evaluated, so an animated falloff is stored as 0; cone and edge angle do
    // the same.
    case LIGHT_FALLOFF: light->falloff = values->envelope ? 0.0f : values->floats[0]; return true;
    case LIGHT_CONE: light->coneAngle = values->envelope ? 0.0f : values->floats[0]; return true;
    case LIGHT_EDGE: light->edgeAngle = values->envelope ? 0.0f : values->floats[0]; return true;
    // Values with no case here, LgtIntensity among them, were read only to move past them.
    default: return true;
  }
}

// Light keywords before the first light are read and dropped.
static bool Scene_LightKeyword(SceneReader* reader, uint32_t index, const SceneRow* row) {
  SceneLights* lights = &reader->scene->lights;
  if (index == LIGHT_ADD) return Scene_AddLight(reader);
  SceneLight* current = lights->lights;
  if (index == LIGHT_MOTION) {
    if (current == nullptr) return Scene_SkipMotion(reader);
    return Scene_ReadMotion(reader, &current->keys, &current->keyCount, &current->channelCount);
  }
  SceneValues values = {};
  if (!Scene_ReadValues(reader, row, &values)) return false;
  if (index == LIGHT_AMBIENT_COLOUR) {
    // Integers of 0 to 255 become 0 to 1: 51 gives 0.2. Larger numbers are not clamped.
    lights->ambientRed = values.ints[0] / 255.0f;
    lights->ambientGreen = values.ints[1] / 255.0f;
    lights->ambientBlue = values.ints[2] / 255.0f;
    return true;
  }
  if (index == LIGHT_AMBIENT_INTENSITY) {
    // An animated intensity is taken as full strength, where the light members above take 0 for an
    // envelope.
    lights->ambientIntensity = values.envelope ? 1.0f : values.floats[0];
    return true;
  }
  return current == nullptr || Scene_StoreLightValue(reader, current, index, &values);
}

static bool Scene_ReadLightsBlock(SceneReader* reader) {
  reader->scene->lights.blockStart = reader->text + reader->position;
  reader->scene->lights.lightCount = 0;
  return Scene_RunBlock(reader, kLightRows, sizeof kLightRows / sizeof kLightRows[0], Scene_LightKeyword);
}

// ---------------------------------------------------------------------------------------
// Camera block

static const SceneRow kCameraRows[] = {
    {"ShowCamera", 2, 0, 0, 0, 1, nullptr, 0},
    {"CameraMotion", 0, 0, 0, 0, 1, nullptr, 0},
    {"EndBehavior", 1, 0, 0, 0, 1, nullptr, 0},
    {"LockedChannels", 1, 0, 0, 0, 1, nullptr, 0},
    {"ParentObject", 1, 0, 0, 0, 1, nullptr, 0},
    {"TargetObject", 1, 0, 0, 0, 1, nullptr, 0},
    {"ZoomFactor", 0, 0, 0, 1, 1, nullptr, 0},
    {"RenderMode", 1, 0, 0, 0, 1, nullptr, 0},
    {"RayTraceEffects", 1, 0, 0, 0, 1, nullptr, 0},
    {"Resolution", 1, 0, 0, 0, 1, nullptr, 0},
    {"CustomSize", 2, 0, 0, 0, 1, nullptr, 0},
    {"NTSCWidescreen", 1, 0, 0, 0, 1, nullptr, 0},
    {"PixelAspectRatio", 1, 0, 0, 0, 1, nullptr, 0},
    {"CustomPixelRatio", 0, 1, 0, 0, 1, nullptr, 0},
    {"LimitedRegion", 1, 0, 0, 0, 1, nullptr, 0},
    {"RegionLimits", 0, 4, 0, 0, 1, nullptr, 0},
    {"SegmentMemory", 1, 0, 0, 0, 1, nullptr, 0},
    {"Antialiasing", 1, 0, 0, 0, 1, nullptr, 0},
    {"FilterType", 1, 0, 0, 0, 1, nullptr, 0},
    {"AdaptiveSampling", 1, 0, 0, 0, 1, nullptr, 0},
    {"AdaptiveThreshold", 1, 0, 0, 0, 1, nullptr, 0},
    {"FilmSize", 1, 0, 0, 0, 1, nullptr, 0},
    {"FieldRendering", 1, 0, 0, 0, 1, nullptr, 0},
    {"ReverseFields", 1, 0, 0, 0, 1, nullptr, 0},
    {"MotionBlur", 1, 0, 0, 0, 1, nullptr, 0},
    {"BlurLength", 0, 0, 0, 1, 1, nullptr, 0},
    {"DepthOfField", 1, 0, 0, 0, 1, nullptr, 0},
    {"FocalDistance", 0, 1, 0, 0, 1, nullptr, 0},
    {"LensFStop", 0, 1, 0, 0, 1, nullptr, 0},
};
// Guards the number of rows that the positions below rest on.
static_assert(sizeof kCameraRows / sizeof kCameraRows[0] == 29);

enum { CAMERA_MOTION = 1, CAMERA_PARENT = 4, CAMERA_TARGET = 5 };

static bool Scene_CameraKeyword(SceneReader* reader, uint32_t index, const SceneRow* row) {
  SceneCamera* camera = &reader->scene->camera;
  // There is just one camera, in the scene from the start, so no current-item test is needed. A
  // second CameraMotion replaces the keys of the first.
  if (index == CAMERA_MOTION) return Scene_ReadMotion(reader, &camera->keys, &camera->keyCount, &camera->channelCount);
  SceneValues values = {};
  if (!Scene_ReadValues(reader, row, &values)) return false;
  if (index == CAMERA_PARENT) camera->parentIndex = values.ints[0] - 1;
  if (index == CAMERA_TARGET) camera->targetIndex = values.ints[0] - 1;
  return true;
}

static bool Scene_ReadCameraBlock(SceneReader* reader) {
  SceneCamera* camera = &reader->scene->camera;
  camera->blockStart = reader->text + reader->position;
  // Set before the keywords run, because the zeros from Scene_Load would mean the first object.
  camera->parentIndex = -1;
  camera->targetIndex = -1;
  return Scene_RunBlock(reader, kCameraRows, sizeof kCameraRows / sizeof kCameraRows[0], Scene_CameraKeyword);
}

// ---------------------------------------------------------------------------------------

static bool Scene_ReadFile(SceneFile* scene, const char* path) {
  uint32_t length = 0;
  uint8_t* bytes = LibFile_Load(path, "rb", 1, &length);
  if (bytes == nullptr) return false;
  // Written one past the file's bytes, so the buffer has to have room for length + 1. Without it
  // the Parse calls would have nothing to stop at.
  bytes[length] = PARSE_END;
  scene->text = reinterpret_cast<char*>(bytes);
  scene->textSize = length;
  return true;
}

// The scene's separators; each is added once however many scenes are loaded, so that the
// set does not grow with every load.
static bool Scene_AddSeparators(void) {
  static const char kSeparators[] = {' ', '\t', '\n', '\r'};
  for (const char c : kSeparators)
    if (!Parse_IsSeparator(c) && !Parse_AddSeparator(c)) return false;
  return true;
}

static void Scene_Fail(const char* text) { Dbug_Message(text, "Warning:", __FILE_NAME__, __LINE__); }

bool Scene_Load(SceneFile* scene, const char* path) {
  // Clears without freeing, so a scene that already holds a load must go through Scene_Free first.
  std::memset(scene, 0, sizeof *scene);
  // The separators have to be set before the first token is read, since they decide where tokens
  // end.
  if (!Scene_ReadFile(scene, path) || !Scene_AddSeparators()) return false;
  SceneReader reader = {};
  reader.scene = scene;
  reader.text = scene->text;
  reader.size = scene->textSize;
  // The order of the four blocks is fixed by the file and by the checks: light parents need the
  // object count. A failure keeps the text and all blocks read so far in the scene, so the caller
  // still has to call Scene_Free.
  if (!Scene_ReadSceneBlock(&reader)) {
    Scene_Fail("Failed in scene block");
    return false;
  }
  if (!Scene_ReadObjectsBlock(&reader)) {
    Scene_Fail("Filed in objects block");
    return false;
  }
  if (!Scene_ReadLightsBlock(&reader)) {
    Scene_Fail("Filed in lights block");
    return false;
  }
  if (!Scene_ReadCameraBlock(&reader)) {
    Scene_Fail("Filed in camera block");
    return false;
  }
  return true;
}

// Works for complete, partly loaded and cleared scenes, and leaves the scene cleared, so calling
// it again does nothing. The block starts point into the text and are gone with it.
void Scene_Free(SceneFile* scene) {
  LIBMEM_FREE(scene->text);
  Scene_FreeObjects(scene->objects.objects);
  SceneLight* light = scene->lights.lights;
  while (light != nullptr) {
    SceneLight* next = light->next;
    Scene_FreeLight(light);
    LIBMEM_FREE(light);
    light = next;
  }
  // Lights can be held in the list or in an array of lightCount elements. Names and keys may
  // belong to only one of the two, or they would be freed twice.
  if (scene->lights.lightArray != nullptr) {
    for (int32_t i = 0; i < scene->lights.lightCount; i++) Scene_FreeLight(&scene->lights.lightArray[i]);
    LIBMEM_FREE(scene->lights.lightArray);
  }
  LIBMEM_FREE(scene->camera.keys);
  std::memset(scene, 0, sizeof *scene);
}

int32_t Scene_GetFramesPerSecond(const SceneFile* scene) {
  const float rate = scene->scene.framesPerSecond;
  // Casting a float that does not fit to int32_t is undefined, so such rates give 0. Written as a
  // negated range test, it also catches NaN, for which both comparisons are false.
  if (!(rate > -2147483648.0f && rate < 2147483648.0f)) return 0;
  // Drops the fraction: 29.97 gives 29.
  return static_cast<int32_t>(rate);
}

SceneAnimation* Scene_LoadAnimation(SceneFile* scene, const char* path, int32_t, platform::scene::SceneLayer* rm) {
  // A scene whose scene block failed never reached its objects block.
  if (!Scene_Load(scene, path) && scene->objects.blockStart == nullptr) return nullptr;
  // Also reached when the objects, lights or camera block failed; the animation is then made from
  // what was read up to there, with no objects at all if it was their block that failed.
  return Anim_Create(scene, rm);
}
