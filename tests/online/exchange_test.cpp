// The gift-code screen in the whole game, headless, against the stand-in services: the checks and
// their messages, the request body, the reply's lives and message, and the failures' fallbacks.
#include <gmock/gmock.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/application.h"
#include "platform/core/log.h"
#include "platform/net/net_test_support.h"
#include "platform/net/reachability.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/text.h"
#include "services/services.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using standin::Mode;
using standin::Service;

constexpr const char* kCodePath = "ExchangeMenu/Panel/Code/Text";

struct GameOptions {
  std::string market = "oppo";
  std::string user = "";  // announced by the host at start-up when not empty
};

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::log::init(true); }

  void TearDown() override {
    game.reset();
    services.stop();
  }

  void startGame(const GameOptions& options = {}) {
    ASSERT_TRUE(services.start()) << services.error();
    const auto config = dir.path() / "config.toml";
    std::ofstream out(config);
    out << "[services]\n";
    for (auto region : standin::kRegions) out << region << " = \"" << services.regionUrl(region) << "\"\n";
    out << "ip_location_url = \"" << services.ipLocationUrl() << "\"\n"
        << "ip_location_key = \"0123456789abcdef0123456789abcdef\"\n"
        << "total_timeout = 5.0\n"
        << "[network]\nreachable = \"yes\"\n"
        << "[host]\nmarket = \"" << options.market << "\"\n"
        << "user = '" << options.user << "'\n";
    out.close();
    app::Options appOptions;
    appOptions.headless = true;
    appOptions.dataDir = dir.path() / "data";
    appOptions.configFile = config;
    game = std::make_unique<app::Application>(appOptions);
    ASSERT_TRUE(mainMenuIsBack());
  }

  json command(const std::string& line) { return json::parse(game->console().execute(line)); }
  json snapshot() { return command("snapshot"); }
  engine::KeyValueStore& store() { return game->store(); }

  // Frames until `done` holds; the network answers on the wall clock, so frames wait a little.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      game->frame();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  void runSeconds(float seconds) { game->runFrames(std::lround(seconds / app::Application::kHeadlessFrameTime)); }

  // The main menu is current and the screen cover has gone.
  bool mainMenuIsBack() {
    return runUntil([&] {
      const json now = snapshot();
      return now["currentScreen"] == "MainMenu" && now["fader"]["active"] == false;
    });
  }

  void openExchange() {
    ASSERT_TRUE(mainMenuIsBack());
    ASSERT_EQ(command("click MainMenu/Panel/GiftButton")["target"], "MainMenu/Panel/GiftButton");
    ASSERT_TRUE(runUntil([&] { return snapshot()["currentScreen"] == "ExchangeMenu"; }));
    runSeconds(1.1f);  // the screen has finished fading in
  }
  // Puts `code` in the code label, as the entry shows what was typed, and presses the button.
  void confirm(const std::string& code) {
    auto* label = game->scene().findNode(kCodePath)->getComponent<engine::ui::Text>();
    label->setText(code);
    ASSERT_EQ(command("click ExchangeMenu/Panel/ConfirmButton")["target"], "ExchangeMenu/Panel/ConfirmButton");
  }
  std::vector<std::string> codeChecks() {
    std::vector<std::string> bodies;
    for (const auto& request : services.requests()) {
      if (request.path.ends_with("/v1/validatecode/")) bodies.push_back(request.body);
    }
    return bodies;
  }
  std::string popupText() { return snapshot()["popup"]["text"]; }
  // Waits for the reply step: the popup shows `message`.
  bool replyShows(const std::string& message) {
    return runUntil([&] { return popupText() == message; });
  }
  // After a code was sent: the screen closed and the main menu came back behind the cover.
  void expectBackInMainMenu() {
    EXPECT_TRUE(mainMenuIsBack());
    EXPECT_EQ(snapshot()["state"], "InMenus");
  }

  standin::Services services{standin::Config{}};
  TestDir dir{"exchange"};
  std::unique_ptr<app::Application> game;
};

TEST_F(ExchangeTest, MalformedCodesAndNoNetworkKeepTheScreenAndSendNothing) {
  startGame();
  openExchange();
  EXPECT_EQ(game->scene().findNode(kCodePath)->getComponent<engine::ui::Text>()->text(), "");
  struct Case {
    const char* typed;
    bool reachable;
    const char* message;
  };
  const Case cases[] = {
      {"", true, "礼包码不能为空"},
      {" \u3000\t\n", true, "礼包码不能为空"},
      {"\u3000ABCDE ", true, "礼包码位数小于6位"},  // five characters once trimmed
      {"  AB\u3000C  ", true, "礼包码位数小于6位"},
      {"ABCDEFG", true, "礼包码多于6位"},
      {"😀😀😀😀", true, "礼包码多于6位"},  // eight UTF-16 units
      {"ABC", false, "礼包码位数小于6位"},   // the length is checked before the network
      {"GIFT01", false, "当前网络不可用"},
  };
  auto* reachability = game->scene().service<engine::net::Reachability>();
  ASSERT_NE(reachability, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    reachability->setSetting(c.reachable ? engine::net::ReachabilitySetting::Yes
                                         : engine::net::ReachabilitySetting::No);
    confirm(c.typed);
    EXPECT_TRUE(runUntil([&] { return popupText() == c.message; }, 2s)) << popupText();
    runSeconds(1.2f);
    EXPECT_EQ(snapshot()["currentScreen"], "ExchangeMenu");
  }
  EXPECT_TRUE(codeChecks().empty());
  EXPECT_EQ(store().getInt("life", -1), -1);
}

TEST_F(ExchangeTest, AcceptedCodesAddSixLivesEach) {
  startGame();
  openExchange();
  confirm(" GIFT01\u3000");
  expectBackInMainMenu();
  ASSERT_TRUE(replyShows("恭喜，兑换成功"));
  EXPECT_EQ(store().getInt("life", -1), 9);  // 3 by default, never written before
  ASSERT_EQ(codeChecks().size(), 1u);
  EXPECT_EQ(codeChecks()[0], R"({"name":"oppo_lumo_newuser","code":"GIFT01"})");

  // The same code again is refused by the service, and its message is shown.
  openExchange();
  confirm("GIFT01");
  ASSERT_TRUE(replyShows("礼包码已被使用"));
  EXPECT_EQ(store().getInt("life", -1), 9);

  openExchange();
  EXPECT_EQ(game->scene().findNode(kCodePath)->getComponent<engine::ui::Text>()->text(), "");
  confirm("GIFT02");
  ASSERT_TRUE(replyShows("恭喜，兑换成功"));
  EXPECT_EQ(store().getInt("life", -1), 15);
  EXPECT_EQ(json::parse(command("store").dump())["life"], 15);
}

TEST_F(ExchangeTest, AnAcceptedCodeAtTheMostLivesKeepsThemAtTheMost) {
  startGame();
  store().setInt("life", 2147483645);
  openExchange();
  confirm("GIFT03");
  ASSERT_TRUE(replyShows("恭喜，兑换成功"));
  EXPECT_EQ(store().getInt("life", -1), 2147483647) << "lives never wrap to negative";
}

TEST_F(ExchangeTest, WithoutAChannelTheBodyNamesNoPack) {
  startGame(GameOptions{.market = ""});
  openExchange();
  confirm("AB C12");  // six characters with an inner blank go as they are
  ASSERT_TRUE(replyShows("礼包不存在"));
  ASSERT_EQ(codeChecks().size(), 1u);
  EXPECT_EQ(codeChecks()[0], R"({"name":"","code":"AB C12"})");
  EXPECT_EQ(store().getInt("life", -1), -1);
  expectBackInMainMenu();
}

TEST_F(ExchangeTest, FailedCheckShowsTheFallbackMessageAndGivesNothing) {
  startGame();
  services.setMode(Service::ValidateCode, Mode::Fail);
  openExchange();
  confirm("GIFT01");
  expectBackInMainMenu();
  ASSERT_TRUE(replyShows("服务君休息片刻"));
  EXPECT_EQ(store().getInt("life", -1), -1);
}

TEST_F(ExchangeTest, ReplyThatIsNotJsonEndsSilently) {
  startGame();
  services.setMode(Service::ValidateCode, Mode::Garbage);
  openExchange();
  confirm("GIFT01");
  expectBackInMainMenu();
  ASSERT_TRUE(runUntil([&] { return snapshot()["online"]["inFlight"] == 0; }));
  runSeconds(0.5f);
  EXPECT_EQ(popupText(), "");
  EXPECT_EQ(store().getInt("life", -1), -1);
}

TEST_F(ExchangeTest, CloseReturnsToTheMainMenu) {
  startGame();
  openExchange();
  ASSERT_EQ(command("click ExchangeMenu/Panel/CloseButton")["target"], "ExchangeMenu/Panel/CloseButton");
  expectBackInMainMenu();
  EXPECT_TRUE(codeChecks().empty());
}

TEST_F(ExchangeTest, HostUserIsRegisteredAtStartUpAndShownInTheSnapshot) {
  startGame(GameOptions{.user = R"({"userId":"local-player"})"});
  ASSERT_TRUE(runUntil([&] { return snapshot()["online"]["userId"] != ""; }));
  const json online = snapshot()["online"];
  EXPECT_EQ(online["adcode"], "11");
  EXPECT_EQ(online["userId"], store().getString("_id"));
  EXPECT_EQ(online["inFlight"], 0);
}

}  // namespace
