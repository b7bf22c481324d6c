// The tool started headless once per test program: its window on the offscreen driver,
// its display and scene, every dialog answered by a script, every file chooser by the
// test's own answer. Tests then drive the tool through its commands and its loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Display.h"
#include "MainWindow.h"
#include "platform/ui/Choosers.h"
#include "platform/ui/Dialog.h"

namespace readertest {

// What the user does in a modal dialog, chosen by its title; null: the default answer
// (OK in the device and load-option dialogs, Skip in the Texture Loader, End(1) elsewhere).
using DialogHandler = std::function<void(platform::ui::Dialog&)>;
void OnDialog(const std::string& title, DialogHandler handler);
// The titles of the modal dialogs run since the last Reset, in order.
const std::vector<std::string>& DialogsSeen();

// The file chooser's answers: each request takes the next one ("" cancels); none left
// cancels. Every request is recorded.
void AnswerFiles(const std::vector<std::string>& paths);
const std::vector<platform::ui::FileRequest>& FileRequests();

// Clears the model, the answers and the records; message boxes answer No.
void Reset();

// The dialogs, choosers and pickers in windows of their own, worked through their drawing by
// the input script (true), or answered by the scripts above again (false).
void UseDialogWindows(bool windows);

// Paths of the stock set and a fresh temporary folder of the test.
std::string Stock(const std::string& relative);
std::string TempFolder();

// Runs one frame of the tool and answers how many triangles the device drew for it.
uint64_t DrawFrame();

}  // namespace readertest
