#pragma once

#include <filesystem>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/render/SvgRasterizer.h"

namespace host {

struct Sprite;

// The user interface's pictures, rasterised from their SVG files at one scale (pixels per
// reference unit) and packed into one image. Knows nothing of GL: the renderer uploads Pixels().
class PictureAtlas {
public:
    struct Entry {
        glm::vec4 uv{0.0f};  // u0, v0 (top row), u1, v1
        glm::ivec2 pixels{0, 0};
    };

    // Every sprite whose texture is an .svg file (relative to `dataDir`), drawn at
    // `pixelsPerUnit` times its rect's size. A picture that cannot be drawn is left out with
    // one warning (its images draw as plain colour).
    void Build(const std::vector<const Sprite*>& sprites, const std::filesystem::path& dataDir,
               float pixelsPerUnit);

    static bool IsPicture(const Sprite& sprite);

    float PixelsPerUnit() const { return _pixelsPerUnit; }
    bool Built() const { return _built; }
    // Null for a sprite that is not in the atlas.
    const Entry* Find(const Sprite* sprite) const;
    const RasterImage& Pixels() const { return _image; }

private:
    RasterImage _image;
    std::unordered_map<const Sprite*, Entry> _entries;
    std::vector<std::string> _warned;
    float _pixelsPerUnit = 0.0f;
    bool _built = false;
};

}  // namespace host
