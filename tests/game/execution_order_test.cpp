// The frame of the real game steps its components in the order of engine::order::kTable.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game_life.h"
#include "platform/core/component.h"
#include "platform/core/scene.h"

namespace {

struct Step {
  std::string component;
  int value;
};

}  // namespace

TEST_F(GameLife, TheFrameStepsEveryComponentInTheOrderOfTheTable) {
  // With the bot on a run starts by itself, so the run's components step too.
  app::Options o = options();
  o.autoplay = true;
  app = std::make_unique<app::Application>(o);

  std::map<std::string, std::vector<Step>> passes;  // by step name, in the order they ran
  std::map<std::string, int> classes;               // every class that took a step, with its value
  app->scene().observeSteps([&](const engine::Component& c, const char* step) {
    classes[std::string(c.typeName())] = c.executionOrder();
    const std::string name(step);
    if (name == "its frame step" || name == "its late frame step" || name == "its physics step") {
      const engine::order::Entry* entry = engine::order::find(c.typeName());
      passes[name].push_back({std::string(c.typeName()), entry ? entry->value : engine::order::kDefault});
    }
  });
  frames(239);
  passes.clear();  // the passes of one frame of the run
  frames(1);
  app->scene().observeSteps(nullptr);
  ASSERT_EQ(state(), GameState::Playing) << "the bot started a run";

  for (const auto& [name, value] : classes) {
    const engine::order::Entry* entry = engine::order::find(name);
    ASSERT_NE(entry, nullptr) << name << " is missing from engine::order::kTable";
    EXPECT_EQ(entry->value, value) << name << "'s executionOrder() differs from its table entry";
  }

  ASSERT_FALSE(passes["its frame step"].empty());
  for (const auto& [name, steps] : passes) {
    for (std::size_t i = 1; i < steps.size(); ++i)
      ASSERT_LE(steps[i - 1].value, steps[i].value)
          << steps[i - 1].component << " ran before " << steps[i].component << " in " << name;
  }
  // A run's frame in the designed order: the tunnel moves, the game reads it, the bot steers, the
  // ball follows the input, the tweens and the UI animations run; then the camera rig follows late.
  auto expectInOrder = [&](const std::string& pass, const std::vector<std::string>& spine) {
    std::vector<std::string> seen;
    for (const Step& s : passes[pass])
      if (std::find(seen.begin(), seen.end(), s.component) == seen.end()) seen.push_back(s.component);
    long previous = -1;
    for (const std::string& name : spine) {
      const long at = std::find(seen.begin(), seen.end(), name) - seen.begin();
      ASSERT_LT(at, static_cast<long>(seen.size())) << name << " took no " << pass;
      EXPECT_GT(at, previous) << name << " ran too early in " << pass;
      previous = at;
    }
  };
  expectInOrder("its frame step",
                {"LevelManager", "GameManager", "Autoplay", "PlayerControl", "SimpleTweener", "UIAnimator"});
  expectInOrder("its late frame step", {"CameraLookAhead", "CameraShake"});
}
