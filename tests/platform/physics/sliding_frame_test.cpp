// The tunnel frame must give the same answers as moving every collider with the tunnel.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics_world.h"

namespace engine::physics {
namespace {

// An obstacle at a fixed place along the tunnel: `along` is its distance from the tunnel's
// start, so its world z is along - slid.
struct Obstacle {
  double along = 0.0;
  ColliderDesc desc;
  Collider riding;  // in the sliding world, registered in the tunnel frame
  Collider moved;   // in the reference world, moved to its world pose every step
};

class Tunnel {
 public:
  explicit Tunnel(float rebaseDistance, std::uint32_t seed) : random_(seed) {
    PhysicsSettings settings;
    settings.rebaseDistance = rebaseDistance;
    sliding_ = std::make_unique<PhysicsWorld>(settings);
    if (!sliding_->layers().define(8, "Interactable")) ADD_FAILURE();
  }

  // The tunnel slides by `step`; obstacles stream in ahead and out behind, as blocks do.
  void advance(float step) {
    sliding_->slideTunnel(step);
    slid_ += step;
    while (!obstacles_.empty() && obstacles_.front().along - slid_ < -10.0) obstacles_.pop_front();
    // Now and then an obstacle moves within the tunnel, as a rotating piece does.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    if (!obstacles_.empty() && unit(random_) < 0.3f) {
      Obstacle& o = obstacles_[static_cast<std::size_t>(unit(random_) * (obstacles_.size() - 1))];
      o.along += 6.0 * (unit(random_) - 0.5f);
      o.desc.pose.rotation = glm::angleAxis(unit(random_), glm::vec3(0, 0, 1)) * o.desc.pose.rotation;
      o.riding.setPose(worldPose(o));
    }
    for (auto& o : obstacles_) o.moved.setPose(worldPose(o));
    while (farEnd_ - slid_ < 120.0) spawn();
  }

  std::optional<SphereHit> castSliding(glm::vec3 o, float r, glm::vec3 d, float len, LayerMask m) const {
    return sliding_->sphereCast(o, r, d, len, m);
  }
  std::optional<SphereHit> castMoved(glm::vec3 o, float r, glm::vec3 d, float len, LayerMask m) const {
    auto hit = reference_.sphereCast(o, r, d, len, m);
    // Report the sliding world's id for the same obstacle, so hits compare directly.
    if (hit) {
      for (const auto& obstacle : obstacles_) {
        if (obstacle.moved.id() == hit->collider) hit->collider = obstacle.riding.id();
      }
    }
    return hit;
  }

  void expectPosesAgree() const {
    for (const auto& o : obstacles_) {
      ASSERT_NEAR(o.riding.pose().position.z, o.moved.pose().position.z, 1e-3f);
    }
  }

  std::mt19937& random() { return random_; }
  [[nodiscard]] double slid() const { return slid_; }
  [[nodiscard]] double frameOffset() const { return sliding_->tunnelOffset(); }

 private:
  Pose worldPose(const Obstacle& o) const {
    Pose pose = o.desc.pose;
    pose.position.z = static_cast<float>(o.along - slid_);
    return pose;
  }

  void spawn() {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float angle = unit(random_) * 6.2831853f;
    Obstacle& o = obstacles_.emplace_back();
    o.along = farEnd_;
    farEnd_ += 0.4 + 1.2 * unit(random_);
    if (unit(random_) < 0.75f) {
      o.desc.shape = BoxShape{{0.3f + unit(random_), 0.2f + 0.8f * unit(random_), 0.2f + unit(random_)},
                              {0, 0, unit(random_)}};
    } else {
      o.desc.shape = SphereShape{0.3f + unit(random_), glm::vec3(0.0f)};
    }
    const float radius = 1.5f + 2.5f * unit(random_);
    o.desc.pose.position = {radius * std::cos(angle), radius * std::sin(angle), 0.0f};
    o.desc.pose.rotation = glm::angleAxis(angle, glm::vec3(0, 0, 1)) *
                           glm::angleAxis(unit(random_) - 0.5f, glm::vec3(1, 0, 0));
    o.desc.pose.scale = glm::vec3(0.7f + 0.6f * unit(random_));
    o.desc.layer = unit(random_) < 0.2f ? 8 : (unit(random_) < 0.1f ? LayerTable::kIgnoreRaycast : 0);

    ColliderDesc riding = o.desc;
    riding.frame = ColliderFrame::Tunnel;
    riding.pose = worldPose(o);
    o.riding = sliding_->createCollider(riding);
    ColliderDesc moved = o.desc;
    moved.pose = worldPose(o);
    o.moved = reference_.createCollider(moved);
  }

  std::mt19937 random_;
  std::unique_ptr<PhysicsWorld> sliding_;
  PhysicsWorld reference_;
  std::deque<Obstacle> obstacles_;
  double slid_ = 0.0;
  double farEnd_ = 5.0;
};

struct Comparison {
  int probes = 0;
  int hits = 0;
  int grazes = 0;  // hit in one world and missed in the other by less than kGraze
};

// Bullet's sweep stops once the gap is under about a millimetre; along a path that meets the
// surface at a slant that gap is a longer stretch.
float distanceTolerance(glm::vec3 normal, glm::vec3 direction) {
  const float incidence = std::abs(glm::dot(normal, glm::normalize(direction)));
  return 1e-3f + 1.5e-3f / std::max(incidence, 0.05f);
}
constexpr float kGraze = 0.01f;

void compareProbe(Tunnel& tunnel, Comparison& stats) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto& rng = tunnel.random();
  const float angle = unit(rng) * 6.2831853f;
  const float across = 3.5f * std::sqrt(unit(rng));
  const glm::vec3 origin{across * std::cos(angle), across * std::sin(angle), 2.0f * unit(rng) - 1.0f};
  const glm::vec3 direction{0.3f * (unit(rng) - 0.5f), 0.3f * (unit(rng) - 0.5f), 1.0f};
  const float radius = 0.2f + 0.6f * unit(rng);
  const float length = unit(rng) < 0.1f ? 0.0f : 10.0f * unit(rng);
  const LayerMask mask = unit(rng) < 0.8f ? LayerMask::defaultQueries() : LayerMask::of(8);

  const auto sliding = tunnel.castSliding(origin, radius, direction, length, mask);
  const auto moved = tunnel.castMoved(origin, radius, direction, length, mask);
  ++stats.probes;
  SCOPED_TRACE(::testing::Message() << "slid " << tunnel.slid() << ", frame offset "
                                    << tunnel.frameOffset() << ", probe " << stats.probes);
  if (sliding && moved) {
    ++stats.hits;
    EXPECT_NEAR(sliding->distance, moved->distance, distanceTolerance(moved->normal, direction));
    if (sliding->collider != moved->collider) {
      // Only a tie may go either way.
      EXPECT_NEAR(sliding->distance, moved->distance, distanceTolerance(moved->normal, direction))
          << "different colliders hit";
      return;
    }
    EXPECT_EQ(sliding->layer, moved->layer);
    EXPECT_NEAR(glm::length(sliding->point - moved->point), 0.0f, 2e-2f);
    EXPECT_GT(glm::dot(sliding->normal, moved->normal), 0.99f);
  } else if (sliding || moved) {
    // A graze: the world that missed must hit with a hair more radius.
    ++stats.grazes;
    const bool slidingMissed = !sliding;
    const auto retry = slidingMissed
                           ? tunnel.castSliding(origin, radius + kGraze, direction, length, mask)
                           : tunnel.castMoved(origin, radius + kGraze, direction, length, mask);
    EXPECT_TRUE(retry) << (slidingMissed ? "the tunnel frame missed a hit" : "the tunnel frame hit nothing real");
  }
}

struct SlidingCase {
  const char* name;
  float rebaseDistance;
  float minStep, maxStep;
  int steps;
};

void PrintTo(const SlidingCase& c, std::ostream* os) { *os << c.name; }

class SlidingFrameTest : public ::testing::TestWithParam<SlidingCase> {};

TEST_P(SlidingFrameTest, GivesTheSameHitsAsMovingEveryCollider) {
  const SlidingCase& c = GetParam();
  Tunnel tunnel(c.rebaseDistance, 20240611u);
  std::uniform_real_distribution<float> stepSize(c.minStep, c.maxStep);
  Comparison stats;
  bool rebased = false;
  double lastOffset = 0.0;
  for (int step = 0; step < c.steps; ++step) {
    tunnel.advance(stepSize(tunnel.random()));
    rebased = rebased || tunnel.frameOffset() < lastOffset;
    lastOffset = tunnel.frameOffset();
    for (int probe = 0; probe < 4; ++probe) compareProbe(tunnel, stats);
    if (step % 97 == 0) tunnel.expectPosesAgree();
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(rebased || c.rebaseDistance > tunnel.slid());
  // The comparison means something only if the probes hit often.
  EXPECT_GT(stats.hits, stats.probes / 4);
  EXPECT_LT(stats.grazes, stats.probes / 200 + 1);
  std::printf("%s: %d probes, %d hits, %d grazes over %.0f m\n", c.name, stats.probes, stats.hits,
              stats.grazes, tunnel.slid());
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, SlidingFrameTest,
    ::testing::Values(
        // Run speeds (about 30 to 150 m/s at 0.02 s a step), across many rebases.
        SlidingCase{"frequent rebases", 40.0f, 0.6f, 3.0f, 3000},
        // The default threshold over a long run.
        SlidingCase{"default rebases", PhysicsSettings{}.rebaseDistance, 0.6f, 3.0f, 6000},
        // Tiny steps and steps backwards must add up as well.
        SlidingCase{"small and backward steps", 25.0f, -0.05f, 0.4f, 1500}),
    [](const ::testing::TestParamInfo<SlidingCase>& param) {
      std::string name = param.param.name;
      for (char& ch : name) if (ch == ' ') ch = '_';
      return name;
    });

}  // namespace
}  // namespace engine::physics
