#include "host/platform/GlDriverWarmup.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/platform/Window.h"

namespace host {

namespace {

// Where SDL will open its window on X: a display named, and no other video driver asked for.
bool OnX() {
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return display != nullptr && *display != '\0' &&
           (driver == nullptr || *driver == '\0' || std::strstr(driver, "x11") == driver);
}

}  // namespace

GlDriverWarmup GlDriverWarmup::Begin() {
    GlDriverWarmup warm;
    if (!OnX() || !Window::StartVideo()) {
        return warm;  // the window says what is wrong
    }
    warm._video = true;
    // SDL's X video readies the display library for threads before it connects; another
    // video driver (X unreachable, SDL fell back) loads nothing here.
    const char* chosen = SDL_GetCurrentVideoDriver();
    warm._onX = chosen != nullptr && std::strcmp(chosen, "x11") == 0;
    return warm;
}

bool GlDriverWarmup::Load() {
    if (!_onX || _library) {
        return _library;
    }
    // Loads GL's library, which brings the driver, and asks the display for GL's extensions
    // on a probe context, which sets the driver up for SDL's connection.
    _library = SDL_GL_LoadLibrary(nullptr) == 0;
    return _library;
}

void GlDriverWarmup::Release() {
    if (std::exchange(_library, false)) {
        SDL_GL_UnloadLibrary();
    }
    _onX = false;
    if (std::exchange(_video, false)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

GlDriverWarmup::~GlDriverWarmup() {
    Release();
}

GlDriverWarmup::GlDriverWarmup(GlDriverWarmup&& other) noexcept
    : _video(std::exchange(other._video, false)),
      _onX(std::exchange(other._onX, false)),
      _library(std::exchange(other._library, false)) {}

GlDriverWarmup& GlDriverWarmup::operator=(GlDriverWarmup&& other) noexcept {
    if (this != &other) {
        Release();
        _video = std::exchange(other._video, false);
        _onX = std::exchange(other._onX, false);
        _library = std::exchange(other._library, false);
    }
    return *this;
}

}  // namespace host
