#pragma once
// The browser build's GL: WebGL 2 is OpenGL ES 3.0 with its functions linked directly, so no loader
// stands between the engine and the GLES 3 header.
#include <GLES3/gl3.h>
