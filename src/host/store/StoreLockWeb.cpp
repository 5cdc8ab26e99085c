// In the browser flock always succeeds, so it cannot keep a second tab from writing: the page
// asks for the Web Lock "heapfall-store" before the program starts (StorePersistenceWeb.js) and
// the tab that got it writes. The lock file is still made, so the store's checks of its folder
// see what they see on the desktop.
#include <emscripten/emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include "host/store/StoreLock.h"

namespace host {

namespace {

// clang-format off
EM_JS(int, heapfall_owns_store, (), { return Module["heapfallOwnsStore"] === false ? 0 : 1; });
// clang-format on

}  // namespace

StoreLock::StoreLock(const std::string& path) : _lockPath(path + ".lock") {
    Take();
}

StoreLock::~StoreLock() {
    if (_fd >= 0) {
        ::close(_fd);
    }
}

void StoreLock::Take() {
    if (!heapfall_owns_store()) {
        _state = State::kHeldElsewhere;
        return;
    }
    if (_fd < 0) {
        _fd = ::open(_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    }
    _state = _fd >= 0 ? State::kHeld : State::kUnavailable;
}

// A tab keeps its Web Lock until it closes, and one without it never gets it later.
bool StoreLock::Renew() {
    return Held();
}

}  // namespace host
