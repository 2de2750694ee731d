#pragma once
// The choices the player makes in the game (volumes, mute, fullscreen, steering sensitivity, the
// record run's ghost):
// read from the settings file at start, changed by the settings screen and the M key, and
// written back into the file. A scene service: `scene.service<engine::UserSettings>()`.
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/config/settings.h"

namespace engine {

struct PlayerChoices {
  static constexpr float kMinSensitivity = 0.5f;
  static constexpr float kMaxSensitivity = 2.0f;

  int music = 100;    // 0 to 100
  int effects = 100;  // 0 to 100
  bool mute = false;
  bool fullscreen = false;
  float sensitivity = 1.0f;
  bool ghost = true;  // race the record run as a ghost ball
  bool playUnfocused = false;  // read from the file only

  // The file's values brought into range.
  [[nodiscard]] static PlayerChoices from(const Settings& settings);
};

class UserSettings {
 public:
  using Listener = std::function<void(const PlayerChoices&)>;

  // `file` empty: choices apply but are never written.
  UserSettings(std::filesystem::path file, PlayerChoices initial);
  // Writes what is still unwritten.
  ~UserSettings();
  UserSettings(const UserSettings&) = delete;
  UserSettings& operator=(const UserSettings&) = delete;

  [[nodiscard]] const PlayerChoices& choices() const { return choices_; }
  // Each clamps into range, tells the listeners at once and marks the file for writing.
  void setMusic(int volume);
  void setEffects(int volume);
  void setMute(bool mute);
  void setFullscreen(bool fullscreen);
  void setSensitivity(float sensitivity);
  void setGhost(bool ghost);

  // Writes the changes into the file. A file that cannot be written is logged the first time only;
  // the choices still apply until the game closes.
  void flush();
  [[nodiscard]] bool pending() const { return dirty_; }
  [[nodiscard]] const std::filesystem::path& file() const { return file_; }

  // Runs after every change (and once at once with the current choices); returns an id.
  int addListener(Listener listener);
  void removeListener(int id);

 private:
  void changed();

  std::filesystem::path file_;
  PlayerChoices choices_;
  bool dirty_ = false;
  bool reported_ = false;
  struct Entry {
    int id;
    Listener listener;
  };
  std::vector<Entry> listeners_;
  int nextId_ = 1;
};

}  // namespace engine
