// The windowed game under Xvfb: what a crash looks like, and where the info banner and the main
// menu's controls sit against each other and against the ball.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "picture.h"
#include "windowed_fixture.h"
#include "xvfb.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // window pixels from the top left
  [[nodiscard]] float height() const { return y1 - y0; }
  [[nodiscard]] bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box box(const Json& answer) {
  const Json& r = answer.at("rect");
  return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
}

std::string str(const Box& b) {
  std::ostringstream s;
  s << "[" << b.x0 << ", " << b.y0 << ", " << b.x1 << ", " << b.y1 << "]";
  return s.str();
}

class GameFeel : public WindowedGameFixture {
 protected:
  // Every control of the screens below `roots`, with its rectangle.
  static std::vector<std::pair<std::string, Box>> controls(ChildProcess& game, std::initializer_list<const char*> roots) {
    std::vector<std::pair<std::string, Box>> out;
    for (const char* root : roots) {
      const Json list = game.send(std::string("controls ") + root);
      EXPECT_TRUE(list.contains("controls")) << list.dump();
      for (const Json& path : list.value("controls", Json::array())) {
        const Json r = game.send("uirect " + path.get<std::string>());
        if (r.contains("rect")) out.emplace_back(path.get<std::string>(), box(r));
      }
    }
    return out;
  }
};

// The veil a flash lays over the frame: its colour and how opaque it is at the moment of a shot.
struct Veil {
  float r = 0, g = 0, b = 0, a = 0;
  [[nodiscard]] float over(float value, float veil) const { return (1.0f - a) * value + a * veil; }
};

// The scene's luma under a flash: the veil taken off again.
float unveiledLuma(const Picture& p, int x, int y, const Veil& v) {
  const float k = 1.0f / std::max(1.0f - v.a, 0.05f);
  const float r = (p.at(x, y, 0) - v.a * v.r) * k, g = (p.at(x, y, 1) - v.a * v.g) * k, b = (p.at(x, y, 2) - v.a * v.b) * k;
  return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

// Mean luma of the scene in `r` (the ball's own place left out), the flash taken off.
double unveiledMean(const Picture& p, const Veil& v, Picture::Region r, const Box& ball) {
  double sum = 0;
  long n = 0;
  for (int y = std::max(0, r.y0); y < std::min(p.height, r.y1); ++y)
    for (int x = std::max(0, r.x0); x < std::min(p.width, r.x1); ++x) {
      if (x >= ball.x0 && x < ball.x1 && y >= ball.y0 && y < ball.y1) continue;
      sum += unveiledLuma(p, x, y, v);
      ++n;
    }
  return n ? sum / static_cast<double>(n) : 0.0;
}

double meanLuma(const Picture& p) {
  double sum = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) sum += p.luma(x, y);
  return sum / (static_cast<double>(p.width) * p.height);
}

TEST_F(GameFeel, ACrashFlashesInColourAndBurstsTheBallWhereItHit) {
  Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "Xvfb could not start (is the xvfb package installed?); the render test needs it";
  auto game = launch(xvfb.display());
  ASSERT_TRUE(game->send("wait 2.5").contains("frame")) << errors();
  ASSERT_EQ(game->send("click MainMenu/Panel/StartButton")["target"], "MainMenu/Panel/StartButton");
  for (int i = 0; i < 100 && game->send("snapshot")["state"] != "Playing"; ++i) game->send("wait 0.1");
  ASSERT_EQ(game->send("snapshot")["state"], "Playing");
  const fs::path shot1 = dir / "crash-0.1.png", shot5 = dir / "crash-0.5.png";
  // Nobody steers: the ball runs into the first obstacle in its way.
  bool crashed = false;
  for (int i = 0; i < 2000 && !crashed; ++i) {
    game->send("step 1");
    crashed = game->send("snapshot")["player"].value("crashed", false);
  }
  ASSERT_TRUE(crashed) << "the ball never crashed: " << game->send("snapshot").dump();
  const Json ballAnswer = game->send("worldrect PlayerRoot/Player");
  ASSERT_TRUE(ballAnswer["rect"].is_array()) << "the ball is out of view: " << ballAnswer.dump() << " "
                                             << game->send("node PlayerRoot/Player/CameraRig/MainCamera").dump() << " "
                                             << game->send("snapshot").dump();
  const Box ball = box(ballAnswer);
  const Json flash = game->send("node ScreenFade");
  std::vector<Veil> veils;
  const fs::path shotLate = dir / "crash-1.4.png";
  for (const auto& [wait, file] : {std::pair{"0.1", shot1}, std::pair{"0.4", shot5}, std::pair{"0.9", shotLate}}) {
    game->send(std::string("wait ") + wait);
    ASSERT_EQ(game->send("screenshot " + file.string()), Json({{"ok", true}}));
    const Json fader = game->send("snapshot")["fader"];
    const auto& c = flash["color"];
    veils.push_back({c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                     fader.value("active", false) ? fader.value("alpha", 0.0f) * c[3].get<float>() : 0.0f});
  }
  const Json snapshot = game->send("snapshot");
  ASSERT_EQ(game->send("quit"), Json({{"ok", true}}));
  EXPECT_EQ(game->wait(), 0);

  // The flash is a light in the section's colour, not the black cover.
  const auto& c = flash["color"];
  EXPECT_GT(c[0].get<float>() + c[1].get<float>() + c[2].get<float>(), 1.2f) << flash.dump();
  EXPECT_LT(c[3].get<float>(), 0.9f) << "a flash that hides the crash: " << flash.dump();
  EXPECT_EQ(snapshot["state"], "Dead");

  const Picture shots[2] = {Picture::load(shot1.string()), Picture::load(shot5.string())};
  for (int i = 0; i < 2; ++i) {
    const Picture& p = shots[i];
    ASSERT_FALSE(p.empty()) << (i ? shot5 : shot1);
    SCOPED_TRACE(i ? "0.5 s" : "0.1 s");
    EXPECT_GT(meanLuma(p), 0.15) << "a dark frame";
    EXPECT_GT(p.brightShare(p.whole(), 0.6f), 0.05);
    EXPECT_GT(p.lumaDeviation(p.whole()), 0.08) << "a uniform frame: the game is hidden";
    // The ball, still drawn where it crashed.
    const Picture::Region onBall{static_cast<int>(ball.x0), static_cast<int>(ball.y0), static_cast<int>(ball.x1),
                                 static_cast<int>(ball.y1)};
    EXPECT_GT(p.brightShare(onBall, 0.5f), 0.1) << "no ball at " << str(ball);
  }
  // The tunnel stands still after a crash, and the debris is drawn additively: around the ball the
  // scene is brighter while the debris flies than at 1.4 s, when it has spread and faded (a mean
  // over the place, so the camera's shake hardly counts).
  const Picture late = Picture::load(shotLate.string());
  ASSERT_FALSE(late.empty());
  const float w = ball.x1 - ball.x0;
  const Picture::Region around{static_cast<int>(ball.x0 - 1.5f * w), static_cast<int>(ball.y0 - 2.0f * w),
                               static_cast<int>(ball.x1 + 1.5f * w), static_cast<int>(ball.y1)};
  const double after = unveiledMean(late, veils[2], around, ball);
  for (int i = 0; i < 2; ++i) {
    const double flying = unveiledMean(shots[i], veils[static_cast<std::size_t>(i)], around, ball);
    EXPECT_GT(flying, after + 0.08) << (i ? "0.5 s" : "0.1 s") << ": no debris about the ball (" << flying
                                    << " there against " << after << " once it has gone)";
  }
}

// The banner against every control on screen, over each screen a notice can show on.
TEST_F(GameFeel, TheBannerCoversNoControlOnAnyScreen) {
  Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "Xvfb could not start (is the xvfb package installed?); the render test needs it";
  auto game = launch(xvfb.display());
  ASSERT_TRUE(game->send("wait 2.5").contains("frame")) << errors();

  // Each stage: how to get there, then a notice, then the banner against what is on screen.
  struct Stage {
    const char* name;
    std::vector<std::string> steps;
  };
  const std::vector<Stage> stages = {
      {"main menu", {}},
      {"shop", {"click MainMenu/Panel/ShopButton", "wait 1.8"}},
      {"gift codes", {"click ShopMenu/Panel/BackButton", "wait 1.8", "click MainMenu/Panel/GiftButton", "wait 1.8"}},
      {"run", {"click ExchangeMenu/Panel/CloseButton", "wait 1.8", "click MainMenu/Panel/StartButton", "until Playing"}},
      // The run's notice stays: a pause freezes it where it stands. Soon, before the ball meets
      // an obstacle (nobody steers).
      {"pause", {"click HUD/PauseButton", "until Paused", "wait 0.4"}},
      {"continue", {"click PauseMenu/Panel/ResumeButton", "wait 0.5", "crash", "until ContinueMenu",
                    "wait 0.6"}},
      {"run over", {"click ContinueMenu/Panel/GiveUpButton", "until RestartMenu", "wait 0.6"}},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    for (const std::string& step : stage.steps) {
      // Real frames under a loaded machine run late: wait for the state or screen itself.
      if (step.starts_with("until ")) {
        const std::string what = step.substr(6);
        bool reached = false;
        for (int i = 0; i < 100 && !reached; ++i) {
          const Json s = game->send("snapshot");
          reached = s["state"] == what || s["currentScreen"] == what;
          if (!reached) game->send("wait 0.1");
        }
        ASSERT_TRUE(reached) << "never reached " << what << ": " << game->send("snapshot").dump();
        continue;
      }
      if (step == "crash") {
        bool crashed = false;
        for (int i = 0; i < 3000 && !crashed; ++i) {
          game->send("step 1");
          crashed = game->send("snapshot")["player"].value("crashed", false);
        }
        ASSERT_TRUE(crashed) << "the ball never crashed";
        continue;
      }
      const Json answer = game->send(step);
      ASSERT_FALSE(answer.contains("error")) << step << ": " << answer.dump();
    }
    if (std::string(stage.name) != "pause") {
      game->send("info 水晶不足，再跑一局吧");
      game->send("wait 0.4");
    }
    const Box banner = box(game->send("uirect InfoPopup"));
    int checked = 0;
    for (const auto& [path, control] : controls(*game, {"Canvas"})) {
      if (!game->send("node " + path).value("activeInHierarchy", false)) continue;
      ++checked;
      EXPECT_FALSE(banner.overlaps(control)) << "the banner " << str(banner) << " covers " << path << " " << str(control);
    }
    EXPECT_GT(checked, 0) << "no control on screen";
    // High on the screen, clear of the tunnel ahead (the middle of the picture).
    EXPECT_LT(banner.y1, 960 * 0.3f) << str(banner);
  }
  ASSERT_EQ(game->send("quit"), Json({{"ok", true}}));
  EXPECT_EQ(game->wait(), 0);
}

// At the sizes of small and common phones: links big enough to read and hit, and the ball resting
// below the controls whatever the menu tunnel's bend does to the camera.
TEST_F(GameFeel, TheMainMenuKeepsItsLinksReadableAndTheBallOffTheControls) {
  Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "Xvfb could not start (is the xvfb package installed?); the render test needs it";
  const struct {
    const char* size;
    float height;
  } sizes[] = {{"360x640", 640.0f}, {"540x960", 960.0f}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.size);
    auto game = launch(xvfb.display(), size.size);
    ASSERT_TRUE(game->send("wait 2.5").contains("frame")) << errors();
    const float pxPerUnit = size.height / 1280.0f;
    const auto menu = controls(*game, {"MainMenu"});
    ASSERT_GE(menu.size(), 8u);
    for (const char* link : {"PrivacyButton", "AgreementButton", "AgeNoticeButton", "MoreGamesButton"}) {
      const std::string path = std::string("MainMenu/Panel/") + link;
      const Box target = box(game->send("uirect " + path));
      EXPECT_GE(target.height(), 44.0f) << path << " " << str(target);
      const Json label = game->send("node " + path + "/Text");
      EXPECT_GE(label.value("fontSize", 0) * pxPerUnit, 14.0f) << label.dump();
    }
    for (int sample = 0; sample < 4; ++sample) {
      const Box ball = box(game->send("worldrect PlayerRoot/Player"));
      for (const auto& [path, control] : menu)
        EXPECT_FALSE(ball.overlaps(control)) << "the ball " << str(ball) << " covers " << path << " " << str(control);
      game->send("wait 0.8");
    }
    ASSERT_EQ(game->send("quit"), Json({{"ok", true}}));
    EXPECT_EQ(game->wait(), 0);
  }
}

}  // namespace
