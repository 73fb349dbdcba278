/*
 * Runs slow pieces of work through ComputeAside and LongWork against scripted dialogs and checks
 * what those dialogs recorded. The dialogs object has to outlive the LongWork scope built on it,
 * because the busy and progress flags are read from it after the scope has ended.
 */
#include "platform/long_work.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/scripted_dialogs.h"

namespace korvane {
namespace {

TEST(LongWork, APieceAsideLetsEventsRunUntilItEndsAndGivesBackItsResult) {
  test::ScriptedDialogs dialogs;
  const int result = ComputeAside(dialogs, [] {
    // Ten event intervals of sleep against a floor of 3 calls below leaves room for a slow or busy
    // machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * kEventIntervalMs));
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_GE(dialogs.ProcessEventsCalls, 3);
}

TEST(LongWork, WhatThePieceThrowsReachesTheCallerAndTheScopeRestores) {
  test::ScriptedDialogs dialogs;
  try {
    LongWork work(dialogs, "Loading project a.kvr...", 4);
    EXPECT_TRUE(dialogs.Busy);
    EXPECT_TRUE(dialogs.ProgressOpen);
    EXPECT_EQ(dialogs.ProgressMaximum, 4);
    work.Step(1);
    EXPECT_EQ(dialogs.ProgressPosition, 1);
    work.Aside([] { throw std::runtime_error("The texture file \"a.png\" cannot be read"); });
    ADD_FAILURE() << "the piece's error was lost";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "The texture file \"a.png\" cannot be read");
  }
  EXPECT_FALSE(dialogs.Busy);
  EXPECT_FALSE(dialogs.ProgressOpen);
  ASSERT_EQ(dialogs.Log.size(), 1u);
  EXPECT_EQ(dialogs.Log[0].Kind, "progress");
}

TEST(LongWork, ClosedEarlyItShowsNoMore) {
  test::ScriptedDialogs dialogs;
  LongWork work(dialogs, "Importing textures...", 2);
  work.Close();
  EXPECT_FALSE(dialogs.Busy);
  EXPECT_FALSE(dialogs.ProgressOpen);
  // A step after Close is accepted and ignored: the position stays 0 instead of moving to 1.
  work.Step(1);
  EXPECT_EQ(dialogs.ProgressPosition, 0);
}

}  // namespace
}  // namespace korvane
