/*
 * Puts a Range into words for messages, formatting each limit on its own.
 */
#include "host/data/Range.h"

#include <cmath>
#include <sstream>

namespace host {

namespace {
std::string Number(double value) {
    std::ostringstream out;
    // Stream output alone would show 1000000 as 1e+06. Infinity fails the size test, so it is
    // never cast to an integer.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        out << static_cast<long long>(value);
    } else {
        out << value;
    }
    return out.str();
}
}  // namespace

std::string Range::Text() const {
    if (aboveMin) {
        return "a number above " + Number(min) + " and at most " + Number(max);
    }
    return "a number from " + Number(min) + " to " + Number(max);
}

}  // namespace host
