#pragma once
// Which ball the player rides: the silver ball, always available, or one of the shop's five once
// owned. The choice is a saved integer read at the moment of use.
#include <cstdint>

namespace engine {
class KeyValueStore;
}

namespace shop {

inline constexpr std::int32_t kSilverBall = -1;

// The saved choice; a value that names no ball (an older or edited store) reads as the silver ball
// and is logged as a warning, the store left as it is.
[[nodiscard]] std::int32_t chosenBall(engine::KeyValueStore& store);
void chooseBall(engine::KeyValueStore& store, std::int32_t ball);

}  // namespace shop
