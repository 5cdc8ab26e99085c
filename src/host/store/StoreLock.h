#pragma once

#include <string>

namespace host {

// The one-copy rule for a file of the player's (the store, the analytics queue): of the copies
// of the game that open it, the first holds its lock until it lets go (or dies), and the others
// learn that it is held. On the desktop (StoreLock.cpp) an exclusive flock on
// "<real path>.lock": the lock belongs to the file, not to the name it was opened by, so a
// symlink to it or a path through a symlinked folder finds the same lock. In the browser
// (StoreLockWeb.cpp) the page's Web Lock, taken before the program starts.
class StoreLock {
public:
    enum class State {
        kHeld,           // this copy holds it
        kHeldElsewhere,  // another copy does
        kUnavailable,    // no lock can be made there (a folder that cannot be written to)
    };

    // Tries once, at once; never waits for another copy.
    explicit StoreLock(const std::string& path);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    State state() const { return _state; }
    bool Held() const { return _state == State::kHeld; }
    bool HeldElsewhere() const { return _state == State::kHeldElsewhere; }

    // Makes sure the lock is still this copy's: a lock not held is tried again (the other copy
    // may have quit), and a held one whose lock file was removed or replaced (its folder deleted
    // under the game) is taken again where it is now, since a copy started meanwhile could have
    // taken that one. Returns Held().
    bool Renew();

private:
    void Take();

    std::string _lockPath;
    int _fd = -1;
    State _state = State::kUnavailable;
};

}  // namespace host
