// Program entry: options, program names, start-up order and failures, single instance, and
// the state loop's elapsed times under an injected clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "Error.h"
#include "Main.h"
#include "MainModule.h"
#include "Registry.h"
#include "platform/system/System.h"

namespace {

// What the services were asked to do, in order.
std::vector<std::string> calls;
// The texts last passed to the recording services. They are globals because the service slots hold
// plain functions, which cannot capture a fixture's members.
std::string languageDatabase, characterTable, convertFile, noAccelerator;
// What the sound, display and window services answer: 1 lets start-up go on, 0 makes that step
// fail. A test changes them before it runs the entry.
int soundAnswer = 1, displayAnswer = 1, windowAnswer = 1;
// -1 means the service was not called, since the values it is given here are 0 or 1.
int displayAutomatic = -1, displayWindowed = -1, soundNoSound = -1;

// The injected clock: every read answers the next time in the list (the last one repeats).
std::vector<uint32_t> clockTimes;
// Grows with each read, even past the end of the list; FakeClock limits it when it picks a time.
// With two times and an index of 5, min(5, 1) picks the second.
size_t clockIndex = 0;
uint32_t FakeClock() {
  const uint32_t now = clockTimes.empty() ? 0 : clockTimes[std::min(clockIndex, clockTimes.size() - 1)];
  clockIndex++;
  return now;
}

void Record(const char* what) { calls.emplace_back(what); }

// Fills the live service table with functions that note their call and do nothing else. The table
// is emptied first, so a slot that is not set below stays at its default and no earlier function
// is left behind.
void InstallRecordingServices() {
  Main_ResetServices();
  MainServices* s = Main_GetServices();
  *s = MainServices{};
  // Answers 0 and start-up is still expected to go on: this result is not treated as a failure.
  s->fileInitialise = [](const char*, const char*) { Record("file"); return 0; };
  s->configInitialise = [] { Record("config"); };
  s->inputInitKeys = [] {
    Record("keys");
    return 1;
  };
  s->fontInitialise = [] { Record("font"); };
  s->initApp = [](void*) { Record("window"); return windowAnswer; };
  s->directDrawInitialise = [] { Record("directdraw"); };
  s->soundInitialise = [](int noSound) {
    Record("sound");
    soundNoSound = noSound;
    return soundAnswer;
  };
  s->initDisplay = [](int showDialog, int automatic, int windowed, const char* text) {
    // A call with any other showDialog value is recorded under a different name, so it breaks the
    // expected order and shows up there.
    Record(showDialog == 1 ? "display" : "display?");
    displayAutomatic = automatic;
    displayWindowed = windowed;
    noAccelerator = text;
    return displayAnswer;
  };
  s->movieInitialise = [] { Record("movie"); };
  s->drawInitialise = [] { Record("draw"); };
  s->imageInitialise = [] { Record("image"); };
  s->setLanguageDatabase = [](const char* name) { languageDatabase = name; };
  s->setCharacterTable = [](const char* name) { characterTable = name; };
  s->setCharacterConvertFile = [](const char* name) { convertFile = name; };
  s->getTime = FakeClock;
  s->pumpMessages = [] { Record("pump"); };
  s->updateDevice = [] { Record("update"); };
  s->flip = [] { Record("flip"); };
  s->directDrawShutdown = [] { Record("directdraw-off"); };
  s->destroyWindow = [] { Record("window-off"); };
  s->releaseKeys = [] { Record("keys-off"); };
  s->configShutdown = [] { Record("config-off"); };
}

class MainEntry : public testing::Test {
 protected:
  // The recorded calls, answers and clock are globals shared by the whole program, so each test
  // puts them back before it starts.
  void SetUp() override {
    calls.clear();
    languageDatabase = characterTable = convertFile = noAccelerator = "";
    soundAnswer = displayAnswer = windowAnswer = 1;
    displayAutomatic = displayWindowed = soundNoSound = -1;
    clockTimes.clear();
    clockIndex = 0;
    InstallRecordingServices();
    Main_ResetState();
    // Each test has its own lock folder and registry store: suites run in parallel.
    run_ = std::make_unique<enginetest::ScopedEnv>("XDG_RUNTIME_DIR", enginetest::TestFolder("run").string());
    const auto config = enginetest::TestFolder("config");
    // Removes registry values left by an earlier run, which would otherwise join the command line
    // as standard parameters.
    std::filesystem::remove_all(config);
    config_ = std::make_unique<enginetest::ScopedEnv>("XDG_CONFIG_HOME", config.string());
  }
  // Other tests in the program must not meet the recording functions. The environment goes back a
  // little later, when the fixture's members are destroyed.
  void TearDown() override { Main_ResetServices(); }

  // Parses one option text from a clean state and answers the flags. Nothing carries over between
  // calls, so a test may use it repeatedly.
  static unsigned int FlagsOf(const char* options, int* noSound = nullptr) {
    Main_ResetState();
    // Set by hand beforehand, so that "-dialog", which takes this flag away, has a visible effect:
    // its result is 0.
    Main_Module.flags = MAINFLAG_AUTODISPLAY;
    int ignored = 0;
    Main_ParseOptions(options, noSound != nullptr ? noSound : &ignored);
    return Main_GetFlags();
  }

  // Created in SetUp once the folders exist; their destructors restore the two variables.
  std::unique_ptr<enginetest::ScopedEnv> run_, config_;
};

// Options --------------------------------------------------------------------------------------

TEST_F(MainEntry, EachOptionSetsItsFlag) {
  const struct {
    const char* option;
    unsigned int flag;
  } cases[] = {
      {"-debug", MAINFLAG_DEBUG},
      {"-nm", MAINFLAG_TEXTUREHANDLES},
      {"-ftm", MAINFLAG_NOTEXTUREHANDLES},
      {"-fvf", MAINFLAG_VERTEXFOG},
      {"-window", MAINFLAG_WINDOW},
      {"-dualmouse", MAINFLAG_DUALMOUSE},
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
      {"-startlevel x", MAINFLAG_STARTLEVEL},
      {"-langsuffix x", MAINFLAG_LANGSUFFIX},
      // Substrings: a longer option also sets the shorter one it begins with.
      {"-debugcomplete", MAINFLAG_DEBUGCOMPLETE | MAINFLAG_DEBUG},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FlagsOf(c.option), MAINFLAG_AUTODISPLAY | c.flag) << c.option;
  }
  EXPECT_EQ(FlagsOf(""), MAINFLAG_AUTODISPLAY);
  EXPECT_EQ(FlagsOf("-dialog"), 0u);
}

// Options are found as plain substrings: "x-windowy" contains "-window", and "-Window-NM" holds
// two options without a space between them.
TEST_F(MainEntry, OptionsAreFoundInAnyCaseAnywhere) {
  EXPECT_EQ(FlagsOf("-DIALOG"), 0u);
  EXPECT_EQ(FlagsOf("x-windowy"), MAINFLAG_AUTODISPLAY | MAINFLAG_WINDOW);
  EXPECT_EQ(FlagsOf("-Window-NM"), MAINFLAG_AUTODISPLAY | MAINFLAG_WINDOW | MAINFLAG_TEXTUREHANDLES);
}

TEST_F(MainEntry, NoSoundIsSetOnlyWhenAsked) {
  // 7 is neither on nor off, so it shows that the parser leaves the value alone when the option is
  // absent.
  int noSound = 7;
  FlagsOf("-window", &noSound);
  EXPECT_EQ(noSound, 7);
  FlagsOf("-NOSOUND", &noSound);
  EXPECT_EQ(noSound, 1);
}

TEST_F(MainEntry, WordArguments) {
  // Several spaces before the word are skipped, and the word ends at the next space.
  FlagsOf("-startlevel   Level3 -window");
  EXPECT_STREQ(Main_GetStartLevel(), "Level3");
  EXPECT_EQ(Main_GetLangSuffix(), nullptr);
  // The option without a word gives an empty text, while a missing option gives null. The flag and
  // the pointer thus tell "given" from "not given".
  FlagsOf("-window -langsuffix");
  ASSERT_NE(Main_GetLangSuffix(), nullptr);
  EXPECT_STREQ(Main_GetLangSuffix(), "");
  EXPECT_EQ(Main_GetStartLevel(), nullptr);
  const std::string longWord(300, 'w');
  FlagsOf(("-langsuffix " + longWord).c_str());
  // At most 127 characters of the word are kept.
  EXPECT_EQ(std::string(Main_GetLangSuffix()), std::string(127, 'w'));
}

// Text that is not a number reads as 0, a sign is accepted, and a number too large for an int
// stops at 2147483647.
TEST_F(MainEntry, NumberArguments) {
  FlagsOf("-flags 12");
  EXPECT_EQ(Main_GetCLFlags(), 12);
  FlagsOf("-flags x");
  EXPECT_EQ(Main_GetCLFlags(), 0);
  FlagsOf("-flags -3");
  EXPECT_EQ(Main_GetCLFlags(), -3);
  FlagsOf("-flags 99999999999999");
  EXPECT_EQ(Main_GetCLFlags(), 2147483647);
}

// A step of 1.0 stands for 40 ms, so the step is 25 divided by the rate: 50 frames per second give
// 25 / 50 = 0.5. A rate that is zero, negative or missing gives 0, which means no fixed step.
TEST_F(MainEntry, FpsLockGivesAFixedStep) {
  const struct {
    const char* options;
    float step;
  } cases[] = {{"-fpslock 50", 0.5f}, {"-fpslock 25", 1.0f}, {"-fpslock 0", 0.0f}, {"-fpslock -10", 0.0f},
               {"-fpslock", 0.0f},    {"", 0.0f}};
  for (const auto& c : cases) {
    FlagsOf(c.options);
    EXPECT_FLOAT_EQ(Main_Module.fixedFrameStep, c.step) << c.options;
  }
}

// The option alone or with 0 still gives level 1, so 0 is left for "no option". The tester option
// gives 2, but an explicit programmer option wins over it, wherever it stands.
TEST_F(MainEntry, ProgrammerLevel) {
  const struct {
    const char* options;
    int level;
  } cases[] = {{"", 0},
               {"-programmer 0", 1},
               {"-programmer", 1},
               {"-programmer 3", 3},
               {"-testercall", 2},
               {"-testercall -programmer 5", 5},
               {"-programmer 0 -testercall", 1}};
  for (const auto& c : cases) {
    FlagsOf(c.options);
    EXPECT_EQ(Main_GetProgrammerLevel(), c.level) << c.options;
  }
}

// Which language wins does not depend on the order of the options: German beats French both ways
// round, and Norwegian beats both French and Italian.
TEST_F(MainEntry, LanguageSwitchFollowsTableOrder) {
  for (const char* options : {"-french -german", "-german -french", "-GERMAN"}) {
    languageDatabase = characterTable = "";
    FlagsOf(options);
    EXPECT_EQ(languageDatabase, "@languages\\0007-german\\german.new.lang") << options;
    EXPECT_EQ(characterTable, "@languages\\0007-german\\german.cct") << options;
  }
  FlagsOf("-italian -french -norwegian");
  EXPECT_EQ(languageDatabase, "@languages\\0014-norwegian\\norwegian.new.lang");
  // Emptied so that the next check shows an option text without a language leaves the setting
  // untouched.
  languageDatabase = "";
  FlagsOf("-window");
  EXPECT_EQ(languageDatabase, "");
}

// The explicit files win even though "-spanish" comes after "-langfile" on the line. A file name
// is cut to 259 characters.
TEST_F(MainEntry, LanguageFilesOverrideTheSwitch) {
  FlagsOf("-langfile mine.lang -spanish -chartable mine.cct -charconvertfile conv.txt");
  EXPECT_EQ(languageDatabase, "mine.lang");
  EXPECT_EQ(characterTable, "mine.cct");
  EXPECT_EQ(convertFile, "conv.txt");
  const std::string longName(400, 'n');
  FlagsOf(("-langfile " + longName).c_str());
  EXPECT_EQ(languageDatabase, std::string(259, 'n'));
}

// "-ftm" is a veto: the later request to enable texture handles then has no effect.
TEST_F(MainEntry, TextureHandlesUnlessForbidden) {
  FlagsOf("");
  Main_EnableTextureHandles();
  EXPECT_TRUE(Main_GetFlags() & MAINFLAG_TEXTUREHANDLES);
  FlagsOf("-ftm");
  Main_EnableTextureHandles();
  EXPECT_FALSE(Main_GetFlags() & MAINFLAG_TEXTUREHANDLES);
  FlagsOf("-langdump");
  EXPECT_NE(Main_GetLangDump(), 0);
}

// Program names -------------------------------------------------------------------------------

TEST(MainProgramName, CommandLineRule) {
  // The name loses its folder, quotes, extension and whatever follows it, but keeps its case: the
  // second row gives "VEXO" from a quoted path.
  const struct {
    const char* commandLine;
    const char* name;
  } cases[] = {{"C:\\Games\\vexo.exe -window", "vexo"},
               {"\"C:\\Games\\VEXO.EXE\" -nosound", "VEXO"},
               {"C:\\Games\\vexo", "vexo"},
               {"vexo.exe", "vexo"},
               {"", ""}};
  char name[256];
  for (const auto& c : cases) {
    Main_ProgramNameFromCommandLine(c.commandLine, name, sizeof name);
    EXPECT_STREQ(name, c.name) << c.commandLine;
  }
  const std::string longLine = "C:\\" + std::string(400, 'a') + ".exe";
  Main_ProgramNameFromCommandLine(longLine.c_str(), name, sizeof name);
  // 256 bytes hold 255 characters and the terminator.
  EXPECT_EQ(std::string(name), std::string(255, 'a'));
}

TEST(MainProgramName, PathRule) {
  // Any extension is dropped, not just ".exe", but a dot that begins the name is part of it:
  // ".hidden" stays whole.
  const struct {
    const char* path;
    const char* name;
  } cases[] = {{"/usr/games/vexo", "vexo"}, {"./VEXO.EXE", "VEXO"}, {"build/vexo.bin", "vexo"},
               {"vexo", "vexo"},            {".hidden", ".hidden"}, {"", ""}};
  char name[256];
  for (const auto& c : cases) {
    Main_ProgramNameFromPath(c.path, name, sizeof name);
    EXPECT_STREQ(name, c.name) << c.path;
  }
}

// Start-up -------------------------------------------------------------------------------------

std::string enteredName;
// Notes that the game was entered but sets no state, so used alone it leaves the state loop with
// nothing to run.
void RecordingEntry(const char* programName) {
  enteredName = programName;
  Record("entry");
}
// Answers 0 on its first call, so the loop makes exactly one pass.
int StopAtOnce(float) { return 0; }
void SettingEntry(const char* programName) {
  RecordingEntry(programName);
  // Static because the loop uses the state after this function has returned.
  static const MainState state = {nullptr, StopAtOnce, nullptr};
  Main_SetState(&state);
}

// Adds the closing null pointer that an argument array carries and leaves it out of the count. The
// first argument is the program's path.
int RunEntry(std::vector<const char*> args, GameEntry entry) {
  args.push_back(nullptr);
  return Main_WinMain(static_cast<int>(args.size() - 1), const_cast<char**>(args.data()), entry);
}

TEST_F(MainEntry, StartsTheModulesInOrder) {
  enteredName = "";
  EXPECT_EQ(RunEntry({"/opt/vexo/VEXO", "-nosound"}, SettingEntry), 0);
  EXPECT_EQ(enteredName, "VEXO");
  // One pump, update and flip appear because the state stops at once. The window is destroyed
  // after DirectDraw is shut down, and the config is closed last.
  const std::vector<std::string> expected = {"file",  "config", "keys",   "font", "window",        "directdraw",
                                             "sound", "display", "movie", "draw", "image",         "entry",
                                             "pump",  "update", "flip",   "directdraw-off", "window-off",
                                             "keys-off", "config-off"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(soundNoSound, 1);
  // Automatic choice of display is the default; "-dialog" would turn it off.
  EXPECT_EQ(displayAutomatic, 1);
  EXPECT_EQ(displayWindowed, 0);
  EXPECT_EQ(noAccelerator, "No DirectX 3D accelerator could be found.");
}

// Options stored in the registry act as if typed: "-window -dialog" gives a windowed display
// without automatic choice. The stored message replaces the default text about a missing
// accelerator.
TEST_F(MainEntry, StandardParametersJoinTheCommandLine) {
  const char standard[] = "-window -dialog";
  const char message[] = "Get a better card";
  // sizeof counts the terminator as part of the stored value.
  ASSERT_EQ(Registry_SetValue(MAIN_REGISTRYKEY, "StandardParameters", REGISTRY_STRING, standard, sizeof standard), 1);
  ASSERT_EQ(Registry_SetValue(MAIN_REGISTRYKEY, "NoHALMessage", REGISTRY_STRING, message, sizeof message), 1);
  EXPECT_EQ(RunEntry({"vexo"}, SettingEntry), 0);
  EXPECT_EQ(displayWindowed, 1);
  EXPECT_EQ(displayAutomatic, 0);
  EXPECT_EQ(soundNoSound, 0);
  EXPECT_EQ(noAccelerator, message);
}

TEST_F(MainEntry, WindowFailureSkipsTheDisplay) {
  windowAnswer = 0;
  std::string out = enginetest::StderrOf([] { EXPECT_EQ(RunEntry({"vexo"}, SettingEntry), 1); });
  EXPECT_NE(out.find("Main("), std::string::npos);
  EXPECT_NE(out.find("): Warning: Unable to initialise window"), std::string::npos) << out;
  // Nothing after the window step is started, and neither DirectDraw nor the window is shut down.
  // Keys and config, which did start, are still released.
  const std::vector<std::string> expected = {"file", "config", "keys", "font", "window", "keys-off", "config-off"};
  EXPECT_EQ(calls, expected);
}

TEST_F(MainEntry, SoundOrDisplayFailureEndsBeforeTheGame) {
  for (const bool soundFails : {true, false}) {
    // A lock once held stays held by this process: each run gets its own lock folder.
    enginetest::ScopedEnv run("XDG_RUNTIME_DIR", enginetest::TestFolder(soundFails ? "run-sound" : "run-display"));
    calls.clear();
    // One service fails at a time, so each failure is seen by itself. Both end with code 1 before
    // the game entry, yet still go through the shutdown steps.
    soundAnswer = soundFails ? 0 : 1;
    displayAnswer = soundFails ? 1 : 0;
    const std::string out = enginetest::StderrOf([] { EXPECT_EQ(RunEntry({"vexo"}, SettingEntry), 1); });
    EXPECT_NE(out.find("Warning: Initialisation Failed: Exiting..."), std::string::npos) << out;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "entry"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "directdraw-off"), 1);
    EXPECT_EQ(calls.back(), "config-off");
  }
}

// RecordingEntry sets no state, so the run ends with code 1 without a single pass, but the window
// is still destroyed.
TEST_F(MainEntry, NoStateSetEnds) {
  const std::string out = enginetest::StderrOf([] { EXPECT_EQ(RunEntry({"vexo"}, RecordingEntry), 1); });
  EXPECT_NE(out.find("Warning: No State Set: Exiting..."), std::string::npos) << out;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "pump"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "window-off"), 1);
}

// With the table empty, start-up, one loop pass and shutdown must all get by without calling any
// service.
TEST_F(MainEntry, MissingModulesAreSkipped) {
  Main_ResetServices();
  MainServices* s = Main_GetServices();
  // Only the entry matters here; the real modules that exist may need files this test lacks.
  *s = MainServices{};
  enteredName = "";
  EXPECT_EQ(RunEntry({"/usr/bin/vexo"}, SettingEntry), 0);
  EXPECT_EQ(enteredName, "vexo");
}

TEST_F(MainEntry, StartsWithTheRealModules) {
  Main_ResetServices();
  const std::filesystem::path game = enginetest::GameFolder();
  // The real modules run here, so the working folder is moved to an empty game folder first; what
  // they find does not depend on where the tests were started.
  enginetest::ScopedWorkingFolder cwd(game);
  enteredName = "";
  const std::string out = enginetest::StderrOf([] { EXPECT_EQ(RunEntry({"/usr/games/vexo", "-window"}, SettingEntry), 0); });
  EXPECT_EQ(enteredName, "vexo");
  // The file layer looks for the program's archives first.
  EXPECT_NE(out.find("vexo0.wad"), std::string::npos) << out;
}

// Single instance ------------------------------------------------------------------------------

void NeverEntered(const char*) { std::exit(7); }

// Runs as the game entry of the first copy, which holds the instance lock at that moment. If the
// second copy got as far as its own entry, NeverEntered would end it with 7 instead of 0.
void SecondCopyWhileRunning(const char* programName) {
  RecordingEntry(programName);
  // The first copy is inside its game entry: a second process under another name ends at once.
  EXPECT_EXIT(std::exit(RunEntry({"/elsewhere/othername"}, NeverEntered)), testing::ExitedWithCode(0), "");
}

TEST_F(MainEntry, SecondInstanceEndsSilently) {
  // The answer is not checked: the entry sets no state, so this first copy ends with a warning.
  RunEntry({"vexo"}, SecondCopyWhileRunning);
  EXPECT_EQ(enteredName, "vexo");
  // The lock is named after the game, not the program, which is why a copy under another name is
  // stopped too.
  EXPECT_TRUE(std::filesystem::exists(platform::InstanceLockPath(MAIN_GAMENAME " Mutex")));
}

TEST_F(MainEntry, SecondInstanceAsAFreshProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The test process holds the lock; the death test starts the program anew.
  const bool held = platform::AcquireInstanceLock(MAIN_GAMENAME " Mutex");
  // Adding 10 shows that RunEntry really returned 0: an exit by any other route would not give 10,
  // and entering the game would give 7.
  EXPECT_EXIT(std::exit(RunEntry({"renamed"}, NeverEntered) + 10), testing::ExitedWithCode(10), "");
  // Checked after the death test because the new process repeats this test from its start, where
  // the lock is already taken by its parent.
  EXPECT_TRUE(held);
}

// State loop -----------------------------------------------------------------------------------

std::vector<float> elapsedSeen;
// How many more times CountingLoop may run; Run sets it.
int framesLeft = 0;
// Optional hook, given the number of the current frame counted from 1.
std::function<void(int)> onFrame;

// The elapsed time is stored before the hook runs, so a flag the hook changes shows from the next
// frame on. With framesLeft at 2 the answers are 1 and then 0, which gives two frames.
int CountingLoop(float elapsed) {
  elapsedSeen.push_back(elapsed);
  if (onFrame) onFrame(static_cast<int>(elapsedSeen.size()));
  return --framesLeft > 0;
}

class MainStateLoop : public MainEntry {
 protected:
  void SetUp() override {
    MainEntry::SetUp();
    elapsedSeen.clear();
    onFrame = nullptr;
  }
  // The state is a local variable, which is enough because the loop ends before Run returns. It
  // has no initialise or shutdown function.
  void Run(int frames) {
    framesLeft = frames;
    const MainState state = {nullptr, CountingLoop, nullptr};
    ASSERT_EQ(Main_SetState(&state), 1);
    Main_RunStateLoop();
  }
};

TEST_F(MainStateLoop, ElapsedIsMillisecondsOverFortyCappedAtThree) {
  // Start, then frames of 40, 20, 1000 and 0 ms.
  clockTimes = {1000, 1040, 1060, 2060, 2060};
  Run(5);
  // The first frame gets 1.0 without being measured. Then 40 / 40 = 1, 20 / 40 = 0.5, 1000 / 40 =
  // 25 cut to 3, and 0 / 40 = 0.
  const std::vector<float> expected = {1.0f, 1.0f, 0.5f, 3.0f, 0.0f};
  EXPECT_EQ(elapsedSeen, expected);
}

TEST_F(MainStateLoop, TimerWrapAroundStillMeasures) {
  // The 32-bit timer passes zero between the reads. Unsigned subtraction still gives 0x10 -
  // 0xFFFFFFF0 = 0x20, or 32 ms, and 32 / 40 = 0.8.
  clockTimes = {0xFFFFFFF0u, 0x10u};
  Run(2);
  EXPECT_FLOAT_EQ(elapsedSeen[1], 0.8f);
}

TEST_F(MainStateLoop, FixedStepPauseAndConstantStep) {
  // Reads are 400 ms apart, which would measure as the cap of 3; any such value in the result
  // would mean the clock was used instead of a set step.
  clockTimes = {0, 400, 800, 1200, 1600, 2000};
  Main_SetFixedFrameTiming(0.5f);
  onFrame = [](int frame) {
    if (frame == 2) Main_Module.flags |= MAINFLAG_TIMEPAUSED;
    if (frame == 3) Main_Module.flags &= ~MAINFLAG_TIMEPAUSED;
    if (frame == 4) Main_Module.flags |= MAINFLAG_FIXEDSTEP;
  };
  Run(6);
  // Frame 1 has its set value and frame 2 the fixed 0.5. The pause set in frame 2 gives 0 in frame
  // 3, and its end brings 0.5 back in frame 4. The constant step then takes precedence over the
  // fixed one.
  const std::vector<float> expected = {1.0f, 0.5f, 0.0f, 0.5f, 0.8333333f, 0.8333333f};
  EXPECT_EQ(elapsedSeen, expected);
}

TEST_F(MainStateLoop, PausedTimeRestartsFromNow) {
  // Paused for a long time: the frame after the pause measures only its own time.
  clockTimes = {0, 40, 5000, 5040};
  onFrame = [](int frame) {
    if (frame == 1) Main_Module.flags |= MAINFLAG_TIMEPAUSED;
    if (frame == 3) Main_Module.flags &= ~MAINFLAG_TIMEPAUSED;
  };
  Run(4);
  // The clock is still read during the pause, so frame 4 measures 5040 - 5000 = 40 ms, and not the
  // time since the pause began.
  const std::vector<float> expected = {1.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(elapsedSeen, expected);
}

TEST_F(MainStateLoop, QuitFromThePumpEndsAfterThatPass) {
  int pumps = 0;
  // A static pointer lets the function below reach the local counter without a capture, which a
  // service slot could not hold.
  static int* pumpCount;
  pumpCount = &pumps;
  Main_GetServices()->pumpMessages = [] {
    // Quit is set in the third pump, yet that pass still calls the main loop, so three frames are
    // seen.
    if (++*pumpCount == 3) Main_Module.quit = 1;
  };
  Main_Module.flags |= MAINFLAG_FULLSCREEN | MAINFLAG_DEVICEUPDATED;
  // 100 is only an upper limit; the quit flag ends the loop long before.
  Run(100);
  EXPECT_EQ(elapsedSeen.size(), 3u);
  EXPECT_EQ(Main_Module.appActive, 1);
  EXPECT_FALSE(Main_GetFlags() & MAINFLAG_DEVICEUPDATED);
}

TEST_F(MainStateLoop, FalseFromTheLoopStillFinishesThePass) {
  Run(2);
  // The second call answers 0, but its pass is still completed with update and flip. The 0 also
  // sets the quit flag.
  const std::vector<std::string> expected = {"pump", "update", "flip", "pump", "update", "flip"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(Main_Module.quit, 1);
}

// Count the calls of the state functions below; the tests set them to zero before use.
int initialiseCalls, shutdownCalls;
int FailingInitialise() {
  initialiseCalls++;
  return 0;
}
int GoodInitialise() {
  initialiseCalls++;
  return 1;
}
void CountShutdown() { shutdownCalls++; }

TEST_F(MainStateLoop, FailedInitialiseDropsTheState) {
  initialiseCalls = shutdownCalls = 0;
  const MainState failing = {FailingInitialise, CountingLoop, CountShutdown};
  Main_SetState(&failing);
  const std::string out = enginetest::StderrOf([] { Main_RunStateLoop(); });
  EXPECT_NE(out.find("Warning: Initialisation function failed..."), std::string::npos) << out;
  EXPECT_EQ(initialiseCalls, 1);
  // A state whose initialise function failed gets neither its main loop nor its shutdown called.
  EXPECT_EQ(shutdownCalls, 0);
  EXPECT_TRUE(elapsedSeen.empty());

  framesLeft = 1;
  const MainState good = {GoodInitialise, CountingLoop, CountShutdown};
  // A new state can be set after the failure and runs normally: initialise has now been called
  // twice in total, shutdown once.
  Main_SetState(&good);
  Main_RunStateLoop();
  EXPECT_EQ(initialiseCalls, 2);
  EXPECT_EQ(shutdownCalls, 1);
  EXPECT_EQ(elapsedSeen.size(), 1u);
  // A null state is refused with 0.
  EXPECT_EQ(Main_SetState(nullptr), 0);
}

// Without a main loop there is no pass at all, so no service is called, but shutdown still runs.
TEST_F(MainStateLoop, ShutdownRunsWithoutAMainLoop) {
  shutdownCalls = 0;
  const MainState onlyShutdown = {nullptr, nullptr, CountShutdown};
  Main_SetState(&onlyShutdown);
  Main_RunStateLoop();
  EXPECT_EQ(shutdownCalls, 1);
  EXPECT_TRUE(calls.empty());
}

TEST(MainTime, ComesFromTheClockSlot) {
  Main_ResetServices();
  const uint32_t a = Main_GetTime();
  // Read second, so it cannot be smaller than a time taken from the same clock before.
  EXPECT_LE(a, platform::GetMilliseconds());
  Main_GetServices()->getTime = [] { return 123u; };
  EXPECT_EQ(Main_GetTime(), 123u);
  // This test has no fixture to put the clock back, so it does so itself.
  Main_ResetServices();
}

}  // namespace
