/*
 * Lists the regular files below a folder, sorts their relative paths, and feeds each path and then
 * that file's bytes into one running hash.
 */
#include "host/data/DataDigest.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace host {

namespace {

namespace fs = std::filesystem;

class Fnv1a {
public:
    void Add(const char* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            _hash = (_hash ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ull;
        }
    }
    // The NUL marks where the text ends, so "ab" then "c" hashes differently from "a" then "bc".
    void Add(const std::string& text) { Add(text.data(), text.size() + 1); }  // with its NUL
    uint64_t Value() const { return _hash; }

private:
    uint64_t _hash = 0xcbf29ce484222325ull;
};

bool Hidden(const fs::path& relative) {
    // One dotted part is enough: .cache/list.json is hidden through its folder.
    return std::any_of(relative.begin(), relative.end(),
                       [](const fs::path& part) { return part.native().starts_with('.'); });
}

}  // namespace

std::string DataDigest(const fs::path& dataDir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dataDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(dataDir);
        if (it->is_regular_file(ec) && !Hidden(relative)) {
            files.push_back(relative);
        }
    }
    // The order a directory is walked in is unspecified; sorting keeps it out of the digest.
    std::sort(files.begin(), files.end());
    Fnv1a hash;
    for (const fs::path& relative : files) {
        hash.Add(relative.generic_string());
        std::ifstream in(dataDir / relative, std::ios::binary);
        std::array<char, 8192> buffer;
        // The last, short read fails but still delivers bytes: 10000 bytes come as 8192, then
        // 1808.
        while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
            hash.Add(buffer.data(), static_cast<size_t>(in.gcount()));
        }
        hash.Add(std::string(in.bad() ? "unreadable" : ""));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.Value()));
    return text;
}

}  // namespace host
