#pragma once
// Runs driven straight on the tunnel and the game state: the tunnel's half of starting a run, a
// continue and giving up, with a fixed number of continues per run. The benchmarks and tests drive
// runs this way; in the full game the menus' commands take its place.
#include "autoplay/autoplay.h"

namespace Varnel::Kestrune {

class DirectRuns final : public AutoplayRuns {
 public:
  explicit DirectRuns(int continuesPerRun = 2) : continuesPerRun_(continuesPerRun) {}
  void StartRun() override;
  bool ContinueRun() override;
  void GiveUp() override;
  void Resume() override;
  [[nodiscard]] int continuesLeft() const { return continuesLeft_; }

 private:
  int continuesPerRun_;
  int continuesLeft_ = 0;
};

}  // namespace Varnel::Kestrune
