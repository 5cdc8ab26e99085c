// std::bit_cast where the standard library may lack it (libc++ 13): both compilers' builtin,
// which is what std::bit_cast is made of.
#pragma once

#include <type_traits>

namespace host {

template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "BitCast needs types of one size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                  "BitCast needs trivially copyable types");
    return __builtin_bit_cast(To, from);
}

}  // namespace host
