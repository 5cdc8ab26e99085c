#pragma once

namespace host {

// Loads the display's GL driver ahead of the window, from a worker, while the program does
// other work. Opening the first GL window loads the driver, and a software rasteriser's brings
// a whole compiler (tens of milliseconds of loading and linking), then sets up the driver for
// the display connection (for a software rasteriser another ten or more, matching the
// server's pixel formats). Both are done here on SDL's own connection, as the window would do
// them (SDL_GL_LoadLibrary), so the window finds them done. On an X display only; elsewhere
// (another video driver chosen, the browser) it does nothing.
class GlDriverWarmup {
public:
    // On the main thread, before any window and before any other thread uses the display:
    // readies the display library for a second thread and starts SDL's video, whose share this
    // holds until it goes (the window takes its own).
    static GlDriverWarmup Begin();

    // On one other thread, at most once, while the main thread leaves SDL's video alone: loads
    // GL's library and its driver. Returns whether it did.
    bool Load();

    GlDriverWarmup() = default;
    ~GlDriverWarmup();
    GlDriverWarmup(GlDriverWarmup&& other) noexcept;
    GlDriverWarmup& operator=(GlDriverWarmup&& other) noexcept;
    GlDriverWarmup(const GlDriverWarmup&) = delete;
    GlDriverWarmup& operator=(const GlDriverWarmup&) = delete;

private:
    void Release();

    bool _video = false;    // holds a share of SDL's video
    bool _onX = false;      // SDL's video is X's
    bool _library = false;  // holds a share of SDL's GL library
};

}  // namespace host
