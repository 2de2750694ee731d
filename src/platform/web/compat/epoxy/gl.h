#pragma once
// The browser build's GL: WebGL 2 is OpenGL ES 3.0 with its functions linked directly, so no loader
// stands between the engine and the GLES 3 header.
#include <GLES3/gl3.h>
// After the core header, whose types it uses: the extensions' names (anisotropic filtering).
#include <GLES2/gl2ext.h>

#include <cstring>

// The loader's extension query, answered from the context's own list.
inline bool epoxy_has_gl_extension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (ext && std::strcmp(ext, name) == 0) return true;
  }
  return false;
}
