#pragma once

#include <string>

namespace host {

// The lock that lets one copy of the game write the store at `path`: on the desktop an exclusive
// flock on "<path>.lock", held while the store is open; in the browser the page's Web Lock,
// taken before the program starts (a second tab of the game does not get it).
class StoreLock {
public:
    explicit StoreLock(const std::string& path);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool Held() const { return _fd >= 0; }
    // Another copy of the game holds it (not merely an unwritable folder).
    bool HeldElsewhere() const { return _heldElsewhere; }
    // Hands the held descriptor to the caller, who closes it to let the lock go.
    int Release();

private:
    int _fd = -1;
    bool _heldElsewhere = false;
};

}  // namespace host
