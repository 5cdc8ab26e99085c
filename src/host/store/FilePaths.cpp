#include "host/store/FilePaths.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

std::string RealPath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) {
        return path;
    }
    // By hand for the file itself: weakly_canonical leaves a link to a missing file unfollowed.
    // The bound is the kernel's own for links in one lookup.
    for (int links = 0; links < 40; ++links) {
        const fs::path parent = fs::weakly_canonical(p.parent_path(), ec);
        if (ec) {
            break;
        }
        p = parent / p.filename();
        if (!fs::is_symlink(fs::symlink_status(p, ec))) {
            break;
        }
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) {
            break;
        }
        p = target.is_absolute() ? target : parent / target;
    }
    return p.lexically_normal().string();
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) {
        return true;
    }
    return RealPath(a) == RealPath(b);
}

std::optional<FileId> FileIdOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

}  // namespace host
