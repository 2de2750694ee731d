/*
 * Builds a tunnel scene from straight tube blocks laid end to end, with fog, a camera and the
 * globals that bend it. The constructor sets everything up and starts the scene; after that,
 * advance() moves the run on by changing globals only, while the block nodes stay where they were
 * placed.
 */
#include "bare_tunnel.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitives.h"
#include "platform/render/texture.h"

using namespace engine::render;

BareTunnel::BareTunnel(int blocks, int sides, int rings, bool outside) {
  scene.provide<ShaderGlobals>(&globals);
  scene.provide<FogSettings>(&fog);
  fog.enabled = true;
  fog.start = 350.0f;
  fog.end = 500.0f;
  fog.colour = {0.05f, 0.02f, 0.12f, 1.0f};

  GridStyle style;
  style.line = {0.9f, 0.95f, 1.0f, 1.0f};
  style.glow = {0.3f, 0.6f, 1.0f, 1.0f};
  auto material = std::make_shared<Material>(ShaderKind::Tunnel, "Tunnel");
  material->mainTexture = makeGridTexture("Grid", style);
  material->textureScale = {4.0f, 2.0f};
  material->colour = {0.6f, 0.7f, 1.0f, 1.0f};
  material->emission = {0.3f, 0.6f, 1.0f};
  auto mesh = makeTube(10.0f, 50.0f, sides, rings, !outside, 4.0f, 2.0f);
  // One mesh serves all blocks, so widening its bounds once by 20 covers each of them; the bend
  // set below has a strength of 10, which the straight tube's own bounds leave out.
  Bounds b = mesh->bounds();
  b.expand(20.0f);
  mesh->setBounds(b);
  for (int i = 0; i < blocks; ++i) {
    engine::Node* n = scene.createNode("Block");
    // Blocks are 50 long and start at -10, so three of them start at -10, 40 and 90 and end at
    // 140, the far opening given to the camera.
    n->setPosition({0.0f, 0.0f, static_cast<float>(i) * 50.0f - 10.0f});
    n->addComponent<MeshRenderer>(mesh, material);
    triangles += static_cast<int>(mesh->triangleCount());
  }
  engine::Node* cam = scene.createNode("Main Camera");
  cam->setPosition(outside ? glm::vec3(0.0f, 13.5f, -7.0f) : glm::vec3(0.0f, -5.0f, -7.0f));
  cam->setLocalEulerAngles({8.0f, 0.0f, 0.0f});
  auto* c = cam->addComponent<Camera>();
  c->farClip = 600.0f;
  // As the level tells the game's camera: inside, the sky shows only through the tube's ends.
  if (!outside)
    c->tubeOpenings = {true, -10.0f, static_cast<float>(blocks) * 50.0f - 10.0f, 10.0f,
                       10.0f * std::cos(glm::pi<float>() / static_cast<float>(sides))};
  globals.setFloat(globals::kBend, 10.0f);
  globals.setFloat(globals::kBendFreq, 0.1f);
  // Sets the offset globals before the scene starts, without moving.
  advance(0.0f);
  scene.start();
}

void BareTunnel::advance(float metres) {
  zOffset_ += metres;
  globals.setFloat(globals::kZOffset, zOffset_);
  // The 10 and 0.1 must match kBend and kBendFreq set in the constructor, or the camera offset
  // would follow another curve than those globals describe.
  const glm::vec3 o = tunnelBend(10.0f, 0.1f, zOffset_, 0.0f);
  globals.setVector(globals::kCameraOffset, glm::vec4(o, 0.0f));
}
