/*
 * Bakes one font's glyphs into a bitmap on construction, then places text by walking the packed
 * glyphs. The constructor throws on any failure, so a finished object has a complete atlas and
 * Layout needs no checks of its own. Layout measures each line before placing it, because
 * alignment needs the width; it works at the bake size with y down and flips and scales each quad
 * as it is stored.
 */
#include "host/render/FontAtlas.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace host {

struct FontAtlas::Data {
    stbtt_packedchar chars[kCharCount];
    float ascent = 0;   // at the bake size, pixels above the baseline
    float descent = 0;  // negative
};

FontAtlas::FontAtlas(const std::string& fontFile) : _data(std::make_unique<Data>()) {
    std::ifstream in(fontFile, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read the font " + fontFile);
    }
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    // The empty check must come first, since the offset lookup already reads the leading bytes.
    if (ttf.empty() ||
        !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        throw std::runtime_error("not a usable TrueType font: " + fontFile);
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // This scale makes ascent - descent equal kBakePixels, so Layout's line height is about 96
    // before scaling and `pixels` after it.
    const float scale = stbtt_ScaleForPixelHeight(&info, kBakePixels);
    _data->ascent = static_cast<float>(ascent) * scale;
    _data->descent = static_cast<float>(descent) * scale;

    _bitmap.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    stbtt_pack_context pack;
    // Padding keeps neighbours apart in the smaller mipmap levels.
    if (!stbtt_PackBegin(&pack, _bitmap.data(), kAtlasSize, kAtlasSize, 0, 4, nullptr)) {
        throw std::runtime_error("cannot pack the font " + fontFile);
    }
    // Gives 0 when even one glyph finds no room. The result is tested only after PackEnd, so the
    // packing context is freed either way.
    const int ok = stbtt_PackFontRange(&pack, ttf.data(), 0, kBakePixels, kFirstChar, kCharCount,
                                       _data->chars);
    stbtt_PackEnd(&pack);
    if (!ok) {
        throw std::runtime_error("the font " + fontFile + " does not fit its atlas");
    }
}

FontAtlas::~FontAtlas() = default;

glm::vec2 FontAtlas::Layout(std::string_view text, float pixels, std::vector<Quad>& out,
                            float align) const {
    const float scale = pixels / kBakePixels;
    const float lineHeight = _data->ascent - _data->descent;  // at the bake size
    std::vector<std::string_view> lines;
    // Keeps empty lines: "a\n" gives "a" and "", and an empty text gives one empty line, so the
    // block is at least one line high.
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    auto glyph = [](char c) {
        // The unsigned cast keeps bytes above 127 from turning negative; each byte of a UTF-8
        // sequence draws its own '?'.
        const int code = static_cast<unsigned char>(c);
        return (code >= kFirstChar && code < kFirstChar + kCharCount) ? code - kFirstChar
                                                                      : '?' - kFirstChar;
    };
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    float width = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        float advance = 0;
        for (char c : lines[i]) {
            advance += _data->chars[glyph(c)].xadvance;
        }
        width = std::max(width, advance);
        // stb lays out with y down from the baseline; the block's top is at y = 0 there.
        float x = -advance * align;
        float y = _data->ascent + lineHeight * static_cast<float>(i);
        for (char c : lines[i]) {
            stbtt_aligned_quad q;
            // Also moves x past the glyph, so it must run for spaces too, before the skip below.
            // The last 0 keeps fractional positions.
            stbtt_GetPackedQuad(_data->chars, kAtlasSize, kAtlasSize, glyph(c), &x, &y, &q, 0);
            if (q.x1 <= q.x0 || q.y1 <= q.y0) {
                continue;  // a space
            }
            const float top = blockHeight * 0.5f - q.y0;
            const float bottom = blockHeight * 0.5f - q.y1;
            out.push_back({glm::vec4(q.x0, bottom, q.x1, top) * scale, {q.s0, q.t0, q.s1, q.t1}});
        }
    }
    return glm::vec2(width, blockHeight) * scale;
}

}  // namespace host
