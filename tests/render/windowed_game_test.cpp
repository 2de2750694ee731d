// The windowed game under Xvfb, driven through its console: screenshots in the menus and during a
// run, and what they must show.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/store/key_value_store.h"
#include "picture.h"
#include "windowed_fixture.h"
#include "xvfb.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class WindowedGame : public WindowedGameFixture {
 protected:
  static Picture::Region region(const Json& answer) {
    const auto& r = answer["rect"];
    return {static_cast<int>(r[0].get<float>()) + 2, static_cast<int>(r[1].get<float>()) + 2,
            static_cast<int>(r[2].get<float>()) - 2, static_cast<int>(r[3].get<float>()) - 2};
  }
};

TEST_F(WindowedGame, WithoutADisplayItSaysHowToRunHeadlessAndExitsWithStatusTwo) {
  ChildProcess game({KESTRUNE_EXE, "--data-dir", dir.string(), "--config", (dir / "none.toml").string()},
                    {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, (dir / "stderr.txt").string());
  game.closeInput();
  EXPECT_EQ(game.wait(), 2);
  const std::string err = errors();
  EXPECT_NE(err.find("--headless"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line:\n" << err;
}

TEST_F(WindowedGame, ShowsTheTunnelAndTheMenuThenTheHudDuringARun) {
  Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "Xvfb could not start (is the xvfb package installed?); the render test needs it";
  auto game = launch(xvfb.display());
  const fs::path menuShot = dir / "menu.png", runShot = dir / "run.png";

  // The menus, once the fader has uncovered them and the intro has shown the buttons.
  ASSERT_TRUE(game->send("wait 2.5").contains("frame")) << errors();
  ASSERT_EQ(game->send("screenshot " + menuShot.string()), Json({{"ok", true}})) << errors();
  const Json button = game->send("uirect MainMenu/Panel/StartButton");
  ASSERT_TRUE(button.contains("rect")) << button.dump();
  const Json label = game->send("node MainMenu/Panel/StartButton/Text");
  ASSERT_TRUE(label.contains("color")) << label.dump();

  // A run, with the HUD slid in.
  ASSERT_EQ(game->send("click MainMenu/Panel/StartButton")["target"], "MainMenu/Panel/StartButton");
  game->send("wait 3");
  ASSERT_EQ(game->send("snapshot")["state"], "Playing");
  ASSERT_EQ(game->send("screenshot " + runShot.string()), Json({{"ok", true}}));
  const Json hud = game->send("uirect HUD/DistancePanel");
  ASSERT_TRUE(hud.contains("rect")) << hud.dump();
  ASSERT_EQ(game->send("quit"), Json({{"ok", true}}));
  EXPECT_EQ(game->wait(), 0);

  const Picture menu = Picture::load(menuShot.string()), run = Picture::load(runShot.string());
  ASSERT_EQ(menu.width, 540);
  ASSERT_EQ(menu.height, 960);
  ASSERT_EQ(run.width, 540);
  for (const Picture* p : {&menu, &run}) {
    // The tunnel: bright grid lines against the fog, and a picture far from uniform.
    EXPECT_GT(p->brightShare(p->whole(), 0.6f), 0.01);
    EXPECT_GT(p->lumaDeviation(p->whole()), 0.08);
  }
  // The start button's caption in its text colour.
  const Picture::Region b = region(button);
  ASSERT_GT(b.x1 - b.x0, 50);
  const auto c = label["color"];
  EXPECT_GT(menu.countColour(b, c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), 0.08f), 60)
      << "no pixels of the caption's colour inside the start button";
  // Where the HUD's distance readout sits, the run's picture is not the menu's.
  EXPECT_GT(run.difference(menu, region(hud)), 0.05);
}

// The launch: the first frame is the start cover alone (what it hides is not drawn), and the sound
// device, opened after that frame, still comes up, also when the window plays a replay.
TEST_F(WindowedGame, TheFirstFrameIsTheStartCoverAloneAndTheSoundDeviceComesUpAfterIt) {
  Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "Xvfb could not start (is the xvfb package installed?); the render test needs it";
  const fs::path firstShot = dir / "first.png";
  ChildProcess first({KESTRUNE_EXE, "--data-dir", dir.string(), "--config", (dir / "none.toml").string(), "--size",
                      "540x960", "--seconds", "0", "--screenshot", firstShot.string()},
                     {"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"},
                     (dir / "stderr.txt").string());
  first.closeInput();
  ASSERT_EQ(first.wait(), 0) << errors();
  const Picture p = Picture::load(firstShot.string());
  ASSERT_EQ(p.width, 540);
  // The fader's colour, [0, 0, 0.02], over every pixel.
  EXPECT_EQ(p.countColour(p.whole(), 0.0f, 0.0f, 0.02f, 0.01f), 540L * 960L);

  auto game = launch(xvfb.display());
  bool audio = false;
  Json log;
  for (int tries = 0; tries < 10 && !audio; ++tries) {
    ASSERT_TRUE(game->send("wait 0.2").contains("frame")) << errors();
    log = game->send("log 200");
    for (const auto& line : log["lines"]) audio |= line["text"].get<std::string>().find("Audio: driver dummy") != std::string::npos;
  }
  EXPECT_TRUE(audio) << log.dump();
  const fs::path replay = dir / "launch.replay";
  ASSERT_TRUE(game->send("replay save " + replay.string()).value("ok", false));
  ASSERT_EQ(game->send("quit"), Json({{"ok", true}}));
  EXPECT_EQ(game->wait(), 0);

  // A replay in the window is a launch too, and plays with sound.
  ChildProcess watch({KESTRUNE_EXE, "--data-dir", dir.string(), "--config", (dir / "none.toml").string(), "--size",
                      "540x960", "--replay", replay.string(), "--seconds", "0.5"},
                     {"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"},
                     (dir / "stderr.txt").string());
  watch.closeInput();
  ASSERT_EQ(watch.wait(), 0) << errors();
  EXPECT_NE(errors().find("Audio: driver dummy"), std::string::npos) << errors();
}

// The launch's programs, as its start-up trace tells them: the first frame (the start cover alone)
// builds none; the preparing frame builds every one the game draws before drawing, then lets the
// compiler go; no frame after compiles anything.
TEST_F(WindowedGame, TheFirstFrameBuildsNoProgramAndThePreparingFrameBuildsThemAll) {
  Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "Xvfb could not start (is the xvfb package installed?); the render test needs it";
  ChildProcess game({KESTRUNE_EXE, "--data-dir", dir.string(), "--config", (dir / "none.toml").string(), "--size",
                     "540x960", "--seconds", "1"},
                    {"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy", "KESTRUNE_STARTUP_TRACE=1"},
                    (dir / "stderr.txt").string());
  game.closeInput();
  ASSERT_EQ(game.wait(), 0) << errors();
  const std::string log = errors();
  const auto at = [&](const std::string& text) { return log.find(text); };
  const auto shown = at("First frame drawn"), full = at("First full frame drawn"), released = at("shader compiler released");
  ASSERT_NE(shown, std::string::npos) << log;
  ASSERT_NE(full, std::string::npos) << log;
  ASSERT_NE(released, std::string::npos) << log;
  for (const char* name : {"unlit", "lit", "tunnel", "ball", "particle", "ui", "sky", "stars"}) {
    const std::string line = std::string("startup: program ") + name + " built";
    const auto built = at(line);
    ASSERT_NE(built, std::string::npos) << line << "\n" << log;
    EXPECT_GT(built, shown) << line << ": the first frame shows the cover without a program";
    EXPECT_LT(built, released) << line;
    EXPECT_EQ(log.find(line, built + 1), std::string::npos) << line << ": built once";
  }
  EXPECT_LT(released, full) << "let go before the preparing frame draws";
  EXPECT_EQ(log.find("startup: program ", released), std::string::npos) << "nothing compiled after:\n" << log;
}

// Share of the pixels in `r` that are plainly red: the flame ball's body.
double redShare(const Picture& p, Picture::Region r) {
  long n = 0, red = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x, ++n) red += p.at(x, y, 0) > 0.55f && p.at(x, y, 0) - std::max(p.at(x, y, 1), p.at(x, y, 2)) > 0.3f;
  return n ? static_cast<double>(red) / static_cast<double>(n) : 0.0;
}

TEST_F(WindowedGame, TheChosenBallIsWornBehindTheMenuAndInTheRun) {
  // The same game twice: with nothing chosen, and with the red flame ball (shop index 2) bought and
  // chosen in an earlier session. Each on a display of its own: a display whose last client has
  // just left may still be resetting when the next one connects.
  struct Shots {
    Picture menu, run;
  };
  bool noDisplay = false;
  auto play = [&](const std::string& name, bool chosen) {
    Xvfb xvfb;
    if (!xvfb.ok()) {
      noDisplay = true;
      return Shots{};
    }
    const fs::path data = dir / name;
    fs::create_directories(data);
    if (chosen) {
      auto store = engine::KeyValueStore::open(data / "store.sqlite3");
      store->setInt("redBallCount", 1);
      store->setInt("currentBall", 2);
    }
    auto game = launch(xvfb.display(), "540x960", {}, data);
    const fs::path menuShot = data / "menu.png", runShot = data / "run.png";
    EXPECT_TRUE(game->send("wait 2.5").contains("frame")) << errors();
    EXPECT_EQ(game->send("snapshot")["ball"], chosen ? 2 : -1);
    EXPECT_EQ(game->send("screenshot " + menuShot.string()), Json({{"ok", true}}));
    EXPECT_EQ(game->send("click MainMenu/Panel/StartButton")["target"], "MainMenu/Panel/StartButton");
    // Early in the run, well before the first obstacle.
    game->send("wait 1.2");
    const Json s = game->send("snapshot");
    EXPECT_EQ(s["state"], "Playing");
    EXPECT_EQ(s["ball"], chosen ? 2 : -1);
    EXPECT_EQ(game->send("screenshot " + runShot.string()), Json({{"ok", true}}));
    EXPECT_EQ(game->send("quit"), Json({{"ok", true}}));
    EXPECT_EQ(game->wait(), 0);
    return Shots{Picture::load(menuShot.string()), Picture::load(runShot.string())};
  };
  const Shots silver = play("silver", false);
  if (noDisplay) GTEST_SKIP() << "Xvfb could not start (is the xvfb package installed?); the render test needs it";
  const Shots red = play("red", true);
  ASSERT_FALSE(silver.run.empty());
  ASSERT_FALSE(red.run.empty());
  // The ball rides at the bottom of the picture, a little left of the middle.
  const Picture::Region ball{215, 815, 310, 905};
  for (const auto& [what, plain, chosen] : {std::tuple{"menu", &silver.menu, &red.menu}, std::tuple{"run", &silver.run, &red.run}}) {
    EXPECT_LT(redShare(*plain, ball), 0.05) << what << ": the silver ball is not red";
    EXPECT_GT(redShare(*chosen, ball), 0.3) << what << ": the chosen flame ball is red";
  }
}

}  // namespace

namespace {

// A player with only a keyboard: the host's notice closes on Escape without the main menu
// answering it, the focus is drawn, and the exit button closes the window with status 0.
TEST_F(WindowedGame, TheKeysCloseANoticeThenTheExitButtonClosesTheWindow) {
  Xvfb xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << "Xvfb could not start (is the xvfb package installed?); the render test needs it";
  auto game = launch(xvfb.display());
  game->send("wait 1.5");
  ASSERT_EQ(game->send("click MainMenu/Panel/PrivacyButton")["target"], "MainMenu/Panel/PrivacyButton");
  game->send("wait 0.5");
  ASSERT_EQ(game->send("host overlay")["showing"], true);
  game->send("key press escape");
  game->send("wait 0.3");
  EXPECT_EQ(game->send("host overlay")["showing"], false);
  const Json s = game->send("snapshot");
  EXPECT_EQ(s["currentScreen"], "MainMenu") << "Escape went to the notice, not to the menu under it";
  EXPECT_EQ(s["focus"], "MainMenu/Panel/PrivacyButton");
  EXPECT_EQ(game->send("click MainMenu/Panel/ExitButton")["target"], "MainMenu/Panel/ExitButton");
  EXPECT_EQ(game->wait(std::chrono::seconds(20)), 0) << errors();
}

}  // namespace
