#pragma once

#include <filesystem>
#include <glm/vec2.hpp>
#include <vector>

namespace host {

// A picture in memory: rows from the top, four bytes a pixel (red, green, blue, alpha), the
// colour premultiplied by alpha.
struct RasterImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

// Renders SVG files to pixels with librsvg, so the user interface's pictures come out crisp at
// whatever resolution the screen has: they are rasterised at start-up for the picture's size
// rather than scaled from a bitmap.
class SvgRasterizer {
public:
    // Readies the rasteriser ahead of the first picture (on the desktop it opens librsvg,
    // which takes a while); what fails here fails again, with its reason, when a picture is
    // drawn. Safe from any thread, and to call again.
    static void Prepare();

    // The document's own size (its width and height, or its viewBox), in its user units.
    // Throws std::runtime_error naming the file when it cannot be read or parsed.
    static glm::vec2 DocumentSize(const std::filesystem::path& file);

    // The whole document scaled to fill width x height pixels. Throws std::runtime_error naming
    // the file when it cannot be read, parsed or drawn.
    static RasterImage Render(const std::filesystem::path& file, int width, int height);
};

}  // namespace host
