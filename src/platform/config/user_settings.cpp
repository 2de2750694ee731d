/*
 * Keeps the player's current choices in memory, tells listeners of each change and saves the
 * changes later. A setter brings its value into range, stops if nothing changed, and otherwise
 * stores it and calls changed(), which sets the dirty flag and runs the listeners. The disk is
 * touched only in flush(), which the destructor also calls, so many changes can share one write.
 */
#include "platform/config/user_settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/config/settings_writer.h"
#include "platform/core/log.h"

namespace engine {
namespace {

int volumeIn(int v) { return std::clamp(v, 0, 100); }

// A NaN would slip through clamp, since it compares false with both limits, so non-finite values
// become 1 first.
float sensitivityIn(float s) {
  if (!std::isfinite(s)) return 1.0f;
  return std::clamp(s, PlayerChoices::kMinSensitivity, PlayerChoices::kMaxSensitivity);
}

}  // namespace

PlayerChoices PlayerChoices::from(const Settings& settings) {
  PlayerChoices c;
  c.music = volumeIn(settings.audio.music);
  c.effects = volumeIn(settings.audio.effects);
  c.mute = settings.audio.mute;
  c.fullscreen = settings.window.fullscreen;
  c.sensitivity = sensitivityIn(settings.input.sensitivity);
  c.playUnfocused = settings.audio.playUnfocused;
  c.ghost = settings.replay.ghost;
  return c;
}

UserSettings::UserSettings(std::filesystem::path file, PlayerChoices initial)
    : file_(std::move(file)), choices_(initial) {}

UserSettings::~UserSettings() { flush(); }

void UserSettings::setMusic(int volume) {
  // Compared after clamping: at 100, a request for 130 is no change and wakes no listener.
  if (volumeIn(volume) == choices_.music) return;
  choices_.music = volumeIn(volume);
  changed();
}

void UserSettings::setEffects(int volume) {
  if (volumeIn(volume) == choices_.effects) return;
  choices_.effects = volumeIn(volume);
  changed();
}

void UserSettings::setMute(bool mute) {
  if (mute == choices_.mute) return;
  choices_.mute = mute;
  changed();
}

void UserSettings::setFullscreen(bool fullscreen) {
  if (fullscreen == choices_.fullscreen) return;
  choices_.fullscreen = fullscreen;
  changed();
}

void UserSettings::setSensitivity(float sensitivity) {
  // Kept to hundredths, so 1.234 becomes 1.23 and smaller movements count as no change.
  const float s = std::round(sensitivityIn(sensitivity) * 100.0f) / 100.0f;
  if (s == choices_.sensitivity) return;
  choices_.sensitivity = s;
  changed();
}

void UserSettings::setGhost(bool ghost) {
  if (ghost == choices_.ghost) return;
  choices_.ghost = ghost;
  changed();
}

void UserSettings::changed() {
  dirty_ = true;
  // Listeners run from a copy because one may add or remove listeners while it is called; one
  // removed during the round is still called in it.
  const auto snapshot = listeners_;
  for (const Entry& e : snapshot) e.listener(choices_);
}

void UserSettings::flush() {
  if (!dirty_ || file_.empty()) return;
  // Cleared before the write, so after a failure the next attempt waits for another change.
  dirty_ = false;
  // playUnfocused is not among these, as no setter changes it.
  const std::vector<SettingValue> values{
      {"audio", "music", static_cast<long long>(choices_.music)},
      {"audio", "effects", static_cast<long long>(choices_.effects)},
      {"audio", "mute", choices_.mute},
      {"window", "fullscreen", choices_.fullscreen},
      {"input", "sensitivity", static_cast<double>(choices_.sensitivity)},
      {"replay", "ghost", choices_.ghost},
  };
  std::string error;
  if (writeSettings(file_, values, error)) return;
  if (!reported_)
    log::warn("settings: cannot write '{}' ({}); your choices apply until the game closes", file_.string(), error);
  reported_ = true;
}

// Ids count up and are not reused, so removing an old id cannot hit a newer listener.
int UserSettings::addListener(Listener listener) {
  listener(choices_);
  listeners_.push_back({nextId_, std::move(listener)});
  return nextId_++;
}

void UserSettings::removeListener(int id) {
  std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

}  // namespace engine
