/*
 * Turns input into rotation of the parent node, and sphere-cast hits into pickups or a crash.
 * Update samples the steering into currentSteer once a frame; FixedUpdate ramps the acceleration,
 * turns the root by that sample and probes ahead, so several physics steps may share one sample.
 * Start has to run first, since it finds the root, settings, physics world and layer. A crash
 * zeroes both speeds and halts FixedUpdate until Reset or Revive clears the flag.
 */
#include "tunnel/player_control.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

#include "facade/game_facade.h"
#include "platform/config/user_settings.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/platform_info.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "sound/sound_manager.h"
#include "tunnel/camera_shake.h"
#include "tunnel/interactable.h"
#include "tunnel/main_camera.h"

namespace Varnel::Kestrune {
namespace {

constexpr const char* kInteractableLayerName = "Interactable";

void shakeMainCamera(engine::Scene& scene, float amount) {
  if (auto* camera = mainCamera(scene))
    if (auto* shake = camera->node().getComponent<CameraShake>()) shake->Shake(amount);
}

}  // namespace

// The wander is added after the multiplications, so it does not grow with them: at acceleration
// 0.5, multiplier 1 and base 60 the speed stays around 30.
float PlayerControl::Speed() const {
  if (crashed) return 0.0f;
  const float n = engine::perlinNoise(time().time, 0.0f);
  return acceleration * speedMultiplier * baseSpeed + 2.0f * (2.0f * n - 1.0f);
}

float PlayerControl::SteerSpeed() const {
  if (crashed) return 0.0f;
  return acceleration * speedMultiplier * baseSteerSpeed;
}

void PlayerControl::SpeedMultiplier(float value) { speedMultiplier = std::min(kMaxSpeedMultiplier, value); }

// At 60 m/s, a 0.02 s step and radius 0.5 this gives 1.5 + 1 = 2.5 m.
float PlayerControl::ProbeLength(float dt) const { return Speed() * 1.25f * dt + 2.0f * collisionRadius; }

void PlayerControl::Reset() {
  crashed = false;
  insideTunnel = true;
  acceleration = 0.5f;
  speedMultiplier = 1.0f;
  if (root) root->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// Unlike Reset, keeps the speed multiplier, the side of the tunnel and the root's angle, so the
// run goes on from where it stopped.
void PlayerControl::Revive() {
  crashed = false;
  acceleration = 0.75f;
  invincibleTimer = 2.0f;
}

void PlayerControl::Start() {
  root = node().parent();
  if (!root || root == &scene().root())
    engine::log::error("PlayerControl on '{}' needs a parent node to steer (the root it turns with)", node().name());
  settings_ = scene().service<engine::UserSettings>();
  physics_ = scene().service<engine::physics::PhysicsWorld>();
  if (!physics_) {
    engine::log::error("PlayerControl: the scene has no physics world; the player cannot collide");
    // Steering still works after this return: the root and settings are already set, and probe
    // does nothing without a physics world.
    return;
  }
  const auto layer = physics_->layers().find(kInteractableLayerName);
  if (!layer) {
    engine::log::error("PlayerControl: no collision layer named \"{}\"; name one in the physics world's layer table",
                       kInteractableLayerName);
  }
  interactLayer = layer.value_or(-1);
}

float PlayerControl::touchSteering(const engine::Touch& touch) const {
  const float half = static_cast<float>(scene().input().screenWidth) * 0.5f;
  return touch.position.x < half ? -1.0f : 1.0f;
}

bool PlayerControl::overUi(const engine::Touch& touch) const {
  // A held, unmoved pointer is looked up once.
  if (touch.fingerId == uiProbe_.fingerId && touch.position == uiProbe_.position) return uiProbe_.overUi;
  // Stored before the lookups, so the early return below also leaves a remembered answer of false
  // for this finger and position.
  uiProbe_ = {touch.fingerId, touch.position, false};
  auto* events = engine::ui::EventSystem::current(scene());
  const auto* canvas = scene().findComponent<engine::ui::Canvas>();
  if (!events || !canvas) return false;
  const float height = static_cast<float>(scene().input().screenHeight);
  // Touch y is flipped against the screen height before conversion: at height 1080, y 200 becomes
  // 880.
  uiProbe_.overUi = events->raycast(canvas->screenToCanvas({touch.position.x, height - touch.position.y})) != nullptr;
  return uiProbe_.overUi;
}

float PlayerControl::sampleSteering() const {
  const engine::InputState& input = scene().input();
  if (!engine::platform().mobile) {
    // Keys win over the pointer; touches are looked at only when the axis reads exactly zero.
    if (const float keys = input.getAxis("Horizontal"); keys != 0.0f) return keys;
    // The mouse held (or a finger) steers as a phone's touch does, unless it is on a control.
    for (const engine::Touch& t : input.touches)
      if (!overUi(t)) return touchSteering(t);
    return 0.0f;
  }
  // Not limited to 1 as touch is: a tilt of 0.25 at sensitivity 8 gives 2, twice the full touch
  // rate.
  if (inputMode == MobileInputMode::Accelerometer) return accelerometerSensitivity * input.acceleration.x;
  if (input.touches.empty()) return 0.0f;
  return touchSteering(input.touches.front());
}

void PlayerControl::Update() { currentSteer = sampleSteering(); }

void PlayerControl::FixedUpdate() {
  // Menus freeze the acceleration ramp and the invincibility timer too, not only steering and
  // collisions.
  if (crashed || GameFacade::CurrentState() == GameState::InMenus) return;
  const float dt = time().fixedDeltaTime;
  acceleration = std::min(1.0f, acceleration + dt / accelTime);
  if (invincibleTimer > 0.0f) invincibleTimer -= dt;

  // In degrees: full input for 0.02 s at 80 degrees per second and sensitivity 1 turns 1.6.
  float angle = currentSteer * dt * SteerSpeed() * (settings_ ? settings_->choices().sensitivity : 1.0f);
  if (!insideTunnel) angle = -angle;
  // A positive angle turns the root's +x towards its +y.
  if (root)
    root->setLocalRotation(root->localRotation() * glm::angleAxis(glm::radians(angle), glm::vec3(0.0f, 0.0f, 1.0f)));

  // Comes after the turn, so the cast starts from the ball's new place.
  probe(dt);
}

void PlayerControl::probe(float dt) {
  if (!physics_) return;
  // Starting one radius back uses up half of the 2 * collisionRadius in ProbeLength, so the cast
  // sphere's centre ends 1.25 steps of travel plus one radius ahead of the ball.
  const glm::vec3 origin = node().position() - glm::vec3(0.0f, 0.0f, collisionRadius);
  const auto hit = physics_->sphereCast(origin, collisionRadius, glm::vec3(0.0f, 0.0f, 1.0f), ProbeLength(dt));
  if (!hit) return;

  if (hit->layer == interactLayer) {
    // Nothing on this layer is an obstacle, collected or not.
    auto* collider = dynamic_cast<engine::Component*>(hit->owner);
    // The collider may sit below the node that holds the Interactable, so climb the parents and
    // stop at the first one found. An owner that is not a Component gives null and skips the loop.
    for (engine::Node* n = collider ? &collider->node() : nullptr; n; n = n->parent()) {
      if (auto* interactable = n->getComponent<Interactable>()) {
        interactable->OnCollected();
        break;
      }
    }
    return;
  }

  // The timer is tested before isInvincible, so a hit during the grace period still shakes and
  // flashes, while isInvincible alone ignores it silently.
  if (invincibleTimer > 0.0f) {
    shakeMainCamera(scene(), 0.2f);
    GameFacade::FlashScreen(0.5f);
    SoundManager::PlaySfxUnlessSounding("HitSurvived");
  } else if (!isInvincible) {
    crash();
  }
}

void PlayerControl::crash() {
  SoundManager::PlaySfx("Explosion");
  // Set before OnGameContinue, so that a Revive made during that call would not be overwritten
  // here.
  crashed = true;
  shakeMainCamera(scene(), 0.5f);
  GameFacade::FlashScreen(2.0f);
  GameFacade::OnGameContinue();
}

}  // namespace Varnel::Kestrune
