/*
 * Keeps a table of GL programs indexed by shader kind, filled on demand. Lookups and buildNext()
 * both go through build(), which writes mutable slots, so even a const lookup may compile and
 * needs a current GL context. A built slot holding null means that kind draws with the shared
 * fallback.
 */
#include "platform/render/gl/shader_library.h"

#include <stdexcept>

#include "platform/core/log.h"
#include "platform/core/startup_trace.h"

namespace engine::render::gl {

ShaderLibrary::ShaderLibrary(bool desktopGl, SourceFor sources) : desktop_(desktopGl), sources_(std::move(sources)) {}

void ShaderLibrary::build(ShaderKind kind) const {
  const std::size_t i = index(kind);
  // A failed kind counts as built too, so later draws don't compile and log it again.
  built_[i] = true;
  const ShaderSource src = sources_(kind);
  std::string error;
  programs_[i] = GlProgram::build(src, desktop_, error);
  startup_trace::mark(fmt::format("program {} built", src.name));
  if (programs_[i]) return;
  log::error("shader '{}' failed, drawing with the plain shader instead: {}", src.name, error);
  // Only made when needed: a linked program costs the software renderer about a megabyte.
  if (fallback_) return;
  error.clear();
  fallback_ = GlProgram::build(fallbackShaderSource(), desktop_, error);
  if (!fallback_) throw std::runtime_error("the plain fallback shader does not compile: " + error);
}

bool ShaderLibrary::buildNext() {
  // Rescans from zero, so kinds that program() built in the meantime are skipped.
  for (std::size_t i = 0; i < kKinds; ++i)
    if (!built_[i]) {
      build(static_cast<ShaderKind>(i));
      return true;
    }
  return false;
}

void ShaderLibrary::releaseCompiler() {
  // Every ES context has the call; a desktop one from 4.1 on, or with the ES 2 compatibility extension.
  if (desktop_) {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Version 3.3 gives 33 and needs the extension; 4.1 gives 41 and passes.
    if (major * 10 + minor < 41 && !epoxy_has_gl_extension("GL_ARB_ES2_compatibility")) return;
  }
  glReleaseShaderCompiler();
  startup_trace::mark("shader compiler released");
}

const GlProgram& ShaderLibrary::program(ShaderKind kind) const {
  if (!built_[index(kind)]) build(kind);
  const auto& p = programs_[index(kind)];
  return p ? *p : *fallback_;
}

// Asking may itself compile the kind.
bool ShaderLibrary::usesFallback(ShaderKind kind) const {
  if (!built_[index(kind)]) build(kind);
  return !programs_[index(kind)];
}

}  // namespace engine::render::gl
