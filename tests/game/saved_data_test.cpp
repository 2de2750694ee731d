// Saved data from the current build loads unchanged: the store below is written with the key names
// and types the game has always used, so renaming a key in rules/saved_keys.h fails here.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/game_life.h"
#include "platform/store/key_value_store.h"
#include "rules/saved_keys.h"

namespace {

using Varnel::Kestrune::Load;
using Varnel::Kestrune::SavedKeys;

// The ball counts sit at indexes 2 to 6 in the order of SavedKeys::BallCounts, and the test reads
// them as kInts[2 + i]: adding an entry before them or reordering them breaks that check. Their
// values all differ, so swapped keys show up.
const std::vector<std::pair<std::string, std::int32_t>> kInts = {
    {"life", 5},           {"goldCount", 40},    {"acBallCount", 1},   {"boomBallCount", 2},
    {"redBallCount", 3},   {"spriBallCount", 4}, {"movBallCount", 0},  {"game_times", 7}};
const std::vector<std::pair<std::string, std::string>> kStrings = {
    {"market", "huawei"}, {"adcode", "44"}, {"_id", "u-1234"}};

}  // namespace

TEST_F(GameLife, AStoreWrittenWithTheSavedKeysLoadsUnchanged) {
  {
    // The block closes this store before the game opens the same file.
    auto written = engine::KeyValueStore::open(dir / "store.sqlite3");
    written->setFloat("RecordDistance", 812.5f);
    for (const auto& [key, value] : kInts) written->setInt(key, value);
    for (const auto& [key, value] : kStrings) written->setString(key, value);
  }
  open();
  // Gives start-up time to run, so that a write it makes is there to be caught by the reread at
  // the end.
  seconds(2.0f);
  const Json s = snapshot();
  EXPECT_EQ(s["lives"], 5);
  // 812.5 is exact in binary, so the float and the JSON number compare equal.
  EXPECT_EQ(s["record"], 812.5);
  EXPECT_EQ(s["gold"], 40);
  EXPECT_EQ(s["online"]["userId"], "u-1234");
  EXPECT_EQ(s["online"]["adcode"], "44");

  engine::KeyValueStore& kept = store();
  EXPECT_EQ(Load(kept, SavedKeys::Life), 5);
  EXPECT_EQ(Load(kept, SavedKeys::RecordDistance), 812.5f);
  EXPECT_EQ(Load(kept, SavedKeys::GoldCount), 40);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(Load(kept, SavedKeys::BallCounts[i]), kInts[2 + i].second) << i;
  EXPECT_EQ(Load(kept, SavedKeys::GameTimes), 7);
  EXPECT_EQ(Load(kept, SavedKeys::Market), "huawei");
  EXPECT_EQ(Load(kept, SavedKeys::Adcode), "44");
  EXPECT_EQ(Load(kept, SavedKeys::UserId), "u-1234");
  close();

  // Starting the game rewrote none of it.
  auto reread = engine::KeyValueStore::open(dir / "store.sqlite3");
  // The -1 fallbacks match no written value, so a lost key fails even where 0 was saved, as for
  // movBallCount.
  EXPECT_EQ(reread->getFloat("RecordDistance", -1.0f), 812.5f);
  for (const auto& [key, value] : kInts) EXPECT_EQ(reread->getInt(key, -1), value) << key;
  for (const auto& [key, value] : kStrings) EXPECT_EQ(reread->getString(key), value) << key;
}
