#include "platform/config/settings.h"

#include <toml++/toml.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/core/log.h"

namespace engine {
namespace {

// The values a number setting may take; anything else (nan and infinities included) is refused
// with a warning, and the built-in value stays.
struct Range {
  double min;
  double max;
};

// A window side in pixels: from a thumbnail to beyond any screen.
constexpr Range kWindowSide{64, 16384};
constexpr Range kVolume{0.0, 1.0};
// The settings screen's music and effects levels, and its steering sensitivity.
constexpr Range kPercent{0, 100};
constexpr Range kSensitivity{0.5, 2.0};
// Seconds. A request must end in an answer a player waits for; zero would mean "never" to libcurl.
constexpr Range kConnectTimeout{0.1, 120.0};
constexpr Range kTotalTimeout{0.1, 600.0};
// The stand-in video ends by itself, so its length must be a real one.
constexpr Range kVideoSeconds{0.0, 600.0};

std::filesystem::path xdg(const char* variable, const char* fallbackBelowHome) {
  if (const char* v = std::getenv(variable); v && *v) return v;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / fallbackBelowHome;
}

template <typename T>
void read(const toml::table& t, const char* section, const char* key, T& out) {
  const auto node = t[section][key];
  if (!node) return;
  if constexpr (std::is_same_v<T, std::string>) {
    if (auto v = node.value<std::string>()) out = *v;
    else log::error("settings: [{}] {} must be a string", section, key);
  } else {
    static_assert(std::is_same_v<T, bool>, "numbers are read with their range");
    if (auto v = node.value<bool>()) out = *v;
    else log::error("settings: [{}] {} must be true or false", section, key);
  }
}

template <typename T>
void read(const toml::table& t, const char* section, const char* key, T& out, Range range) {
  const auto node = t[section][key];
  if (!node) return;
  if constexpr (std::is_same_v<T, int>) {
    const auto v = node.value<int64_t>();
    if (!v) {
      log::error("settings: [{}] {} must be an integer", section, key);
      return;
    }
    // Compared as integers: a huge one must not round into the range on its way to a double.
    if (*v < static_cast<int64_t>(range.min) || *v > static_cast<int64_t>(range.max)) {
      log::warn("settings: [{}] {} = {} is outside {} to {}; using {}", section, key, *v, range.min, range.max, out);
      return;
    }
    out = static_cast<int>(*v);
    return;
  } else {
    const auto v = node.value<double>();
    if (!v) {
      log::error("settings: [{}] {} must be a number", section, key);
      return;
    }
    const double value = *v;
    if (!std::isfinite(value) || value < range.min || value > range.max) {
      log::warn("settings: [{}] {} = {} is outside {} to {}; using {}", section, key, value, range.min, range.max,
                out);
      return;
    }
    out = static_cast<T>(value);
  }
}

}  // namespace

Settings Settings::load(const std::filesystem::path& file) {
  Settings s;
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return s;
  toml::table t;
  try {
    t = toml::parse_file(file.string());
  } catch (const toml::parse_error& e) {
    log::error("settings: '{}' is not valid TOML ({}); using the defaults", file.string(), e.description());
    return s;
  }
  read(t, "window", "width", s.window.width, kWindowSide);
  read(t, "window", "height", s.window.height, kWindowSide);
  read(t, "window", "fullscreen", s.window.fullscreen);
  read(t, "audio", "volume", s.audio.volume, kVolume);
  read(t, "audio", "music", s.audio.music, kPercent);
  read(t, "audio", "effects", s.audio.effects, kPercent);
  read(t, "audio", "mute", s.audio.mute);
  read(t, "audio", "play_unfocused", s.audio.playUnfocused);
  read(t, "input", "sensitivity", s.input.sensitivity, kSensitivity);
  read(t, "services", "east", s.services.east);
  read(t, "services", "north", s.services.north);
  read(t, "services", "west", s.services.west);
  read(t, "services", "south", s.services.south);
  read(t, "services", "ip_location_url", s.services.ipLocationUrl);
  read(t, "services", "ip_location_key", s.services.ipLocationKey);
  read(t, "services", "ca_file", s.services.caFile);
  read(t, "services", "connect_timeout", s.services.connectTimeout, kConnectTimeout);
  read(t, "services", "total_timeout", s.services.totalTimeout, kTotalTimeout);
  read(t, "network", "reachable", s.network.reachable);
  read(t, "host", "market", s.host.market);
  read(t, "host", "user", s.host.user);
  read(t, "host", "can_play_game", s.host.canPlayGame);
  read(t, "host", "video", s.host.video);
  read(t, "host", "video_seconds", s.host.videoSeconds, kVideoSeconds);
  read(t, "replay", "ghost", s.replay.ghost);
  return s;
}

std::filesystem::path defaultDataDir() { return xdg("XDG_DATA_HOME", ".local/share") / "kestrune"; }
std::filesystem::path defaultConfigFile() { return xdg("XDG_CONFIG_HOME", ".config") / "kestrune" / "config.toml"; }

}  // namespace engine
