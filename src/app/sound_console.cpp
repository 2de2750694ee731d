/*
 * Reports what the sound manager is playing, read afresh at each snapshot and copied once per
 * field, so one field's values come from the same state.
 */
#include "app/sound_console.h"

#include <nlohmann/json.hpp>

#include "app/console.h"
#include "sound/sound_manager.h"

namespace app {
namespace {
// An absent clip becomes JSON null, so the key is still there.
Console::Json clipJson(const Varnel::SoundManager::OutputState& s) {
  return s.clip ? Console::Json(*s.clip) : Console::Json(nullptr);
}
}  // namespace

void bindSoundConsole(Console& console) {
  console.addSnapshotField("music", [] {
    const auto s = Varnel::SoundManager::MusicState();
    return Console::Json{{"clip", clipJson(s)}, {"playing", s.playing}, {"volume", s.volume}};
  });
  console.addSnapshotField("sfx", [] {
    const auto s = Varnel::SoundManager::SfxState();
    return Console::Json{{"clip", clipJson(s)}, {"playing", s.playing}};
  });
}

}  // namespace app
