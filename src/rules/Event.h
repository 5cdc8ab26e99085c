#pragma once

#include <atomic>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/compat/AtomicSharedPtr.h"
#include "host/scene/Ref.h"

namespace game {

// Receivers that can outlive their usefulness. Engine components report false once their
// destruction is requested; the engine frees them only later, so the call stays valid while an
// older snapshot of an event's list is being raised.
template <typename T>
concept HasIsAlive = requires(const T& receiver) {
    { receiver.IsAlive() } -> std::convertible_to<bool>;
};

template <typename Function>
concept FunctionPointer = std::is_member_function_pointer_v<Function> ||
    std::is_function_v<std::remove_pointer_t<Function>>;

// A pointer to a member function of Receiver, or to a free function taking the receiver first,
// callable with the event's arguments.
template <typename Function, typename Receiver, typename... Args>
concept HandlerFunction =
    FunctionPointer<Function> && std::is_invocable_v<Function, Receiver&, Args...>;

// A multicast event. The list of handlers is immutable once installed: Subscribe and
// Unsubscribe build a new list and swap it in with a compare-and-swap, retrying on a lost
// race, and Raise calls the snapshot it read once. So changes made by a handler during a raise
// (or by another thread) apply from the next raise on, and nobody holds a lock while calling.
template <typename... Args>
class Event {
public:
    // One entry of the list. Its identity is (receiver, function): two handlers built
    // separately from the same pair compare equal, which is what lets Unsubscribe take the
    // same arguments as Subscribe instead of a token.
    class Handler {
    public:
        // A member function of the receiver, or a free function taking the receiver first.
        template <typename Receiver, HandlerFunction<Receiver, Args...> Function>
        Handler(Receiver* receiver, Function function)
            : _receiver(receiver),
              _key(&KeyOf<std::remove_cv_t<Receiver>, Function>),
              _invoke(&Call<Receiver, Function>) {
            assert(receiver != nullptr);
            Store(function);
            // Engine components share a liveness flag that outlives them, so a handler left
            // in an older snapshot never touches a freed receiver.
            if constexpr (requires { receiver->LifeTokenOf(); }) {
                _life = receiver->LifeTokenOf();
            }
        }

        // A function with no receiver.
        explicit Handler(void (*function)(Args...))
            : _key(&KeyOf<void, decltype(function)>), _invoke(&CallFree) {
            Store(function);
        }

        void Invoke(Args... args) const { _invoke(*this, args...); }

        friend bool operator==(const Handler& a, const Handler& b) {
            return a._receiver == b._receiver && a._key == b._key &&
                   std::memcmp(a._function, b._function, sizeof(a._function)) == 0;
        }

    private:
        // Itanium-ABI member function pointers are two words (address or vtable slot, this
        // adjustment); plain function pointers are one.
        static constexpr std::size_t kFunctionSize = 2 * sizeof(void*);

        // One object per (receiver type, function type): the function bytes alone do not say
        // how to call them, so two handlers with equal bytes but different types differ.
        template <typename Receiver, typename Function>
        static constexpr char KeyOf = 0;

        template <typename Function>
        void Store(Function function) {
            static_assert(std::is_trivially_copyable_v<Function>);
            static_assert(sizeof(Function) <= kFunctionSize, "function pointer too large to store");
            std::memcpy(_function, &function, sizeof(Function));
        }

        template <typename Function>
        Function Load() const {
            Function function;
            std::memcpy(&function, _function, sizeof(Function));
            return function;
        }

        template <typename Receiver, typename Function>
        static void Call(const Handler& self, Args... args) {
            // Receiver may be const-qualified; the pointer came in as Receiver*.
            if (self._life && !self._life->alive) {
                return;
            }
            auto* receiver = static_cast<Receiver*>(const_cast<void*>(self._receiver));
            if constexpr (HasIsAlive<Receiver>) {
                if (!receiver->IsAlive()) {
                    return;
                }
            }
            std::invoke(self.Load<Function>(), *receiver, args...);
        }

        static void CallFree(const Handler& self, Args... args) {
            self.Load<void (*)(Args...)>()(args...);
        }

        const void* _receiver = nullptr;
        host::LifeToken _life;
        const char* _key;
        void (*_invoke)(const Handler&, Args...);
        // Zero-filled past the stored pointer so equality can compare the whole buffer.
        alignas(void*) unsigned char _function[kFunctionSize] = {};
    };

    using HandlerList = std::vector<Handler>;

    constexpr Event() noexcept = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Appends; the same handler may be subscribed more than once and is then called that many
    // times per raise.
    void Subscribe(const Handler& handler) {
        Update([&handler](const HandlerList* current) {
            auto next = current != nullptr ? std::make_shared<HandlerList>(*current)
                                           : std::make_shared<HandlerList>();
            next->push_back(handler);
            return next;
        });
    }

    // Removes the last entry equal to the handler; does nothing when there is none.
    void Unsubscribe(const Handler& handler) {
        Update([&handler](const HandlerList* current) -> std::shared_ptr<HandlerList> {
            if (current == nullptr) {
                return nullptr;
            }
            for (auto it = current->rbegin(); it != current->rend(); ++it) {
                if (*it == handler) {
                    const auto index = std::distance(it, current->rend()) - 1;
                    auto next = std::make_shared<HandlerList>(*current);
                    next->erase(next->begin() + index);
                    return next;
                }
            }
            return nullptr;
        });
    }

    template <typename Receiver, typename Function>
    void Subscribe(Receiver* receiver, Function function) {
        Subscribe(Handler(receiver, function));
    }
    template <typename Receiver, typename Function>
    void Unsubscribe(Receiver* receiver, Function function) {
        Unsubscribe(Handler(receiver, function));
    }
    void Subscribe(void (*function)(Args...)) { Subscribe(Handler(function)); }
    void Unsubscribe(void (*function)(Args...)) { Unsubscribe(Handler(function)); }

    // Calls every handler of the current list in subscription order.
    void Raise(Args... args) const {
        const std::shared_ptr<const HandlerList> snapshot =
            _handlers.load(std::memory_order_acquire);
        if (snapshot == nullptr) {
            return;
        }
        for (const Handler& handler : *snapshot) {
            handler.Invoke(args...);
        }
    }

    std::size_t Count() const {
        const std::shared_ptr<const HandlerList> snapshot =
            _handlers.load(std::memory_order_acquire);
        return snapshot != nullptr ? snapshot->size() : 0;
    }

    void Clear() { _handlers.store(nullptr, std::memory_order_release); }

private:
    // change(current) returns the list to install, or null to leave the slot as it is.
    template <typename Change>
    void Update(Change change) {
        std::shared_ptr<const HandlerList> current = _handlers.load(std::memory_order_acquire);
        for (;;) {
            std::shared_ptr<HandlerList> next = change(current.get());
            if (next == nullptr) {
                return;
            }
            // An emptied list is stored as null so Raise and Count see one empty state.
            std::shared_ptr<const HandlerList> desired;
            if (!next->empty()) {
                desired = std::move(next);
            }
            // On failure `current` is reloaded and the change is rebuilt from it.
            if (_handlers.compare_exchange_weak(current, std::move(desired),
                                                std::memory_order_acq_rel,
                                                std::memory_order_acquire)) {
                return;
            }
        }
    }

    host::AtomicSharedPtr<const HandlerList> _handlers;
};

}  // namespace game
