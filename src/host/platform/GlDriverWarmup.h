#pragma once

#include <memory>

namespace host {

// Loads the display's GL driver ahead of the window, from a worker, while the program does
// other work. Opening the first GL window loads the driver, and a software rasteriser's brings
// a whole compiler (tens of milliseconds of loading and linking); loaded here first, the
// window's own loading finds it in memory. On an X display this opens a connection of its own
// and asks it for its GL extensions, which is what loads the driver; elsewhere (another
// video driver chosen, the browser) it does nothing.
class GlDriverWarmup {
public:
    // Readies the display library for a second thread. Call on the main thread before any
    // window is opened, and before Load.
    static void AllowThreads();

    // Loads the driver (on any thread); the result keeps it loaded until the window has its
    // own context and this goes.
    static GlDriverWarmup Load();

    GlDriverWarmup();
    ~GlDriverWarmup();
    GlDriverWarmup(GlDriverWarmup&&) noexcept;
    GlDriverWarmup& operator=(GlDriverWarmup&&) noexcept;

private:
    struct Connection;
    std::unique_ptr<Connection> _connection;
};

}  // namespace host
