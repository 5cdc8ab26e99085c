// What differs between the two GL profiles the renderer runs on, in one place: OpenGL 3.3
// core on the desktop, OpenGL ES 3.0 (WebGL 2 in a browser) where the build defines
// HEAPFALL_GLES. Everything else the renderer calls exists in both, so its code and its
// shaders are written once; a shader's source starts after its version line, which
// gl::MakeProgram puts in front from here.
#pragma once

// The browser build's include path maps this to its OpenGL ES 3.0 header.
#include <epoxy/gl.h>

namespace host::gl {

// The first lines of every shader in each profile. GLSL ES 3.00 has no default float
// precision in fragment shaders; highp is what WebGL 2 guarantees and what the desktop
// computes in.
inline constexpr const char* kDesktopShaderPrefix = "#version 330 core\n";
inline constexpr const char* kGlesShaderPrefix = "#version 300 es\nprecision highp float;\n";

#if defined(HEAPFALL_GLES)

inline constexpr const char* kShaderPrefix = kGlesShaderPrefix;
// The world's offscreen picture: plain RGBA bytes, which every GLES 3.0 driver takes.
inline constexpr GLint kWorldInternalFormat = GL_RGBA8;
inline constexpr GLenum kWorldFormat = GL_RGBA;
inline constexpr GLenum kWorldType = GL_UNSIGNED_BYTE;
// The world's backdrop is drawn into the picture that has the depth too: a tiling GPU would
// store and load its tiles again on a change of framebuffer.
inline constexpr bool kBackdropWithoutDepth = false;

#else

inline constexpr const char* kShaderPrefix = kDesktopShaderPrefix;
// The world's offscreen picture: unsized RGBA given as BGRA, which Mesa keeps in that order,
// its own pixel order (see WorldTarget).
inline constexpr GLint kWorldInternalFormat = GL_RGBA;
inline constexpr GLenum kWorldFormat = GL_BGRA;
inline constexpr GLenum kWorldType = GL_UNSIGNED_INT_8_8_8_8_REV;
// The world's backdrop is drawn into a framebuffer with no depth, which Mesa's llvmpipe fills
// as plain rectangles (see WorldTarget).
inline constexpr bool kBackdropWithoutDepth = true;

#endif

}  // namespace host::gl
