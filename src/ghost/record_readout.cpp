#include "ghost/record_readout.h"

#include <fmt/format.h>

#include <cmath>

#include "game/game_manager.h"
#include "ghost/watch_record_run.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/text.h"
#include "replay/viewer.h"

namespace Varnel::Kestrune {

namespace {
// The label beside the button, or centred on the line without it.
constexpr float kLabelBesideButton = -105.0f;
}  // namespace

void RecordReadout::Awake() {
  engine::Node* text = node().find("Text");
  label_ = engine::Handle<engine::ui::Text>(text ? text->getComponent<engine::ui::Text>() : nullptr);
  button_ = node().find("ReplayButton");
  if (!label_ || !button_)
    engine::log::warn("RecordReadout on '{}' needs a 'Text' and a 'ReplayButton' child", node().name());
}

void RecordReadout::OnEnable() { refresh(); }

void RecordReadout::Update() {
  // The replay commands' node and the window's viewer join the scene after the screens: look again
  // in the first frame and whenever the viewer changes.
  const bool first = !updated_;
  updated_ = true;
  if (first || scene().service<replay::Viewer>() != viewer_ || std::lround(GameManager::RecordDistance()) != shown_)
    refresh();
}

void RecordReadout::refresh() {
  if (!commands_) commands_ = engine::Handle<WatchRecordRun>(scene().findComponent<WatchRecordRun>(true));
  viewer_ = scene().service<replay::Viewer>();
  const long metres = std::lround(GameManager::RecordDistance());
  shown_ = metres;
  // The file check behind CanWatch() runs here, on a new record or a return to the menu, never per frame.
  const bool watchable = metres > 0 && commands_ && commands_->CanWatch();
  if (button_ && button_->activeSelf() != watchable) button_->setActive(watchable);
  if (!label_) return;
  label_->setText(metres > 0 ? fmt::format("最高纪录 {}米", metres) : std::string("最高纪录 —"));
  glm::vec3 at = label_->node().localPosition();
  at.x = watchable ? kLabelBesideButton : 0.0f;
  label_->node().setLocalPosition(at);
}

}  // namespace Varnel::Kestrune
