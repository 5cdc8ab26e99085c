#pragma once

#include <string>

namespace host {

class AssetLibrary;

// A digest of the scene data the game loaded: 16 hex digits of a 64-bit FNV-1a hash over the
// files read into `assets` and the pictures its images name, in order of their paths, with the
// paths. Any change to those files, or one added to or left out of what is loaded, changes it;
// files in the folder that the game never reads do not count, and are never read. A recording
// keeps it so a replay on other data can tell. It tells data apart; it does not guard against
// anyone forging it. Throws DataError for a picture that is there but cannot be read.
std::string DataDigest(const AssetLibrary& assets);

}  // namespace host
