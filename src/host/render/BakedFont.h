#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/platform/Worker.h"
#include "host/render/FontAtlas.h"

namespace host {

// A font's atlas and its mipmaps, each level half the one before down to 1 x 1, all made off
// the GL thread so that making its texture is only the upload.
struct BakedFont {
    std::unique_ptr<FontAtlas> atlas;
    std::vector<std::vector<unsigned char>> mipmaps;  // level 0 is the atlas's bitmap

    // Bakes `fontFile` on a worker; the job throws what FontAtlas throws.
    static Job<BakedFont> Start(const std::string& fontFile);
};

}  // namespace host
