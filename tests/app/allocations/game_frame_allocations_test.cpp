// The whole game headless under the bot, through the menus: after its first run (which makes the
// record's ghost), frames that make no block and copy
// none ahead must not touch the heap on the main thread, whatever else happens in them: screens
// shown and hidden, the popup, tweens started, the host asked whether a run may start, the saved
// data written, the replay of each run handed to the file writer.
//
// The store runs in memory here (a folder stands where its file would be, so it cannot save): what
// its journal and writer thread do is the store's own tests' business, and would tie this count
// to the machine's timing.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/application.h"
#include "autoplay/autoplay.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/ui/event_system.h"
#include "platform/store/key_value_store.h"
#include "rules/saved_keys.h"
#include "shop/crystal.h"
#include "support/allocation_counter.h"
#include "support/temp_dir.h"
#include "tunnel/level_manager.h"
#include "tween/simple_tweener.h"
#include "ui/info_popup.h"
#include "ui/menu_system.h"

namespace {

// A headless game in `dir` whose store cannot save (see above).
app::Options unsavedGame(const TestDir& dir, bool autoplay) {
  app::Options o;
  o.headless = true;
  o.autoplay = autoplay;
  o.dataDir = dir.path();
  o.configFile = dir.path() / "none.toml";
  std::filesystem::create_directories(dir.path() / "store.sqlite3");
  return o;
}

namespace K = Varnel::Kestrune;

// Whether the frame did work ahead of need (block or crystal copies, crystal layouts): one-time
// work while the game fills its pools, which the frames it prepares for then spare.
bool workedAhead(const K::LevelManager& level, const K::CrystalSpawner* crystals) {
  return level.lastPreparedCopies > 0 ||
         (crystals && (crystals->lastPreparedCopies > 0 || crystals->lastLearnedTemplates > 0));
}

TEST(GameFrameAllocations, QuietFramesOfTheWholeGameAllocateNothingOnTheMainThread) {
  engine::log::init(true);
  TestDir dir("frame-allocations");
  app::Application game(unsavedGame(dir, true));
  engine::Scene& scene = game.scene();

  const auto* level = scene.findComponent<K::LevelManager>();
  const auto* bot = scene.findComponent<K::Autoplay>();
  const auto* menus = scene.findComponent<K::MenuSystem>();
  const auto* popup = scene.findComponent<K::InfoPopup>(true);
  const auto* crystals = scene.findComponent<K::CrystalSpawner>(true);
  auto* store = scene.service<engine::KeyValueStore>();
  ASSERT_TRUE(level && bot && menus && popup && store);
  ASSERT_NE(store->saving(), engine::KeyValueStore::Saving::On);
  // Every saved number once, as a player's earlier sessions leave them: the store keeps a key it
  // has not seen before in a new entry, which a later first crystal or first continue would make.
  using Keys = K::SavedKeys;
  for (const auto* key : {&Keys::Life, &Keys::GoldCount, &Keys::CurrentBall, &Keys::GameTimes})
    K::Save(*store, *key, K::Load(*store, *key));
  for (const auto& key : Keys::BallCounts) K::Save(*store, key, K::Load(*store, key));
  K::Save(*store, Keys::RecordDistance, K::Load(*store, Keys::RecordDistance));

  long quiet = 0, allocating = 0, worst = 0, worstFrame = -1;
  int screens = 0, popups = 0, tweenFrames = 0, writeFrames = 0, runsAfterWarmUp = 0;
  for (long f = 0; f < 60L * 60 * 10; ++f) {
    const bool warm = bot->runsStarted >= 2;
    const void* screenBefore = menus->CurrentScreen();
    const bool popupBefore = popup->IsShowing();
    const auto* tweener = Varnel::SimpleTween::SimpleTweener::Find(scene);
    const long tweensBefore = tweener ? tweener->tweensAdded : 0;
    const long writesBefore = store->writeCount();
    const int runsBefore = bot->runsStarted;
    const long before = threadAllocationCount();
    game.frame();
    const long made = threadAllocationCount() - before;
    if (!warm) continue;
    if (level->lastGeneratedBlocks > 0 || level->lastPreparedCopies > 0 || (crystals && crystals->lastPreparedCopies > 0))
      continue;
    ++quiet;
    screens += menus->CurrentScreen() != screenBefore ? 1 : 0;
    popups += popup->IsShowing() && !popupBefore ? 1 : 0;
    tweener = Varnel::SimpleTween::SimpleTweener::Find(scene);
    tweenFrames += tweener && tweener->tweensAdded != tweensBefore ? 1 : 0;
    writeFrames += store->writeCount() != writesBefore ? 1 : 0;
    runsAfterWarmUp += bot->runsStarted - runsBefore;
    if (made > 0) ++allocating;
    if (made > worst) {
      worst = made;
      worstFrame = f;
    }
  }
  EXPECT_GT(quiet, 10000);
  // What the frames did, so that none of it goes untested.
  EXPECT_GT(screens, 4);
  EXPECT_GE(popups, 2);
  EXPECT_GT(tweenFrames, 10);
  EXPECT_GT(writeFrames, 10);
  EXPECT_GT(runsAfterWarmUp, 0);
  EXPECT_EQ(allocating, 0) << "quiet frames allocated, the most (" << worst << " times) in frame " << worstFrame;
}

// A player in the main menu: arrows move the focus, taps land beside the buttons. Once each has
// been done, doing them again allocates nothing, in the frames or in handing the tap over.
TEST(GameFrameAllocations, KeysAndTapsInTheMenusAllocateNothing) {
  engine::log::init(true);
  TestDir dir("menu-input-allocations");
  app::Application game(unsavedGame(dir, false));
  engine::Scene& scene = game.scene();
  const auto* level = scene.findComponent<K::LevelManager>();
  const auto* menus = scene.findComponent<K::MenuSystem>();
  const auto* crystals = scene.findComponent<K::CrystalSpawner>(true);
  ASSERT_TRUE(level && menus);
  // Until the work done ahead in quiet frames (block and crystal copies, crystal layouts) has
  // settled: this is about the input.
  for (int f = 0, calm = 0; f < 3000 && calm < 60; ++f) {
    game.frame();
    calm = workedAhead(*level, crystals) ? 0 : calm + 1;
  }
  auto* events = engine::ui::EventSystem::current(scene);
  ASSERT_NE(events, nullptr);
  const void* mainMenu = menus->CurrentScreen();
  ASSERT_NE(mainMenu, nullptr);

  long allocating = 0, worst = 0;
  int focusMoves = 0;
  // Runs `act` and three frames after it, and counts what they allocated outside block frames.
  auto measure = [&](auto&& act) {
    long before = threadAllocationCount();
    act();
    long made = threadAllocationCount() - before;
    for (int f = 0; f < 3; ++f) {
      before = threadAllocationCount();
      game.frame();
      if (level->lastGeneratedBlocks == 0 && level->lastPreparedCopies == 0) made += threadAllocationCount() - before;
    }
    return made;
  };
  auto round = [&](bool counted) {
    long made = 0;
    for (int key : {engine::keys::kDown, engine::keys::kRight, engine::keys::kUp, engine::keys::kLeft}) {
      const engine::Node* focusBefore = events->selected();
      made += measure([&] { scene.input().keyPress(key); });
      if (counted) focusMoves += events->selected() != focusBefore ? 1 : 0;
    }
    // The bottom left corner: no button there.
    made += measure([&] { (void)events->tap(glm::vec2(8.0f, 8.0f)); });
    if (!counted) return;
    allocating += made > 0 ? 1 : 0;
    worst = std::max(worst, made);
  };
  for (int r = 0; r < 3; ++r) round(false);
  for (int r = 0; r < 20; ++r) round(true);
  EXPECT_EQ(menus->CurrentScreen(), mainMenu) << "the keys and taps should have stayed on the main menu";
  EXPECT_GT(focusMoves, 20) << "the arrows should have moved the focus";
  EXPECT_EQ(allocating, 0) << "keys and taps allocated, up to " << worst << " times at once";
}

}  // namespace
