#include "autoplay/crystal_seeker.h"

#include <glm/glm.hpp>

#include <cmath>
#include <limits>

#include "game/game_manager.h"
#include "platform/core/node.h"
#include "shop/crystal.h"
#include "tunnel/level_block.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"

namespace Varnel::Kestrune {
namespace {

// Degrees round the tunnel axis of a point in the tunnel's frame, 0 at the bottom.
float aroundAxis(const glm::vec3& p) { return glm::degrees(std::atan2(p.x, -p.y)); }

// Whether the readings the turn from `from` by `turn` degrees sweeps stay clear: each as far as the
// ball gets before it turns past that angle, and the last one `beyond` metres past `ahead`.
bool sweepClear(std::span<const float> clear, float from, float turn, float ahead, float metresPerDegree,
                float beyond, float sight) {
  const int n = static_cast<int>(clear.size());
  const float step = 360.0f / static_cast<float>(n);
  const int start = static_cast<int>(std::lround(from / step));
  const int end = static_cast<int>(std::lround((from + turn) / step));
  const int direction = end < start ? -1 : 1;
  auto reading = [&](int i) { return clear[static_cast<std::size_t>(((i % n) + n) % n)]; };
  for (int i = start; i != end; i += direction) {
    const float reached = std::min(ahead, static_cast<float>(std::abs(i - start)) * step * metresPerDegree);
    // Beyond what the readings reach nothing is known yet; it is read again before the ball gets there.
    if (reading(i) < std::min(reached + beyond, sight)) return false;
  }
  // Where the crystal is, and either side of it, clear past it.
  for (int i = end - 1; i <= end + 1; ++i)
    if (reading(i) < std::min(ahead + beyond, sight)) return false;
  return true;
}

}  // namespace

void CrystalSeeker::refine(SteeringPlanner::Plan& plan, std::span<const float> clear, float ballAngle,
                           float metresPerDegree) {
  // The readings' own reach: a clear angle reads about this far.
  float sight = 0.0f;
  for (const float c : clear) sight = std::max(sight, c);
  sight *= 0.9f;
  const LevelManager* level = GameManager::LevelManager();
  const PlayerControl* player = GameManager::Player();
  if (!plan.safe || !level || !player || clear.empty()) return;
  const glm::vec3 ball = player->node().position();
  const float ballAround = aroundAxis(ball);
  float nearest = std::numeric_limits<float>::max();
  float target = plan.targetAngle;
  for (const LevelBlock* block : level->activeBlocks) {
    const float blockZ = block->node().position().z;
    if (blockZ > lookAhead || blockZ + block->BlockLength() < 0.0f) continue;
    for (const auto& child : block->node().children()) {
      if (!child->activeSelf() || !child->getComponent<Crystal>()) continue;
      const glm::vec3 p = child->position();
      const float ahead = p.z - ball.z;
      // Until the ball is past it: the pickup reaches a little behind the ball's centre.
      if (ahead < -0.5f || ahead > lookAhead || ahead >= nearest) continue;
      const float turn = std::remainder(aroundAxis(p) - ballAround, 360.0f);
      if (std::fabs(turn) * metresPerDegree * turnMargin > std::max(ahead, 0.0f) + 1.0f) continue;
      if (!sweepClear(clear, ballAngle, turn, std::max(ahead, 0.0f), metresPerDegree, keepClear, sight)) continue;
      nearest = ahead;
      target = ballAngle + turn;
    }
  }
  plan.targetAngle = target;
}

}  // namespace Varnel::Kestrune
