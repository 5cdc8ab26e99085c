#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The printable ASCII characters (32..126) of one TrueType font, baked once into a
// single-channel bitmap, and the layout of text in it. Characters outside that range draw
// as '?'. Knows nothing of GL: the renderer uploads Bitmap() as a texture.
class FontAtlas {
public:
    static constexpr int kFirstChar = 32;
    static constexpr int kCharCount = 95;
    static constexpr float kBakePixels = 96.0f;  // line height the glyphs are baked at
    static constexpr int kAtlasSize = 1024;

    // Throws std::runtime_error when the file cannot be read or is not a usable font.
    explicit FontAtlas(const std::string& fontFile);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    int Width() const { return kAtlasSize; }
    int Height() const { return kAtlasSize; }
    const std::vector<unsigned char>& Bitmap() const { return _bitmap; }

    // A glyph's rectangle in pixels with y up (origin at the block's bottom left) and its
    // texture coordinates (u0, v0, u1, v1; v0 is the top row of the glyph).
    struct Quad {
        glm::vec4 rect;  // x0, y0, x1, y1 with y0 < y1
        glm::vec4 uv;
    };
    // Lays text out with lines `pixels` high, the block of lines centred on y = 0 and each
    // line placed by `align` on x = 0: centred (0.5), starting there (0) or ending there (1).
    // Appends the quads; returns the block's size.
    glm::vec2 Layout(std::string_view text, float pixels, std::vector<Quad>& out,
                     float align = 0.5f) const;

private:
    struct Data;
    std::unique_ptr<Data> _data;
    std::vector<unsigned char> _bitmap;
};

}  // namespace host
