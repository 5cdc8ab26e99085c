#pragma once

#include <SDL.h>
#include <chrono>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/platform/PresentPacer.h"
#include "host/platform/SdlTouchSource.h"

namespace host {

// The game window: SDL2 with an OpenGL 3.3 core context and vsync, colour only (no depth
// buffer: the renderer keeps its own).
class Window {
public:
    struct Options {
        std::string title = "Heapfall";
        glm::ivec2 size{540, 1170};
        bool hidden = false;
        // Shrinks a window taller or wider than the display's usable area to fit it, keeping
        // its proportions (not on SDL's offscreen driver, which has no real display).
        bool fitDisplay = true;
        // Fills the display (its desktop mode), whatever `size` says.
        bool fullscreen = false;
    };

    // `size` scaled down, proportions kept, to fit `usable` less room for a title bar; the
    // size itself when it fits or nothing usable is known.
    static glm::ivec2 FitInto(glm::ivec2 size, glm::ivec2 usable);
    // Whether the driver of this GL_RENDERER string rasterises on the processor (Mesa's
    // llvmpipe and softpipe, SwiftShader).
    static bool DrawsOnProcessor(std::string_view renderer);

    // Starts SDL's video (and its events), as a window does; each success is matched by an
    // SDL_QuitSubSystem of both. Returns false with SDL's reason in SDL_GetError.
    static bool StartVideo();

    // Throws std::runtime_error with SDL's reason when no window or context can be made.
    explicit Window(const Options& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles pending events; false once the user asked to quit (closed the window).
    bool Pump();
    // Hidden or minimised: the frame loop should not advance.
    bool Suspended() const { return _suspended; }
    // Hidden or minimised at some moment of the last Pump, even when back by its end: a hiding
    // shorter than a frame (or than a frame on a loaded machine) still pauses the game.
    bool WentHidden() const { return _wentHidden; }
    // Blocks until an event arrives or the timeout passes (used while suspended).
    void WaitForEvent(int milliseconds);

    glm::ivec2 DrawableSize() const;
    // One refresh of the display the window is on; 1/60 s where the display tells none.
    std::chrono::duration<double> RefreshInterval() const;
    void Clear(float r, float g, float b);
    // Shows the frame; returns the seconds it waited first to pace frames where the swap does
    // not wait for the display (PresentPacer), which are no part of the frame's work.
    double Present();
    // What a frame cost the display, for the render scale: its work (`work` seconds) where the
    // swap waits for the drawing, as on the desktop. In a browser the page draws after the
    // frame returns, in another process: a frame that came a refresh late cost its interval.
    double FrameCost(double work, double interval) const;
    // Writes the current back buffer as a PNG; false on failure.
    bool SaveScreenshot(const std::string& file) const;

    SdlTouchSource& Touches() { return _touches; }
    // Keys pressed since the last call (Escape too: what it does is the program's choice).
    std::vector<SDL_Keycode> TakeKeyPresses() { return std::exchange(_keyPresses, {}); }
    // Whether the program may end itself (a desktop window closes; a page stays until the
    // browser leaves it).
    static bool CanQuit();
    // The part of the window a notch, rounded corners or a home bar cover, as shares of its
    // width and height from each edge (left, bottom, right, top); zero on the desktop.
    glm::vec4 SafeInsets() const { return _safeInsets; }

private:
    // Opens the window and its context; on failure throws std::runtime_error with SDL's reason
    // (`context` names the context), leaving nothing open.
    void Open(const std::string& title, int position, glm::ivec2 size, Uint32 flags,
              const char* context);
    void HandleWindowEvent(const SDL_WindowEvent& event);

    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    bool _suspended = false;
    bool _wentHidden = false;
    bool _finishBeforeSwap = false;  // see Present
    glm::vec4 _safeInsets{0.0f};
    PresentPacer _pacer{1.0 / 60};
    SdlTouchSource _touches;
    std::vector<SDL_Keycode> _keyPresses;
};

}  // namespace host
