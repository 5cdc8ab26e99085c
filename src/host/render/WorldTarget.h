#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "host/render/GlObjects.h"
#include "host/render/LayProgram.h"

namespace host {

// The world's picture (colour and depth), drawn offscreen at the render scale and then laid
// onto the window's picture rectangle as one textured rectangle, smoothly scaled, so text and
// the user interface drawn after it are at the window's full resolution.
//
// The window itself has no depth buffer, and the picture is kept in the software rasteriser's
// own pixel order (BGRA): only then does Mesa's llvmpipe lay a window-aligned textured
// rectangle with its row-copying path (about 1 ms for 1080 x 2340 at full scale, 2-3 ms
// scaled up) instead of shading every pixel (about 10 ms). GLES has no BGRA upload, so there
// it is plain RGBA (GlProfile.h chooses). Likewise the backdrop, drawn with no depth buffer
// bound, goes down that path; with one bound, the sky and the fields took 1.3-1.8 times as
// long and varied from frame to frame by as much again.
class WorldTarget {
public:
    // Needs a current context. Throws std::runtime_error when the program does not build or
    // the driver cannot draw into such a picture.
    WorldTarget();

    // Draws go to a `size` picture from here on, cleared to `background`, with the viewport
    // over all of it and no scissor. Its storage is made again only when the size changes.
    // Until UseDepth they may have no depth buffer (the backdrop: what lies behind
    // everything), which a software rasteriser fills far faster; on GLES the depth is there
    // from the start, cleared too.
    void Begin(glm::ivec2 size, glm::vec4 background);
    // Draws go to the picture with its depth from here on, the depth cleared.
    void UseDepth();
    // Lays the picture onto `rect` of the window's framebuffer, which draws go to again, with
    // the viewport and the scissor on `rect`, blending and depth testing off.
    void End(glm::ivec4 rect);

private:
    void Allocate(glm::ivec2 size);

    LayProgram _program;
    gl::VertexArray _vao;  // no attributes: the corners come from the vertex index
    gl::Framebuffer _framebuffer;
    gl::Framebuffer _backdrop;  // the colour alone
    gl::Texture _color;
    gl::Renderbuffer _depth;
    glm::ivec2 _size{0, 0};
};

}  // namespace host
