#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What names one file: the engine's files are locked and compared as files, not as the names
// the command line happened to give them.
namespace host {

// `path` made absolute, with every symbolic link on the way followed, the file's own included,
// even when the file does not exist yet (a link to a file still to be made).
std::string RealPath(const std::string& path);

// Whether two paths name one file: one file on disk (through symbolic or hard links alike), or,
// where there is none yet, the same real path.
bool SameFile(const std::string& a, const std::string& b);

// A file's place on disk, to tell when the one at a path is no longer the one a program has
// open (deleted, or replaced by a sync tool or a restored backup).
struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};
// The file at `path` (symbolic links followed); none when there is none.
std::optional<FileId> FileIdOf(const std::string& path);

}  // namespace host
