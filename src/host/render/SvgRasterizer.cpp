/*
 * Reads SVG files with librsvg and turns them into sizes or pixels. Both public methods open the
 * file afresh through Open and keep no state between calls. Render draws into a cairo surface,
 * then unpacks its words into RGBA bytes. Failures go through Fail, which throws, while the
 * unique_ptr deleters release the C objects on the way out.
 */
#include "host/render/SvgRasterizer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace host {

namespace {

struct GObjectFree {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Handle = std::unique_ptr<RsvgHandle, GObjectFree>;

// Takes ownership of `error`, which may be null: its text is copied into the message before it is
// freed.
[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what, GError* error) {
    std::string message = "cannot " + what + " the picture " + file.string();
    if (error) {
        message += std::string(": ") + error->message;
        g_error_free(error);
    }
    throw std::runtime_error(message);
}

Handle Open(const std::filesystem::path& file) {
    GError* error = nullptr;
    Handle handle(rsvg_handle_new_from_file(file.c_str(), &error));
    if (!handle) {
        Fail(file, "read", error);
    }
    return handle;
}

glm::vec2 SizeOf(RsvgHandle* handle, const std::filesystem::path& file) {
    gdouble w = 0, h = 0;
    // This fails when the width and height cannot be turned into pixels by themselves, as with
    // percentages; the viewBox then supplies the size.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        RsvgRectangle viewBox{};
        gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
        RsvgLength width{}, height{};
        rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height,
                                             &hasViewBox, &viewBox);
        if (!hasViewBox) {
            Fail(file, "size", nullptr);
        }
        w = viewBox.width;
        h = viewBox.height;
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(w > 0) || !(h > 0)) {
        Fail(file, "size", nullptr);
    }
    return {static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace

glm::vec2 SvgRasterizer::DocumentSize(const std::filesystem::path& file) {
    Handle handle = Open(file);
    return SizeOf(handle.get(), file);
}

RasterImage SvgRasterizer::Render(const std::filesystem::path& file, int width, int height) {
    if (width <= 0 || height <= 0) {
        throw std::runtime_error("cannot draw the picture " + file.string() + " at " +
                                 std::to_string(width) + " x " + std::to_string(height));
    }
    Handle handle = Open(file);
    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // Cairo reports a failed creation through the surface's status, not by returning null.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        Fail(file, "make a surface for", nullptr);
    }
    {
        // The inner scope ends the context before the pixels are read. A new image surface starts
        // out transparent, so whatever the document leaves unpainted has alpha 0.
        std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
        const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
        GError* error = nullptr;
        if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
            Fail(file, "draw", error);
        }
    }
    // Cairo requires a flush before its pixel memory is read directly.
    cairo_surface_flush(surface.get());
    // Cairo's ARGB32 is a native-endian 32-bit word per pixel, already premultiplied.
    RasterImage image{width, height,
                      std::vector<unsigned char>(static_cast<size_t>(width) * height * 4)};
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by the stride, since cairo may pad them beyond width * 4 bytes; the
        // output is packed without gaps.
        const auto* row =
            reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        unsigned char* out = image.rgba.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            // Shifting the whole word gives the same result in either byte order: 0x80402010
            // becomes red 0x40, green 0x20, blue 0x10, alpha 0x80.
            const uint32_t p = row[x];
            out[x * 4 + 0] = static_cast<unsigned char>((p >> 16) & 0xff);
            out[x * 4 + 1] = static_cast<unsigned char>((p >> 8) & 0xff);
            out[x * 4 + 2] = static_cast<unsigned char>(p & 0xff);
            out[x * 4 + 3] = static_cast<unsigned char>(p >> 24);
        }
    }
    return image;
}

}  // namespace host
