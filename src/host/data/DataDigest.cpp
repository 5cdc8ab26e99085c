/*
 * Hashes the names and bytes of the loaded scene files and of the sprites' pictures into one
 * number. The set holds each relative path once and in sorted order, so the order of loading has
 * no influence on the result.
 */
#include "host/data/DataDigest.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>

#include "host/data/AssetLibrary.h"
#include "host/data/DataReader.h"
#include "host/data/RegularFile.h"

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
    // The NUL keeps neighbouring strings apart: "ab" then "c" feeds in other bytes than "a" then
    // "bc".
    void Add(const std::string& text) { Add(text.data(), text.size() + 1); }  // with its NUL
    uint64_t Value() const { return _hash; }

private:
    uint64_t _hash = 0xcbf29ce484222325ull;
};

}  // namespace

std::string DataDigest(const AssetLibrary& assets) {
    std::set<std::string> files = assets.LoadedFiles();
    for (const Sprite* sprite : assets.Sprites()) {
        files.insert(fs::path(sprite->texture).lexically_normal().generic_string());
    }
    Fnv1a hash;
    for (const std::string& relative : files) {
        hash.Add(relative);
        const fs::path path = assets.DataDir() / relative;
        std::error_code ec;
        // Other failures of the status call go on to ReadDataFile, which throws when the read
        // fails too.
        if (fs::status(path, ec).type() == fs::file_type::not_found) {
            hash.Add(std::string("missing"));  // a picture named but not there
            continue;
        }
        const std::string contents = ReadDataFile(path, "data/" + relative);
        hash.Add(contents.data(), contents.size());
        // Adds a single NUL, which closes the contents before the next path.
        hash.Add(std::string());
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.Value()));
    return text;
}

}  // namespace host
