#include <emscripten/emscripten.h>

#include "host/store/FileSync.h"

namespace host {

namespace {

// StorePersistenceWeb.js defines the copy; a page without it (a bare test page) keeps files in
// memory only.
EM_JS(void, heapfall_sync_files, (), {
    if (Module["heapfallSyncFiles"]) Module["heapfallSyncFiles"]();
});

}  // namespace

void FileSync::Changed() {
    heapfall_sync_files();
}

}  // namespace host
