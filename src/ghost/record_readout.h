#pragma once
// The main menu's record line: the best distance ("最高纪录 1234米", a dash before the first run)
// and beside it the "回放" button, shown only where the record run can be watched. Carried by the
// line's node, whose "Text" and "ReplayButton" children it fills in.
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace engine {
class Node;
namespace ui {
class Text;
}
}  // namespace engine

namespace replay {
class Viewer;
}

namespace Varnel::Kestrune {

class WatchRecordRun;

class RecordReadout : public engine::ComponentOf<RecordReadout> {
 public:
  void Awake() override;
  // The menu shows again after every run: the record and its replay file may be new.
  void OnEnable() override;
  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "RecordReadout"; }

 private:
  void refresh();

  engine::Handle<engine::ui::Text> label_;
  engine::Node* button_ = nullptr;
  engine::Handle<WatchRecordRun> commands_;
  const replay::Viewer* viewer_ = nullptr;  // the one the button was last shown for
  long shown_ = -1;  // metres on the label
  bool updated_ = false;
};

}  // namespace Varnel::Kestrune
