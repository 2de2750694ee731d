/*
 * Drives CountFinishedRun against a store on disk, in two sessions that share one file, and checks
 * which finished runs are reported as due.
 */
#include "game/interstitial_pacing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/key_value_store.h"
#include "support/temp_dir.h"

namespace {

using Varnel::Kestrune::InterstitialPacing;

TEST(InterstitialPacing, EveryThirdFinishedRunCountingTheRunsOfEarlierSessions) {
  engine::log::init(true);
  const std::filesystem::path dir = freshTestDir("pacing");
  {
    auto store = engine::KeyValueStore::open(dir / "store.sqlite3");
    std::vector<bool> due;
    // Of runs 1 to 4 only the third is due; the fourth starts the next round of three.
    for (int run = 1; run <= 4; ++run) due.push_back(InterstitialPacing::CountFinishedRun(store.get()));
    EXPECT_EQ(due, (std::vector<bool>{false, false, true, false}));
  }
  // A new session goes on counting from the saved runs.
  auto store = engine::KeyValueStore::open(dir / "store.sqlite3");
  store->setString("market", "huawei");
  // The first session saved a count of 4, so these are runs 5 and 6, and 6 is due.
  EXPECT_FALSE(InterstitialPacing::CountFinishedRun(store.get()));
  EXPECT_TRUE(InterstitialPacing::CountFinishedRun(store.get()));
  EXPECT_EQ(store->getInt("game_times", 0), 6);
  EXPECT_FALSE(InterstitialPacing::CountFinishedRun(nullptr)) << "without a store nothing is counted or due";
  store.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
