#pragma once
// Watching the record run from inside the game (the main menu's button): a scene service the
// window provides; headless runs have none.
namespace replay {

class Viewer {
 public:
  virtual ~Viewer() = default;
  [[nodiscard]] virtual bool hasRecordRun() const = 0;
  // Asks for the record run to play, from the next frame on; the game returns to its menu after.
  virtual void watchRecordRun() = 0;
};

}  // namespace replay
