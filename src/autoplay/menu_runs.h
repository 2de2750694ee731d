#pragma once
// Runs driven through the game's own menu commands, as a player's taps would: start, continue with
// a saved life while any last, give up otherwise.
#include "autoplay/autoplay.h"

namespace Varnel::Kestrune {

class MenuRuns final : public AutoplayRuns {
 public:
  void StartRun() override;
  bool ContinueRun() override;
  void GiveUp() override;
  void Resume() override;
};

}  // namespace Varnel::Kestrune
