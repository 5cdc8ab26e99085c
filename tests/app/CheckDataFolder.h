// Loads a data folder the way the program does and runs the game's checks on it.
#pragma once

#include <filesystem>
#include <string>

#include "app/DataChecks.h"
#include "app/GameComponents.h"
#include "host/HostComponents.h"
#include "host/data/AssetLibrary.h"
#include "host/data/DataReader.h"
#include "host/data/SceneLoader.h"

namespace app::test_support {

// The error message, or "" when the data passes.
inline std::string CheckDataFolder(const std::filesystem::path& dir) {
    host::RegisterHostComponents();
    RegisterGameComponents();
    host::AssetLibrary assets(dir);
    try {
        host::SceneLoader loader(assets);
        auto roots = loader.LoadAll();
        CheckGameData(assets, roots);
    } catch (const host::DataError& e) {
        return e.what();
    }
    return "";
}

}  // namespace app::test_support
