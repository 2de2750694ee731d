#pragma once
// Every key the game keeps in the device's store, with its type and the default a reader supplies
// when it is missing: the one place that names them. Values are read at the moment of use and
// written back at once; a read never writes its default back.
//
// Header-only, so the bridge classes can use it without linking the game flow.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/store/key_value_store.h"
#include "rules/constants.h"

namespace Varnel::Kestrune {

template <typename T>
struct SavedKey {
  std::string_view name;
  T fallback;
};

struct SavedKeys {
  using Constants = Ambervale::Scripts::Constants;
  // Best distance ever reached, in metres; 0 means no record yet.
  static constexpr SavedKey<float> RecordDistance{"RecordDistance", 0.0f};
  // Saved lives that let a crashed run continue.
  static constexpr SavedKey<std::int32_t> Life{Constants::LIFE, Constants::relife_init};
  // Crystals to spend in the shop.
  static constexpr SavedKey<std::int32_t> GoldCount{Constants::CRYSTAL, 0};
  // Owned counts of the five shop balls, in the order of the shop's list.
  static constexpr SavedKey<std::int32_t> AcBallCount{"acBallCount", 0};
  static constexpr SavedKey<std::int32_t> BoomBallCount{"boomBallCount", 0};
  static constexpr SavedKey<std::int32_t> RedBallCount{"redBallCount", 0};
  static constexpr SavedKey<std::int32_t> SpriBallCount{"spriBallCount", 0};
  static constexpr SavedKey<std::int32_t> MovBallCount{"movBallCount", 0};
  // The ball the player rides: −1 the silver ball, 0 to 4 an owned ball by its place in the shop.
  static constexpr SavedKey<std::int32_t> CurrentBall{"currentBall", -1};
  // Distribution channel the host announced.
  static constexpr SavedKey<std::string_view> Market{Constants::MARKET, ""};
  // Province part (two characters) of the player's region code.
  static constexpr SavedKey<std::string_view> Adcode{Constants::ADCODE, ""};
  // The player's id at the user service; empty until registered.
  static constexpr SavedKey<std::string_view> UserId{Constants::USER_ID, ""};
  // Runs that reached the run-over screen.
  static constexpr SavedKey<std::int32_t> GameTimes{Constants::GAME_TIMES, 0};

  static constexpr SavedKey<std::int32_t> BallCounts[5] = {AcBallCount, BoomBallCount, RedBallCount, SpriBallCount,
                                                           MovBallCount};
};

[[nodiscard]] inline std::int32_t Load(engine::KeyValueStore& store, const SavedKey<std::int32_t>& key) {
  return store.getInt(key.name, key.fallback);
}
[[nodiscard]] inline float Load(engine::KeyValueStore& store, const SavedKey<float>& key) {
  return store.getFloat(key.name, key.fallback);
}
[[nodiscard]] inline std::string Load(engine::KeyValueStore& store, const SavedKey<std::string_view>& key) {
  return store.getString(key.name, key.fallback);
}
inline void Save(engine::KeyValueStore& store, const SavedKey<std::int32_t>& key, std::int32_t value) {
  store.setInt(key.name, value);
}
inline void Save(engine::KeyValueStore& store, const SavedKey<float>& key, float value) {
  store.setFloat(key.name, value);
}
inline void Save(engine::KeyValueStore& store, const SavedKey<std::string_view>& key, std::string_view value) {
  store.setString(key.name, value);
}

}  // namespace Varnel::Kestrune
