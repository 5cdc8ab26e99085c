// librsvg is opened the first time a picture is drawn (on the picture worker), not with the
// program: it brings some thirty libraries (cairo, pango, glib, libxml2, ICU, ...) whose loading
// every start would otherwise pay before main, ahead of its first frame. Its calls go through
// a table of the library's own functions, found once; the build links only its headers.
#include "host/render/SvgRasterizer.h"

#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace host {

namespace {

#define HEAPFALL_RSVG_CALLS(X)                  \
    X(g_object_unref)                           \
    X(g_error_free)                             \
    X(rsvg_handle_new_from_file)                \
    X(rsvg_handle_get_intrinsic_size_in_pixels) \
    X(rsvg_handle_get_intrinsic_dimensions)     \
    X(rsvg_handle_render_document)              \
    X(cairo_image_surface_create)               \
    X(cairo_image_surface_get_data)             \
    X(cairo_image_surface_get_stride)           \
    X(cairo_surface_status)                     \
    X(cairo_surface_flush)                      \
    X(cairo_surface_destroy)                    \
    X(cairo_create)                             \
    X(cairo_destroy)

// The calls this file makes, from librsvg and the libraries it brings (cairo, GLib).
struct Rsvg {
#define HEAPFALL_RSVG_FIELD(name) decltype(&::name) name = nullptr;
    HEAPFALL_RSVG_CALLS(HEAPFALL_RSVG_FIELD)
#undef HEAPFALL_RSVG_FIELD
    std::string failure;  // why the library cannot be used; empty when it can
};

// Opened once, thread-safely; the library stays loaded for the rest of the run. Throws, each
// time it is asked for, when it cannot be opened.
const Rsvg& Library() {
    static const Rsvg table = [] {
        Rsvg t;
        void* library = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = dlerror();
            t.failure = std::string("cannot load librsvg: ") + (why ? why : "unknown reason");
            return t;
        }
        // Found through the library's handle, which also searches the libraries it brought.
#define HEAPFALL_RSVG_FIND(name)                                         \
    t.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    if (t.name == nullptr && t.failure.empty()) {                        \
        t.failure = "cannot load librsvg: it has no " #name;             \
    }
        HEAPFALL_RSVG_CALLS(HEAPFALL_RSVG_FIND)
#undef HEAPFALL_RSVG_FIND
        return t;
    }();
    if (!table.failure.empty()) {
        throw std::runtime_error(table.failure);
    }
    return table;
}

struct GObjectFree {
    void operator()(RsvgHandle* h) const { Library().g_object_unref(h); }
};
struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { Library().cairo_surface_destroy(s); }
};
struct ContextFree {
    void operator()(cairo_t* c) const { Library().cairo_destroy(c); }
};
using Handle = std::unique_ptr<RsvgHandle, GObjectFree>;

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what, GError* error) {
    std::string message = "cannot " + what + " the picture " + file.string();
    if (error) {
        message += std::string(": ") + error->message;
        Library().g_error_free(error);
    }
    throw std::runtime_error(message);
}

Handle Open(const std::filesystem::path& file) {
    const Rsvg& rsvg = Library();
    GError* error = nullptr;
    Handle handle(rsvg.rsvg_handle_new_from_file(file.c_str(), &error));
    if (!handle) {
        Fail(file, "read", error);
    }
    return handle;
}

glm::vec2 SizeOf(RsvgHandle* handle, const std::filesystem::path& file) {
    const Rsvg& rsvg = Library();
    gdouble w = 0, h = 0;
    if (!rsvg.rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        RsvgRectangle viewBox{};
        gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
        RsvgLength width{}, height{};
        rsvg.rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height,
                                                  &hasViewBox, &viewBox);
        if (!hasViewBox) {
            Fail(file, "size", nullptr);
        }
        w = viewBox.width;
        h = viewBox.height;
    }
    if (!(w > 0) || !(h > 0)) {
        Fail(file, "size", nullptr);
    }
    return {static_cast<float>(w), static_cast<float>(h)};
}

}  // namespace

void SvgRasterizer::Prepare() {
    try {
        Library();
    } catch (const std::runtime_error&) {
        // Told when a picture is drawn, where it matters.
    }
}

glm::vec2 SvgRasterizer::DocumentSize(const std::filesystem::path& file) {
    Handle handle = Open(file);
    return SizeOf(handle.get(), file);
}

RasterImage SvgRasterizer::Render(const std::filesystem::path& file, int width, int height) {
    if (width <= 0 || height <= 0) {
        throw std::runtime_error("cannot draw the picture " + file.string() + " at " +
                                 std::to_string(width) + " x " + std::to_string(height));
    }
    const Rsvg& rsvg = Library();
    Handle handle = Open(file);
    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        rsvg.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (rsvg.cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        Fail(file, "make a surface for", nullptr);
    }
    {
        std::unique_ptr<cairo_t, ContextFree> cr(rsvg.cairo_create(surface.get()));
        const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
        GError* error = nullptr;
        if (!rsvg.rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
            Fail(file, "draw", error);
        }
    }
    rsvg.cairo_surface_flush(surface.get());
    // Cairo's ARGB32 is a native-endian 32-bit word per pixel, already premultiplied.
    RasterImage image{width, height,
                      std::vector<unsigned char>(static_cast<size_t>(width) * height * 4)};
    const unsigned char* data = rsvg.cairo_image_surface_get_data(surface.get());
    const int stride = rsvg.cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        unsigned char* out = image.rgba.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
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
