/*
 * Checks the typed keys against a store on disk: what Load returns when nothing is saved, and that
 * Save writes under the raw names and types that the store's own getters read. The fixture gives
 * each test its own store, and closes it before removing the folder that holds it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/log.h"
#include "rules/saved_keys.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Varnel::Kestrune::Load;
using Varnel::Kestrune::Save;
using Varnel::Kestrune::SavedKeys;

class SavedKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    dir = freshTestDir("keys");
    store = engine::KeyValueStore::open(dir / "store.sqlite3");
  }
  void TearDown() override {
    store.reset();
    fs::remove_all(dir);
  }
  fs::path dir;
  std::unique_ptr<engine::KeyValueStore> store;
};

TEST_F(SavedKeysTest, AFreshInstallationReadsTheDefaultsAndWritesNothing) {
  // Life is the one key here whose default is not zero or empty.
  EXPECT_EQ(Load(*store, SavedKeys::Life), 3);
  EXPECT_EQ(Load(*store, SavedKeys::RecordDistance), 0.0f);
  EXPECT_EQ(Load(*store, SavedKeys::GoldCount), 0);
  for (const auto& ball : SavedKeys::BallCounts) EXPECT_EQ(Load(*store, ball), 0) << ball.name;
  EXPECT_EQ(Load(*store, SavedKeys::Market), "");
  EXPECT_EQ(Load(*store, SavedKeys::Adcode), "");
  EXPECT_EQ(Load(*store, SavedKeys::UserId), "");
  EXPECT_EQ(Load(*store, SavedKeys::GameTimes), 0);
  EXPECT_TRUE(store->all().empty()) << "a read never writes its default back";
}

TEST_F(SavedKeysTest, EachKeyKeepsItsOwnTypeUnderTheNameTheOtherPartsRead) {
  Save(*store, SavedKeys::Life, 0);
  Save(*store, SavedKeys::RecordDistance, 123.25f);
  Save(*store, SavedKeys::Market, "huawei");
  Save(*store, SavedKeys::GameTimes, 6);
  // The -1 fallback tells a missing key from a saved 0, and Load must return that 0 too, not its
  // default of 3.
  EXPECT_EQ(store->getInt("life", -1), 0) << "0 lives is a value, not a missing key";
  EXPECT_EQ(store->getFloat("RecordDistance", -1.0f), 123.25f);
  EXPECT_EQ(store->getString("market"), "huawei");
  EXPECT_EQ(store->getInt("game_times", -1), 6);
  EXPECT_EQ(Load(*store, SavedKeys::Life), 0);
  // Four saves leave four entries, so no value is kept under a second name.
  EXPECT_EQ(store->all().size(), 4u);
}

}  // namespace
