#pragma once
// GLSL ES 3.00 sources of the built-in shaders.
#include <string_view>

#include "platform/render/material.h"

namespace engine::render::gl {

struct ShaderSource {
  std::string_view name;
  std::string_view vertex;
  std::string_view fragment;
};

[[nodiscard]] ShaderSource shaderSource(ShaderKind kind);
// The plain shader used when a built-in one fails to compile: texture × colour, no bend.
[[nodiscard]] ShaderSource fallbackShaderSource();
[[nodiscard]] ShaderSource particleShaderSource();
[[nodiscard]] ShaderSource uiShaderSource();
// The tunnel for a texture that is not a grid tile: the texture read.
[[nodiscard]] ShaderSource texturedTunnelShaderSource();
[[nodiscard]] ShaderSource skyShaderSource();
[[nodiscard]] ShaderSource starShaderSource();

}  // namespace engine::render::gl
