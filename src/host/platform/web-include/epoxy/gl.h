#pragma once

// The browser build's GL: WebGL 2 through emscripten's OpenGL ES 3.0 headers, under the name the
// desktop's loader has, so the renderer includes one header on both.
#include <GLES3/gl3.h>
