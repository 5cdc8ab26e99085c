/*
 * Reads whole files and writes text through POSIX calls, and words sizes, paths and failures for
 * messages. Failed system calls are handed back as errno values, which Why can turn into text for
 * a read. The type and size checks use the open descriptor, so they concern the same file the
 * bytes come from, even if the path is changed meanwhile.
 */
#include "host/data/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) {
            ::close(_fd);
        }
    }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return _fd; }

private:
    int _fd;
};

}  // namespace

// Whole units, rounded down: 1048575 bytes give "1023 KiB", and 2.5 MiB gives "2 MiB".
std::string SizeText(std::uintmax_t bytes) {
    constexpr std::uintmax_t kMiB = 1024 * 1024;
    if (bytes >= kMiB) {
        return std::to_string(bytes / kMiB) + " MiB";
    }
    if (bytes >= 1024) {
        return std::to_string(bytes / 1024) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

std::string FileRead::Why(std::uintmax_t maxBytes) const {
    switch (status) {
        case Status::kRead:
            return "read";
        case Status::kNotRegular:
            return "not a regular file";
        case Status::kTooLarge:
            return SizeText(size) + ", at most " + SizeText(maxBytes);
        case Status::kMissing:
        case Status::kFailed:
            break;
    }
    // Without a recorded error, EIO stands in, so the text does not claim success.
    return std::strerror(error != 0 ? error : EIO);
}

FileRead ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    FileRead result;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) {
        result.error = errno;
        result.status =
            result.error == ENOENT ? FileRead::Status::kMissing : FileRead::Status::kFailed;
        return result;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = FileRead::Status::kNotRegular;
        return result;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        result.status = FileRead::Status::kTooLarge;
        result.size = static_cast<std::uintmax_t>(info.st_size);
        return result;
    }
    std::string contents;
    // The spare byte lets an unchanged file finish without growing the buffer: 100 bytes go into
    // 101, and the next read returns 0.
    contents.resize(static_cast<size_t>(info.st_size) + 1);
    size_t filled = 0;
    for (;;) {
        if (filled == contents.size()) {
            // A full buffer means the file holds more than fstat reported. It doubles up to
            // maxBytes + 1, and filling that proves the file too large: with a maximum of 100 and
            // a reported size of 40, it goes 41, 82, 101. The size given is then just a lower
            // bound.
            if (contents.size() > maxBytes) {
                result.status = FileRead::Status::kTooLarge;
                result.size = contents.size();
                return result;
            }
            contents.resize(std::min<std::uintmax_t>(contents.size() * 2, maxBytes + 1));
        }
        const ssize_t got = ::read(fd.Get(), contents.data() + filled, contents.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.error = errno;
            return result;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<size_t>(got);
    }
    contents.resize(filled);
    result.status = FileRead::Status::kRead;
    result.contents = std::move(contents);
    return result;
}

std::string ShownPath(const std::filesystem::path& path) {
    constexpr size_t kShown = 120;
    const std::string& text = path.native();
    if (text.size() <= kShown) {
        return text;
    }
    // Keeps 60 characters from each end, so both the start of the path and the file name's end
    // stay visible.
    return text.substr(0, kShown / 2) + "..." + text.substr(text.size() - kShown / 2) + " (" +
           std::to_string(text.size()) + " characters)";
}

// Takes over `fd` and closes it whether or not the writing succeeds. Returns 0 or the first error;
// a short write carries on from `done`, and an interrupted one is tried again.
int WriteAllAndClose(int fd, std::string_view text) {
    int error = 0;
    for (size_t done = 0; done < text.size() && error == 0;) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote > 0) {
            done += static_cast<size_t>(wrote);
        } else if (wrote == 0) {
            // No progress and no errno: treated as an error, since retrying could loop forever.
            error = EIO;
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    // Some write errors surface only at close, so its result counts unless an earlier error is
    // already held.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

}  // namespace host
