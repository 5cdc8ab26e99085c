// The coroutine library types under one name. The C++20 header where the standard library has
// it; libc++ 13 (emscripten's) still keeps them in std::experimental, which clang accepts as
// the same machinery.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace host::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace host::coro
#else
#include <experimental/coroutine>
namespace host::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace host::coro
#endif
