#include "platform/render/gl/shader_library.h"

#include <stdexcept>

#include "platform/core/log.h"

namespace engine::render::gl {

ShaderLibrary::ShaderLibrary(bool desktopGl, SourceFor sources) : desktop_(desktopGl) {
  std::string error;
  bool anyFailed = false;
  for (std::size_t i = 0; i < kKinds; ++i) {
    const auto kind = static_cast<ShaderKind>(i);
    const ShaderSource src = sources(kind);
    error.clear();
    programs_[i] = GlProgram::build(src, desktop_, error);
    if (!programs_[i]) log::error("shader '{}' failed, drawing with the plain shader instead: {}", src.name, error);
    anyFailed = anyFailed || !programs_[i];
  }
  // Only made when needed: a linked program costs the software renderer about a megabyte.
  if (!anyFailed) return;
  error.clear();
  fallback_ = GlProgram::build(fallbackShaderSource(), desktop_, error);
  if (!fallback_) throw std::runtime_error("the plain fallback shader does not compile: " + error);
}

const GlProgram& ShaderLibrary::program(ShaderKind kind) const {
  const auto& p = programs_[static_cast<std::size_t>(kind)];
  return p ? *p : *fallback_;
}

bool ShaderLibrary::usesFallback(ShaderKind kind) const { return !programs_[static_cast<std::size_t>(kind)]; }

}  // namespace engine::render::gl
