// The shop in the whole game, driven through the console: opened from the main menu, bought from
// with saved crystals, left, and crystals earned in runs, all kept across restarts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/console_process.h"
#include "platform/core/log.h"
#include "platform/store/key_value_store.h"
#include "support/temp_dir.h"

namespace {

// Each name is an item's node name and, with "Count" added, its key in the store: acBall is saved
// as acBallCount.
const char* const kItems[] = {"acBall", "boomBall", "redBall", "spriBall", "movBall"};

std::string item(const std::string& name) { return "ShopMenu/Panel/GetBall/BallList/" + name; }

// Gives each test its own folder. Every ConsoleProcess started on that folder shares its store, so
// ending one and starting another is how a test restarts the game.
class ShopScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    dir = freshTestDir("shopgame");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Writes saved values before the game starts, as an earlier session would have.
  void presave(const std::string& key, int value) {
    // The store is closed when this returns, before the test starts a game on the same file.
    auto store = engine::KeyValueStore::open(dir / "store.sqlite3");
    store->setInt(key, value);
  }

  static std::string text(ConsoleProcess& game, const std::string& path) {
    const auto node = game.send("node " + path);
    // A node without text yields a marker that matches no expected label, so the failure shows
    // what went wrong.
    return node.value("text", std::string("<no text>"));
  }
  // Void because the ASSERT macros return from the function they stand in; a failure ends this
  // helper, not the test that called it.
  static void openShop(ConsoleProcess& game) {
    game.send("wait 2");
    ASSERT_EQ(game.send("click MainMenu/Panel/ShopButton")["target"], "MainMenu/Panel/ShopButton");
    // Lets the change of screen finish before the current screen is checked.
    game.send("wait 3");
    ASSERT_EQ(game.send("snapshot")["currentScreen"], "ShopMenu");
  }
  // Opens an item, lets it grow, then taps its buy control; the popup's text after.
  static std::string buy(ConsoleProcess& game, const std::string& name) {
    game.send("click " + item(name));
    // The buy control ignores taps until the item has grown, so clicking it straight away would
    // buy nothing.
    game.send("wait 0.3");
    game.send("click " + item(name) + "/desc/BuyButton");
    game.send("step 1");
    return text(game, "InfoPopup/Text");
  }

  std::filesystem::path dir;
};

TEST_F(ShopScenario, AFreshInstallationOwnsNothingAndCanBuyNothing) {
  ConsoleProcess game(dir);
  EXPECT_EQ(game.send("snapshot")["gold"], 0);
  openShop(game);
  EXPECT_EQ(text(game, "ShopMenu/Panel/GoldBG/Text"), "0");
  for (const char* name : kItems) {
    EXPECT_EQ(text(game, item(name) + "/GoldBG/ownCount"), "已拥有:0/5") << name;
    EXPECT_EQ(buy(game, name), "水晶不足") << name;
  }
  const auto store = game.send("store");
  // Checks for absent keys, not zeros: opening the shop and being refused must write nothing.
  EXPECT_FALSE(store.contains("goldCount"));
  for (const char* name : kItems) EXPECT_FALSE(store.contains(std::string(name) + "Count")) << name;

  // Back to the main menu; the game stayed in the menus throughout.
  EXPECT_EQ(game.send("click ShopMenu/Panel/BackButton")["target"], "ShopMenu/Panel/BackButton");
  game.send("wait 3");
  const auto s = game.send("snapshot");
  EXPECT_EQ(s["currentScreen"], "MainMenu");
  EXPECT_EQ(s["state"], "InMenus");
  game.send("quit");
  // The exit code shows that the game shut down by itself after quit.
  EXPECT_EQ(game.wait(), 0);
}

TEST_F(ShopScenario, BuyingWithTheExactPriceIsKeptAcrossARestart) {
  // Exactly the price of acBall, so the purchase leaves 0 and the boomBall at 100 must be refused.
  presave("goldCount", 50);
  {
    // The inner scope ends this process before the second one opens the same folder.
    ConsoleProcess game(dir);
    EXPECT_EQ(game.send("snapshot")["gold"], 50);
    openShop(game);
    // The label counts up to the saved amount in steps, so it needs time to reach 50.
    game.send("wait 1");
    EXPECT_EQ(text(game, "ShopMenu/Panel/GoldBG/Text"), "50");
    EXPECT_EQ(buy(game, "acBall"), "购买成功");
    EXPECT_EQ(buy(game, "boomBall"), "水晶不足");
    // Time for the label to count back down to 0; the store already holds the new amount.
    game.send("wait 1");
    EXPECT_EQ(text(game, "ShopMenu/Panel/GoldBG/Text"), "0");
    EXPECT_EQ(text(game, item("acBall") + "/GoldBG/ownCount"), "已拥有:1/5");
    const auto store = game.send("store");
    EXPECT_EQ(store["goldCount"], 0);
    EXPECT_EQ(store["acBallCount"], 1);
    EXPECT_FALSE(store.contains("boomBallCount"));
    EXPECT_EQ(game.send("snapshot")["gold"], 0);
    game.send("quit");
    EXPECT_EQ(game.wait(), 0);
  }
  // A new process knows only what was saved, so the count and crystals below come from the store.
  ConsoleProcess again(dir);
  openShop(again);
  EXPECT_EQ(text(again, item("acBall") + "/GoldBG/ownCount"), "已拥有:1/5");
  EXPECT_EQ(text(again, "ShopMenu/Panel/GoldBG/Text"), "0");
}

TEST_F(ShopScenario, ABoughtBallChosenIsKeptAcrossARestartAndRiddenInTheNextRun) {
  presave("goldCount", 50);
  {
    ConsoleProcess game(dir);
    openShop(game);
    EXPECT_EQ(game.send("snapshot")["ball"], -1) << "the silver ball until one is chosen";
    EXPECT_FALSE(game.send("node " + item("redBall") + "/desc/UseButton")["active"].get<bool>())
        << "nothing to use before the ball is owned";
    EXPECT_EQ(buy(game, "redBall"), "购买成功");
    EXPECT_FALSE(game.send("store").contains("currentBall")) << "buying does not ride the ball";
    // The purchase closed the item, so it has to be opened and grown again before its use control
    // can take a tap.
    game.send("click " + item("redBall"));
    game.send("wait 0.3");
    EXPECT_EQ(text(game, item("redBall") + "/desc/UseButton/Text"), "使用");
    EXPECT_EQ(game.send("click " + item("redBall") + "/desc/UseButton")["target"], item("redBall") + "/desc/UseButton");
    game.send("step 1");
    // Balls are saved by their zero-based place in the list: acBall 0, boomBall 1, redBall 2.
    EXPECT_EQ(game.send("store")["currentBall"], 2);
    // The running game must switch at once, not just save the choice for the next start.
    EXPECT_EQ(game.send("snapshot")["ball"], 2);
    EXPECT_EQ(text(game, item("redBall") + "/desc/UseButton/Text"), "使用中");
    EXPECT_TRUE(game.send("node " + item("redBall") + "/InUse")["active"].get<bool>());
    EXPECT_EQ(text(game, item("redBall") + "/GoldBG/ownCount"), "已拥有:1/5");
    game.send("quit");
    EXPECT_EQ(game.wait(), 0);
  }
  ConsoleProcess again(dir);
  again.send("step 1");
  // Read before any run starts, so the saved choice has to be applied at launch.
  EXPECT_EQ(again.send("snapshot")["ball"], 2) << "the main menu's ball";
  again.send("wait 2");
  ASSERT_EQ(again.send("click MainMenu/Panel/StartButton")["target"], "MainMenu/Panel/StartButton");
  again.send("wait 2");
  const auto s = again.send("snapshot");
  EXPECT_EQ(s["state"], "Playing");
  // Starting a run must keep the chosen ball and not fall back to -1.
  EXPECT_EQ(s["ball"], 2);
}

TEST_F(ShopScenario, CrystalsPickedUpInRunsAreSavedAndShownOnTheHud) {
  // Declared outside the block because the restarted game is compared with it at the end.
  int gold = 0;
  {
    // The bot plays runs; it does not aim for crystals, but trails on its way are taken.
    ConsoleProcess game(dir, {"--autoplay", "--seed", "3"});
    // Stops at the first pick-up, or after 30 waits of 10 s, so a lucky run ends early.
    for (int i = 0; i < 30 && gold == 0; ++i) {
      game.send("wait 10");
      gold = game.send("snapshot")["gold"].get<int>();
    }
    ASSERT_GT(gold, 0) << "no crystal picked up in 300 s of runs";
    // No wait is sent between the two reads, so a crystal must be in the store as soon as the
    // snapshot counts it.
    EXPECT_EQ(game.send("store")["goldCount"], gold);
    // The HUD counts this run's crystals only; every run's are saved.
    const std::string shown = text(game, "HUD/DistancePanel/Crystals/Count");
    // A missing label would give text that is no number, and the exception from stoi then fails
    // the test.
    const int run = std::stoi(shown);
    EXPECT_GE(run, 0);
    // Equal when all the crystals came from the current run, smaller when an earlier run brought
    // some.
    EXPECT_LE(run, gold);
    game.send("quit");
    EXPECT_EQ(game.wait(), 0);
  }
  ConsoleProcess again(dir);
  EXPECT_EQ(again.send("snapshot")["gold"], gold);
}

}  // namespace
