// libFuzzer target for the scene-data loader and the game's data checks (clang, built by the
// `fuzz` preset; run through scripts/fuzz-data).
//
// An input stands for one file of an otherwise good copy of data/: its first byte picks the
// file (its index in the sorted list of data/'s JSON files, modulo their number), the rest
// is written in its place. The whole set is then loaded and checked as the program does
// before any window opens. Bad data must end in a host::DataError; any other exception, a
// crash or a sanitizer report is a finding.
//
// With HEAPFALL_FUZZ_SEEDS=DIR set it writes the seed corpus instead, one input per data file
// unchanged, and exits.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/DataChecks.h"
#include "app/GameComponents.h"
#include "host/HostComponents.h"
#include "host/data/AssetLibrary.h"
#include "host/data/DataReader.h"
#include "host/data/SceneLoader.h"

namespace {

namespace fs = std::filesystem;

struct DataFile {
    fs::path path;
    std::string original;
};

fs::path g_dataDir;
std::vector<DataFile> g_files;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const char* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(data, static_cast<long>(size));
}

void RemoveCopy() {
    std::error_code ec;
    fs::remove_all(g_dataDir.parent_path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::RegisterHostComponents();
    app::RegisterGameComponents();
    const fs::path source = HEAPFALL_SOURCE_DATA_DIR;
    g_dataDir = fs::temp_directory_path() / ("heapfall-fuzz-" + std::to_string(getpid())) / "data";
    fs::create_directories(g_dataDir);
    fs::copy(source, g_dataDir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::atexit(RemoveCopy);
    for (const auto& entry : fs::recursive_directory_iterator(g_dataDir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            g_files.push_back({entry.path(), ReadText(entry.path())});
        }
    }
    std::sort(g_files.begin(), g_files.end(),
              [](const DataFile& a, const DataFile& b) { return a.path < b.path; });
    if (const char* seeds = std::getenv("HEAPFALL_FUZZ_SEEDS")) {
        fs::create_directories(seeds);
        for (size_t i = 0; i < g_files.size(); ++i) {
            const std::string input = static_cast<char>(i) + g_files[i].original;
            WriteText(fs::path(seeds) / ("seed-" + g_files[i].path.filename().string()),
                      input.data(), input.size());
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || g_files.empty()) {
        return 0;
    }
    const DataFile& file = g_files[data[0] % g_files.size()];
    WriteText(file.path, reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        host::AssetLibrary assets(g_dataDir);
        host::SceneLoader loader(assets);
        auto roots = loader.LoadAll();
        app::CheckGameData(assets, roots);
    } catch (const host::DataError&) {
        // Refused with a message, as bad data should be.
    }
    WriteText(file.path, file.original.data(), file.original.size());
    return 0;
}
