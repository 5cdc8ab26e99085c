#include "host/render/GlObjects.h"

#include <stdexcept>
#include <vector>

namespace host::gl {

Buffer MakeBuffer() {
    GLuint id = 0;
    glGenBuffers(1, &id);
    return Buffer(id);
}

VertexArray MakeVertexArray() {
    GLuint id = 0;
    glGenVertexArrays(1, &id);
    return VertexArray(id);
}

Texture MakeTexture() {
    GLuint id = 0;
    glGenTextures(1, &id);
    return Texture(id);
}

namespace {
std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.data();
}

std::string ProgramLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.data();
}

Shader Compile(const std::string& name, GLenum kind, const char* source) {
    Shader shader(glCreateShader(kind));
    if (!shader) {
        throw std::runtime_error("cannot create a shader for " + name);
    }
    glShaderSource(shader.Id(), 1, &source, nullptr);
    glCompileShader(shader.Id());
    GLint ok = GL_FALSE;
    glGetShaderiv(shader.Id(), GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        const char* stage = kind == GL_VERTEX_SHADER ? "vertex" : "fragment";
        throw std::runtime_error("the " + std::string(stage) + " shader of " + name +
                                 " does not compile: " + ShaderLog(shader.Id()));
    }
    return shader;
}
}  // namespace

Program MakeProgram(const std::string& name, const char* vertexSource, const char* fragmentSource) {
    const Shader vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
    const Shader fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    Program program(glCreateProgram());
    if (!program) {
        throw std::runtime_error("cannot create the program " + name);
    }
    glAttachShader(program.Id(), vs.Id());
    glAttachShader(program.Id(), fs.Id());
    glLinkProgram(program.Id());
    GLint ok = GL_FALSE;
    glGetProgramiv(program.Id(), GL_LINK_STATUS, &ok);
    // Once linked the shaders are not needed; they go when vs and fs leave scope.
    glDetachShader(program.Id(), vs.Id());
    glDetachShader(program.Id(), fs.Id());
    if (ok != GL_TRUE) {
        throw std::runtime_error("the program " + name +
                                 " does not link: " + ProgramLog(program.Id()));
    }
    return program;
}

}  // namespace host::gl
