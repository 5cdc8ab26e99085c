#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

// What reading a file the game depends on gave. Only a regular file is read: a FIFO, a device
// or a socket put where one is expected would block the game or never end, so it is refused
// without being waited on.
struct FileRead {
    enum class Status { kRead, kMissing, kNotRegular, kTooLarge, kFailed };
    Status status = Status::kFailed;
    int error = 0;            // errno for kMissing and kFailed
    std::uintmax_t size = 0;  // for kTooLarge: the file's size
    std::string contents;     // for kRead

    bool Ok() const { return status == Status::kRead; }
    // Why it was not read, for a message: "Permission denied", "not a regular file",
    // "23 MiB, at most 16 MiB".
    std::string Why(std::uintmax_t maxBytes) const;
};

// Reads the whole of `path` if it is a regular file of at most `maxBytes` bytes (symbolic
// links followed). Never blocks on a FIFO, and never reads more than `maxBytes` + 1 bytes,
// even from a file that grows while it is read.
FileRead ReadRegularFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

// Writes all of `text` to the open `fd` and closes it; 0 once every byte has reached the file
// (a full disk shows only at the close), else the errno of what failed.
int WriteAllAndClose(int fd, std::string_view text);

// A size for a message: "512 bytes", "12 KiB", "4096 MiB" (rounded down).
std::string SizeText(std::uintmax_t bytes);

// `path` for a message: a path too long to read is cut to its start and end.
std::string ShownPath(const std::filesystem::path& path);

}  // namespace host
