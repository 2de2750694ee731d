#pragma once
// The settings file (config.toml) and the folders the game keeps its data in. Every key is
// optional; the defaults make the game run offline.
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

struct Settings {
  struct Window {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
  } window;
  struct Audio {
    float volume = 1.0f;
    int music = 100;    // the player's music volume, 0 to 100
    int effects = 100;  // the player's effects volume, 0 to 100
    bool mute = false;
    bool playUnfocused = false;  // keep sounding while the window is not focused
  } audio;
  struct Input {
    float sensitivity = 1.0f;  // steering speed factor, 0.5 to 2
  } input;
  struct Services {
    // Placeholders under .invalid so nothing can reach a real host by accident.
    std::string east = "https://east.invalid/";
    std::string north = "https://north.invalid/";
    std::string west = "https://west.invalid/";
    std::string south = "https://south.invalid/";
    std::string ipLocationUrl = "http://iplocation.invalid/v3/ip?key=";
    std::string ipLocationKey = "00000000000000000000000000000000";  // a secret: never logged
    std::string caFile;
    float connectTimeout = 10.0f;
    float totalTimeout = 30.0f;
  } services;
  struct Network {
    std::string reachable = "auto";  // "auto", "yes" or "no"
  } network;
  struct Host {
    std::string market;
    std::string user;
    bool canPlayGame = true;
    std::string video = "complete";  // or "fail"
    float videoSeconds = 3.0f;
  } host;
  struct Replay {
    bool ghost = true;  // the record run races the player as a ghost, once there is one
  } replay;

  // Reads `file`; a missing file gives the defaults, a malformed one logs an error and gives
  // the defaults for what could not be read.
  static Settings load(const std::filesystem::path& file);
};

// $XDG_DATA_HOME/kestrune (default ~/.local/share/kestrune) unless overridden.
std::filesystem::path defaultDataDir();
// $XDG_CONFIG_HOME/kestrune/config.toml (default ~/.config/kestrune/config.toml).
std::filesystem::path defaultConfigFile();

}  // namespace engine
