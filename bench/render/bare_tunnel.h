#pragma once
// The bare bent tunnel: a straight tube of blocks bent by the tunnel material, a camera inside,
// fog and the bend parameters, with nothing of the game. The baseline the game's frame is
// measured against.
#include <memory>

#include "platform/core/scene.h"
#include "platform/render/fog_settings.h"
#include "platform/render/shader_globals.h"

struct BareTunnel {
  engine::Scene scene;
  engine::render::ShaderGlobals globals;
  engine::render::FogSettings fog;
  int triangles = 0;

  // `blocks` tubes of 50 m with `sides` × `rings` quads each, seen from inside, or `outside` it
  // from above (where most of the picture is sky).
  BareTunnel(int blocks, int sides, int rings, bool outside = false);
  // Scrolls the tunnel by `metres` (the bend moves as the game's does).
  void advance(float metres);

 private:
  float zOffset_ = 0.0f;
};
