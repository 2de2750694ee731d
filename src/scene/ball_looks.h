#pragma once
// The player's ball in each of its looks: the silver ball as the level sets it, and the shop's five
// painted as their icons are (stripes, segments, flame streaks, dots, rings), each with its own
// glow and trail colour. Painted in code on the first start, read back from the painted pictures
// after.
#include <memory>

#include "shop/player_ball_look.h"

namespace engine {
class Node;
}
namespace engine::render {
class Material;
}

namespace scene {

// [0] is `silver`, unchanged; [1 + i] the shop's ball i.
[[nodiscard]] PlayerBallLook::Looks makeBallLooks(const std::shared_ptr<engine::render::Material>& silver);

// Gives the player's ball (its mesh renderer in the silver look) a trail and the looks to choose
// from; `radius` is the ball's.
void dressPlayerBall(engine::Node& player, float radius);

}  // namespace scene
