// The parts of the window that the desktop and the browser share: opening it with its context,
// closing it, clearing and reading its picture.
#include <epoxy/gl.h>

#include <stdexcept>
#include <vector>

#include "host/platform/StartupTrace.h"
#include "host/platform/Window.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace host {

// The caller must have started the video system. Both failure paths quit it themselves, because a
// constructor that throws never reaches ~Window.
void Window::Open(const std::string& title, int position, glm::ivec2 size, Uint32 flags,
                  const char* context) {
    _window = SDL_CreateWindow(title.c_str(), position, position, size.x, size.y, flags);
    StartupMark("created");
    if (!_window) {
        // Copied first, since the clean-up calls below may replace SDL's error text.
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("cannot open the window: " + reason);
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        std::string reason = SDL_GetError();
        SDL_DestroyWindow(_window);
        _window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error(std::string("cannot create ") + context + ": " + reason);
    }
}

// The context goes before the window it was made for; the quit matches the one StartVideo.
Window::~Window() {
    SDL_GL_DeleteContext(_context);
    SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::Clear(float r, float g, float b) {
    const glm::ivec2 size = DrawableSize();
    glViewport(0, 0, size.x, size.y);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);  // the window has no depth buffer
}

bool Window::SaveScreenshot(const std::string& file) const {
    const glm::ivec2 size = DrawableSize();
    if (size.x <= 0 || size.y <= 0) {
        return false;
    }
    // Widened before multiplying, so the byte count is not computed in int: 540 x 1170 takes
    // 2,527,200 bytes.
    std::vector<unsigned char> pixels(static_cast<size_t>(size.x) * size.y * 4);
    // Rows come without padding, matching the stride of size.x * 4 given to the PNG writer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The picture must be read before the swap, which leaves the back buffer's content undefined.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    stbi_flip_vertically_on_write(1);  // GL rows run bottom-up
    return stbi_write_png(file.c_str(), size.x, size.y, 4, pixels.data(), size.x * 4) != 0;
}

}  // namespace host
