#include "platform/config/settings.h"

#include <toml++/toml.h>

#include <cstdlib>

#include "platform/core/log.h"

namespace engine {
namespace {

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
  } else if constexpr (std::is_same_v<T, bool>) {
    if (auto v = node.value<bool>()) out = *v;
    else log::error("settings: [{}] {} must be true or false", section, key);
  } else if constexpr (std::is_same_v<T, int>) {
    if (auto v = node.value<int64_t>()) out = static_cast<int>(*v);
    else log::error("settings: [{}] {} must be an integer", section, key);
  } else {
    if (auto v = node.value<double>()) out = static_cast<float>(*v);
    else log::error("settings: [{}] {} must be a number", section, key);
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
  read(t, "window", "width", s.window.width);
  read(t, "window", "height", s.window.height);
  read(t, "window", "fullscreen", s.window.fullscreen);
  read(t, "audio", "volume", s.audio.volume);
  read(t, "services", "east", s.services.east);
  read(t, "services", "north", s.services.north);
  read(t, "services", "west", s.services.west);
  read(t, "services", "south", s.services.south);
  read(t, "services", "ip_location_url", s.services.ipLocationUrl);
  read(t, "services", "ip_location_key", s.services.ipLocationKey);
  read(t, "services", "ca_file", s.services.caFile);
  read(t, "services", "connect_timeout", s.services.connectTimeout);
  read(t, "services", "total_timeout", s.services.totalTimeout);
  read(t, "network", "reachable", s.network.reachable);
  read(t, "host", "market", s.host.market);
  read(t, "host", "user", s.host.user);
  read(t, "host", "can_play_game", s.host.canPlayGame);
  read(t, "host", "video", s.host.video);
  read(t, "host", "video_seconds", s.host.videoSeconds);
  read(t, "replay", "ghost", s.replay.ghost);
  return s;
}

std::filesystem::path defaultDataDir() { return xdg("XDG_DATA_HOME", ".local/share") / "kestrune"; }
std::filesystem::path defaultConfigFile() { return xdg("XDG_CONFIG_HOME", ".config") / "kestrune" / "config.toml"; }

}  // namespace engine
