#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// Where the nesting of arrays and objects in JSON text first goes deeper than `limit`, as a
// byte offset; npos when it never does. Brackets inside strings do not count. Run before
// parsing: whatever walks a parsed value (writing it out, destroying it) goes once per level.
size_t JsonTooDeepAt(std::string_view text, int limit);

}  // namespace host
