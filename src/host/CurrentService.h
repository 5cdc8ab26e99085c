#pragma once

#include <atomic>

namespace host {

// A process-wide service the game reaches as "the current one": set by whoever owns it (the
// program or a test), never null, a default instance of `Fallback` until something is set.
template <class Service, class Fallback>
class CurrentService {
public:
    static Service& Get() {
        Service* service = Slot().load(std::memory_order_acquire);
        return service != nullptr ? *service : Default();
    }
    static void Set(Service* service) { Slot().store(service, std::memory_order_release); }

private:
    // Function-local, so they exist before any static initialiser asks for them.
    static std::atomic<Service*>& Slot() {
        static std::atomic<Service*> slot{nullptr};
        return slot;
    }
    static Service& Default() {
        static Fallback fallback;
        return fallback;
    }
};

}  // namespace host
