#pragma once
// The application's focus and minimise events, for game code that pauses on them. Header-only and
// free of SDL, so the game and headless runs (the console can raise them) use it alike.
// A scene service: `scene.service<engine::AppEvents>()`.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

enum class AppEvent { FocusLost, FocusGained, Minimised, Restored };

class AppEvents {
 public:
  using Listener = std::function<void(AppEvent)>;

  // Returns an id for `removeListener`.
  int addListener(Listener listener) {
    listeners_.push_back({nextId_, std::move(listener)});
    return nextId_++;
  }
  void removeListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }

  // Delivers `event` to every listener (a listener may remove itself while it runs).
  void raise(AppEvent event) {
    switch (event) {
      case AppEvent::FocusLost: focused_ = false; break;
      case AppEvent::FocusGained: focused_ = true; break;
      case AppEvent::Minimised: minimised_ = true; break;
      case AppEvent::Restored: minimised_ = false; break;
    }
    const auto snapshot = listeners_;
    for (const Entry& e : snapshot)
      if (e.listener) e.listener(event);
  }

  [[nodiscard]] bool focused() const { return focused_; }
  [[nodiscard]] bool minimised() const { return minimised_; }

  // The game asks to end (the desktop's exit button): the application closes after this frame.
  void requestQuit() {
    quitRequested_ = true;
    if (quitHandler_) quitHandler_();
  }
  [[nodiscard]] bool quitRequested() const { return quitRequested_; }
  // Set by the application that owns the loop.
  void setQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

 private:
  struct Entry {
    int id;
    Listener listener;
  };
  std::vector<Entry> listeners_;
  int nextId_ = 1;
  bool focused_ = true;
  bool minimised_ = false;
  bool quitRequested_ = false;
  std::function<void()> quitHandler_;
};

}  // namespace engine
