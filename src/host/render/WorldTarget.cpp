/*
 * Draws the world into a colour texture with a depth renderbuffer, then lays that texture onto a
 * rectangle of the window. A frame runs Begin, the backdrop's draws, UseDepth, the depth-tested
 * draws, End. Where gl::kBackdropWithoutDepth holds, two framebuffers share the one colour
 * texture, so the switch in UseDepth keeps the pixels already drawn.
 */
#include "host/render/WorldTarget.h"

#include "host/render/Shaders.h"

namespace host {

WorldTarget::WorldTarget()
    : _program("the world's picture", shaders::kWorldLayVertex), _vao(gl::MakeVertexArray()) {
    // One pixel is enough to learn whether the driver accepts these attachments; Begin allocates
    // the real size.
    Allocate({1, 1});
    LayProgram::RequireComplete(_framebuffer, "the world");
}

// Makes new objects instead of resizing the old ones and leaves one of the framebuffers bound, so
// Begin binds its own target afterwards.
void WorldTarget::Allocate(glm::ivec2 size) {
    _framebuffer = gl::MakeFramebuffer();
    _color = gl::MakeTexture();
    _depth = gl::MakeRenderbuffer();
    glBindTexture(GL_TEXTURE_2D, _color.Id());
    // In the driver's own pixel order on the desktop, plain RGBA on GLES (GlProfile.h).
    glTexImage2D(GL_TEXTURE_2D, 0, gl::kWorldInternalFormat, size.x, size.y, 0, gl::kWorldFormat,
                 gl::kWorldType, nullptr);
    LayProgram::Sample(GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, _depth.Id());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer.Id());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color.Id(), 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depth.Id());
    if (gl::kBackdropWithoutDepth) {
        _backdrop = gl::MakeFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, _backdrop.Id());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color.Id(), 0);
    }
    _size = size;
}

void WorldTarget::Begin(glm::ivec2 size, glm::vec4 background) {
    if (size != _size) {
        Allocate(size);
    }
    glBindFramebuffer(GL_FRAMEBUFFER,
                      gl::kBackdropWithoutDepth ? _backdrop.Id() : _framebuffer.Id());
    // glClear obeys the scissor and the write masks. End leaves the scissor on, which would
    // confine this clear to the last window rectangle.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, size.x, size.y);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(background.r, background.g, background.b, 1);
    glClear(gl::kBackdropWithoutDepth ? GL_COLOR_BUFFER_BIT
                                      : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void WorldTarget::UseDepth() {
    // With depth writes masked off, the clear below would do nothing.
    glDepthMask(GL_TRUE);
    if (gl::kBackdropWithoutDepth) {
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer.Id());
        glClear(GL_DEPTH_BUFFER_BIT);
    }
}

void WorldTarget::End(glm::ivec4 rect) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(rect.x, rect.y, rect.z, rect.w);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    _program.Use(_color);
    // Pixel for pixel at full scale: nearest is a plain copy.
    const GLint filter = _size == glm::ivec2(rect.z, rect.w) ? GL_NEAREST : GL_LINEAR;
    // A 540 x 1170 picture in a 1080 x 2340 rectangle gets linear filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindVertexArray(_vao.Id());
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glScissor(rect.x, rect.y, rect.z, rect.w);
    glEnable(GL_SCISSOR_TEST);
}

}  // namespace host
