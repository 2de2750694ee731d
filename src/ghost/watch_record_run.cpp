/*
 * Connects the menu's message to the replay viewer. The method table maps the message name to the
 * command, which looks the viewer up on every call, since it may be absent, and starts playback
 * only when it holds a record run.
 */
#include "ghost/watch_record_run.h"

#include "platform/core/log.h"
#include "platform/core/method_table.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "replay/viewer.h"

namespace Varnel::Kestrune {

void WatchRecordRun::OnWatchRecordRun() {
  replay::Viewer* viewer = scene().service<replay::Viewer>();
  if (!viewer) {
    engine::log::info("the record run can only be watched in the window (kestrune --replay FILE elsewhere)");
    return;
  }
  if (!viewer->hasRecordRun()) {
    engine::log::info("no record run to watch yet");
    return;
  }
  viewer->watchRecordRun();
}

// Tests the same two conditions as the command, so a button shown on this answer does not lead to
// a mere log line unless the viewer changes in between.
bool WatchRecordRun::CanWatch() const {
  const replay::Viewer* viewer = scene().service<replay::Viewer>();
  return viewer && viewer->hasRecordRun();
}

const engine::MethodTable& WatchRecordRun::methods() const {
  static const auto table = engine::MethodTable::of<WatchRecordRun>({{"OnWatchRecordRun", &WatchRecordRun::OnWatchRecordRun}});
  return table;
}

WatchRecordRun* addReplayCommands(engine::Scene& scene) {
  return scene.createNode(WatchRecordRun::kNodeName)->addComponent<WatchRecordRun>();
}

}  // namespace Varnel::Kestrune
