/*
 * Compiles a vertex and a fragment shader, links them and stores the uniform locations, so that
 * drawing code can look them up by enum value. A failure at either stage comes back as a null
 * program with the reason in `error`, after the GL objects made so far are deleted. The lazy
 * wrapper runs this on the first request and keeps the result, null included. Both need a current
 * GL context.
 */
#include "platform/render/gl/gl_program.h"

#include <vector>

#include "platform/core/log.h"
#include "platform/core/startup_trace.h"

namespace engine::render::gl {
namespace {

// Indexed by Uniform, so the order must match the enum; the assert below checks only the count,
// not the order.
constexpr const char* kUniformNames[] = {"uModel",   "uBendOn", "uMainTex",  "uColour",    "uEmission",
                                         "uTexST",   "uSurface", "uTextured", "uTransform", "uHalo",    "uModelLight",
                                         "uGridShape", "uGridLine", "uGridGlow", "uGridFill", "uGridMean"};
static_assert(std::size(kUniformNames) == static_cast<std::size_t>(Uniform::Count));

std::string infoLog(GLuint object, bool program) {
  GLint length = 0;
  program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // GL's length includes the terminating null; at least one byte is kept, and the loop below
  // strips the padding.
  std::string log(static_cast<std::size_t>(length > 1 ? length : 1), '\0');
  program ? glGetProgramInfoLog(object, length, nullptr, log.data())
          : glGetShaderInfoLog(object, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

GLuint compile(GLenum stage, std::string_view text, bool desktop, std::string& error) {
  std::string code(text);
  // The prefix is exactly 15 characters and must open the text; whatever follows it stays.
  if (desktop && code.rfind("#version 300 es", 0) == 0) code.replace(0, 15, "#version 330 core");
  const GLuint shader = glCreateShader(stage);
  const char* src = code.c_str();
  glShaderSource(shader, 1, &src, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + infoLog(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

std::unique_ptr<GlProgram> GlProgram::build(const ShaderSource& source, bool desktop, std::string& error) {
  const GLuint vs = compile(GL_VERTEX_SHADER, source.vertex, desktop, error);
  if (!vs) return nullptr;
  const GLuint fs = compile(GL_FRAGMENT_SHADER, source.fragment, desktop, error);
  if (!fs) {
    glDeleteShader(vs);
    return nullptr;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only flagged here; GL frees them when the program is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = "link: " + infoLog(program, true);
    glDeleteProgram(program);
    return nullptr;
  }
  std::unique_ptr<GlProgram> p(new GlProgram());
  p->id_ = program;
  p->name_ = std::string(source.name);
  // A name the linked program does not use gives -1, which glUniform calls ignore.
  for (std::size_t i = 0; i < p->locations_.size(); ++i) p->locations_[i] = glGetUniformLocation(program, kUniformNames[i]);
  const GLuint block = glGetUniformBlockIndex(program, "Frame");
  if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, kFrameBinding);
  // glUniform1i writes to the program in use, hence the bind before pointing the sampler at
  // texture unit 0.
  glUseProgram(program);
  if (p->location(Uniform::MainTex) >= 0) glUniform1i(p->location(Uniform::MainTex), 0);
  glUseProgram(0);
  return p;
}

GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

const GlProgram* LazyProgram::get(bool desktop) const {
  if (!built_) {
    // Set before building, so a failed build is neither retried nor logged again on later calls.
    built_ = true;
    const ShaderSource source = source_();
    std::string error;
    program_ = GlProgram::build(source, desktop, error);
    startup_trace::mark(fmt::format("program {} built", source.name));
    if (!program_) log::error("shader '{}' failed, {}: {}", source.name, withoutIt_, error);
  }
  return program_.get();
}

}  // namespace engine::render::gl
