#pragma once
// A linked GLSL program with its uniform locations looked up once, at link time.
#include <epoxy/gl.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/gl/shader_sources.h"

namespace engine::render::gl {

enum class Uniform {
  Model,
  BendOn,
  MainTex,
  Colour,
  Emission,
  TexST,
  Surface,
  Textured,
  Transform,
  Halo,
  ModelLight,
  GridShape,
  GridLine,
  GridGlow,
  GridFill,
  GridMean,
  Count
};

class GlProgram {
 public:
  // Null when compiling or linking fails; the info log goes to `error`. `desktop` rewrites the
  // version line for a desktop core context.
  [[nodiscard]] static std::unique_ptr<GlProgram> build(const ShaderSource& source, bool desktop, std::string& error);
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  [[nodiscard]] GLuint id() const { return id_; }
  [[nodiscard]] GLint location(Uniform u) const { return locations_[static_cast<std::size_t>(u)]; }
  [[nodiscard]] const std::string& name() const { return name_; }

  static constexpr GLuint kFrameBinding = 0;

 private:
  GlProgram() = default;
  GLuint id_ = 0;
  std::string name_;
  std::array<GLint, static_cast<std::size_t>(Uniform::Count)> locations_{};
};

// A program built the first time it is asked for, so a launch compiles only what its frames draw
// (and the software renderer keeps no program a game never uses). A failure is logged once, with
// what the caller does without it, and leaves it null.
class LazyProgram {
 public:
  LazyProgram(ShaderSource (*source)(), std::string_view withoutIt) : source_(source), withoutIt_(withoutIt) {}
  [[nodiscard]] const GlProgram* get(bool desktop) const;

 private:
  ShaderSource (*source_)();
  std::string_view withoutIt_;
  mutable bool built_ = false;
  mutable std::unique_ptr<GlProgram> program_;
};

}  // namespace engine::render::gl
