#include "host/platform/Window.h"

#include <epoxy/gl.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/platform/StartupTrace.h"

namespace host {

bool Window::StartVideo() {
    // The game takes no typed text, so X's input method needs no compose table: reading the
    // locale's (thousands of lines) is most of SDL's video start. One the player names stays.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

Window::Window(const Options& options) {
    if (!StartVideo()) {
        throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());
    }
    // With no display SDL falls back to its offscreen driver, where the game would run unseen
    // for ever; that driver is for when it is asked for by name.
    const char* chosen = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (chosen && std::strcmp(chosen, "offscreen") == 0 &&
        !(asked && std::strstr(asked, "offscreen"))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error(
            "no display to open the window on (SDL_VIDEODRIVER=offscreen runs without one)");
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // No depth buffer: the renderer draws the world into its own picture with one, and lays
    // that onto a window without one fastest (host/render/WorldTarget.h).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    glm::ivec2 size = options.size;
    SDL_Rect usable{};
    if (options.fitDisplay && !options.hidden && chosen && std::strcmp(chosen, "offscreen") != 0 &&
        SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        size = FitInto(size, {usable.w, usable.h});
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    Open(options.title, SDL_WINDOWPOS_CENTERED, size, flags, "an OpenGL 3.3 context");
    SDL_GL_SetSwapInterval(1);
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    _finishBeforeSwap = DrawsOnProcessor(renderer ? renderer : "");
}

bool Window::DrawsOnProcessor(std::string_view renderer) {
    for (std::string_view name : {"llvmpipe", "softpipe", "SwiftShader"}) {
        if (renderer.find(name) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Shrinks a size to fit the usable area, keeping its proportions. For 1000x2000 in a usable
// 1600x1040, the room is 1600x1000, the scale is min(1.6, 0.5) = 0.5 and the result is 500x1000.
glm::ivec2 Window::FitInto(glm::ivec2 size, glm::ivec2 usable) {
    constexpr int kTitleBar = 40;  // window managers draw it inside the usable area
    const glm::ivec2 room{usable.x, usable.y - kTitleBar};
    // A size that already fits is never enlarged, and a size or room that is not positive gives no
    // meaningful scale, so both come back unchanged.
    if (size.x <= 0 || size.y <= 0 || room.x <= 0 || room.y <= 0 ||
        (size.x <= room.x && size.y <= room.y)) {
        return size;
    }
    const double scale =
        std::min(static_cast<double>(room.x) / size.x, static_cast<double>(room.y) / size.y);
    // Truncation could take a very thin side to 0, hence the minimum of one pixel.
    return {std::max(1, static_cast<int>(size.x * scale)),
            std::max(1, static_cast<int>(size.y * scale))};
}

std::chrono::duration<double> Window::RefreshInterval() const {
    SDL_DisplayMode mode{};
    const int hz = SDL_GetWindowDisplayMode(_window, &mode) == 0 ? mode.refresh_rate : 0;
    // SDL reports a rate of 0 when it is unknown; that and a failed query count as 60 Hz, about
    // 16.7 ms.
    return std::chrono::duration<double>(1.0 / (hz > 0 ? hz : 60));
}

void Window::HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            _suspended = true;
            _wentHidden = true;
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_EXPOSED:
            _suspended = false;
            break;
        default:
            break;
    }
}

double Window::FrameCost(double work, double /*interval*/) const {
    return work;
}

bool Window::CanQuit() {
    return true;
}

bool Window::Pump() {
    SDL_Event event;
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    const glm::ivec2 drawable = DrawableSize();
    _wentHidden = _suspended;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            return false;
        }
        if (event.type == SDL_WINDOWEVENT) {
            HandleWindowEvent(event.window);
        }
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
            _keyPresses.push_back(event.key.keysym.sym);
        }
        _touches.Handle(event, {w, h}, drawable);
    }
    return true;
}

void Window::WaitForEvent(int milliseconds) {
    // With a null event SDL leaves what arrived in the queue, so the next Pump still sees it.
    SDL_WaitEventTimeout(nullptr, milliseconds);
}

// Pixels, not window points: on a high-DPI display the two differ.
glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return {w, h};
}

double Window::Present() {
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point t) {
        return std::chrono::duration<double>(t.time_since_epoch()).count();
    };
    _pacer.SetRefresh(RefreshInterval().count());
    // A software rasteriser draws when the swap asks for the picture, so the swap took as long
    // as the drawing, which varies by several milliseconds from frame to frame, and the wait
    // before it, less the swaps' usual time, ran frames late. Finished first, the swap is only
    // the copy to the screen.
    if (_finishBeforeSwap) {
        glFinish();
    }
    const Clock::time_point drawn = Clock::now();
    const double wait = _pacer.WaitBeforeSwap(seconds(drawn));
    if (wait > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    const Clock::time_point began = Clock::now();
    SDL_GL_SwapWindow(_window);
    _pacer.Swapped(seconds(began), seconds(Clock::now()));
    static bool first = true;  // the start ends with the process's first frame shown
    if (first) {
        first = false;
        StartupMark("shown");
    }
    return std::chrono::duration<double>(began - drawn).count();
}

}  // namespace host
