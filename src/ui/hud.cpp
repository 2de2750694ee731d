/*
 * Writes the distance and speed readouts each frame and animates the panels and touch arrows with
 * tweens. The part handles are filled by Start, or by Show or Hide if one of them is called
 * earlier, and a missing part is skipped. Start sets the group's alpha to 0 and Show fades it in.
 * Show and Hide set the starting values, register tweens and return; the scene's tweener does the
 * moving on later frames.
 */
#include "ui/hud.h"

#include <fmt/format.h>

#include <cmath>

#include "facade/game_facade.h"
#include "platform/core/node.h"
#include "platform/core/platform_info.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_group.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"
#include "tween/handle_tweens.h"
#include "tween/simple_tweener.h"
#include "ui/component_at.h"

namespace Varnel::Kestrune {
namespace {

using SimpleTween::Easing;
using SimpleTween::SimpleTweener;

// One decimal, rounded half away from zero as the readout format does, never "-0.0".
void formatTenths(float value, const char* unit, std::string& out) {
  // Rounding happens here, before formatting: 12.25 becomes 122.5, then 123, and prints as 12.3.
  double tenths = std::round(static_cast<double>(value) * 10.0);
  // A value such as -0.04 rounds to negative zero, which compares equal to 0 and is replaced by
  // plain zero.
  if (tenths == 0.0) tenths = 0.0;
  char buffer[64];
  // Output beyond 63 bytes is cut off; `end` marks where the text stops, so no terminator is
  // needed.
  const auto end = fmt::format_to_n(buffer, sizeof buffer - 1, "{:.1f}{}", tenths / 10.0, unit).out;
  out.assign(buffer, end);
}

// Slides a panel between two anchored positions; a null transform does nothing.
void tweenAnchored(engine::Scene& scene, engine::ui::RectTransform* rt, glm::vec2 from, glm::vec2 to, float seconds,
                   Easing ease, float delay = 0.0f) {
  if (!rt) return;
  // Must come before AddTween, which reads its start value from the current position. It also
  // holds the panel at `from` while a delay runs, since a waiting tween writes nothing.
  rt->setAnchoredPosition(from);
  engine::Handle<engine::ui::RectTransform> h(rt);
  SimpleTweener::AddTween<glm::vec2>(
      scene, [h] { return h ? h->anchoredPosition() : glm::vec2(0.0f); },
      [h](glm::vec2 p) {
        if (h) h->setAnchoredPosition(p);
      },
      to, seconds)
      ->Ease(ease)
      .Delay(delay);
}

}  // namespace

void HUD::formatDistance(float metres, std::string& out) { formatTenths(metres, "米", out); }
void HUD::formatSpeed(float speed, std::string& out) { formatTenths(speed, "米/秒", out); }

void HUD::find() {
  canvasGroup = node().getComponent<engine::ui::UIGroup>();
  using engine::ui::RectTransform;
  distancePanel = componentAt<RectTransform>(node(), "DistancePanel");
  speedPanel = componentAt<RectTransform>(node(), "SpeedPanel");
  distanceText = componentAt<engine::ui::Text>(node(), "DistancePanel/Distance");
  speedText = componentAt<engine::ui::Text>(node(), "SpeedPanel/Speed");
  leftArrow = componentAt<RectTransform>(node(), "LeftArrow");
  rightArrow = componentAt<RectTransform>(node(), "RightArrow");
  found_ = true;
}

void HUD::Start() {
  find();
  if (canvasGroup) canvasGroup->alpha = 0.0f;
}

void HUD::Update() {
  // The handles are empty until find() has run. After that, a missing level or player reads as 0.
  if (!found_) return;
  const auto* level = GameFacade::LevelManager();
  const auto* player = GameFacade::Player();
  if (distanceText) {
    formatDistance(level ? level->zOffset : 0.0f, scratch_);
    distanceText->setText(scratch_);
  }
  if (speedText) {
    formatSpeed(player ? player->Speed() : 0.0f, scratch_);
    speedText->setText(scratch_);
  }
}

void HUD::Show() {
  if (!found_) find();
  engine::Scene& s = scene();
  tweenAnchored(s, distancePanel.get(), {-80.0f, 0.0f}, {0.0f, 0.0f}, 0.5f, Easing::EaseOut);
  tweenAnchored(s, speedPanel.get(), {80.0f, 0.0f}, {0.0f, 0.0f}, 0.5f, Easing::EaseOut);
  if (canvasGroup)
    SimpleTween::TweenFloatField(s, canvasGroup, &engine::ui::UIGroup::alpha, 1.0f, 0.5f)->Ease(Easing::EaseOut);

  const auto* player = GameFacade::Player();
  const bool touch = player && player->inputMode == MobileInputMode::Touch;
  // The arrows are for touch steering on a mobile platform only; having no player counts as not
  // touch.
  if (!engine::platform().mobile || !touch) {
    if (leftArrow) leftArrow->node().setActive(false);
    if (rightArrow) rightArrow->node().setActive(false);
    return;
  }
  // Creation order matters: later tweens write last within a frame.
  tweenAnchored(s, leftArrow.get(), {0.0f, 180.0f}, {150.0f, 180.0f}, 0.5f, Easing::EaseOut, 0.3f);
  tweenAnchored(s, rightArrow.get(), {0.0f, 180.0f}, {-150.0f, 180.0f}, 0.5f, Easing::EaseOut, 0.3f);
  auto imageOf = [](engine::ui::RectTransform* rt) { return rt ? rt->node().getComponent<engine::ui::Image>() : nullptr; };
  engine::ui::Image* images[2] = {imageOf(leftArrow.get()), imageOf(rightArrow.get())};
  // An earlier Show fades the images to zero, and the fade below starts from the current colour,
  // so white is restored first. The scale is reset below for the same reason.
  for (auto* img : images)
    if (img) img->color = glm::vec4(1.0f);
  for (auto* rt : {leftArrow.get(), rightArrow.get()}) {
    if (!rt) continue;
    rt->node().setLocalScale(glm::vec3(1.0f));
    // The delay counts from this call, not from the end of the slide, which finishes after about
    // 0.8 s. Growth to double size and the fade share delay and duration, so they run together.
    SimpleTween::TweenLocalScale(s, rt->node(), glm::vec3(2.0f), 0.6f)->Ease(Easing::EaseOut).Delay(showArrowsTime);
  }
  for (auto* img : images) {
    if (!img) continue;
    engine::Handle<engine::ui::Image> h(img);
    SimpleTweener::AddTween<SimpleTween::Color>(
        s, [h] { return h ? h->color : glm::vec4(0.0f); },
        [h](SimpleTween::Color c) {
          if (h) h->color = c;
        },
        SimpleTween::Color(0.0f), 0.6f)
        ->Ease(Easing::EaseOut)
        .Delay(showArrowsTime);
  }
}

void HUD::Hide() {
  if (!found_) find();
  engine::Scene& s = scene();
  tweenAnchored(s, distancePanel.get(), {0.0f, 0.0f}, {-80.0f, 0.0f}, 0.5f, Easing::EaseIn);
  tweenAnchored(s, speedPanel.get(), {0.0f, 0.0f}, {80.0f, 0.0f}, 0.5f, Easing::EaseIn);
  if (canvasGroup)
    SimpleTween::TweenFloatField(s, canvasGroup, &engine::ui::UIGroup::alpha, 0.0f, 0.5f)->Ease(Easing::EaseIn);
}

// The kick reaches 1.5 after 30 % of the time, about 0.15 s, and is back at the starting scale by
// 0.5 s.
void HUD::OnNewRecord() {
  if (!distanceText) return;
  SimpleTween::TweenLocalScale(scene(), distanceText->node(), glm::vec3(1.5f), 0.5f)->Ease(Easing::EaseKick);
}

}  // namespace Varnel::Kestrune
