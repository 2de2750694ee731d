#pragma once
// One linked program per shader kind, built once. A kind whose program fails to compile or link is
// logged with the info log and drawn with the plain fallback program instead, which is only built
// when some kind needs it.
#include <array>
#include <functional>
#include <memory>

#include "platform/render/gl/gl_program.h"
#include "platform/render/material.h"

namespace engine::render::gl {

class ShaderLibrary {
 public:
  using SourceFor = std::function<ShaderSource(ShaderKind)>;
  // `sources` lets tests hand in a broken shader.
  explicit ShaderLibrary(bool desktopGl, SourceFor sources = shaderSource);

  [[nodiscard]] const GlProgram& program(ShaderKind kind) const;
  [[nodiscard]] bool usesFallback(ShaderKind kind) const;
  [[nodiscard]] bool desktop() const { return desktop_; }

  static constexpr std::size_t kKinds = 6;

 private:
  bool desktop_;
  std::unique_ptr<GlProgram> fallback_;
  std::array<std::unique_ptr<GlProgram>, kKinds> programs_;
};

}  // namespace engine::render::gl
