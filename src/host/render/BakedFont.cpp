/*
 * Bakes a font in one job, building the atlas first because the mipmaps are made from its bitmap.
 */
#include "host/render/BakedFont.h"

#include <algorithm>

#include "host/render/GlObjects.h"

namespace host {

Job<BakedFont> BakedFont::Start(const std::string& fontFile) {
    // Captured by value, as the job may outlive the caller's string.
    return Job<BakedFont>::Start([fontFile] {
        BakedFont font;
        font.atlas = std::make_unique<FontAtlas>(fontFile);
        font.mipmaps =
            gl::MipmapsR8(font.atlas->Bitmap(), font.atlas->Width(), font.atlas->Height());
        return font;
    });
}

}  // namespace host
