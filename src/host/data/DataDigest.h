#pragma once

#include <filesystem>
#include <string>

namespace host {

// A digest of a scene-data folder: 16 hex digits of a 64-bit FNV-1a hash over every file in
// it (hidden ones left out), in order of their paths, with the paths. Any change to the data,
// or a file added or removed, changes it; a recording keeps it so a replay on other data can
// tell. It tells data apart; it does not guard against anyone forging it.
std::string DataDigest(const std::filesystem::path& dataDir);

}  // namespace host
