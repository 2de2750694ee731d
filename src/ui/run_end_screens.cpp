/*
 * Shows the end of a run as numbers that count up and then swell for a moment. Awake finds the
 * labels by path and keeps handles that may be empty. A forward Show reads the store and, for the
 * run-over screen, the level, then starts tweens that write the labels and kick them on
 * completion. Any other direction starts no tweens and goes straight to the base Show. The tweens
 * run on after Show returns, so their callbacks hold handles and test them instead of keeping raw
 * pointers.
 */
#include "ui/run_end_screens.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "facade/game_facade.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_group.h"
#include "rules/constants.h"
#include "rules/saved_keys.h"
#include "tunnel/level_manager.h"
#include "tween/handle_tweens.h"
#include "ui/component_at.h"

namespace Varnel::Kestrune {
namespace {

using Ambervale::Scripts::Constants;
using SimpleTween::Easing;
using SimpleTween::SimpleTweener;

constexpr float kCountSeconds = 0.5f;

void setOpacity(const engine::Handle<engine::ui::UIGroup>& g, float a) {
  if (g) g->alpha = a;
}

void setActive(const engine::Handle<engine::ui::Text>& t, bool active) {
  if (t) t->node().setActive(active);
}

// Scale from the present size to `amount` times it and back ("kick").
void kick(engine::Scene& scene, engine::Node* item, float amount, float time) {
  if (!item) return;
  // The target comes from the scale at the moment of the call: at scale 1 with amount 1.5 the peak
  // is 1.5. A second kick started before the first has ended would measure from the scale in
  // between.
  SimpleTween::TweenLocalScale(scene, *item, item->localScale() * amount, time)->Ease(Easing::EaseKick);
}

// The continue screen's lines start hidden: each appears as it is kicked.
void revealAndKick(engine::Scene& scene, engine::Node* item, float amount, float time) {
  if (!item) return;
  item->setActive(true);
  kick(scene, item, amount, time);
}

engine::Node* nodeOf(const engine::Handle<engine::ui::Text>& t) { return t ? &t->node() : nullptr; }

float recordDistance(engine::Scene& scene) {
  auto* store = scene.service<engine::KeyValueStore>();
  return store ? Load(*store, SavedKeys::RecordDistance) : 0.0f;
}

// Without a store the count is Constants::relife_init, not zero, and this number picks which
// layout the continue screen shows.
int savedLives(engine::Scene& scene) {
  auto* store = scene.service<engine::KeyValueStore>();
  return store ? Load(*store, SavedKeys::Life) : Constants::relife_init;
}

}  // namespace

// --- continue screen -----------------------------------------------------------------------

void ContinueMenu::Awake() {
  MenuScreen::Awake();
  normalScreen = componentAt<engine::ui::UIGroup>(node(), "Panel/NormalScreen");
  title = componentAt<engine::ui::Text>(node(), "Panel/NormalScreen/Title");
  desc1 = componentAt<engine::ui::Text>(node(), "Panel/NormalScreen/Desc1");
  desc2 = componentAt<engine::ui::Text>(node(), "Panel/NormalScreen/Desc2");
  desc3 = componentAt<engine::ui::Text>(node(), "Panel/NormalScreen/Desc3");
  buyText = componentAt<engine::ui::Text>(node(), "Panel/Confirm/Text");
  setActive(desc1, false);
  setActive(desc2, false);
  setActive(desc3, false);
}

void ContinueMenu::Show(float fade, TransitionDirection direction, Callback callback) {
  if (direction == TransitionDirection::Forward) {
    const int n = savedLives(scene());
    setOpacity(normalScreen, 1.0f);
    engine::Handle<ContinueMenu> self(this);
    auto zero = [] { return 0.0f; };
    auto zeroInt = [] { return 0; };

    // The tweened value is ignored; the tween serves as a timer. It ends 0.2 + 0.5 = 0.7 s after
    // Show, the same moment as the description lines, so all of them are kicked together.
    SimpleTweener::AddTween<float>(
        scene(), zero,
        [t = title](float) {
          if (t) t->setText(Constants::ContinueTitle);
        },
        1.0f, kCountSeconds)
        ->Delay(0.2f)
        .OnCompleted([self] {
          if (self) revealAndKick(self->scene(), nodeOf(self->title), kKickAmount, 0.3f);
        });

    // The prefix is kept as a view until the tween ends, so whatever is passed must outlive it, as
    // static constants do; a temporary string would dangle. The label is revealed only on
    // completion, with the last value written.
    auto countInto = [&](engine::Handle<engine::ui::Text> label, std::string_view prefix, int end) {
      SimpleTweener::AddTween<int>(
          scene(), zeroInt,
          [label, prefix](int v) {
            if (label)
              label->setText(fmt::format("{}{}{}", prefix, v, Constants::ContinueDescSuffix));
          },
          end, kCountSeconds)
          ->Delay(0.2f)
          .OnCompleted([self, label] {
            if (self) revealAndKick(self->scene(), nodeOf(label), kKickAmount, 0.3f);
          });
    };
    if (n >= 1) {
      countInto(desc1, Constants::ContinueDesc1, Constants::relife_cost);
      countInto(desc2, Constants::ContinueDesc2, n);
      if (buyText) buyText->setText(Constants::ContinueYes);
      setActive(desc3, false);
    }
    // The first line is reused for the message without lives and counts from 0 to n, so with n = 0
    // it reads 0 throughout. The second line is switched off because an earlier show with lives
    // may have revealed it.
    if (n <= 0) {
      countInto(desc1, Constants::ContinueDesc3, n);
      setActive(desc2, false);
    }
    // With no life to spend the continue button does nothing: it says so by looking dimmed and
    // the focus passes it by.
    if (engine::Node* confirm = node().find("Panel/Confirm"))
      if (auto* button = confirm->getComponent<engine::ui::Button>()) button->interactable = n >= 1;
  }
  MenuScreen::Show(fade, direction, std::move(callback));
}

// --- run-over screen -----------------------------------------------------------------------

std::string RestartMenu::metresText(float metres) {
  // Any fraction rounds up, so a count leaves 0 for 1 at its first step. The whole-number cast
  // keeps a decimal point or exponent out of the text.
  return fmt::format("{}米", static_cast<long long>(std::ceil(static_cast<double>(metres))));
}

void RestartMenu::Awake() {
  MenuScreen::Awake();
  normalScreen = componentAt<engine::ui::UIGroup>(node(), "Panel/NormalScreen");
  newRecordScreen = componentAt<engine::ui::UIGroup>(node(), "Panel/NewRecordScreen");
  distanceText = componentAt<engine::ui::Text>(node(), "Panel/NormalScreen/DistanceMeters");
  oldRecordText = componentAt<engine::ui::Text>(node(), "Panel/NormalScreen/RecordMeters");
  newRecordText = componentAt<engine::ui::Text>(node(), "Panel/NewRecordScreen/NewRecordMeters");
  if (engine::Node* cont = node().find("Panel/ContinueButton")) cont->setActive(false);
}

void RestartMenu::Show(float fade, TransitionDirection direction, Callback callback) {
  if (direction == TransitionDirection::Forward) {
    // The distance is read once here, so the end of the count stays fixed even if the level moves
    // on. Without a level it counts to 0.
    const auto* level = GameFacade::LevelManager();
    const float d = level ? level->zOffset : 0.0f;
    const float r = recordDistance(scene());
    engine::Handle<RestartMenu> self(this);
    auto zero = [] { return 0.0f; };
    auto countInto = [&](engine::Handle<engine::ui::Text> label, float end, float delay, float kickTime) {
      SimpleTweener::AddTween<float>(
          scene(), zero,
          [label](float v) {
            if (label) label->setText(metresText(v));
          },
          end, kCountSeconds)
          ->Delay(delay)
          .OnCompleted([self, label, kickTime] {
            if (self) kick(self->scene(), nodeOf(label), kKickAmount, kickTime);
          });
    };
    // Exact float equality works only while the record is stored unrounded: a run of 812.4 must
    // load back as the same float. A run that merely equals the old record also gets this layout.
    if (d == r) {  // this run set the record (the game flow stored the same value)
      setOpacity(normalScreen, 0.0f);
      setOpacity(newRecordScreen, 1.0f);
      countInto(newRecordText, r, 0.2f, 0.5f);
    } else {
      // Both groups are set in either case, since the previous show may have left the other layout
      // visible.
      setOpacity(normalScreen, 1.0f);
      setOpacity(newRecordScreen, 0.0f);
      // The counts are staggered: the distance stops at 0.2 + 0.5 = 0.7 s and the record at 0.5 +
      // 0.5 = 1.0 s, so the distance's 0.3 s kick is over as the record's begins.
      countInto(distanceText, d, 0.2f, 0.3f);
      countInto(oldRecordText, r, 0.5f, 0.3f);
    }
  }
  MenuScreen::Show(fade, direction, std::move(callback));
}

}  // namespace Varnel::Kestrune
