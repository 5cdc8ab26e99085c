/*
 * Creates and fills GL objects: owned names, linked programs, a refillable vertex buffer and
 * one-channel textures with mipmaps. A program goes through Compile once for each stage and then a
 * link, and a failure at any step becomes an exception carrying the driver's log. Mipmapped
 * textures take two steps: MipmapsR8 averages the levels on the CPU through HalfSizeR8, then
 * MakeMipmappedR8Texture uploads them. Both halve the sizes by the same rule and must keep doing
 * so, since only the level 0 size is passed along.
 */
#include "host/render/GlObjects.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace host::gl {

namespace {
// One name from a glGen* call, owned.
template <class Owned>
Owned Generate(void (*generate)(GLsizei, GLuint*)) {
    // Stays 0 if the call writes nothing, which gives an empty handle with nothing to delete.
    GLuint id = 0;
    generate(1, &id);
    return Owned(id);
}
}  // namespace

Buffer MakeBuffer() {
    return Generate<Buffer>(glGenBuffers);
}

VertexArray MakeVertexArray() {
    return Generate<VertexArray>(glGenVertexArrays);
}

Texture MakeTexture() {
    return Generate<Texture>(glGenTextures);
}

Framebuffer MakeFramebuffer() {
    return Generate<Framebuffer>(glGenFramebuffers);
}

Renderbuffer MakeRenderbuffer() {
    return Generate<Renderbuffer>(glGenRenderbuffers);
}

namespace {
std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating zero and is 0 when there is no log. At least one
    // zero byte is kept, so data() is then a valid empty string.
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
    // Owned from the start, so that the throw on a failed compile also deletes the shader.
    Shader shader(glCreateShader(kind));
    if (!shader) {
        throw std::runtime_error("cannot create a shader for " + name);
    }
    // GL joins the two strings in order. The prefix has to come first, as nothing but blanks and
    // comments may precede a #version line. The null lengths below mean that both strings end at
    // their zero byte.
    const char* const parts[] = {kShaderPrefix, source};
    glShaderSource(shader.Id(), 2, parts, nullptr);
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
    // Detaching changes neither the link result nor its log, so the check can wait until after it
    // and both outcomes release the shaders.
    if (ok != GL_TRUE) {
        throw std::runtime_error("the program " + name +
                                 " does not link: " + ProgramLog(program.Id()));
    }
    return program;
}

// `capacity` must be the one kept for the buffer that is bound, or the write could run past its
// storage. Growth adds half again: 10000 bytes over a capacity of 4096 allocate 15000, while a
// first fill of 1000 allocates the minimum of 4096.
void Refill(size_t& capacity, const void* data, size_t bytes) {
    if (bytes > capacity) {
        capacity = std::max(bytes + bytes / 2, size_t{4096});
        // Null data only reserves storage; the call below writes the contents. Bytes past `bytes`
        // are undefined or left from earlier fills, so draws must limit themselves by their own
        // counts.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Both the vertex array and the buffer must be bound beforehand: the call records the buffer in
// the vertex array. With a buffer bound, GL takes the pointer argument as a byte offset.
void FloatAttribute(GLuint index, GLint size, GLsizei stride, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
}

std::vector<unsigned char> HalfSizeR8(const std::vector<unsigned char>& image, int width,
                                      int height) {
    // Odd sizes round down: a width of 5 gives 2, made from columns 0 to 3, and column 4 is
    // dropped.
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    std::vector<unsigned char> half(static_cast<size_t>(w) * h, 0);
    // Checked before any pixel is read, since `at` does no bounds check of its own.
    if (width <= 0 || height <= 0 || image.size() < static_cast<size_t>(width) * height) {
        return half;
    }
    auto at = [&](int x, int y) {
        return static_cast<int>(image[static_cast<size_t>(y) * width + x]);
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The 2 x 2 block above, clamped at an edge one pixel wide.
            const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
            // Adding 2 before the division rounds to nearest: 10, 10, 11 and 11 sum to 42, and 44
            // / 4 is 11 where 42 / 4 would give 10. Four times 255 gives 1022 / 4 = 255, so the
            // result fits a byte.
            half[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(
                (at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
        }
    }
    return half;
}

std::vector<std::vector<unsigned char>> MipmapsR8(const std::vector<unsigned char>& image,
                                                  int width, int height) {
    std::vector<std::vector<unsigned char>> levels;
    if (width <= 0 || height <= 0 || image.size() < static_cast<size_t>(width) * height) {
        return levels;
    }
    levels.push_back(image);
    // Runs until both sides are 1, the shorter one waiting at 1: 8 x 2 gives the levels 8 x 2, 4 x
    // 1, 2 x 1 and 1 x 1.
    while (width > 1 || height > 1) {
        // `width` and `height` still describe the level being halved here, so they may shrink only
        // afterwards.
        levels.push_back(HalfSizeR8(levels.back(), width, height));
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return levels;
}

Texture MakeMipmappedR8Texture(const std::vector<std::vector<unsigned char>>& mipmaps, int width,
                               int height) {
    Texture texture = MakeTexture();
    glBindTexture(GL_TEXTURE_2D, texture.Id());
    // Rows are packed without padding. GL's default alignment of 4 would misread levels whose
    // width is not a multiple of 4, such as those 2 and 1 pixels wide. The setting stays in force
    // after the return.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < mipmaps.size(); ++i) {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_R8, width, height, 0, GL_RED,
                     GL_UNSIGNED_BYTE, mipmaps[i].data());
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    // This filter needs the whole chain down to 1 x 1; with a level absent the texture is
    // incomplete and does not sample as an image.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace host::gl
