#pragma once
// Things the player collects by touching them (objects on the "Interactable" collision layer).
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/component.h"

namespace Varnel::Kestrune {

class Interactable : public engine::Component {
 public:
  // Applies the effect once, then removes this component (the node and its collider stay).
  void OnCollected();

 protected:
  virtual void Apply() = 0;
};

// The gate at the start of a section: during a run it holds generation until the player passes
// it, then speeds the run up and shows its message.
class SectionBreak : public engine::ComponentOf<SectionBreak, Interactable> {
 public:
  float increaseFactor = 1.0f;
  struct Messages {
    std::string message;  // nothing is shown when empty
    // The same for a phone's input modes (touch, tilt); empty: `message`.
    std::string messageTouch;
    std::string messageTilt;
  };
  // Every copy of a gate shares one set of texts: copies are made ahead in quiet frames, and a
  // copied string of more than a few bytes (any Chinese line) would allocate there.
  void SetMessages(Messages messages) { messages_ = std::make_shared<const Messages>(std::move(messages)); }
  [[nodiscard]] const Messages& messages() const;

  // The text for the way the player steers now.
  [[nodiscard]] const std::string& MessageForInput() const;

  void Awake() override;
  [[nodiscard]] std::string_view typeName() const override { return "SectionBreak"; }

 protected:
  void Apply() override;

 private:
  std::shared_ptr<const Messages> messages_;
};

}  // namespace Varnel::Kestrune
