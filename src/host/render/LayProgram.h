#pragma once

#include <string>

#include "host/render/GlObjects.h"

namespace host {

// The program that lays an offscreen picture (a texture) onto the window: the vertex shader
// given places it, and the picture is sampled as it is. The world's picture and the overlay's
// each have one, with their own vertex shader.
class LayProgram {
public:
    // Needs a current context. Throws std::runtime_error when the program does not build;
    // `what` names the picture in the message.
    LayProgram(const std::string& what, const char* vertexSource);

    // The location of one of the vertex shader's uniforms.
    GLint Uniform(const char* name) const;
    // Draws use the program, sampling `picture` on texture unit 0.
    void Use(const gl::Texture& picture) const;

    // The sampling of the texture bound to GL_TEXTURE_2D: `filter` both ways, clamped at the
    // edges, no mipmaps.
    static void Sample(GLint filter);
    // Throws std::runtime_error when the driver cannot draw into `framebuffer`; `what` names
    // the picture in the message.
    static void RequireComplete(const gl::Framebuffer& framebuffer, const std::string& what);

private:
    gl::Program _program;
};

}  // namespace host
