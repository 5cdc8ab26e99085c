// A shared_ptr slot that threads may load and swap at once: std::atomic<std::shared_ptr> where
// the standard library has it, else one guarded by a mutex (libc++ has none). The interface is
// the part of std::atomic's that the engine and game use.
#pragma once

#include <atomic>
#include <memory>
#include <utility>
#include <version>

#if !defined(__cpp_lib_atomic_shared_ptr)
#include <mutex>
#endif

namespace host {

#if defined(__cpp_lib_atomic_shared_ptr)

template <class T>
class AtomicSharedPtr {
public:
    std::shared_ptr<T> load(std::memory_order order = std::memory_order_seq_cst) const {
        return _slot.load(order);
    }
    void store(std::shared_ptr<T> desired, std::memory_order order = std::memory_order_seq_cst) {
        _slot.store(std::move(desired), order);
    }
    bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> desired,
                               std::memory_order success, std::memory_order failure) {
        return _slot.compare_exchange_weak(expected, std::move(desired), success, failure);
    }

private:
    std::atomic<std::shared_ptr<T>> _slot;
};

#else

template <class T>
class AtomicSharedPtr {
public:
    std::shared_ptr<T> load(std::memory_order = std::memory_order_seq_cst) const {
        std::lock_guard lock(_mutex);
        return _slot;
    }
    void store(std::shared_ptr<T> desired, std::memory_order = std::memory_order_seq_cst) {
        std::shared_ptr<T> old;  // released outside the lock: its destructor may run anything
        {
            std::lock_guard lock(_mutex);
            old = std::exchange(_slot, std::move(desired));
        }
    }
    // Same pointer and same owner, as std::atomic<std::shared_ptr> compares; never fails
    // spuriously.
    bool compare_exchange_weak(std::shared_ptr<T>& expected, std::shared_ptr<T> desired,
                               std::memory_order, std::memory_order) {
        std::shared_ptr<T> old;  // either the replaced value or the one found, released unlocked
        bool same = false;
        {
            std::lock_guard lock(_mutex);
            same =
                _slot == expected && !_slot.owner_before(expected) && !expected.owner_before(_slot);
            old = same ? std::exchange(_slot, std::move(desired)) : _slot;
        }
        if (!same) {
            std::swap(expected, old);
        }
        return same;
    }

private:
    mutable std::mutex _mutex;
    std::shared_ptr<T> _slot;
};

#endif

}  // namespace host
