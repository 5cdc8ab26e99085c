#include <emscripten/emscripten.h>

#include "host/store/FileSync.h"

namespace host {

namespace {

// StorePersistenceWeb.js defines the copy; a page without it (a bare test page) keeps files in
// memory only.
// clang-format off
EM_JS(void, heapfall_sync_files, (), {
    if (Module["heapfallSyncFiles"]) Module["heapfallSyncFiles"]();
});
// clang-format on

}  // namespace

void FileSync::Changed() {
    heapfall_sync_files();
}

}  // namespace host
