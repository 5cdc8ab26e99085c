#pragma once

#include <cstddef>
#include <memory>

namespace host {

// Shared liveness flag of a scene object or component. It outlives its owner for as long as
// any handle holds it, so a handle can always ask whether its target still exists.
struct Life {
    bool alive = true;
};
using LifeToken = std::shared_ptr<Life>;

// Weak handle to a scene object or component. It compares equal to null once its target has
// been destroyed (at the end of the frame in which Destroy was called), so it never dangles.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : _target(target), _life(target ? target->LifeTokenOf() : nullptr) {}
    Ref(T& target) : Ref(&target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : _target(other.Get()), _life(_target ? other.Token() : nullptr) {}

    T* Get() const { return _life && _life->alive ? _target : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    // The pointer regardless of liveness: for identity comparisons only, never dereferenced.
    const T* Address() const { return _target; }
    const LifeToken& Token() const { return _life; }

    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    T* _target = nullptr;
    LifeToken _life;
};

}  // namespace host
