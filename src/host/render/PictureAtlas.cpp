/*
 * Rasterises SVG sprites at one scale, packs them into a square RGBA image and records where each
 * one landed. Build replaces the image and the entries together, so a pointer from Find lasts only
 * until the next Build. Entries are keyed by the sprite's address, not its texture name, so a
 * lookup needs the same object that was passed to Build.
 */
#include "host/render/PictureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/Log.h"
#include "host/render/Sprite.h"

#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb_rect_pack.h>

namespace host {

namespace {
constexpr int kPadding = 2;  // keeps linear filtering from reading a neighbour
constexpr int kMaxSide = 8192;
}  // namespace

bool PictureAtlas::IsPicture(const Sprite& sprite) {
    // The comparison is case-sensitive: "a.SVG" is not a picture.
    return std::filesystem::path(sprite.texture).extension() == ".svg";
}

void PictureAtlas::Build(const std::vector<const Sprite*>& sprites,
                         const std::filesystem::path& dataDir, float pixelsPerUnit) {
    _entries.clear();
    _pixelsPerUnit = pixelsPerUnit;
    _built = true;
    std::vector<const Sprite*> pictures;
    std::vector<RasterImage> images;
    for (const Sprite* sprite : sprites) {
        if (!sprite || !IsPicture(*sprite)) {
            continue;
        }
        // Clamped before the conversion: no picture is drawn larger than a texture can be.
        auto pixels = [pixelsPerUnit](float size) {
            const float wanted = std::ceil(size * pixelsPerUnit);
            // Zero, negative and NaN sizes fail the comparison and become 1 pixel. A size of 10.2
            // at scale 1.5 gives ceil(15.3) = 16.
            return wanted >= 1.0f ? static_cast<int>(std::min(wanted, 8192.0f)) : 1;
        };
        const int w = pixels(sprite->rect.z);
        const int h = pixels(sprite->rect.w);
        try {
            // Render runs before either list grows, so a throw leaves both untouched and index i
            // still means the same sprite in each.
            images.push_back(SvgRasterizer::Render(dataDir / sprite->texture, w, h));
            pictures.push_back(sprite);
        } catch (const std::exception& e) {
            // The list outlives a Build, so rebuilding at another scale does not repeat the
            // warning.
            if (std::find(_warned.begin(), _warned.end(), sprite->texture) == _warned.end()) {
                _warned.push_back(sprite->texture);
                WarnLog(std::string(e.what()) + "; it is drawn as plain colour");
            }
        }
    }
    std::vector<stbrp_rect> rects(images.size());
    int area = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        rects[i].id = static_cast<int>(i);
        // The padding enlarges only the reserved cell; the copied pixels and the uv leave it out,
        // so the gap stays transparent.
        rects[i].w = images[i].width + kPadding;
        rects[i].h = images[i].height + kPadding;
        area += rects[i].w * rects[i].h;
    }
    // The smallest power-of-two square the pictures pack into.
    int side = 256;
    // A square smaller than the summed area cannot hold them, so those sizes are skipped. Two
    // pictures of 300 by 200 need 2 * 302 * 202 = 122008 pixels, so packing starts at 512.
    while (side * side < area && side < kMaxSide) {
        side *= 2;
    }
    for (;; side *= 2) {
        std::vector<stbrp_node> nodes(static_cast<size_t>(side));
        stbrp_context context;
        stbrp_init_target(&context, side, side, nodes.data(), static_cast<int>(nodes.size()));
        if (rects.empty() ||
            stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size())) ||
            side >= kMaxSide) {
            break;
        }
        for (auto& r : rects) {
            r.was_packed = 0;
        }
    }
    _image = {side, side, std::vector<unsigned char>(static_cast<size_t>(side) * side * 4, 0)};
    for (const stbrp_rect& r : rects) {
        if (!r.was_packed) {
            continue;  // past the largest atlas; drawn as plain colour
        }
        const RasterImage& image = images[static_cast<size_t>(r.id)];
        for (int y = 0; y < image.height; ++y) {
            // Copied row by row, because a row of the atlas is longer than a row of the picture.
            std::memcpy(&_image.rgba[(static_cast<size_t>(r.y + y) * side + r.x) * 4],
                        &image.rgba[static_cast<size_t>(y) * image.width * 4],
                        static_cast<size_t>(image.width) * 4);
        }
        const float s = static_cast<float>(side);
        _entries[pictures[static_cast<size_t>(r.id)]] = {
            glm::vec4(r.x / s, r.y / s, (r.x + image.width) / s, (r.y + image.height) / s),
            {image.width, image.height}};
    }
}

const PictureAtlas::Entry* PictureAtlas::Find(const Sprite* sprite) const {
    auto it = _entries.find(sprite);
    return it == _entries.end() ? nullptr : &it->second;
}

}  // namespace host
