#pragma once

#include <string>

namespace host {

// The one-copy rule for a file: of the copies of the game that open it, the first holds its
// lock until it lets go (or dies), and the others learn that it is held. The lock belongs to the
// file, not to the name it was opened by: a symlink to it, or a path through a symlinked folder,
// finds the same lock. This is the POSIX lock (an exclusive flock on "<real path>.lock"); a
// platform without one gives its own CopyLock.cpp.
class CopyLock {
public:
    enum class State {
        kHeld,           // this copy holds it
        kHeldElsewhere,  // another copy does
        kUnavailable,    // no lock can be made there (a folder that cannot be written to)
    };

    // Tries once, at once; never waits for another copy.
    explicit CopyLock(const std::string& path);
    ~CopyLock();
    CopyLock(const CopyLock&) = delete;
    CopyLock& operator=(const CopyLock&) = delete;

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
