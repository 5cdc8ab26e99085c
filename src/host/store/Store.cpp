/*
 * Both accessors share one CurrentService slot, so Current() returns what SetCurrent() installed,
 * with MemoryStore as the fallback.
 */
#include "host/store/Store.h"

#include "host/CurrentService.h"
#include "host/store/MemoryStore.h"

namespace host {

namespace {
using CurrentStore = CurrentService<Store, MemoryStore>;
}  // namespace

Store& Store::Current() {
    return CurrentStore::Get();
}

void Store::SetCurrent(Store* store) {
    CurrentStore::Set(store);
}

}  // namespace host
