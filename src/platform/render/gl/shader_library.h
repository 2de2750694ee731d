#pragma once
// One linked program per shader kind, built when first asked for or, one at a time, when a frame
// has time for it (buildNext). A kind whose program fails to compile or link is logged with the
// info log and drawn with the plain fallback program instead, which is only built when some kind
// needs it.
#include <array>
#include <functional>
#include <memory>

#include "platform/render/gl/gl_program.h"
#include "platform/render/material.h"

namespace engine::render::gl {

class ShaderLibrary {
 public:
  using SourceFor = std::function<ShaderSource(ShaderKind)>;
  // Nothing is compiled here. `sources` lets tests hand in a broken shader; a failing fallback
  // program throws when a kind first needs it.
  explicit ShaderLibrary(bool desktopGl, SourceFor sources = shaderSource);

  [[nodiscard]] const GlProgram& program(ShaderKind kind) const;
  [[nodiscard]] bool usesFallback(ShaderKind kind) const;
  [[nodiscard]] bool desktop() const { return desktop_; }
  // Builds the first kind not built yet; false when every kind was built already. One program
  // per call, so a frame that calls it waits on one compile at most.
  bool buildNext();
  [[nodiscard]] bool built(ShaderKind kind) const { return built_[index(kind)]; }
  // Lets the GL free what compiling needs (a software renderer keeps its library of built-in
  // functions, about 6 MB, until told). A later compile makes it again.
  void releaseCompiler();

  static constexpr std::size_t kKinds = 6;

 private:
  static std::size_t index(ShaderKind kind) { return static_cast<std::size_t>(kind); }
  void build(ShaderKind kind) const;

  bool desktop_;
  SourceFor sources_;
  mutable std::unique_ptr<GlProgram> fallback_;
  // Filled on first use; a failed kind stays null.
  mutable std::array<std::unique_ptr<GlProgram>, kKinds> programs_;
  mutable std::array<bool, kKinds> built_{};
};

}  // namespace engine::render::gl
