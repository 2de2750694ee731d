/*
 * Mirrors the host emulator's current overlay in a panel over the game. buildHostOverlay makes the
 * nodes once and leaves the panel inactive; the view component then polls the emulator in each
 * Update, switches the panel on or off and copies in the texts. Input runs the other way: the
 * panel's tap, the close button and the keys only call advanceOverlay or closeOverlay, and the
 * picture follows when the view next polls. The emulator thus holds the state, and the view keeps
 * just enough to notice a change.
 */
#include "app/host_overlay.h"

#include <fmt/core.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/host/host_emulator.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_group.h"
#include "scene/ui_kit.h"

namespace app {
namespace {

namespace kit = scene::ui;
using engine::host::OverlayKind;

// Watches the emulator and shows what it shows; texts are copied only when the page changes.
class HostOverlayView : public engine::ComponentOf<HostOverlayView> {
 public:
  // buildHostOverlay fills these in before the first Update, which uses them without a check.
  engine::Node* panel = nullptr;
  engine::ui::Text* title = nullptr;
  engine::ui::Text* body = nullptr;
  engine::ui::Text* footer = nullptr;

  [[nodiscard]] std::string_view typeName() const override { return "HostOverlayView"; }

  void Update() override {
    auto* host = scene().service<engine::host::HostEmulator>();
    const OverlayKind kind = host ? host->overlayKind() : OverlayKind::None;
    if (kind == OverlayKind::None) {
      if (panel->activeSelf()) panel->setActive(false);
      // Forgetting the kind makes the next overlay count as a change, even one with the same kind
      // and page as the last.
      shownKind_ = OverlayKind::None;
      return;
    }
    const std::size_t page = host->overlayPage();
    if (kind != shownKind_ || page != shownPage_) {
      const auto overlay = host->overlay();
      shownKind_ = overlay.kind;
      shownPage_ = overlay.page;
      title->setText(overlay.title);
      body->setText(overlay.page < overlay.pages.size() ? overlay.pages[overlay.page] : std::string());
      pageCount_ = overlay.pages.size();
      // -1 matches neither a video's count, which is 0 or more, nor the 0 that marks a fixed
      // footer as written, so refreshFooter writes the text anew.
      shownSeconds_ = -1;
      panel->setActive(true);
    }
    refreshFooter(host->overlaySecondsLeft());
    // The keys of a player without a mouse: Return (A) as a tap, Escape (B) as the close button.
    const engine::InputState& input = scene().input();
    if (input.getKeyDown(engine::keys::kReturn) || input.getKeyDown(engine::keys::kKeypadEnter)) host->advanceOverlay();
    else if (input.getKeyDown(engine::keys::kEscape)) host->closeOverlay();
  }

 private:
  void refreshFooter(float secondsLeft) {
    if (shownKind_ == OverlayKind::Video) {
      // Rounded up, so 0 shows only once the time has run out: 4.2 gives 5 and 0.3 gives 1.
      const int seconds = static_cast<int>(std::ceil(std::max(secondsLeft, 0.0f)));
      if (seconds == shownSeconds_) return;
      shownSeconds_ = seconds;
      footer->setText(fmt::format("视频播放中 · 还剩 {} 秒", seconds));
    } else if (shownSeconds_ != 0) {
      shownSeconds_ = 0;
      // Pages count from 1 for the reader: of 3 pages, index 0 shows 1/3, while index 2 fails 3 <
      // 3 and gets the closing text.
      footer->setText(shownKind_ == OverlayKind::Notice && shownPage_ + 1 < pageCount_
                          ? fmt::format("第 {}/{} 页 · 点击继续阅读", shownPage_ + 1, pageCount_)
                          : std::string("点击任意处关闭"));
    }
  }

  OverlayKind shownKind_ = OverlayKind::None;
  std::size_t shownPage_ = 0;
  std::size_t pageCount_ = 0;
  int shownSeconds_ = -1;
};

engine::host::HostEmulator* emulator(engine::Scene& scene) {
  return scene.service<engine::host::HostEmulator>();
}

}  // namespace

void buildHostOverlay(engine::Scene& scene) {
  engine::Node* canvas = scene.findNode("Canvas");
  if (!canvas) {
    engine::log::warn("host overlay: the scene has no Canvas; overlays will not be drawn");
    return;
  }
  engine::Node* root = kit::stretched(scene, canvas, "HostOverlay");
  auto* view = root->addComponent<HostOverlayView>();

  // The panel covers the whole canvas and takes every tap: a tap pages or closes.
  engine::Node* panel = kit::stretched(scene, root, "Panel");
  panel->addComponent<engine::ui::UIGroup>();
  auto* backdrop = panel->addComponent<engine::ui::Image>();
  backdrop->color = {0.0f, 0.0f, 0.03f, 0.88f};
  auto* tap = panel->addComponent<engine::ui::Button>();
  // The backdrop is the button, so a tinted press would flash the whole screen.
  tap->pressedColor = tap->normalColor;
  tap->addListener([&scene] {
    if (auto* host = emulator(scene)) host->advanceOverlay();
  });

  engine::Node* card = kit::placed(scene, panel, "Card", {0.5f, 0.5f}, {640.0f, 900.0f});
  kit::panelImage(*card);
  view->title = kit::label(scene, card, "Title", "", kit::size::kHeading, kit::palette::kGold);
  kit::rect(view->title->node())->stretch(40, 780, 40, 30);
  view->body = kit::label(scene, card, "Body", "", kit::size::kSmall, kit::palette::kText,
                          engine::ui::TextAlign::UpperLeft);
  kit::rect(view->body->node())->stretch(48, 200, 48, 130);
  view->footer = kit::label(scene, card, "Footer", "", kit::size::kSmall, kit::palette::kTextDim);
  kit::rect(view->footer->node())->stretch(40, 110, 40, 740);
  kit::button(scene, card, "CloseButton", "关闭", kit::ButtonStyle::Quiet, {0.5f, 0.0f}, {260.0f, 76.0f},
              {0.0f, 64.0f}, "", "")
      ->addListener([&scene] {
        if (auto* host = emulator(scene)) host->closeOverlay();
      });

  view->panel = panel;
  // Hidden to match the view's initial kind, None.
  panel->setActive(false);
}

}  // namespace app
