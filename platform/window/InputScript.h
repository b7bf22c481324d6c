// The input script: for tests and screenshots only. When the environment variable
// VEXO_INPUT_SCRIPT names a file, the window reads it at its creation and plays it against
// the pictures presented: the main window's, and while a modal window of the user interface
// runs (a dialog, a chooser, a box) that window's, which then takes the keys, the text and
// the mouse. One command a line; '#' starts a comment.
//   seed N             the seed that GetSeed answers
//   frametime MS       the clock stands still between presents and moves MS per present
//   folder DIR         where saved pictures go (default: the current folder)
//   F press KEY_NAME   after the F-th present (counted from 1): the key goes down
//   F release KEY_NAME                                           the key comes up
//   F type TEXT        the text is typed (the rest of the line)
//   F mouse X Y        the cursor moves to render pixel X, Y (a dialog's own pixel)
//   F click left|right a mouse button goes down and up
//   F save NAME        the F-th presented picture is written as DIR/NAME.bmp
//   F quit             the application is asked to end
// Keys are named as the engine names them; the engine gives the table of names. A program
// without the engine's table names them as SDL does ("Return", "Escape").
#pragma once

#include <cstdint>

namespace platform::window {

// Resolves an engine key name to its set-1 scan code (true when known).
using KeyNameResolver = int (*)(const char* name, int* code);
void SetKeyNameResolver(KeyNameResolver resolver);

// Reads the script named by VEXO_INPUT_SCRIPT; false when there is none or it has a bad line.
bool InputScript_Load(void);
// Reads a script from a file (tests).
bool InputScript_LoadFile(const char* path);
// Forgets the script and frees the clock and the seed.
void InputScript_Clear(void);
bool InputScript_Active(void);
// The present hooks of the SDL window presenting: before the swap (saves) and after it
// (input, clock, quit).
void InputScript_BeforePresent(void* sdlWindow);
void InputScript_AfterPresent(void* sdlWindow);
uint32_t InputScript_PresentedFrames(void);

}  // namespace platform::window
