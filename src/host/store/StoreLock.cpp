#include "host/store/StoreLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace host {

StoreLock::StoreLock(const std::string& path) {
    const std::string lockPath = path + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);  // made by another user
    }
    if (fd < 0) {
        return;  // no lock file can be made: the folder is not writable, found next
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        _heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    _fd = fd;
}

StoreLock::~StoreLock() {
    if (_fd >= 0) {
        ::close(_fd);
    }
}

int StoreLock::Release() {
    return std::exchange(_fd, -1);
}

}  // namespace host
