#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "host/render/GlProfile.h"

namespace host::gl {

// Owns one GL object name and deletes it with the context's matching call. Move-only; a
// moved-from or default handle holds 0, which every delete call ignores. Handles must die
// while their context is current (the Renderer that holds them lives inside the Window).
template <class Traits>
class Handle {
public:
    Handle() = default;
    explicit Handle(GLuint id) : _id(id) {}
    ~Handle() { Reset(); }
    Handle(Handle&& other) noexcept : _id(std::exchange(other._id, 0)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Reset();
            _id = std::exchange(other._id, 0);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    GLuint Id() const { return _id; }
    explicit operator bool() const { return _id != 0; }
    void Reset() {
        if (_id != 0) {
            Traits::Delete(_id);
            _id = 0;
        }
    }

private:
    GLuint _id = 0;
};

struct BufferTraits {
    static void Delete(GLuint id) { glDeleteBuffers(1, &id); }
};
struct VertexArrayTraits {
    static void Delete(GLuint id) { glDeleteVertexArrays(1, &id); }
};
struct TextureTraits {
    static void Delete(GLuint id) { glDeleteTextures(1, &id); }
};
struct ProgramTraits {
    static void Delete(GLuint id) { glDeleteProgram(id); }
};
struct ShaderTraits {
    static void Delete(GLuint id) { glDeleteShader(id); }
};
struct FramebufferTraits {
    static void Delete(GLuint id) { glDeleteFramebuffers(1, &id); }
};
struct RenderbufferTraits {
    static void Delete(GLuint id) { glDeleteRenderbuffers(1, &id); }
};

using Buffer = Handle<BufferTraits>;
using VertexArray = Handle<VertexArrayTraits>;
using Texture = Handle<TextureTraits>;
using Program = Handle<ProgramTraits>;
using Shader = Handle<ShaderTraits>;
using Framebuffer = Handle<FramebufferTraits>;
using Renderbuffer = Handle<RenderbufferTraits>;

Buffer MakeBuffer();
VertexArray MakeVertexArray();
Texture MakeTexture();
Framebuffer MakeFramebuffer();
Renderbuffer MakeRenderbuffer();

// Compiles and links a vertex and a fragment shader, each source after its version line, which
// is the profile's (kShaderPrefix). Throws std::runtime_error with the compiler's or linker's
// log; `name` says which program failed.
Program MakeProgram(const std::string& name, const char* vertexSource, const char* fragmentSource);

// A vertex array over one buffer that is refilled every frame.
struct Stream {
    VertexArray vao;
    Buffer buffer;
    size_t capacity = 0;  // bytes
};

// Refills the buffer bound to GL_ARRAY_BUFFER, growing it only when the data outgrows it:
// reallocating every frame costs a software driver fresh pages each time.
void Refill(size_t& capacity, const void* data, size_t bytes);

// Enables vertex attribute `index`: `size` floats at `offset` of each `stride`-byte vertex of
// the bound GL_ARRAY_BUFFER.
void FloatAttribute(GLuint index, GLint size, GLsizei stride, size_t offset);

// The next mipmap level of a one-channel image: half the size (at least 1), each pixel the
// rounded mean of the 2 x 2 block it covers. Blank for an image smaller than its size.
std::vector<unsigned char> HalfSizeR8(const std::vector<unsigned char>& image, int width,
                                      int height);

// A one-channel image and its mipmaps, each level HalfSizeR8 of the one before, down to
// 1 x 1 (none for an image smaller than its size). Needs no GL: a worker can make them. The
// levels are averaged here: glGenerateMipmap would have a software driver compile a shader
// first, a large share of the time to the first frame.
std::vector<std::vector<unsigned char>> MipmapsR8(const std::vector<unsigned char>& image,
                                                  int width, int height);

// A texture of a one-channel image of `width` x `height` from its mipmaps (MipmapsR8),
// sampled smoothly at every size and clamped at its edges: a font's glyphs.
Texture MakeMipmappedR8Texture(const std::vector<std::vector<unsigned char>>& mipmaps, int width,
                               int height);

}  // namespace host::gl
