// Shared set-up of the simulation's tests: a fresh world on the stock data set.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SimRecords.h"

// Makes root the working folder and starts the file system on its "Data" folder.
void SimTest_UseDataRoot(const char* root);
// The stock data set (root of its Data folder), written by makedata before the suites run.
const char* SimTest_StockRoot(void);
// A root whose Data folder is empty.
const char* SimTest_EmptyRoot(void);
// Clears the whole simulation, seeds the generator and initialises on the stock data, or on
// the data under root when one is given.
void SimTest_StartWorld(uint32_t seed = 1, const char* root = nullptr);
// A copy of the stock data set's root of the test's own, in the process's test home, made
// afresh on every call. Its files are links into the stock set: a test that changes one
// removes the link first and writes a file of its own.
std::string SimTest_StockCopy(const std::string& name);
// A square-root table of truncated roots, without any file.
void SimTest_FillSqrtTable(void);
// Places the ball at rest at a point.
void SimTest_PlaceBall(int32_t x, int32_t y, int32_t z);
// Puts every player far from the ball beside the pitch, to keep them out of a test's way.
void SimTest_ClearPitch(void);
// Stands a player at a point, at rest, on his feet and free to be steered.
PitchObject* SimTest_PlacePlayer(int team, int number, int32_t x, int32_t y);

struct SimTestSound {
  int sample, value;
};
// From now on every sound the simulation plays is recorded here, in order (the record is
// cleared and the sample hook set).
std::vector<SimTestSound>& SimTest_RecordSounds(void);

// On top of a fresh world: open play with the players out of the way, no wind and the ball
// of pitch condition 3.
void SimTest_StartOpenPlay(void);

class SimWorldTest : public ::testing::Test {
 protected:
  void SetUp() override { SimTest_StartWorld(); }
};

class SimOpenPlayTest : public ::testing::Test {
 protected:
  void SetUp() override { SimTest_StartOpenPlay(); }
};
