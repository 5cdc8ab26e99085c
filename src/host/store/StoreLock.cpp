#include "host/store/StoreLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "host/store/FilePaths.h"

namespace host {

StoreLock::StoreLock(const std::string& path) : _lockPath(RealPath(path) + ".lock") {
    Take();
}

StoreLock::~StoreLock() {
    if (_fd >= 0) {
        ::close(_fd);
    }
}

void StoreLock::Take() {
    std::error_code ec;
    // A folder deleted under the game is made again, as the file beside it will be.
    std::filesystem::create_directories(std::filesystem::path(_lockPath).parent_path(), ec);
    int fd = ::open(_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        fd = ::open(_lockPath.c_str(), O_RDONLY | O_CLOEXEC);  // made by another user
    }
    if (fd < 0) {
        // Without a lock file a lock held already is the best there is.
        if (_fd < 0) {
            _state = State::kUnavailable;
        }
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool elsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        if (elsewhere && _fd >= 0) {
            ::close(_fd);  // the old lock file is gone; another copy holds the one there now
            _fd = -1;
        }
        if (_fd < 0) {
            _state = elsewhere ? State::kHeldElsewhere : State::kUnavailable;
        }
        return;
    }
    if (_fd >= 0) {
        ::close(_fd);
    }
    _fd = fd;
    _state = State::kHeld;
}

bool StoreLock::Renew() {
    if (_fd >= 0) {
        struct stat atPath {};
        struct stat ours {};
        if (::stat(_lockPath.c_str(), &atPath) == 0 && ::fstat(_fd, &ours) == 0 &&
            atPath.st_dev == ours.st_dev && atPath.st_ino == ours.st_ino) {
            return true;
        }
    }
    Take();
    return Held();
}

}  // namespace host
