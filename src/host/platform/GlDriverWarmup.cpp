#include "host/platform/GlDriverWarmup.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// The display library and GL's, as SDL loads them; found by name, so the program links neither.
struct Xlib {
    using Display = void;
    int (*initThreads)() = nullptr;
    Display* (*open)(const char*) = nullptr;
    int (*close)(Display*) = nullptr;
    int (*defaultScreen)(Display*) = nullptr;
    int (*queryExtension)(Display*, const char*, int*, int*, int*) = nullptr;
    bool usable = false;
};

// Where SDL will open its window on X: a display named, and no other video driver asked for.
bool OnX() {
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return display != nullptr && *display != '\0' &&
           (driver == nullptr || *driver == '\0' || std::strstr(driver, "x11") == driver);
}

const Xlib& Library() {
    static const Xlib xlib = [] {
        Xlib x;
        if (!OnX()) {
            return x;
        }
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr) {
            return x;
        }
        x.initThreads = reinterpret_cast<int (*)()>(dlsym(x11, "XInitThreads"));
        x.open = reinterpret_cast<Xlib::Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
        x.close = reinterpret_cast<int (*)(Xlib::Display*)>(dlsym(x11, "XCloseDisplay"));
        x.defaultScreen = reinterpret_cast<int (*)(Xlib::Display*)>(dlsym(x11, "XDefaultScreen"));
        x.queryExtension = reinterpret_cast<int (*)(Xlib::Display*, const char*, int*, int*, int*)>(
            dlsym(x11, "XQueryExtension"));
        x.usable = x.initThreads && x.open && x.close && x.defaultScreen && x.queryExtension;
        return x;
    }();
    return xlib;
}

bool threadsAllowed = false;

}  // namespace

struct GlDriverWarmup::Connection {
    Xlib::Display* display = nullptr;
    ~Connection() {
        if (display != nullptr) {
            Library().close(display);
        }
    }
};

void GlDriverWarmup::AllowThreads() {
    const Xlib& x = Library();
    threadsAllowed = x.usable && x.initThreads() != 0;
}

GlDriverWarmup GlDriverWarmup::Load() {
    GlDriverWarmup warm;
    if (!threadsAllowed) {
        return warm;
    }
    // GL's library as SDL opens it; it stays loaded, as it would with the window.
    void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    const auto extensions = gl ? reinterpret_cast<const char* (*)(Xlib::Display*, int)>(
                                     dlsym(gl, "glXQueryExtensionsString"))
                               : nullptr;
    const Xlib& x = Library();
    Xlib::Display* display = extensions ? x.open(nullptr) : nullptr;
    if (display == nullptr) {
        return warm;
    }
    warm._connection = std::make_unique<Connection>();
    warm._connection->display = display;
    // Asked first, quietly: GL's call would print a line on a server without GLX.
    int opcode = 0, event = 0, error = 0;
    if (x.queryExtension(display, "GLX", &opcode, &event, &error) != 0) {
        extensions(display, x.defaultScreen(display));
    }
    return warm;
}

GlDriverWarmup::GlDriverWarmup() = default;
GlDriverWarmup::~GlDriverWarmup() = default;
GlDriverWarmup::GlDriverWarmup(GlDriverWarmup&&) noexcept = default;
GlDriverWarmup& GlDriverWarmup::operator=(GlDriverWarmup&&) noexcept = default;

}  // namespace host
