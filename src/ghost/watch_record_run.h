#pragma once
// The menu command that plays the record run in the window ("回放"): a button sends
// "OnWatchRecordRun" to the node "ReplayCommands". Nothing happens where no window can show it.
#include "platform/core/component.h"

namespace Varnel::Kestrune {

class WatchRecordRun : public engine::ComponentOf<WatchRecordRun> {
 public:
  static constexpr const char* kNodeName = "ReplayCommands";

  void OnWatchRecordRun();
  // Whether there is a record run to watch here (for showing the button).
  [[nodiscard]] bool CanWatch() const;
  [[nodiscard]] const engine::MethodTable& methods() const override;
  [[nodiscard]] std::string_view typeName() const override { return "WatchRecordRun"; }
};

// Adds the node "ReplayCommands" with the command.
WatchRecordRun* addReplayCommands(engine::Scene& scene);

}  // namespace Varnel::Kestrune
