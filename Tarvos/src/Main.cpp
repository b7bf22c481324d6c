// Main: program entry, start-up, engine options and the state loop.
#include "Main.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Config.h"
#include "DirectDraw.h"
#include "Error.h"
#include "Draw.h"
#include "Files.h"
#include "Fonts.h"
#include "Images.h"
#include "Input.h"
#include "Init.h"
#include "MainModule.h"
#include "Memory.h"
#include "Movie.h"
#include "Registry.h"
#include "Sound.h"
#include "Utils.h"
#include "platform/system/System.h"

// Shared state of the whole module: the option parser fills it, start-up and the state loop read
// it, and the getters at the end expose it. Main_WinMain resets it before parsing, so a value set
// earlier is lost; the service table is a separate object and survives that reset.
MainModule Main_Module;

namespace {

enum { MAIN_OPTIONTEXT = 1024, MAIN_REGISTRYTEXT = 1024, MAIN_FILEWORD = 260 };

// Loop time counts in units of 40 ms, so one frame at 30 frames per second is 25 / 30 of a unit.
const float MAIN_FIXEDSTEP = 0.8333333f;  // 25 / 30
// Upper limit for a measured step: 3 units, or 120 ms.
const float MAIN_MAXELAPSED = 3.0f;

// Each entry: a language code, a hyphen and the language name; the option is "-" + the name.
const char* const mainLanguages[] = {"040c-french", "0007-german",   "000a-spanish", "0010-italian",
                                     "0013-dutch",  "0006-danish",   "001d-swedish", "0014-norwegian"};

// The options that only set a flag.
struct MainFlagOption {
  const char* name;
  unsigned int flag;
};
// Names are searched as substrings of the whole option text, so a name that begins with another
// sets both flags: "-debugcomplete" also sets MAINFLAG_DEBUG.
const MainFlagOption mainFlagOptions[] = {
    {"-debug", MAINFLAG_DEBUG},
    {"-nm", MAINFLAG_TEXTUREHANDLES},
    {"-ftm", MAINFLAG_NOTEXTUREHANDLES},
    {"-fvf", MAINFLAG_VERTEXFOG},
    {"-window", MAINFLAG_WINDOW},
    {"-dualmouse", MAINFLAG_DUALMOUSE},
    {"-debugcomplete", MAINFLAG_DEBUGCOMPLETE},
    {"-testercall", MAINFLAG_TESTERCALL},
    {"-testlevels", MAINFLAG_TESTLEVELS},
    {"-reducesamples", MAINFLAG_REDUCESAMPLES},
    {"-showversion", MAINFLAG_SHOWVERSION},
    {"-reduceanimation", MAINFLAG_REDUCEANIMATION},
    {"-reducepromeshes", MAINFLAG_REDUCEPROMESHES},
    {"-reduceflics", MAINFLAG_REDUCEFLICS},
    {"-reduceimages", MAINFLAG_REDUCEIMAGES},
    {"-langdump", MAINFLAG_LANGDUMP},
    {"-cleansaves", MAINFLAG_CLEANSAVES},
};

const char MAIN_NOHALTEXT[] = "No DirectX 3D accelerator could be found.";

uint32_t DefaultTime(void) { return platform::GetMilliseconds(); }

// The modules that exist so far; the others join as they are built. Slots are named, so a
// module adds its own without touching the rest.
// The display module starts with the main window.
void DirectDrawInitialiseWithMainWindow(void) { DirectDraw_Initialise(Main_GetWindow()); }
// Drawing starts with the whole back surface as its clip window.
void DrawInitialiseWholeScreen(void) { Draw_Initialise(nullptr); }
// Movies make their surfaces on the display's interface.
void MovieInitialiseWithDisplay(void) { Movie_Initialise(DirectDraw_GetInterface()); }

// Kept constant beside the live table so that Main_ResetServices can copy it back whole.
// Designated initialisers must follow the declaration order of MainServices.
const MainServices mainDefaultServices = {
    .fileInitialise = File_Initialise,
    .configInitialise = Config_Initialise,
    .inputInitKeys = Input_InitKeys,
    .fontInitialise = Font_Initialise,
    .initApp = Main_InitApp,
    .directDrawInitialise = DirectDrawInitialiseWithMainWindow,
    .soundInitialise = Sound_Initialise,
    .initDisplay = Init_Initialise,
    .movieInitialise = MovieInitialiseWithDisplay,
    .drawInitialise = DrawInitialiseWholeScreen,
    .imageInitialise = Image_Initialise,
    .setLanguageDatabase = Config_SetLanguageDatabase,
    .setCharacterTable = Config_SetCharacterTable,
    .setCharacterConvertFile = Config_SetCharacterConvertFile,
    .getTime = DefaultTime,
    .clearMouseFlags = Input_ClearMouseFlags,
    .pumpMessages = Main_PumpMessages,
    .readKeys = Input_ReadKeys,
    .readMouse = Input_ReadMouse2,
    .updateDevice = Main_UpdateDevice,
    .flip = DirectDraw_Flip,
    .directDrawShutdown = DirectDraw_Shutdown,
    .destroyWindow = Main_DestroyWindow,
    .releaseKeys = Input_ReleaseKeys,
    .configShutdown = Config_Shutdown,
};

MainServices mainServices = mainDefaultServices;

// Serves the slots without argument or result; the other slots need their own null test where they
// are called.
void Call(void (*service)(void)) {
  if (service != nullptr) service();
}

// The word behind an option: spaces skipped, then everything up to the next space, cut to fit.
void OptionWord(const char* behind, char* out, int size) {
  while (*behind == ' ') behind++;
  // Only a space ends the word and quotes have no meaning here. From "  a.lang -debug" the result
  // is "a.lang"; with nothing behind the option it is an empty string.
  const char* end = std::strchr(behind, ' ');
  size_t length = end != nullptr ? static_cast<size_t>(end - behind) : std::strlen(behind);
  if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
  std::memcpy(out, behind, length);
  out[length] = '\0';
}

// The decimal number behind an option (white space skipped; no digits give 0), held to int.
int OptionNumber(const char* behind) {
  errno = 0;
  const long value = std::strtol(behind, nullptr, 10);
  // strtol already saturates at the limits of long; these two tests matter where long is wider
  // than int.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Where the text behind an option starts, or null when the option is absent.
const char* FindOption(const char* options, const char* name) {
  // The first occurrence wins, and the result points into the caller's text rather than to a copy.
  const char* found = Util_StrIStr(options, name);
  return found != nullptr ? found + std::strlen(name) : nullptr;
}


// The last match in table order wins, whatever the order in the option text: "-german -french" and
// "-french -german" both choose german.
void ParseLanguageSwitches(const char* options) {
  const char* chosen = nullptr;
  for (const char* entry : mainLanguages) {
    char option[32];
    // Skips the four-digit code and its hyphen, so "040c-french" gives the option "-french".
    std::snprintf(option, sizeof option, "-%s", entry + 5);
    if (Util_StrIStr(options, option) != nullptr) chosen = entry;
  }
  if (chosen == nullptr) return;
  char base[MAIN_FILEWORD];
  char name[MAIN_FILEWORD + 16];
  // For german the base is "@languages\0007-german\german"; the two suffixes added below name the
  // database and the character table.
  std::snprintf(base, sizeof base, "@languages\\%s\\%s", chosen, chosen + 5);
  std::snprintf(name, sizeof name, "%s.new.lang", base);
  if (mainServices.setLanguageDatabase != nullptr) mainServices.setLanguageDatabase(name);
  std::snprintf(name, sizeof name, "%s.cct", base);
  if (mainServices.setCharacterTable != nullptr) mainServices.setCharacterTable(name);
}

// The word lives in this function's buffer, so a service must copy it if it needs the name after
// the call. An option with nothing behind it still calls the service, with an empty string.
void ParseFileWord(const char* options, const char* option, void (*service)(const char*)) {
  const char* behind = FindOption(options, option);
  if (behind == nullptr || service == nullptr) return;
  char word[MAIN_FILEWORD];
  OptionWord(behind, word, sizeof word);
  service(word);
}

// argv[1..] joined by blanks, then the registry's standard parameters behind a blank.
void BuildOptionText(int argc, char** argv, char* out, size_t size) {
  std::string arguments;
  for (int i = 1; i < argc; i++) {
    if (argv[i] == nullptr) continue;
    if (!arguments.empty()) arguments += ' ';
    arguments += argv[i];
  }
  char standard[MAIN_REGISTRYTEXT];
  // The registry text goes last, so for options that take a value the command line wins, as
  // FindOption returns the first occurrence. Plain flags from both sources add up.
  if (Registry_GetValue(MAIN_REGISTRYKEY, "StandardParameters", REGISTRY_STRING, standard, sizeof standard)) {
    arguments += ' ';
    arguments += standard;
  }
  // The joined text is cut to the caller's buffer only here, so the registry parameters are the
  // first to be lost when it is too long.
  Util_StrNCpy(out, arguments.c_str(), size);
}

// Display, window and the modules' own shutdowns, in the order they were started.
void ShutdownDisplay(void) {
  Call(mainServices.directDrawShutdown);
  Call(mainServices.destroyWindow);
}

// Runs after StartAndRun whether it succeeded or failed. Memory and then the error module close
// last, the reverse of their start in Main_WinMain.
void ShutdownModules(void) {
  Call(mainServices.releaseKeys);
  Call(mainServices.configShutdown);
  Mem_Shutdown(0);
  Error_CloseLogs();
  Error_Shutdown();
}

// The start-up from the window on; answers 0 when the game ran, 1 when start-up failed.
int StartAndRun(GameEntry entry, int noSound, const char* noAcceleratorText) {
  // Nothing of the display has started yet, so this failure returns without ShutdownDisplay,
  // unlike the later ones.
  if (mainServices.initApp != nullptr && !mainServices.initApp(Main_Module.instance)) {
    ERROR_WARNING("Unable to initialise window");
    return 1;
  }
  Call(mainServices.directDrawInitialise);

  const int soundReady = mainServices.soundInitialise == nullptr || mainServices.soundInitialise(noSound);
  // The short circuit keeps the display from being initialised after a sound failure; either
  // failure ends start-up.
  const int displayReady =
      soundReady && (mainServices.initDisplay == nullptr ||
                     mainServices.initDisplay(1, (Main_Module.flags & MAINFLAG_AUTODISPLAY) != 0,
                                              (Main_Module.flags & MAINFLAG_WINDOW) != 0, noAcceleratorText));
  if (!displayReady) {
    ERROR_WARNING("Initialisation Failed: Exiting...");
    ShutdownDisplay();
    return 1;
  }

  Call(mainServices.movieInitialise);
  Call(mainServices.drawInitialise);
  Call(mainServices.imageInitialise);
  // The entry must call Main_SetState before it returns, since stateSet is tested next. It
  // receives a pointer into Main_Module, not a copy.
  if (entry != nullptr) entry(Main_Module.programName);

  if (!Main_Module.stateSet) {
    ERROR_WARNING("No State Set: Exiting...");
    ShutdownDisplay();
    return 1;
  }
  Main_RunStateLoop();
  ShutdownDisplay();
  return 0;
}

}  // namespace

MainServices* Main_GetServices(void) { return &mainServices; }

// Assigns in place, so a pointer from Main_GetServices stays valid and sees the restored slots.
void Main_ResetServices(void) { mainServices = mainDefaultServices; }

void Main_ResetState(void) {
  Main_Module = MainModule{};
}

namespace {

// Copies the text behind the last separator into a program-name buffer (at most 255 characters).
bool CopyBehindLast(const char* text, char separator, char* out, int size) {
  // False means that the buffer is unusable and untouched, so callers must stop before they search
  // it.
  if (out == nullptr || size <= 0) return false;
  if (text == nullptr) text = "";
  const char* behind = std::strrchr(text, separator);
  behind = behind != nullptr ? behind + 1 : text;
  const int keep = size < MAIN_PROGRAMNAME ? size : MAIN_PROGRAMNAME;
  Util_StrNCpy(out, behind, static_cast<size_t>(keep));
  return true;
}

}  // namespace

// Example: "C:\Games\dunmere.exe" in quotes, followed by -window, becomes dunmere.exe" -window,
// then dunmere.exe, then dunmere.EXE, and finally dunmere.
void Main_ProgramNameFromCommandLine(const char* commandLine, char* out, int size) {
  if (!CopyBehindLast(commandLine, '\\', out, size)) return;
  if (char* quote = std::strchr(out, '"')) *quote = '\0';
  if (char* dot = std::strrchr(out, '.')) {
    // Upper-casing the extension first lets the case-sensitive search below find ".exe" in any
    // spelling.
    for (char* p = dot + 1; *p != '\0'; p++) {
      if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - ('a' - 'A'));
    }
    if (char* exe = std::strstr(out, ".EXE")) *exe = '\0';
  }
}

void Main_ProgramNameFromPath(const char* path, char* out, int size) {
  if (!CopyBehindLast(path, '/', out, size)) return;
  char* dot = std::strrchr(out, '.');
  // A name whose only full stop is its first character is kept whole; cutting there would leave it
  // empty.
  if (dot != nullptr && dot != out) *dot = '\0';
}

// Only adds to what is already set, apart from "-dialog", which clears a flag that the caller must
// have set before. noSound is written only when its option is present, so the caller initialises
// it.
void Main_ParseOptions(const char* options, int* noSound) {
  if (options == nullptr) options = "";
  if (Util_StrIStr(options, "-nosound") != nullptr && noSound != nullptr) *noSound = 1;

  for (const MainFlagOption& option : mainFlagOptions) {
    if (Util_StrIStr(options, option.name) != nullptr) Main_Module.flags |= option.flag;
  }
  if (Util_StrIStr(options, "-dialog") != nullptr) Main_Module.flags &= ~MAINFLAG_AUTODISPLAY;

  if (const char* behind = FindOption(options, "-langsuffix")) {
    OptionWord(behind, Main_Module.langSuffix, sizeof Main_Module.langSuffix);
    Main_Module.flags |= MAINFLAG_LANGSUFFIX;
  }
  ParseLanguageSwitches(options);
  // Comes after the language switches, so an explicit file replaces the one that a switch such as
  // "-german" selected.
  ParseFileWord(options, "-langfile", mainServices.setLanguageDatabase);
  ParseFileWord(options, "-CharTable", mainServices.setCharacterTable);
  ParseFileWord(options, "-charconvertfile", mainServices.setCharacterConvertFile);
  if (const char* behind = FindOption(options, "-startlevel")) {
    OptionWord(behind, Main_Module.startLevel, sizeof Main_Module.startLevel);
    Main_Module.flags |= MAINFLAG_STARTLEVEL;
  }
  if (const char* behind = FindOption(options, "-flags")) Main_Module.clFlags = OptionNumber(behind);
  if (const char* behind = FindOption(options, "-fpslock")) {
    // Only a positive rate gives a step; 0 or a negative number keeps measured timing.
    const int rate = OptionNumber(behind);
    // "-fpslock 50" gives 25 / 50 = 0.5 units for each frame.
    if (rate > 0) Main_Module.fixedFrameStep = 25.0f / static_cast<float>(rate);
  }
  if (const char* behind = FindOption(options, "-programmer")) {
    const int level = OptionNumber(behind);
    // A bare "-programmer" reads as 0 and becomes level 1. The option also takes precedence over
    // the level 2 that "-testercall" gives.
    Main_Module.programmerLevel = level != 0 ? level : 1;
  } else if (Main_Module.flags & MAINFLAG_TESTERCALL) {
    Main_Module.programmerLevel = 2;
  }
}

void Main_RunStateLoop(void) {
  // A reference, not a copy: if a callback calls Main_SetState, the next frame runs the new
  // MainLoop, without a call to the new Initialise.
  MainState& state = Main_Module.state;
  if (state.Initialise != nullptr && !state.Initialise()) {
    ERROR_WARNING("Initialisation function failed...");
    // Clearing the callbacks makes both the loop and Shutdown below drop out after a failed
    // Initialise.
    state = MainState{};
  }
  if (state.MainLoop != nullptr) {
    // No frame has been measured yet, so the first one counts as one unit, 40 ms.
    float elapsed = 1.0f;
    uint32_t last = Main_GetTime();
    while (!Main_Module.quit) {
      Call(mainServices.clearMouseFlags);
      Call(mainServices.pumpMessages);
      // Set after the message pump, so a full-screen program counts as active whatever the
      // messages did to the field.
      if (Main_Module.flags & MAINFLAG_FULLSCREEN) Main_Module.appActive = 1;
      Call(mainServices.readKeys);
      Call(mainServices.readMouse);
      // quit is tested only at the top of the loop, so the last frame is still updated and
      // flipped.
      if (!state.MainLoop(elapsed)) Main_Module.quit = 1;
      Call(mainServices.updateDevice);
      Call(mainServices.flip);
      Main_Module.flags &= ~MAINFLAG_DEVICEUPDATED;

      // This flag outranks both the pause and the fixedFrameStep value, because the branch skips
      // them.
      if (Main_Module.flags & MAINFLAG_FIXEDSTEP) {
        elapsed = MAIN_FIXEDSTEP;
        continue;
      }
      const uint32_t now = Main_GetTime();
      if (Main_Module.flags & MAINFLAG_TIMEPAUSED) {
        elapsed = 0.0f;
      } else if (Main_Module.fixedFrameStep == 0.0f) {
        // Unsigned difference: right across the timer's wrap-around.
        elapsed = static_cast<float>(now - last) / 40.0f;
        // A 20 ms frame gives 0.5; a 500 ms stall would give 12.5 and is held to 3.
        if (elapsed > MAIN_MAXELAPSED) elapsed = MAIN_MAXELAPSED;
      } else {
        elapsed = Main_Module.fixedFrameStep;
      }
      // Also moves on while time is paused, so the first step after the pause does not include its
      // length.
      last = now;
    }
  }
  if (state.Shutdown != nullptr) state.Shutdown();
}

int Main_WinMain(int argc, char** argv, GameEntry entry) {
  // Taken before any state is touched, so a refused second start has nothing to shut down.
  if (!platform::AcquireInstanceLock(MAIN_GAMENAME " Mutex")) return 0;

  Main_ResetState();
  Main_ProgramNameFromPath(argc > 0 && argv != nullptr ? argv[0] : "", Main_Module.programName,
                           sizeof Main_Module.programName);

  char options[MAIN_OPTIONTEXT];
  BuildOptionText(argc, argv, options, sizeof options);
  // Must stand between the reset, which would wipe it, and the parser, where "-dialog" may clear
  // it.
  Main_Module.flags |= MAINFLAG_AUTODISPLAY;
  int noSound = 0;
  // Parsing runs ahead of configInitialise and fontInitialise, so the language and character-file
  // setters are called before those two modules start.
  Main_ParseOptions(options, &noSound);

  char noAcceleratorText[MAIN_REGISTRYTEXT];
  if (!Registry_GetValue(MAIN_REGISTRYKEY, "NoHALMessage", REGISTRY_STRING, noAcceleratorText,
                         sizeof noAcceleratorText)) {
    Util_StrNCpy(noAcceleratorText, MAIN_NOHALTEXT, sizeof noAcceleratorText);
  }

  Error_Initialise();
  Mem_Initialise();
  if (mainServices.fileInitialise != nullptr) mainServices.fileInitialise(Main_Module.programName, MAIN_REGISTRYKEY);
  Call(mainServices.configInitialise);
  if (mainServices.inputInitKeys != nullptr) mainServices.inputInitKeys();
  Call(mainServices.fontInitialise);

  const int result = StartAndRun(entry, noSound, noAcceleratorText);
  ShutdownModules();
  return result;
}

void Main_EnableTextureHandles(void) {
  // "-ftm" blocks this request from code; "-nm" sets the flag directly in the parser and is not
  // blocked.
  if (!(Main_Module.flags & MAINFLAG_NOTEXTUREHANDLES)) Main_Module.flags |= MAINFLAG_TEXTUREHANDLES;
}

const char* Main_GetLangSuffix(void) {
  // Null means that the option was absent; an empty string means that it came without a word.
  return (Main_Module.flags & MAINFLAG_LANGSUFFIX) ? Main_Module.langSuffix : nullptr;
}

int Main_GetLangDump(void) { return (Main_Module.flags & MAINFLAG_LANGDUMP) != 0; }

const char* Main_GetStartLevel(void) {
  return (Main_Module.flags & MAINFLAG_STARTLEVEL) ? Main_Module.startLevel : nullptr;
}

int Main_GetCLFlags(void) { return Main_Module.clFlags; }

int Main_GetProgrammerLevel(void) { return Main_Module.programmerLevel; }

unsigned int Main_GetFlags(void) { return Main_Module.flags; }

int Main_SetState(const MainState* state) {
  if (state == nullptr) return 0;
  // The callbacks are copied, so the caller's record may be temporary. A null argument leaves the
  // earlier state in force.
  Main_Module.state = *state;
  Main_Module.stateSet = 1;
  return 1;
}

// Zero returns the loop to measured time. The loop reads the value after each frame, so a change
// made in MainLoop already sets the next step.
void Main_SetFixedFrameTiming(float step) { Main_Module.fixedFrameStep = step; }

uint32_t Main_GetTime(void) {
  return mainServices.getTime != nullptr ? mainServices.getTime() : platform::GetMilliseconds();
}
