// The browser's picture rasteriser. librsvg is not on the web, so the build rasterises each SVG
// with rsvg-convert into "<file>.png" at twice the document's size (scripts/web-data); here that
// picture is scaled to the size asked for, with alpha-weighted filtering, and premultiplied.
#include <memory>
#include <stdexcept>
#include <string>

#include "host/render/SvgRasterizer.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#include <stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>

namespace host {

namespace {

// The build's picture is this many pixels a document unit.
constexpr int kBuildZoom = 2;

struct ImageFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

struct Loaded {
    std::unique_ptr<unsigned char, ImageFree> rgba;
    int width = 0;
    int height = 0;
};

Loaded Load(const std::filesystem::path& file) {
    const std::string raster = file.string() + ".png";
    Loaded image;
    int channels = 0;
    image.rgba.reset(stbi_load(raster.c_str(), &image.width, &image.height, &channels, 4));
    if (!image.rgba || image.width <= 0 || image.height <= 0) {
        const char* why = stbi_failure_reason();
        throw std::runtime_error("cannot read the picture " + file.string() + " (" + raster +
                                 (why ? std::string(": ") + why : std::string()) + ")");
    }
    return image;
}

}  // namespace

void SvgRasterizer::Prepare() {}

glm::vec2 SvgRasterizer::DocumentSize(const std::filesystem::path& file) {
    const Loaded image = Load(file);
    return {static_cast<float>(image.width) / kBuildZoom,
            static_cast<float>(image.height) / kBuildZoom};
}

RasterImage SvgRasterizer::Render(const std::filesystem::path& file, int width, int height) {
    if (width <= 0 || height <= 0) {
        throw std::runtime_error("cannot draw the picture " + file.string() + " at " +
                                 std::to_string(width) + " x " + std::to_string(height));
    }
    const Loaded source = Load(file);
    RasterImage image{width, height,
                      std::vector<unsigned char>(static_cast<size_t>(width) * height * 4)};
    if (!stbir_resize_uint8_srgb(source.rgba.get(), source.width, source.height, 0,
                                 image.rgba.data(), width, height, 0, 4, 3, 0)) {
        throw std::runtime_error("cannot scale the picture " + file.string());
    }
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        const unsigned a = image.rgba[i + 3];
        for (size_t c = 0; c < 3; ++c) {
            image.rgba[i + c] = static_cast<unsigned char>((image.rgba[i + c] * a + 127) / 255);
        }
    }
    return image;
}

}  // namespace host
