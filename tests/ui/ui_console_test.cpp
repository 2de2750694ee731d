// The menus through the console of the real game, headless: what a tester or a tool sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/console_process.h"
#include "support/temp_dir.h"

namespace {

// Each test gets its own game process and an empty directory, so gold, owned balls and records
// from one test cannot reach the next. Commands go in as text lines and the replies are read as
// JSON.
class UiConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDir("ui-console");
    game = std::make_unique<ConsoleProcess>(dir);
  }
  void TearDown() override {
    // The process goes first, so that its directory is not removed while the game may still be
    // using it.
    game.reset();
    std::filesystem::remove_all(dir);
  }
  std::string text(const std::string& path) {
    const auto n = game->send("node " + path);
    EXPECT_FALSE(n.contains("error")) << path << ": " << n.dump();
    return n.value("text", std::string("<none>"));
  }
  std::filesystem::path dir;
  std::unique_ptr<ConsoleProcess> game;
};

// A click names a node, but the reply's target is whatever received it, so a covered button
// reports the fader. Three outcomes are kept apart: another target when something lies on top, a
// null target when nothing is hit, and an error when the named element cannot be used at all.
TEST_F(UiConsoleTest, TheFaderCoversTheMenuUntilItHasFadedThenTapsReachTheButtons) {
  // Before the first frame the screen is covered.
  EXPECT_EQ(game->send("click MainMenu/Panel/ShopButton")["target"], "ScreenFade");
  // Long enough for the fader to go inactive and for the intro to bring in the start button, which
  // the checks below depend on.
  game->send("wait 1.2");
  const auto s = game->send("snapshot");
  EXPECT_EQ(s["currentScreen"], "MainMenu");
  EXPECT_EQ(s["history"], nlohmann::json::array({"MainMenu"}));
  EXPECT_EQ(s["fader"]["active"], false);
  ASSERT_EQ(s["screens"].size(), 8u);
  for (const auto& screen : s["screens"]) {
    const bool isMain = screen["name"] == "MainMenu";
    EXPECT_EQ(screen["active"], isMain) << screen.dump();
    EXPECT_EQ(screen["alpha"], isMain ? 1.0 : 0.0) << screen.dump();
  }
  EXPECT_EQ(s["hud"]["alpha"], 0.0);
  EXPECT_EQ(s["popup"]["showing"], false);

  // A tap on the start button's rectangle, found through the event system.
  const auto rect = game->send("node MainMenu/Panel/StartButton");
  EXPECT_EQ(rect["alpha"], 1.0) << "the intro has faded the start button in";
  // A tap goes by screen coordinates and not by name, so this also pins the place of the start
  // button in the layout.
  EXPECT_EQ(game->send("tap 360 550")["target"], "MainMenu/Panel/StartButton");
  EXPECT_EQ(game->send("tap 5 640")["target"], nullptr) << "bare tunnel";
  EXPECT_TRUE(game->send("click RestartMenu/Panel/RestartButton").contains("error")) << "inactive screens take no taps";
  EXPECT_TRUE(game->send("type ExchangeMenu/Panel/Code ABC").contains("error"));
  EXPECT_TRUE(game->send("click GameManager").contains("error")) << "not a UI element";
}

// Reading a node does not depend on taps getting through, so a short wait is enough even though
// the fader has not finished, and labels of inactive screens can be read as well.
TEST_F(UiConsoleTest, EveryScreenHasItsButtonsAndChineseLabels) {
  game->send("wait 0.1");
  struct Label {
    const char* path;
    const char* text;
  };
  const Label labels[] = {
      {"MainMenu/Panel/StartButton/Text", "开始游戏"},
      {"MainMenu/Panel/ExitButton/Text", "退出游戏"},
      {"MainMenu/Panel/ShopButton/Text", "商店"},
      {"MainMenu/Panel/GiftButton/Text", "礼包码"},
      {"MainMenu/Panel/MoreGamesButton/Text", "更多游戏"},
      {"MainMenu/Panel/PrivacyButton/Text", "隐私政策"},
      {"MainMenu/Panel/AgreementButton/Text", "用户协议"},
      {"MainMenu/Panel/AgeNoticeButton/Text", "适龄提示"},
      {"PauseMenu/Panel/ResumeButton/Text", "继续游戏"},
      {"ContinueMenu/Panel/Confirm/Text", "继续"},
      {"ContinueMenu/Panel/VideoButton/Text", "看视频免费继续"},
      {"ContinueMenu/Panel/GiveUpButton/Text", "放弃"},
      {"RestartMenu/Panel/RestartButton/Text", "再来一局"},
      {"RestartMenu/Panel/MainMenuButton/Text", "返回主菜单"},
      {"RestartMenu/Panel/ContinueButton/Text", "继续"},
      {"RestartMenu/Panel/NormalScreen/DistanceMeters", "0米"},
      {"RestartMenu/Panel/NewRecordScreen/NewRecordMeters", "0米"},
      {"ExchangeMenu/Panel/Code/Text", ""},
      {"ExchangeMenu/Panel/Code/Placeholder", "请输入礼包码"},
      {"ExchangeMenu/Panel/ConfirmButton/Text", "兑换"},
      {"ShopMenu/Panel/BackButton/Text", "返回"},
      {"ShopMenu/Panel/GoldBG/Text", "0"},
  };
  for (const auto& l : labels) EXPECT_EQ(text(l.path), l.text) << l.path;
  EXPECT_EQ(game->send("node MainMenu/Panel/LogoImage")["path"], "Canvas/MainMenu/Panel/LogoImage");
  EXPECT_EQ(game->send("node ExchangeMenu/Panel/CloseButton")["active"], true);
  EXPECT_EQ(game->send("node RestartMenu/Panel/ContinueButton")["active"], false) << "hidden at creation";
  const char* balls[] = {"acBall", "boomBall", "redBall", "spriBall", "movBall"};
  // The five shop entries share one layout, so the same child paths are checked under each. In a
  // fresh directory no ball is owned, which gives 0 out of 5.
  for (const char* b : balls) {
    const std::string item = std::string("ShopMenu/Panel/GetBall/BallList/") + b;
    EXPECT_EQ(text(item + "/GoldBG/ownCount"), "已拥有:0/5");
    EXPECT_FALSE(text(item + "/desc/Description").empty());
    EXPECT_EQ(text(item + "/desc/BuyButton/Text"), "购买");
    EXPECT_EQ(text(item + "/desc/CloseButton/Text"), "收起");
    EXPECT_EQ(game->send("node " + item + "/desc")["alpha"], 0.0) << "closed at first";
    EXPECT_FALSE(game->send("node " + item + "/Icon").contains("error"));
  }
  EXPECT_EQ(game->send("node ScreenFade")["color"].size(), 4u);
  // The numbers in these labels belong to the running game, so just the units are checked.
  EXPECT_NE(text("HUD/DistancePanel/Distance").find("米"), std::string::npos);
  EXPECT_NE(text("HUD/SpeedPanel/Speed").find("米/秒"), std::string::npos);
}

// The history is empty 0.1 s after the click, long before the run is visible. The fader then
// covers the screen and catches the click on the exit button, so a second tap during the change
// cannot quit the game.
TEST_F(UiConsoleTest, StartingARunClearsTheMenusAndBringsInTheHud) {
  game->send("wait 1.2");
  EXPECT_EQ(game->send("click MainMenu/Panel/StartButton")["target"], "MainMenu/Panel/StartButton");
  game->send("wait 0.1");
  EXPECT_EQ(game->send("snapshot")["history"], nlohmann::json::array());
  // While the fader covers the screen, buttons below it take no taps.
  EXPECT_EQ(game->send("click MainMenu/Panel/ExitButton")["target"], "ScreenFade");
  game->send("wait 2");
  const auto s = game->send("snapshot");
  EXPECT_EQ(s["state"], "Playing");
  EXPECT_EQ(s["currentScreen"], nullptr);
  // A bound instead of exactly 1, as the HUD may still be finishing its fade-in at this moment.
  EXPECT_GT(s["hud"]["alpha"].get<double>(), 0.9);
  const std::string distance = s["hud"]["distance"];
  EXPECT_NE(distance.find("米"), std::string::npos);
  // A distance other than zero shows that the run is really moving and that the HUD follows it.
  EXPECT_NE(distance, "0.0米");
}

TEST_F(UiConsoleTest, GiftCodeScreenTakesTypedTextAndCloses) {
  game->send("wait 1.2");
  // A bare node name is enough here; the reply gives the path it was resolved to.
  EXPECT_EQ(game->send("click GiftButton")["target"], "MainMenu/Panel/GiftButton");
  game->send("wait 1.2");
  ASSERT_EQ(game->send("snapshot")["currentScreen"], "ExchangeMenu");
  // Everything after the path is the typed text, so the space inside "AB 12" has to survive. The
  // field node and its Text child must then report the same string.
  EXPECT_EQ(game->send("type ExchangeMenu/Panel/Code AB 12")["ok"], true);
  EXPECT_EQ(text("ExchangeMenu/Panel/Code/Text"), "AB 12");
  EXPECT_EQ(game->send("node ExchangeMenu/Panel/Code")["text"], "AB 12");
  EXPECT_EQ(game->send("click ExchangeMenu/Panel/CloseButton")["target"], "ExchangeMenu/Panel/CloseButton");
  game->send("wait 2.5");
  EXPECT_EQ(game->send("snapshot")["currentScreen"], "MainMenu");
}

TEST_F(UiConsoleTest, MainMenuToTheShopAndBack) {
  game->send("wait 1.2");
  EXPECT_EQ(game->send("click ShopButton")["target"], "MainMenu/Panel/ShopButton");
  game->send("wait 2.0");
  ASSERT_EQ(game->send("snapshot")["currentScreen"], "ShopMenu");
  EXPECT_EQ(text("ShopMenu/Panel/GoldBG/Text"), "0");
  EXPECT_EQ(game->send("click ShopMenu/Panel/BackButton")["target"], "ShopMenu/Panel/BackButton");
  game->send("wait 2.5");
  const auto s = game->send("snapshot");
  EXPECT_EQ(s["currentScreen"], "MainMenu");
  // Going back pops the shop from the history. If it showed the main menu as a new screen instead,
  // the list would grow to three entries with each visit.
  EXPECT_EQ(s["history"], nlohmann::json::array({"MainMenu"}));
}

}  // namespace
