// The screen files of assets/ui: the real ones build every control the game's commands need, and
// a mistake in any of them is reported with its file and line, also by the game, which refuses
// to start on it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "scene/game_scene.h"
#include "scene/ui_content.h"
#include "shop/shop_catalog.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Shipped text is read from the source tree here, and broken copies go to a temporary folder, so
// the tests leave the real screen files unchanged.
const fs::path kUiSource = fs::path(KESTRUNE_SOURCE_DIR) / "assets" / "ui";

// A file that can't be opened gives empty text, not an error. The fixture's check that the text to
// replace was found therefore also catches a renamed or missing screen file.
std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// 1-based line of the first line holding `needle`.
int lineOf(const std::string& text, const std::string& needle) {
  // The text is searched one line at a time with the newline dropped, so a needle that spans two
  // lines is never found. For "a\nb\nc" and the needle "b" the result is 2.
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (line.find(needle) != std::string::npos) return n;
  // 0 stands for "not found"; no real line has it, since counting starts at 1.
  return 0;
}

// Puts one error on each line, for the failure messages.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Every command a button of the game sends, with the button that must send it.
struct CommandButton {
  // Full path of the button's node, as findNode takes it from the scene.
  const char* path;
  // Also a node path: the test looks it up in the scene besides comparing it with the button's
  // binding.
  const char* target;
  // Compared exactly, case included, with the bound method and then looked up by the same name on
  // the target's components.
  const char* command;
};
// Each row expects its button to have exactly one bound message. A button given a new command or
// moved to another path needs its row changed here too.
const CommandButton kCommandButtons[] = {
    {"MainMenu/Panel/StartButton", "GameManager", "OnStartGamePressed"},
    // The desktop's exit quits the program itself (the file binds ExitGame for the phones).
    {"MainMenu/Panel/ExitButton", "GameManager", "QuitToDesktop"},
    {"MainMenu/Panel/MoreGamesButton", "GameManager", "MoreGame"},
    {"MainMenu/Panel/ShopButton", "GameManager", "OnGoShop"},
    {"MainMenu/Panel/GiftButton", "GameManager", "OnExchangePressed"},
    {"MainMenu/Panel/PrivacyButton", "GameManager", "OpenPrivacy"},
    {"MainMenu/Panel/AgreementButton", "GameManager", "OpenAgreement"},
    {"MainMenu/Panel/AgeNoticeButton", "GameManager", "OpenWarnAge"},
    {"HUD/PauseButton", "GameManager", "PauseGame"},
    {"MainMenu/Panel/SettingsButton", "SettingsMenu", "Open"},
    {"MainMenu/Panel/RecordLine/ReplayButton", "ReplayCommands", "OnWatchRecordRun"},
    {"PauseMenu/Panel/ResumeButton", "GameManager", "ResumeGame"},
    {"PauseMenu/Panel/MainMenuButton", "GameManager", "OnPauseToMainMenu"},
    {"PauseMenu/Panel/SettingsButton", "SettingsMenu", "Open"},
    {"SettingsMenu/Panel/BackButton", "SettingsMenu", "Close"},
    {"QuitConfirm/Panel/YesButton", "GameManager", "QuitToDesktop"},
    {"QuitConfirm/Panel/NoButton", "GameManager", "OnCloseQuitConfirm"},
    {"ContinueMenu/Panel/Confirm", "GameManager", "OnContinueGame"},
    {"ContinueMenu/Panel/VideoButton", "GameManager", "ShowRewardVideo"},
    {"ContinueMenu/Panel/GiveUpButton", "GameManager", "OnDontContinueGame"},
    {"RestartMenu/Panel/RestartButton", "GameManager", "OnStartGamePressed"},
    {"RestartMenu/Panel/MainMenuButton", "GameManager", "OnShowMainMenu"},
    {"RestartMenu/Panel/ContinueButton", "GameManager", "ContinueWithAdvert"},
    {"ExchangeMenu/Panel/ConfirmButton", "GameManager", "OnExchangeConfirmed"},
    {"ExchangeMenu/Panel/CloseButton", "GameManager", "OnCloseExchangeMenu"},
    {"ShopMenu/Panel/BackButton", "ShopMenu", "backHome"},
    {"ShopMenu/Panel/GetBall/BallList/acBall/desc/BuyButton", "ShopMenu", "boughtCurrentChoosenItem"},
    {"ShopMenu/Panel/GetBall/BallList/boomBall/desc/BuyButton", "ShopMenu", "boughtCurrentChoosenItem"},
    {"ShopMenu/Panel/GetBall/BallList/redBall/desc/BuyButton", "ShopMenu", "boughtCurrentChoosenItem"},
    {"ShopMenu/Panel/GetBall/BallList/spriBall/desc/BuyButton", "ShopMenu", "boughtCurrentChoosenItem"},
    {"ShopMenu/Panel/GetBall/BallList/movBall/desc/BuyButton", "ShopMenu", "boughtCurrentChoosenItem"},
    {"ShopMenu/Panel/GetBall/BallList/acBall/desc/CloseButton", "ShopMenu", "backCurrentChoosenItem"},
    {"ShopMenu/Panel/GetBall/BallList/movBall/desc/CloseButton", "ShopMenu", "backCurrentChoosenItem"},
};

// The real game, headless, with its store in a fresh folder.
class GameScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    dir = freshTestDir("screens");
    // The temporary stream closes at the end of this statement, so the settings file is on disk
    // before the application is given its path.
    std::ofstream(dir / "config.toml") << "";
    app::Options o;
    o.headless = true;
    o.dataDir = dir;
    o.configFile = dir / "config.toml";
    game = std::make_unique<app::Application>(o);
  }
  void TearDown() override {
    // The game goes before its folder: it was given that folder for its data and may still be
    // using files there until it is destroyed.
    game.reset();
    fs::remove_all(dir);
  }
  [[nodiscard]] engine::Scene& scene() { return game->scene(); }

  fs::path dir;
  // Held by pointer so that TearDown can choose the moment of destruction.
  std::unique_ptr<app::Application> game;
};

TEST_F(GameScreens, EveryButtonACommandNeedsSendsItToATargetThatTakesIt) {
  for (const CommandButton& c : kCommandButtons) {
    // Adds the row's path to each failure below. A failed ASSERT ends the whole test, so the rows
    // after it go unchecked, while a failed EXPECT lets the loop go on.
    SCOPED_TRACE(c.path);
    engine::Node* node = scene().findNode(c.path);
    ASSERT_NE(node, nullptr) << "no node at this path";
    const auto* button = node->getComponent<engine::ui::Button>();
    ASSERT_NE(button, nullptr) << "the node is not a button";
    // Checked before index 0 is read. It also rules out a second binding, which would make one
    // click send two commands.
    ASSERT_EQ(button->boundMessages().size(), 1u);
    EXPECT_EQ(button->boundMessages()[0].path, c.target);
    EXPECT_EQ(button->boundMessages()[0].method, c.command);
    // The command must be one the target answers, or the click would only log.
    engine::Node* target = scene().findNode(c.target);
    ASSERT_NE(target, nullptr);
    bool taken = false;
    // One component taking the command is enough; once one has, the rest are no longer asked.
    for (const auto& component : target->components()) taken = taken || component->methods().find(c.command);
    EXPECT_TRUE(taken) << c.target << " takes no method " << c.command;
  }
}

// The shop charges its catalog's prices; the file only shows them, so the two must agree.
TEST_F(GameScreens, TheShopShowsThePricesItCharges) {
  engine::Node* shopNode = scene().findNode("ShopMenu");
  ASSERT_NE(shopNode, nullptr);
  for (const shop::ShopBall& ball : shop::kBalls) {
    SCOPED_TRACE(ball.itemPath);
    // The search starts at the shop's own node, so the catalog's itemPath is relative to ShopMenu
    // and doesn't begin with it.
    const engine::Node* value = shopNode->find(std::string(ball.itemPath) + "/Price/Value");
    ASSERT_NE(value, nullptr);
    // Compared as text: a price of 300 must be shown as exactly "300", without a unit, space or
    // separator.
    EXPECT_EQ(value->getComponent<engine::ui::Text>()->text(), std::to_string(ball.price));
  }
}

TEST(ScreenFiles, TheShippedFilesHaveNoMistakes) {
  engine::log::init(true);
  // This check reads whichever asset folders are in effect, so in a shared process it relies on
  // BrokenScreenFile::TearDown having taken KESTRUNE_ASSETS away again.
  const auto errors = scene::checkGameContent();
  EXPECT_TRUE(errors.empty()) << joined(errors);
}

// One mistake put into a copy of a shipped file, and the message that must name it.
struct Mistake {
  // Becomes part of the test's name and of its temporary folder's name, so it must be unique in
  // the table and use only letters, digits and underscores.
  const char* name;
  const char* file;     // below assets/ui
  // Only the first occurrence in the file is replaced, so the text must be specific enough to hit
  // the intended node. It must also lie within one line for lineOf to find it.
  const char* find;     // the shipped text replaced ...
  const char* replace;  // ... with this
  const char* message;  // part of the expected message, after "ui/FILE: line N: "
  // Needed when the replaced line is not the one reported. In key_of_another_type the edit changes
  // the type line, but the key that no longer fits is colour, so the error is expected on the line
  // holding colour = "fader".
  const char* lineOf = nullptr;  // the text on the reported line, when not the replaced one
};
// Printed by name in test listings instead of as raw bytes.
[[maybe_unused]] void PrintTo(const Mistake& m, std::ostream* os) { *os << m.name << " in " << m.file; }
// Each row damages one file in one place and runs through both BrokenScreenFile tests. No
// replacement contains a newline, and the expected line numbers depend on that.
const Mistake kMistakes[] = {
    {"unknown_key", "main_menu.toml", "command = \"OnGoShop\"", "comand = \"OnGoShop\"", "unknown key 'comand'"},
    {"wrong_type", "pause_menu.toml", "size = [400, 112]", "size = \"wide\"", "size must be a list of 2 numbers"},
    {"number_for_text", "restart_menu.toml", "label = \"再来一局\"", "label = 42", "label must be a quoted text"},
    {"bad_colour", "continue_menu.toml", "colour = \"gold\"", "colour = [1.0, 0.8, 1.5]",
     "colour must be a colour name"},
    {"unknown_colour", "exchange_menu.toml", "colour = \"text_dim\"", "colour = \"text_dimm\"",
     "'text_dimm' is not a colour"},
    {"bad_palette_colour", "canvas.toml", "gold = [1.0, 0.84, 0.36, 1.0]", "gold = [1.0, 0.84, 0.36, 2.0]",
     "colours.gold must be a list"},
    {"unknown_style", "popup.toml", "style = \"panel\"", "style = \"pannel\"", "style 'pannel' is not one of"},
    {"unknown_component", "hud.toml", "components = [\"HUD\"]", "components = [\"Hud\"]", "component 'Hud' is not"},
    {"unknown_texture", "hud.toml", "texture = \"pause\"", "texture = \"paws\"", "texture 'paws' is not"},
    {"unknown_font_size", "main_menu.toml", "font_size = \"body\"", "font_size = \"bodyy\"", "'bodyy' is not a size"},
    {"parent_missing", "main_menu.toml", "path = \"MainMenu/Panel/Title\"", "path = \"MainMenu/Pannel/Title\"",
     "the parent 'MainMenu/Pannel' must come earlier"},
    {"key_of_another_type", "fader.toml", "type = \"image\"", "type = \"group\"", "unknown key 'colour' for a group",
     "colour = \"fader\""},
    {"unknown_type", "fader.toml", "type = \"image\"", "type = \"picture\"", "type 'picture' is not one of"},
    {"default_selected_missing", "pause_menu.toml", "default_selected = \"Panel/ResumeButton\"",
     "default_selected = \"Panel/Resume\"", "default_selected 'Panel/Resume' is no node below it"},
    {"fraction_for_whole_number", "exchange_menu.toml", "character_limit = 16", "character_limit = 16.5",
     "character_limit must be a whole number"},
    {"empty_name", "pause_menu.toml", "path = \"PauseMenu/Panel/Hint\"", "path = \"PauseMenu/Panel/\"",
     "every node needs a path"},
    {"bad_toml", "fader.toml", "[[node]]", "[[node]", ""},
    {"template_value_missing", "shop_menu.toml", "picture = \"ball_swift\"", "pictur = \"ball_swift\"",
     "acBall/Icon: '{picture}' has no value", "texture = \"{picture}\""},
    {"back_missing", "pause_menu.toml", "back = \"Panel/ResumeButton\"", "back = \"Panel/Resume\"",
     "back 'Panel/Resume' is no node below it"},
    {"slider_range_upside_down", "settings_menu.toml", "max_value = 2.0", "max_value = 0.2",
     "max_value must be above min_value"},
    {"slider_flag_not_a_flag", "settings_menu.toml", "whole_numbers = true", "whole_numbers = 1",
     "whole_numbers must be true or false"},
    {"missing_file", "canvas.toml", "\"pause_menu.toml\",", "\"pause_menus.toml\",",
     "screens lists 'pause_menus.toml', which is not a file"},
};

class BrokenScreenFile : public ::testing::TestWithParam<Mistake> {
 protected:
  void SetUp() override {
    engine::log::init(true);
    dir = freshTestDir(std::string("broken-") + GetParam().name);
    fs::create_directories(dir / "ui");
    const std::string shipped = readFile(kUiSource / GetParam().file);
    const auto at = shipped.find(GetParam().find);
    // Keeps the table in step with the assets: when a shipped file is edited, its row fails here
    // with a clear message instead of testing an undamaged copy.
    ASSERT_NE(at, std::string::npos) << "the shipped file no longer holds: " << GetParam().find;
    // Taken from the shipped text, since the search text is gone from the broken one. The number
    // holds for both because the replacement stays on its line.
    line = lineOf(shipped, GetParam().lineOf ? GetParam().lineOf : GetParam().find);
    std::string broken = shipped;
    // The two texts may differ in length: size = [400, 112] is 17 characters and gives way to the
    // 13 of size = "wide".
    broken.replace(at, std::string(GetParam().find).size(), GetParam().replace);
    std::ofstream(dir / "ui" / GetParam().file) << broken;
    // The asset folders are searched with this one first: it overrides just the broken file.
    ::setenv("KESTRUNE_ASSETS", dir.c_str(), 1);
  }
  // GoogleTest calls this even when SetUp failed. The variable belongs to the whole process, so
  // leaving it set would point later tests at a deleted folder.
  void TearDown() override {
    ::unsetenv("KESTRUNE_ASSETS");
    fs::remove_all(dir);
  }
  [[nodiscard]] std::string expectedStart() const {
    return "ui/" + std::string(GetParam().file) + ": line " + std::to_string(line) + ": ";
  }

  fs::path dir;
  int line = 0;
};

TEST_P(BrokenScreenFile, IsReportedWithItsFileAndLine) {
  const auto errors = scene::checkGameContent();
  ASSERT_FALSE(errors.empty());
  // Place and message must match in the same error; further errors beside it are allowed.
  bool found = false;
  for (const std::string& e : errors)
    found = found || (e.starts_with(expectedStart()) && e.find(GetParam().message) != std::string::npos);
  EXPECT_TRUE(found) << "expected '" << expectedStart() << "..." << GetParam().message << "' among:\n" << joined(errors);
}

// One bad file holds back all screens, not just its own: MainMenu must be absent even when the
// mistake is in fader.toml.
TEST_P(BrokenScreenFile, BuildsNoScreenButStillTheCanvas) {
  engine::Scene scene;
  scene::buildUiContent(scene);
  // Holds also for the rows that damage canvas.toml itself.
  EXPECT_NE(scene.findNode("Canvas"), nullptr);
  EXPECT_EQ(scene.findNode("MainMenu"), nullptr);
  EXPECT_EQ(scene.findNode("ScreenFade"), nullptr);
}

// Uses the row's name in place of an index, so a test ends in /unknown_key rather than /0 and can
// be picked by a filter.
INSTANTIATE_TEST_SUITE_P(Mistakes, BrokenScreenFile, ::testing::ValuesIn(kMistakes),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(BrokenScreenFiles, TheGameRefusesToStartAndSaysWhere) {
  const fs::path dir = freshTestDir("refuse");
  fs::create_directories(dir / "ui");
  const std::string shipped = readFile(kUiSource / "main_menu.toml");
  std::string broken = shipped;
  // The length is counted in bytes, as replace needs it; the Chinese label takes several bytes for
  // each character.
  broken.replace(broken.find("label = \"开始游戏\""), std::string("label = \"开始游戏\"").size(), "lable = \"开始游戏\"");
  std::ofstream(dir / "ui" / "main_menu.toml") << broken;
  // The command goes through a shell, and the single quotes keep a path with spaces as one
  // argument.
  const auto quoted = [](const fs::path& p) { return "'" + p.string() + "'"; };
  // KESTRUNE_ASSETS is set for this one command only, so nothing has to be undone in the test
  // process.
  const std::string command = "KESTRUNE_ASSETS=" + quoted(dir) + " " + quoted(KESTRUNE_EXE) +
                              " --headless --seconds 1 --data-dir " + quoted(dir) + " --config " +
                              quoted(dir / "none.toml") + " 2>" + quoted(dir / "stderr.txt") + " >/dev/null";
  // This is a wait status, not the exit code; WEXITSTATUS means something only once WIFEXITED has
  // confirmed a normal exit.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string err = readFile(dir / "stderr.txt");
  // The line number comes from the shipped text, where the correct spelling still stands; the
  // misspelt key sits on the same line.
  const std::string where = "ui/main_menu.toml: line " + std::to_string(lineOf(shipped, "label = \"开始游戏\"")) +
                            ": MainMenu/Panel/StartButton: unknown key 'lable'";
  // Searched for anywhere in the output, so a log prefix or other messages around it do no harm.
  EXPECT_NE(err.find(where), std::string::npos) << err;
  fs::remove_all(dir);
}

}  // namespace
