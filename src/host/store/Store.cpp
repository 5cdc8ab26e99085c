#include "host/store/Store.h"

#include <atomic>

#include "host/store/MemoryStore.h"

namespace host {

namespace {

std::atomic<Store*> g_current{nullptr};

// Function-local so it exists before any static initialiser asks for it.
Store& Fallback() {
    static MemoryStore fallback;
    return fallback;
}

}  // namespace

Store& Store::Current() {
    Store* store = g_current.load(std::memory_order_acquire);
    return store != nullptr ? *store : Fallback();
}

void Store::SetCurrent(Store* store) {
    g_current.store(store, std::memory_order_release);
}

}  // namespace host
