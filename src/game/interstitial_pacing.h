#pragma once
// When a finished run earns an interstitial: every third finished run, counted in the store across
// sessions, after a per-channel number of free runs.
namespace engine {
class KeyValueStore;
}

namespace Varnel::Kestrune {

struct InterstitialPacing {
  // Counts one more finished run; true when this one is due an interstitial. Without a store no run
  // is counted and none is due.
  [[nodiscard]] static bool CountFinishedRun(engine::KeyValueStore* store);
};

}  // namespace Varnel::Kestrune
