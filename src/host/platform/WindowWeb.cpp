// The browser's window: SDL2's emscripten driver on the page's canvas, with a WebGL 2 (OpenGL
// ES 3.0) context. The page lays the canvas out (a phone's proportions, letterboxed on wide
// screens); the window follows the canvas's shown size each frame, at the device's pixel ratio,
// so the picture is sharp on every screen.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "host/platform/Window.h"

namespace host {

namespace {

constexpr const char* kCanvas = "#canvas";

// The canvas's shown size in CSS pixels (at least one by one).
glm::ivec2 CssSize() {
    double w = 0, h = 0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    return {std::max(1, static_cast<int>(std::lround(w))),
            std::max(1, static_cast<int>(std::lround(h)))};
}

// The page runs SDL's sound itself. The browser calls no frames while the page is hidden, so
// the frame loop never sees the window go: the page stops the sound then and starts it again
// when it is shown. And phones start a page's sound muted until a touch: SDL resumes it on the
// first touchstart only, which browsers do not count as a user's gesture (the end of a touch,
// a click or a key is), so each of those resumes it while it is still held.
// clang-format off
EM_JS(void, heapfall_manage_sound, (), {
    var context = function() { return Module["SDL2"] && Module["SDL2"].audioContext; };
    document.addEventListener("visibilitychange", function() {
        var c = context();
        if (!c) return;
        if (document.visibilityState === "hidden") {
            c.suspend();
        } else if (c.state === "suspended") {
            c.resume();
        }
    });
    var unlock = function() {
        var c = context();
        if (c && c.state === "suspended" && document.visibilityState !== "hidden") {
            c.resume().catch(function() {});
        }
    };
    ["touchend", "pointerup", "mousedown", "keydown", "click"].forEach(function(type) {
        document.addEventListener(type, unlock, {capture : true, passive : true});
    });
});
// clang-format on

// The page's safe area (heapfallScreen(): the canvas's size and the insets a notch, rounded
// corners or a home bar take from it, in CSS pixels) as shares of the canvas: left, bottom,
// right, top. Zero where the page offers none.
// clang-format off
EM_JS(void, heapfall_safe_insets, (float* out), {
    var s = typeof window.heapfallScreen === "function" ? window.heapfallScreen() : null;
    var share = function(v, of) {
        v = Number(v);
        return of > 0 && v > 0 && isFinite(v) ? Math.min(v / of, 0.45) : 0;
    };
    var w = s ? Number(s.width) : 0, h = s ? Number(s.height) : 0;
    var safe = (s && s.safe) || {};
    HEAPF32[(out >> 2) + 0] = share(safe.left, w);
    HEAPF32[(out >> 2) + 1] = share(safe.bottom, h);
    HEAPF32[(out >> 2) + 2] = share(safe.right, w);
    HEAPF32[(out >> 2) + 3] = share(safe.top, h);
});
// clang-format on

}  // namespace

bool Window::CanQuit() {
    return false;
}

bool Window::StartVideo() {
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

Window::Window(const Options& options) {
    if (!StartVideo()) {
        throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    // Touches are read as fingers; the mouse SDL would make of them is not wanted.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // Keys go to the page (reload, developer tools) as well as to the game.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, kCanvas);
    const glm::ivec2 size = options.hidden ? options.size : CssSize();
    Open(options.title, SDL_WINDOWPOS_UNDEFINED, size,
         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI, "a WebGL 2 context");
    heapfall_manage_sound();
}

glm::ivec2 Window::FitInto(glm::ivec2 size, glm::ivec2 /*usable*/) {
    return size;  // the page sizes the canvas
}

std::chrono::duration<double> Window::RefreshInterval() const {
    return std::chrono::duration<double>(1.0 / 60);  // browsers call frames at the display's rate
}

void Window::HandleWindowEvent(const SDL_WindowEvent& /*event*/) {
    // Pump() reads the window's events itself: see there.
}

bool Window::Pump() {
    // The page may have moved or resized the canvas, or the pixel ratio changed (zoom, another
    // screen): the drawable follows, and SDL keeps mapping pointer positions onto it.
    const glm::ivec2 css = CssSize();
    const double ratio = emscripten_get_device_pixel_ratio();
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    const glm::ivec2 wanted{static_cast<int>(std::lround(css.x * ratio)),
                            static_cast<int>(std::lround(css.y * ratio))};
    if (css != glm::ivec2(w, h) || DrawableSize() != wanted) {
        SDL_SetWindowSize(_window, css.x, css.y);
        emscripten_set_canvas_element_size(kCanvas, wanted.x, wanted.y);
        w = css.x;
        h = css.y;
    }
    const glm::ivec2 drawable = DrawableSize();
    // A rotated phone or a page that changed its safe area: read each frame (it is cheap).
    float insets[4] = {0, 0, 0, 0};
    heapfall_safe_insets(insets);
    _safeInsets = {insets[0], insets[1], insets[2], insets[3]};
    // The browser calls no frames while the page is hidden, so a hiding shows only as events
    // waiting when it is back: the frame that finds one counts as suspended, and the program
    // pauses the game as it does for a hidden desktop window.
    bool hidden = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_HIDDEN ||
                                              event.window.event == SDL_WINDOWEVENT_MINIMIZED)) {
            hidden = true;
        }
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
            _keyPresses.push_back(event.key.keysym.sym);
        }
        _touches.Handle(event, {w, h}, drawable);
    }
    _suspended = hidden;
    _wentHidden = hidden;
    return true;
}

void Window::WaitForEvent(int /*milliseconds*/) {
    // The browser calls the next frame; nothing may block here.
}

glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
    return {w, h};
}

double Window::FrameCost(double work, double interval) const {
    // The callback itself returns after its CPU work; the browser calls the next one a
    // refresh later when the drawing kept up, two or more when it did not.
    const double refresh = RefreshInterval().count();
    return interval > refresh * 1.5 ? std::max(work, interval) : work;
}

double Window::Present() {
    // The browser shows the canvas when the frame callback returns, at the display's rate.
    return 0;
}

}  // namespace host
