// std::from_chars for floating-point numbers where the standard library lacks it (libc++):
// the same grammar (optional '-', decimal digits with an optional point and exponent, or
// inf / infinity / nan; no blanks, no '+', no hexadecimal) and the same results, read in the
// "C" locale whatever the program's locale is.
#pragma once

#include <charconv>
#include <system_error>

namespace host {

std::from_chars_result FromChars(const char* first, const char* last, double& out);
std::from_chars_result FromChars(const char* first, const char* last, float& out);

}  // namespace host
