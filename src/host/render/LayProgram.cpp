/*
 * Links a caller's vertex shader with the shared picture fragment shader, and offers static
 * helpers that prepare the texture and framebuffer such a picture is drawn into.
 */
#include "host/render/LayProgram.h"

#include <stdexcept>

#include "host/render/Shaders.h"

namespace host {

LayProgram::LayProgram(const std::string& what, const char* vertexSource)
    : _program(gl::MakeProgram(what, vertexSource, shaders::kLayFragment)) {
    glUseProgram(_program.Id());
    // glUniform1i acts on the program in use, hence the switch around it. The program remembers
    // the value, so Use only has to bind a texture to unit 0.
    glUniform1i(glGetUniformLocation(_program.Id(), "uPicture"), 0);
    glUseProgram(0);
}

GLint LayProgram::Uniform(const char* name) const {
    // Gives -1 for a name that is not an active uniform; glUniform calls silently ignore that
    // location.
    return glGetUniformLocation(_program.Id(), name);
}

void LayProgram::Use(const gl::Texture& picture) const {
    glUseProgram(_program.Id());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, picture.Id());
}

void LayProgram::Sample(GLint filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

void LayProgram::RequireComplete(const gl::Framebuffer& framebuffer, const std::string& what) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.Id());
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Unbinds before the check can throw, so framebuffer 0 is bound on either outcome, whatever
    // was bound before.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        throw std::runtime_error("the driver cannot draw " + what +
                                 " offscreen (framebuffer status " + std::to_string(status) + ")");
    }
}

}  // namespace host
