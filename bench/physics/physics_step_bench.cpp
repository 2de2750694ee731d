// One physics step with a full tunnel (300 colliders over 500 m): the colliders follow the
// sliding tunnel, blocks stream in at the far end and out behind the player, and the player's
// probe sweeps a 0.5 m sphere 2.5 m ahead. Compared: colliders riding the tunnel frame against
// every collider moved to its new pose, plus the parts on their own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics_world.h"

namespace {

using namespace engine::physics;

constexpr float kTunnelLength = 500.0f;
constexpr float kBlockLength = 10.0f;
constexpr int kCollidersPerBlock = 6;  // 50 blocks: 300 colliders
constexpr float kRingRadius = 3.5f;
constexpr float kStep = 60.0f * 0.02f;  // full speed over one 0.02 s physics step
constexpr glm::vec3 kProbeOrigin{0.0f, -kRingRadius, -0.5f};
constexpr float kProbeRadius = 0.5f;
constexpr float kProbeLength = 2.5f;

enum class Sync { TunnelFrame, MoveEveryCollider };

struct Block {
  float z = 0.0f;  // world z of its start
  std::vector<Collider> colliders;
  std::vector<Pose> localPoses;  // relative to the block's start
};

class TunnelScene {
 public:
  explicit TunnelScene(Sync sync, PhysicsSettings settings = {}) : world_(settings), sync_(sync) {
    for (float z = -kBlockLength; z < kTunnelLength; z += kBlockLength) addBlock(z);
  }

  // What the glue does each step: the tunnel frame slides, or every collider is told its pose.
  void sync(float distance) {
    if (sync_ == Sync::TunnelFrame) world_.slideTunnel(distance);
    for (Block& block : blocks_) {
      block.z -= distance;
      if (sync_ == Sync::TunnelFrame) continue;
      for (std::size_t i = 0; i < block.colliders.size(); ++i) {
        Pose pose = block.localPoses[i];
        pose.position.z += block.z;
        block.colliders[i].setPose(pose);
      }
    }
  }

  // Blocks wholly behind the player go; new ones fill the far end.
  void stream() {
    while (blocks_.front().z < -kBlockLength) blocks_.pop_front();
    while (blocks_.back().z + kBlockLength < kTunnelLength) addBlock(blocks_.back().z + kBlockLength);
  }

  void step(float distance) {
    sync(distance);
    stream();
  }

  // The nearest block recycled into a new one at the far end.
  void recycleBlock() {
    const float far = blocks_.back().z + kBlockLength;
    blocks_.pop_front();
    addBlock(far);
  }

  [[nodiscard]] bool probe() const {
    return world_.sphereCast(kProbeOrigin, kProbeRadius, {0, 0, 1}, kProbeLength).has_value();
  }

  [[nodiscard]] std::size_t colliders() const { return world_.colliderCount(); }

 private:
  void addBlock(float z) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Block& block = blocks_.emplace_back();
    block.z = z;
    block.colliders.reserve(kCollidersPerBlock);
    block.localPoses.reserve(kCollidersPerBlock);
    for (int i = 0; i < kCollidersPerBlock; ++i) {
      const float angle = unit(random_) * 6.2831853f;
      Pose pose;
      pose.position = {kRingRadius * std::cos(angle), kRingRadius * std::sin(angle),
                       unit(random_) * kBlockLength};
      pose.rotation = glm::angleAxis(angle, glm::vec3(0, 0, 1));
      ColliderDesc desc;
      desc.shape = BoxShape{{0.8f, 0.4f, 0.3f}, glm::vec3(0.0f)};
      desc.pose = pose;
      desc.pose.position.z += z;
      desc.frame = sync_ == Sync::TunnelFrame ? ColliderFrame::Tunnel : ColliderFrame::World;
      block.colliders.push_back(world_.createCollider(desc));
      block.localPoses.push_back(pose);
    }
  }

  PhysicsWorld world_;
  Sync sync_;
  std::deque<Block> blocks_;
  std::mt19937 random_{7};
};

// A whole step, timed one by one so the spikes (block streaming, rebasing) show.
void physicsStep(benchmark::State& state, Sync sync) {
  TunnelScene scene(sync);
  std::vector<double> samples;
  samples.reserve(1 << 20);
  std::int64_t hits = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    scene.step(kStep);
    hits += scene.probe();
    samples.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))]; };
  state.counters["p50_ns"] = at(0.5);
  state.counters["p99_ns"] = at(0.99);
  state.counters["max_ns"] = samples.back();
  state.counters["colliders"] = static_cast<double>(scene.colliders());
  state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_Step_TunnelFrame(benchmark::State& state) { physicsStep(state, Sync::TunnelFrame); }
void BM_Step_MoveEveryCollider(benchmark::State& state) { physicsStep(state, Sync::MoveEveryCollider); }

// The sync alone, the tunnel sliding back and forth so it stays full.
void collidersSync(benchmark::State& state, Sync sync) {
  TunnelScene scene(sync);
  float direction = 1.0f;
  for (auto _ : state) {
    scene.sync(direction * kStep);
    direction = -direction;
  }
}

void BM_Sync_TunnelFrame(benchmark::State& state) { collidersSync(state, Sync::TunnelFrame); }
void BM_Sync_MoveEveryCollider(benchmark::State& state) { collidersSync(state, Sync::MoveEveryCollider); }

// The probe alone.
void BM_Probe(benchmark::State& state) {
  TunnelScene scene(Sync::TunnelFrame);
  for (auto _ : state) benchmark::DoNotOptimize(scene.probe());
}

// Six colliders destroyed and six created: one block streamed.
void BM_RecycleBlock(benchmark::State& state) {
  TunnelScene scene(Sync::TunnelFrame);
  for (auto _ : state) scene.recycleBlock();
}

// A rebase of the whole tunnel frame on every step: the rare extra cost of a long run.
void BM_Step_RebaseEveryStep(benchmark::State& state) {
  PhysicsSettings settings;
  settings.rebaseDistance = kStep * 0.5f;
  TunnelScene scene(Sync::TunnelFrame, settings);
  for (auto _ : state) scene.sync(kStep);
}

BENCHMARK(BM_Step_TunnelFrame)->MinTime(1.0);
BENCHMARK(BM_Step_MoveEveryCollider)->MinTime(1.0);
BENCHMARK(BM_Sync_TunnelFrame);
BENCHMARK(BM_Sync_MoveEveryCollider);
BENCHMARK(BM_Probe);
BENCHMARK(BM_RecycleBlock);
BENCHMARK(BM_Step_RebaseEveryStep);

}  // namespace

BENCHMARK_MAIN();
