// Config: configuration files and the language database.
//
// A file is read whole, its marked phrases translated, and cut in place into words: a
// semicolon starts a comment to the end of the line, blanks, tabs and line breaks
// separate, "{" as a value opens a block and "}" closes one. The items form one flat list
// in file order, each with its depth; paths of keys joined with "::" find them.
//
// Semicolons inside translations survive comment stripping: the translator marks the
// positions it wrote, so no byte value of the text is set aside for them.
#include "Config.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Error.h"
#include "Files.h"
#include "Keys.h"
#include "Main.h"
#include "Memory.h"
#include "Utils.h"
#include "platform/system/System.h"

namespace {

// CONFIG_TEXTSIZE bounds the fixed buffers for paths, phrases and split values.
enum {
  CONFIG_MAXBLOCKS = 31,
  CONFIG_TEXTSIZE = 1024,
  CONFIG_MAXPARTS = 100,
  CONFIG_MAXUNKNOWNPHRASES = 1000,
  CONFIG_CONTEXTSIZE = 128,
  CONFIG_CHARTABLELINE = 128,
  CONFIG_CONVERTIONINCPC = 2,  // a translated file may grow to this many times its size
};

// The three strings point into configModule.database, so an entry is good just as long as that
// text is.
struct LanguageEntry {
  const char* phrase;
  const char* translation;
  const char* context;
};

// Both strings are copies owned by the entry, because the phrase comes from a buffer that does not
// outlive the translation.
struct UnknownPhrase {
  char* phrase;
  char* context;
};

// The one state shared by all functions here. The three file names are kept by the setters until
// Config_Initialise acts on them.
struct ConfigModule {
  // Block n holds 2 to the power n items; the blocks are given back together in FreePool.
  Config* blocks[CONFIG_MAXBLOCKS + 1];
  int blockCount;
  Config* freeList;
  int initialised;
  // A copy of key and value, so it stays readable after the list it came from is freed.
  char lastEntry[CONFIG_TEXTSIZE];
  int lastEntrySet;
  char stringId[CONFIG_TEXTSIZE];

  // Meaningful just where characterSet is true for the same byte; other bytes stand for
  // themselves.
  unsigned char characterTable[256];
  bool characterSet[256];
  char* characterTableName;
  char* convertFileName;
  char* databaseName;
  char* database;
  LanguageEntry* entries;
  int entryCount;
  UnknownPhrase unknown[CONFIG_MAXUNKNOWNPHRASES];
  int unknownCount;
  // Holds the answer of TranslatePhrase until the next phrase is translated.
  char translation[CONFIG_TEXTSIZE];
};

ConfigModule configModule;

const char kUnspecified[] = "Unspecified";
const char kConversionCaption[] = "Language Conversion";

// ---------------------------------------------------------------------------------------
// Item pool

bool GrowPool() {
  // Each new block doubles the last: blocks 0 to 4 hold 1, 2, 4, 8 and 16 items, 31 in all. The
  // check stops at 31 blocks, which also keeps the index inside the blocks array.
  const int n = configModule.blockCount;
  if (n + 1 >= 32) {
    ERROR_FATAL("Run out of lists");
    return false;
  }
  const size_t count = size_t(1) << n;
  const size_t bytes = count * sizeof(Config);
  Config* block = static_cast<Config*>(Mem_Alloc(bytes));
  if (!block) {
    ERROR_FATAL("Unable to allocate %d bytes of memory for new list.\n", static_cast<int>(bytes));
    return false;
  }
  // Links the items in address order and lets the last one lead on to the old free list, so no
  // free item is lost.
  for (size_t i = 0; i < count; i++) {
    block[i] = Config{};
    block[i].freeLink = (i + 1 < count) ? &block[i + 1] : configModule.freeList;
  }
  configModule.freeList = block;
  configModule.blocks[configModule.blockCount++] = block;
  return true;
}

// Ends the life of every item at once, whoever still points to it. The file texts that roots hold
// in data are not freed here.
void FreePool() {
  for (int i = 0; i < configModule.blockCount; i++) Mem_Free(configModule.blocks[i]);
  configModule.blockCount = 0;
  configModule.freeList = nullptr;
}

// Returns every item of a list to the pool.
void RemoveList(Config* item) {
  while (item) {
    Config* next = item->next;
    Config_Remove(item);
    item = next;
  }
}

// ---------------------------------------------------------------------------------------
// Lookups

void RecordLastEntry(const Config* item) {
  // A missing key or value is written as nothing, and a long pair is cut to the buffer.
  std::snprintf(configModule.lastEntry, sizeof configModule.lastEntry, "%s %s", item->key ? item->key : "",
                item->value ? item->value : "");
  configModule.lastEntrySet = 1;
}

bool KeyEquals(const char* key, const char* part) { return strcasecmp(key, part) == 0; }

// A top-level key holding '*' also matches every part that begins with its text before
// the star.
bool KeyMatchesThroughStar(const char* key, const char* part) {
  // The key "Level*" matches the part "level12", as the first 5 characters agree in any case. A
  // key of just "*" compares no characters and matches everything; text after the star is ignored.
  const char* star = std::strchr(key, '*');
  return star && strncasecmp(part, key, static_cast<size_t>(star - key)) == 0;
}

bool KeyMatches(const char* key, const char* part, bool topLevel) {
  return KeyEquals(key, part) || (topLevel && KeyMatchesThroughStar(key, part));
}

// Whether the blocks enclosing candidate carry the outer parts of the path; *throughStar
// tells whether the top-level block matched only through its star.
bool OuterPartsMatch(const Config* candidate, char** parts, int count, bool* throughStar) {
  *throughStar = false;
  // The candidate's own key was matched by the caller, so the search starts one level out. For
  // A::B::C it starts at level 1 with B.
  int level = count - 2;
  for (const Config* p = candidate->previous; p && level >= 0; p = p->previous) {
    // Going backwards, the nearest item of a lower depth is the one that opened the enclosing
    // block, since the contents of a block follow their opener. Deeper items belong to
    // neighbouring blocks and are passed over.
    if (p->depth != static_cast<unsigned int>(level)) continue;
    if (!p->key || !KeyMatches(p->key, parts[level], level == 0)) return false;
    // An exact key is told apart from a star match so that FindItem can prefer it.
    if (level == 0 && !KeyEquals(p->key, parts[0])) *throughStar = true;
    level--;
  }
  return level < 0;
}

// The path is counted from the top level even when start lies inside a block: start just sets
// where the search begins, and it runs on to the end of the list.
Config* FindItem(Config* start, const char* path) {
  if (!start || !path) return nullptr;
  char text[CONFIG_TEXTSIZE];
  Util_StrNCpy(text, path, sizeof text);
  char* parts[CONFIG_MAXPARTS];
  const int count = Util_Tokenise(text, parts, CONFIG_MAXPARTS, "::");
  if (count == 0) return nullptr;
  // A path of three parts can only name an item at depth 2, so other depths are skipped before any
  // string is compared.
  const unsigned int depth = static_cast<unsigned int>(count - 1);
  Config* throughStar = nullptr;
  for (Config* item = start; item; item = item->next) {
    if (item->depth != depth || !item->key || !KeyMatches(item->key, parts[count - 1], depth == 0)) continue;
    // With a single part the first match in file order wins, whether exact or through a star.
    if (count == 1) return item;
    bool star = false;
    if (!OuterPartsMatch(item, parts, count, &star)) continue;
    if (!star) return item;
    throughStar = item;  // an exact top-level block later on wins
  }
  // Without an exact match this is the last item that matched through a star, or null.
  return throughStar;
}

// ---------------------------------------------------------------------------------------
// Language database

void StoreUnknownPhrase(const char* phrase, const char* context) {
  // The same phrase in another context counts as a new one, because its translation may differ
  // there. Case counts too.
  for (int i = 0; i < configModule.unknownCount; i++) {
    const UnknownPhrase& u = configModule.unknown[i];
    if (std::strcmp(u.phrase, phrase) == 0 && std::strcmp(u.context, context) == 0) return;
  }
  if (configModule.unknownCount == CONFIG_MAXUNKNOWNPHRASES) {
    ERROR_FATAL("CONFIG_MAXUNKNOWNPHRASES too small");
    return;
  }
  UnknownPhrase& u = configModule.unknown[configModule.unknownCount];
  u.phrase = Util_StrCpy(phrase);
  u.context = Util_StrCpy(context);
  // Half a pair is dropped and the count left alone, so every slot below unknownCount has both
  // strings for strcmp and sorting.
  if (!u.phrase || !u.context) {
    Mem_Free(u.phrase);
    Mem_Free(u.context);
    return;
  }
  configModule.unknownCount++;
}

void ClearUnknownPhrases() {
  for (int i = 0; i < configModule.unknownCount; i++) {
    Mem_Free(configModule.unknown[i].phrase);
    Mem_Free(configModule.unknown[i].context);
  }
  configModule.unknownCount = 0;
}

// The entries point into the database text, so both go together.
void FreeDatabase() {
  Mem_Free(configModule.database);
  Mem_Free(configModule.entries);
  configModule.database = nullptr;
  configModule.entries = nullptr;
  configModule.entryCount = 0;
}

const LanguageEntry* FindTranslation(const char* phrase, const char* context) {
  // Passes: exact phrase in this context, exact phrase anywhere, then the same ignoring case.
  for (int pass = 0; pass < 4; pass++) {
    // Even passes ask for the context, odd ones do not; without a context the even ones are
    // skipped. An exact spelling from another context is therefore taken before a differently
    // cased one from the right context. Within a pass the earlier line wins.
    const bool wantContext = (pass % 2) == 0;
    const bool exactCase = pass < 2;
    if (wantContext && !context) continue;
    for (int i = 0; i < configModule.entryCount; i++) {
      const LanguageEntry& e = configModule.entries[i];
      const bool phraseMatches = exactCase ? std::strcmp(e.phrase, phrase) == 0 : strcasecmp(e.phrase, phrase) == 0;
      if (phraseMatches && (!wantContext || strcasecmp(e.context, context) == 0)) return &e;
    }
  }
  return nullptr;
}

void DropOneTrailingSpace(char* text) {
  const size_t length = std::strlen(text);
  // Done to database phrases and looked-up ones alike, so "Play " and "Play" meet. A text that is
  // a single space is kept, and of two trailing spaces one remains.
  if (length > 1 && text[length - 1] == ' ') text[length - 1] = '\0';
}

// The answer lies in configModule.translation and is overwritten by the next call; copy it to keep
// it. An unknown phrase answers itself, less one trailing space.
const char* TranslatePhrase(const char* phrase, const char* context, int underscores) {
  char key[CONFIG_TEXTSIZE];
  Util_StrNCpy(key, phrase ? phrase : "", sizeof key);
  DropOneTrailingSpace(key);
  const char* answer = key;
  const LanguageEntry* entry = FindTranslation(key, context);
  // An entry with an empty translation is reported, and the phrase itself remains the answer. It
  // is not stored as unknown, since the database already lists it.
  if (entry && entry->translation[0] == '\0') {
    ERROR_FATAL("Missing translation for \"%s\"", key);
  } else if (entry) {
    answer = entry->translation;
  } else {
    StoreUnknownPhrase(key, context ? context : kUnspecified);
  }
  char* out = configModule.translation;
  Util_StrNCpy(out, answer, sizeof configModule.translation);
  // CutWords splits at spaces, so a translation of several words must become one: "New Game" is
  // given as "New_Game".
  if (underscores) {
    for (char* p = out; *p; p++)
      if (*p == ' ') *p = '_';
  }
  return out;
}

// Applied to database phrases, so a file phrase with a plain apostrophe finds an entry that was
// typed with one of these.
unsigned char Apostrophe(unsigned char c) { return (c == 0x91 || c == 0x92 || c == 0xB4) ? '\'' : c; }

// One database line: phrase, note, context, translation.
bool ReadDatabaseLine(char* line, int lineNumber, LanguageEntry* entry) {
  char* fields[5];
  // The fifth slot leaves room for a surplus field to be noticed. The note in fields[1] must be
  // there but is not kept.
  if (Util_Tokenise(line, fields, 5, "\t") != 4) {
    ERROR_FATAL("Language file (line %i)", lineNumber);
    return false;
  }
  // The typographic quotes and dash become plain ones; every other byte, a plain quote or
  // dash included, goes through the character table.
  for (unsigned char* p = reinterpret_cast<unsigned char*>(fields[3]); *p; p++) {
    if (*p == 0x96) {
      *p = '-';
    } else if (Apostrophe(*p) == '\'' && *p != '\'') {
      *p = '\'';
    } else {
      *p = Config_ConvertCharacter(*p);
    }
  }
  // Phrases skip the character table, because they are compared with the untranslated text of the
  // files.
  for (unsigned char* p = reinterpret_cast<unsigned char*>(fields[0]); *p; p++) *p = Apostrophe(*p);
  DropOneTrailingSpace(fields[0]);
  *entry = LanguageEntry{fields[0], fields[3], fields[2]};
  return true;
}

// ---------------------------------------------------------------------------------------
// Phrase translation of a whole file

struct Translated {
  // Allocated one byte larger than capacity, which leaves room for the terminator TranslateFile
  // adds.
  char* text;
  unsigned char* fromTranslation;  // per byte: a semicolon written by a translation
  int length;
  int capacity;
  bool failed;
};

void FreeTranslated(Translated& out) {
  Mem_Free(out.text);
  Mem_Free(out.fromTranslation);
  out = Translated{};
}

bool Append(Translated& out, const char* text, size_t length, bool fromTranslation) {
  // length never exceeds capacity, so the difference is not negative and the test cannot wrap as a
  // sum could.
  if (length > static_cast<size_t>(out.capacity - out.length)) {
    ERROR_FATAL("Converted file too large (CONFIG_CONVERTIONINCPC too small)");
    out.failed = true;
    return false;
  }
  std::memcpy(out.text + out.length, text, length);
  if (out.fromTranslation) {
    // The mark is written for each byte, false ones included: TranslateText moves the length back,
    // and marks left from the removed text would otherwise stick to what is written over it.
    for (size_t i = 0; i < length; i++) out.fromTranslation[out.length + i] = fromTranslation && text[i] == ';';
  }
  out.length += static_cast<int>(length);
  return true;
}

// Copies in to out, replacing every "\[phrase\]" by its translation and taking every
// "\[#context\]" out (it sets the context of the phrases after it).
bool TranslateText(const char* in, int inLength, Translated& out, int* blocksClosed) {
  char context[CONFIG_CONTEXTSIZE];
  Util_StrNCpy(context, kUnspecified, sizeof context);
  bool open = false;
  bool contextBlock = false;
  int blockStart = 0;  // where the block's "\[" begins in the output
  for (int i = 0; i < inLength; i++) {
    // Each byte is copied first, markers too, so a block's text gathers in the output and is cut
    // off again when the block closes.
    if (!Append(out, in + i, 1, false)) return false;
    const bool marked = i > 0 && in[i - 1] == '\\';
    if (marked && in[i] == '[') {
      if (open) {
        ERROR_FATAL("\\[ found after \\[");
        return false;
      }
      open = true;
      contextBlock = i + 1 < inLength && in[i + 1] == '#';
      // Both marker characters are already in the output, hence 2 back.
      blockStart = out.length - 2;
    } else if (marked && in[i] == ']') {
      if (!open) {
        ERROR_FATAL("\\] found before \\]");
        return false;
      }
      char block[CONFIG_TEXTSIZE];
      const int textStart = blockStart + 2;
      // For a\[Hi\] the output is 7 bytes long at this point and blockStart is 1, so the text
      // starts at 3 and has 7 - 2 - 3 = 2 bytes. The length then returns to 1 and the translation
      // follows the "a". A block longer than 1023 bytes is cut.
      const int textLength = std::min(out.length - 2 - textStart, CONFIG_TEXTSIZE - 1);
      std::memcpy(block, out.text + textStart, static_cast<size_t>(textLength));
      block[textLength] = '\0';
      out.length = blockStart;
      open = false;
      (*blocksClosed)++;
      // A context block adds nothing to the output, yet it has been counted in blocksClosed like a
      // phrase.
      if (contextBlock) {
        // Skips the '#'. The context holds until the next context block or the end of this file.
        Util_StrNCpy(context, block + 1, sizeof context);
      } else {
        const char* translation = TranslatePhrase(block, context, 1);
        if (!Append(out, translation, std::strlen(translation), true)) return false;
      }
    }
  }
  if (open) {
    ERROR_FATAL("End of file in text conversion block");
    return false;
  }
  return true;
}

// The whole translated file, terminated; with marks when asked. Null when the file
// cannot be read or its blocks are broken.
// A whole file through the file system; false (errno set) when it did not open or a write
// or the close failed, which leaves any old file as it was.
bool WriteWholeFile(const char* name, const void* data, size_t size) {
  File* file = File_Open(name, "wb");
  if (!file) return false;
  const bool written = File_Write(data, 1, size, file) == size;
  // The close stands first so that it also happens after a short write.
  return File_Close(file) == 0 && written;
}

// On success the caller owns the buffers in out; on failure out is cleared and nothing is left to
// free.
bool TranslateFile(const char* name, Translated& out, bool withMarks) {
  out = Translated{};
  int size = 0;
  char* file = static_cast<char*>(File_LoadBinary(name, &size));
  if (!file) return false;
  // The largest size let through is 1073741823 bytes; twice that plus the terminator still fits an
  // int.
  if (size > (0x7FFFFFFF - 1) / CONFIG_CONVERTIONINCPC) {
    ERROR_WARNING("\"%s\" is too large to translate", name);
    Mem_Free(file);
    return false;
  }
  out.capacity = size * CONFIG_CONVERTIONINCPC;
  out.text = static_cast<char*>(Mem_Alloc(static_cast<size_t>(out.capacity) + 1));
  if (withMarks) out.fromTranslation = static_cast<unsigned char*>(Mem_Alloc(static_cast<size_t>(out.capacity) + 1));
  int blocksClosed = 0;
  // The order matters: the text is translated only when each buffer asked for was allocated.
  const bool ok = out.text && (!withMarks || out.fromTranslation) && TranslateText(file, size, out, &blocksClosed);
  Mem_Free(file);
  if (!ok) {
    FreeTranslated(out);
    return false;
  }
  out.text[out.length] = '\0';
  char outName[CONFIG_TEXTSIZE];
  const char* suffix = Main_GetLangSuffix();
  // The translated copy is a by-product, "menu.cfg.de" for "menu.cfg" with the suffix "de".
  // Failing to write it is warned about, and the load still succeeds.
  if (blocksClosed > 0 && suffix) {
    std::snprintf(outName, sizeof outName, "%s.%s", name, suffix);
    if (!WriteWholeFile(outName, out.text, static_cast<size_t>(out.length)))
      ERROR_WARNING("Cannot write file \"%s\": %s", outName, std::strerror(errno));
  }
  if (Main_GetLangDump()) {
    std::snprintf(outName, sizeof outName, "%s.untranslated", name);
    // The phrases are collected across files and cleared after a good dump, so this one holds what
    // turned up since the last.
    Config_WriteUnknownPhrases(outName);
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Parsing

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

// Blanks out comments and cuts the text into words in place.
void CutWords(Translated& text) {
  // Each separator becomes a zero byte: "a b;x" and a line feed end up as the words "a" and "b"
  // with zeros around them. The terminator after the text closes the last word.
  char* p = text.text;
  for (int i = 0; i < text.length; i++) {
    // A semicolon ends a word even without a blank before it. One written by a translation is left
    // in place.
    if (p[i] == ';' && !text.fromTranslation[i]) {
      while (i < text.length && p[i] != '\n') p[i++] = '\0';
    }
    // The comment loop may have run to the end of the text, so the index is tested again;
    // otherwise it stands on the line feed, which is cut here.
    if (i < text.length && IsSeparator(p[i])) p[i] = '\0';
  }
}

// Builds the item list from the words; the root holds the text. Null after a fatal error.
// A file that ends inside a block was most likely cut short: it is read as far as it goes,
// with a warning naming it.
Config* BuildItems(Translated& text, const char* name) {
  Config* root = Config_CreateItem(nullptr);
  if (!root) return nullptr;
  // Keys and values are pointers into this text. The root owns it once the list is returned; after
  // a failure it stays with the caller.
  root->data = text.text;
  // The list is always one item ahead: pending takes a key, then a value, and only then is the
  // next one made. "Menu { Size 3 }" gives Menu at depth 0 and Size at depth 1, plus an empty item
  // that is removed at the end.
  Config* pending = root;
  unsigned int depth = 0;
  char* const end = text.text + text.length;
  for (char* word = text.text; word < end; word += std::strlen(word) + 1) {
    // A run of separators leaves several zero bytes, passed one at a time as empty words.
    if (*word == '\0') continue;
    if (std::strcmp(word, "}") == 0) {
      if (depth == 0) {
        ERROR_WARNING("Unmatched '}' in configuration text %s", name);
      } else {
        // The item waiting for a key was made at the depth of the closed block and has to move out
        // with it.
        pending->depth = --depth;
      }
      continue;
    }
    if (!pending->key) {
      // A block needs a key before it; without one the words can no longer be paired.
      if (word[0] == '{') {
        ERROR_FATAL("Config: %s", name);
        RemoveList(root);
        return nullptr;
      }
      pending->key = word;
      continue;
    }
    pending->value = word;
    if (std::strcmp(word, "{") == 0) depth++;
    Config* next = Config_CreateItem(pending);
    if (!next) {
      RemoveList(root);
      return nullptr;
    }
    next->depth = depth;
    pending = next;
  }
  // The last pending item has no value: it is no entry.
  if (pending->key) ERROR_WARNING("Configuration key \"%s\" has no value in %s", pending->key, name);
  if (depth > 0) ERROR_WARNING("%s ends inside %u open block(s): the file may be cut short", name, depth);
  if (pending != root) {
    // Config_Remove does not unlink, so the list is ended at the item before first.
    pending->previous->next = nullptr;
    Config_Remove(pending);
  } else {
    // A file without entries still gives a root, with no key or value, so that Config_Free can
    // release its text.
    root->key = nullptr;
  }
  return root;
}

// Does not return: it writes the converted copy as name.cconv, shows the outcome and ends the
// process, with status 0 only when the copy was fully written. The character table must have been
// read before.
void ConvertFileAndExit(const char* name) {
  char text[3 * CONFIG_TEXTSIZE];
  char outName[CONFIG_TEXTSIZE];
  int status = 1;
  int size = 0;
  unsigned char* data = nullptr;
  std::snprintf(outName, sizeof outName, "%s.cconv", name);
  if (!configModule.characterTableName) {
    std::snprintf(text, sizeof text, "No character file was specified\nUse -CharTable <language>.cct");
  } else if (!(data = static_cast<unsigned char*>(File_LoadBinary(name, &size)))) {
    std::snprintf(text, sizeof text, "Cannot open file \"%s\" for reading", name);
  } else if (File* out = File_Open(outName, "wb")) {
    for (int i = 0; i < size; i++) data[i] = Config_ConvertCharacter(data[i]);
    const bool written = File_Write(data, 1, static_cast<size_t>(size), out) == static_cast<size_t>(size);
    // The close writes what is still buffered: a full disk may show only there.
    if (File_Close(out) == 0 && written) {
      std::snprintf(text, sizeof text, "Characters converted \"%s\" -> \"%s\" using \"%s\"", name, outName, configModule.characterTableName);
      status = 0;
    } else {
      std::snprintf(text, sizeof text, "Cannot write file \"%s\": %s", outName, std::strerror(errno));
    }
  } else {
    std::snprintf(text, sizeof text, "Cannot open file \"%s\" for writing", outName);
  }
  Mem_Free(data);
  platform::ShowMessageBox(text, kConversionCaption, platform::MessageBoxButtons::Ok);
  std::exit(status);
}

void KeepName(char** slot, const char* name) {
  // The old string is freed before the new one is copied, so name must not be the kept string
  // itself.
  Mem_Free(*slot);
  *slot = name ? Util_StrCpy(name) : nullptr;
}

// The number of a table line, "130]": decimal digits closed by ']'. Byte 0 would end every
// translated text at that character, so anything but 1 to 255 answers 0.
int TableNumber(const char* text) {
  int value = 0;
  const char* c = text;
  for (; *c >= '0' && *c <= '9'; c++) {
    value = value * 10 + (*c - '0');
    // Leaving at once keeps a long row of digits from overflowing value.
    if (value > 255) return 0;
  }
  // "130]" runs through 1, 13 and 130 and answers 130. No digits, a missing bracket or text after
  // it answer 0, which the caller takes as an error.
  return c != text && c[0] == ']' && c[1] == '\0' ? value : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Module

void Config_Initialise(void) {
  // Lets error reports name the entry that was read last.
  Error_SetLastEntrySource(Config_GetLastEntryRead);
  // Lists loaded before this call lose their items, so none may be used afterwards.
  FreePool();
  configModule.initialised = 1;
  configModule.lastEntrySet = 0;
  std::memset(configModule.characterSet, 0, sizeof configModule.characterSet);
  // The table comes first because both the file conversion and the database translations pass
  // through Config_ConvertCharacter.
  if (configModule.characterTableName) Config_ReadCharacterTable(configModule.characterTableName);
  if (configModule.convertFileName) ConvertFileAndExit(configModule.convertFileName);
  if (configModule.databaseName) {
    // A missing table is only warned about; the database is read all the same, with its characters
    // unchanged by a table.
    if (!configModule.characterTableName) {
      platform::ShowMessageBox(
          "WARNING: No character conversion file has been specified.\nCharacters within converted text may not be "
          "displayed or stored in output files.\n\nUse -CharTable <language>.cct",
          kConversionCaption, platform::MessageBoxButtons::Ok);
    }
    Config_ReadLanguageDatabase(configModule.databaseName);
  }
  // The names are used up by one initialisation. convertFileName needs no clearing here, since a
  // set one has ended the process above.
  KeepName(&configModule.characterTableName, nullptr);
  KeepName(&configModule.databaseName, nullptr);
}

// Loaded lists should go through Config_Free first: the pool goes away here, but the texts their
// roots own do not.
void Config_Shutdown(void) {
  FreePool();
  FreeDatabase();
  ClearUnknownPhrases();
  KeepName(&configModule.characterTableName, nullptr);
  KeepName(&configModule.convertFileName, nullptr);
  KeepName(&configModule.databaseName, nullptr);
  configModule.lastEntrySet = 0;
  configModule.initialised = 0;
}

// These three only keep a copy of the name; it takes effect at the next Config_Initialise. Null
// takes the name back.
void Config_SetCharacterTable(const char* name) { KeepName(&configModule.characterTableName, name); }
void Config_SetCharacterConvertFile(const char* name) { KeepName(&configModule.convertFileName, name); }
void Config_SetLanguageDatabase(const char* name) { KeepName(&configModule.databaseName, name); }

Config* Config_Load(const char* name) {
  Translated text;
  if (!TranslateFile(name, text, true)) return nullptr;
  CutWords(text);
  // The marks serve CutWords alone; from here on the words are plain zero-terminated strings.
  Mem_Free(text.fromTranslation);
  text.fromTranslation = nullptr;
  Config* root = BuildItems(text, name);
  if (!root) Mem_Free(text.text);
  return root;
}

void Config_Free(Config* root) {
  // Only a root has data, so another item, or a root freed before and not reused, is caught here.
  if (!root || !root->data) {
    ERROR_FATAL("Only pass the root (loaded) config structure to Config_Free()");
    return;
  }
  // Keys and values of the whole list end with this text, as do pointers from
  // Config_GetTempStringValue. RemoveList follows just the links, so the order is harmless.
  Mem_Free(root->data);
  root->data = nullptr;
  RemoveList(root);
}

Config* Config_FindItem(Config* start, const char* path) {
  Config* item = FindItem(start, path);
  // A failed search leaves the record as it was, so it names the last entry found, not the last
  // one asked for.
  if (item) RecordLastEntry(item);
  return item;
}

Config* Config_FindArray(Config* start, const char* path) {
  Config* item = Config_FindItem(start, path);
  // The first item of a block directly follows its opener, one level deeper. An empty block or a
  // plain value has no such follower and gives null.
  if (item && item->next && item->next->depth == item->depth + 1) return item->next;
  return nullptr;
}

Config* Config_GetNextItem(Config* item) {
  if (!item) return nullptr;
  // Deeper items are the contents of a block in between and are skipped; a shallower one means the
  // enclosing block has ended.
  for (Config* p = item->next; p; p = p->next) {
    if (p->depth == item->depth) return p;
    if (p->depth < item->depth) return nullptr;
  }
  return nullptr;
}

const char* Config_GetItemName(Config* item) { return item ? item->key : nullptr; }
const char* Config_GetDataString(Config* item) { return item ? item->value : nullptr; }

// The caller owns the copy, unlike the pointer from Config_GetTempStringValue, which lies in the
// file text and ends with Config_Free.
char* Config_GetStringValue(Config* start, const char* path) {
  const Config* item = Config_FindItem(start, path);
  return item ? Util_StrCpy(item->value) : nullptr;
}

const char* Config_GetTempStringValue(Config* start, const char* path) {
  const Config* item = Config_FindItem(start, path);
  return item ? item->value : nullptr;
}

int Config_GetBoolValue(Config* start, const char* path) {
  const Config* item = Config_FindItem(start, path);
  // 2 tells a missing entry apart from the values a present one gives.
  return item ? Util_GetBoolFromString(item->value) : 2;
}

float Config_GetAngle(Config* start, const char* path) {
  const Config* item = Config_FindItem(start, path);
  const float degrees = item ? static_cast<float>(std::atof(item->value)) : 0.0f;
  if (degrees == 0.0f) return 0.0f;
  // Degrees to radians: 90 gives about 1.5708. A missing entry and text that is no number both
  // give 0.
  return degrees * 6.2831855f / 360.0f;
}

int Config_GetRGBValue(Config* start, const char* path, float* r, float* g, float* b) {
  const Config* item = Config_FindItem(start, path);
  if (!item) return 0;
  char text[CONFIG_TEXTSIZE];
  Util_StrNCpy(text, item->value, sizeof text);
  char* parts[4];
  // "255:128:0" gives 1.0, about 0.502 and 0.0. The values are not clamped, so 300 gives about
  // 1.18. With another number of parts the outputs are left alone.
  if (Util_Tokenise(text, parts, 4, ":") != 3) {
    ERROR_WARNING("Invalid RBG entry '%s'", item->value);
    return 0;
  }
  float* out[3] = {r, g, b};
  for (int i = 0; i < 3; i++)
    if (out[i]) *out[i] = static_cast<float>(std::atoi(parts[i]) / 255.0);
  return 1;
}

// A null z asks for a 2D coordinate, and the entry must then have exactly two parts.
int Config_GetCoord(Config* start, const char* path, float* x, float* y, float* z) {
  if (!x || !y) {
    ERROR_FATAL("Null passed as x or y");
    return 0;
  }
  const Config* item = Config_FindItem(start, path);
  if (!item) return 0;
  char text[CONFIG_TEXTSIZE];
  Util_StrNCpy(text, item->value, sizeof text);
  char* parts[4];
  const int count = Util_Tokenise(text, parts, 4, ",");
  *x = count > 0 ? static_cast<float>(std::atof(parts[0])) : 0.0f;
  *y = count > 1 ? static_cast<float>(std::atof(parts[1])) : 0.0f;
  // x and y are already set here: "10,20" read as 3D leaves 10 and 20 in them, z untouched, and
  // answers 0. A missing entry changes none of the three.
  if (count != (z ? 3 : 2)) {
    ERROR_WARNING(z ? "Invalid 3D Coordinate entry '%s'" : "Invalid 2D Coordinate entry '%s'", item->value);
    return 0;
  }
  if (z) *z = static_cast<float>(std::atof(parts[2]));
  return 1;
}

int Config_GetKey(Config* start, const char* path, int* key) {
  const Config* item = Config_FindItem(start, path);
  // 0 for a missing entry, with key left as it was.
  return item ? Keys_GetKeyFromName(item->value, key) : 0;
}

// The parts must end with a null pointer, or the loop reads past the arguments. "Menu", "Size",
// null gives "Menu::Size". The result is overwritten by the next call, so it cannot serve as a
// later part of one.
const char* Config_BuildStringID(const char* first, ...) {
  char* out = configModule.stringId;
  const size_t size = sizeof configModule.stringId;
  Util_StrNCpy(out, first ? first : "", size);
  va_list args;
  va_start(args, first);
  for (const char* part = first ? va_arg(args, const char*) : nullptr; part; part = va_arg(args, const char*)) {
    const size_t length = std::strlen(out);
    // A path too long for the buffer is cut; the length stays below size, so the room left is at
    // least the terminator.
    std::snprintf(out + length, size - length, "::%s", part);
  }
  va_end(args);
  return out;
}

const char* Config_GetLastEntryRead(void) { return configModule.lastEntrySet ? configModule.lastEntry : nullptr; }

Config* Config_CreateItem(Config* previous) {
  if (!configModule.freeList && !GrowPool()) return nullptr;
  Config* item = configModule.freeList;
  configModule.freeList = item->freeLink;
  *item = Config{};
  // A link to itself marks the item as in use, which is what Config_Remove tests.
  item->freeLink = item;
  if (previous) {
    item->previous = previous;
    // The new item starts at the depth of the one before; BuildItems then sets its own.
    // previous->next is simply replaced, so this appends to the end of a list and does not insert.
    item->depth = previous->depth;
    previous->next = item;
  }
  return item;
}

// Gives back the single item: its neighbours keep their links to it, and its text is not freed.
void Config_Remove(Config* item) {
  if (!item) {
    ERROR_FATAL("NULL passed to Config_Remove()");
    return;
  }
  if (item->freeLink != item) return;  // already back in the pool
  item->freeLink = configModule.freeList;
  configModule.freeList = item;
}

// A table that cannot be opened ends the process. A bad line stops the reading, and the lines
// before it stay in force.
void Config_ReadCharacterTable(const char* name) {
  File* file = File_Open(name, "r");
  if (!file) {
    char text[CONFIG_TEXTSIZE + 64];
    std::snprintf(text, sizeof text, "Cannot open file \"%s\" for reading", name ? name : "");
    platform::ShowMessageBox(text, kConversionCaption, platform::MessageBoxButtons::Ok);
    std::exit(1);
  }
  char line[CONFIG_CHARTABLELINE];
  for (int number = 1; File_GetLine(line, sizeof line, file); number++) {
    char* parts[3];
    // A line reads like A[130]: cut at the bracket it gives the one character to replace and
    // "130]" for TableNumber.
    const int count = Util_Tokenise(line, parts, 3, "[");
    const int byte = count == 2 ? TableNumber(parts[1]) : 0;
    if (count != 2 || std::strlen(parts[0]) != 1 || byte == 0) {
      ERROR_FATAL("Invalid character conversion table: line %i", number);
      break;
    }
    const unsigned char c = static_cast<unsigned char>(parts[0][0]);
    // A second line for a character is refused, so the first keeps its meaning.
    if (configModule.characterSet[c]) {
      ERROR_FATAL("Character number %i (%c) specified twice: line %i", c, c, number);
      break;
    }
    configModule.characterTable[c] = static_cast<unsigned char>(byte);
    configModule.characterSet[c] = true;
  }
  File_Close(file);
}

unsigned char Config_ConvertCharacter(unsigned char c) {
  return configModule.characterSet[c] ? configModule.characterTable[c] : c;
}

void Config_ReadLanguageDatabase(const char* name) {
  // Reading again would free text that the present entries point to. A database that gave no
  // entries does not count, and its text is freed below.
  if (configModule.entryCount > 0) {
    ERROR_FATAL("Config_ReadLanguageDatabase() called twice");
    return;
  }
  FreeDatabase();
  int size = 0;
  char* text = static_cast<char*>(File_LoadText(name, &size));
  if (!text) return;
  int lines = 0;
  // Counts the lines first so that the entries fit one allocation; lines that turn out bad merely
  // leave slots at the end unused.
  for (int i = 0; i < size; i++) lines += text[i] == '\n';
  if (size > 0 && text[size - 1] != '\n') lines++;  // a last line without a line feed
  // The module owns the text from here, so FreeDatabase releases it even when the entries cannot
  // be allocated.
  configModule.database = text;
  configModule.entries = static_cast<LanguageEntry*>(Mem_Alloc(sizeof(LanguageEntry) * (lines ? lines : 1)));
  if (!configModule.entries) return;
  char* position = text;
  char* const end = text + size;
  for (int number = 1; position < end; number++) {
    char* line = position;
    char* feed = static_cast<char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
    position = feed ? feed + 1 : end;
    // Ends the line in place, so that its fields become strings within the database text.
    if (feed) *feed = '\0';
    // A bad line leaves entryCount alone and its slot goes to the next good one, while number
    // still counts it for the messages.
    if (!ReadDatabaseLine(line, number, &configModule.entries[configModule.entryCount])) continue;
    configModule.entryCount++;
  }
}

// The answer lies in the shared buffer of TranslatePhrase and lasts until the next translation,
// including those made while a file loads.
const char* Config_TranslatePhrase(const char* phrase, const char* context, int* length, int underscores) {
  const char* answer = TranslatePhrase(phrase, context, underscores);
  if (length) *length = static_cast<int>(std::strlen(answer));
  return answer;
}

char* Config_TranslateFile(const char* name, int* length) {
  Translated out;
  if (!TranslateFile(name, out, false)) return nullptr;
  // Gives back the spare room of the doubled buffer. Should that fail, the larger block is still
  // valid and is returned instead. The caller owns the result, and length leaves out the
  // terminator.
  char* text = static_cast<char*>(Mem_ReAlloc(out.text, static_cast<size_t>(out.length) + 1));
  if (!text) text = out.text;
  if (length) *length = out.length;
  return text;
}

// Sorts indices into the unknown phrases, not the phrases themselves, so the owning array keeps
// its order. Phrases of one context end up together.
int Config_CompareUnknownPhrases(const void* a, const void* b) {
  const UnknownPhrase& x = configModule.unknown[*static_cast<const int*>(a)];
  const UnknownPhrase& y = configModule.unknown[*static_cast<const int*>(b)];
  const int byContext = std::strcmp(x.context, y.context);
  return byContext != 0 ? byContext : std::strcmp(x.phrase, y.phrase);
}

void Config_WriteUnknownPhrases(const char* name) {
  const int count = configModule.unknownCount;
  // With nothing to report, a file from an earlier dump is left as it is.
  if (count == 0) return;
  int order[CONFIG_MAXUNKNOWNPHRASES];
  for (int i = 0; i < count; i++) order[i] = i;
  std::qsort(order, static_cast<size_t>(count), sizeof order[0], Config_CompareUnknownPhrases);
  File* file = File_Open(name, "w");
  if (!file) return;
  for (int i = 0; i < count; i++) {
    const UnknownPhrase& u = configModule.unknown[order[i]];
    static const char kNote[] = "\t1024 Characters\t";
    static const char kEnd[] = "\tUntranslated\n";
    // Each line has the four tab-separated fields ReadDatabaseLine expects, with "Untranslated" in
    // the place of the translation, so a dump can be filled in and used as database lines.
    File_Write(u.phrase, 1, std::strlen(u.phrase), file);
    File_Write(kNote, 1, sizeof kNote - 1, file);
    File_Write(u.context, 1, std::strlen(u.context), file);
    File_Write(kEnd, 1, sizeof kEnd - 1, file);
  }
  // A list that could not be written stays for the next dump.
  if (File_Close(file) != 0) {
    ERROR_WARNING("Cannot write file \"%s\": %s", name, std::strerror(errno));
    return;
  }
  ClearUnknownPhrases();
}
