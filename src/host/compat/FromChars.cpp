/*
 * Reads a floating-point number from a character range, through std::from_chars where the library
 * has it for these types. Otherwise NumberEnd first finds how far the number reaches, and Parse
 * then converts exactly that text, handling inf and nan itself and leaving the rest to a string
 * stream. The scan comes first because it alone decides the grammar and the end pointer returned
 * to the caller.
 */
#include "host/compat/FromChars.h"

#include <version>

#if !defined(__cpp_lib_to_chars)
#include <cctype>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#endif

namespace host {

#if defined(__cpp_lib_to_chars)

std::from_chars_result FromChars(const char* first, const char* last, double& out) {
    return std::from_chars(first, last, out);
}
std::from_chars_result FromChars(const char* first, const char* last, float& out) {
    return std::from_chars(first, last, out);
}

#else

namespace {

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// Ignores the case of the input, but `word` itself must be lower case. The end is tested before
// each read, since the range need not be null-terminated.
bool StartsWithWord(const char* first, const char* last, const char* word) {
    for (; *word != '\0'; ++word, ++first) {
        if (first == last || std::tolower(static_cast<unsigned char>(*first)) != *word) {
            return false;
        }
    }
    return true;
}

// The end of the longest number at `first` in from_chars' general format, or `first`.
const char* NumberEnd(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') {
        ++p;
    }
    // The longer word is tried first; "inf" would match too and stop after three letters.
    if (StartsWithWord(p, last, "infinity")) {
        return p + 8;
    }
    if (StartsWithWord(p, last, "inf") || StartsWithWord(p, last, "nan")) {
        return p + 3;
    }
    int digits = 0;
    while (p != last && Digit(*p)) {
        ++p;
        ++digits;
    }
    if (p != last && *p == '.') {
        ++p;
        while (p != last && Digit(*p)) {
            ++p;
            ++digits;
        }
    }
    // Digits on either side of the point will do, so "5." and ".5" are numbers, while "-" and "."
    // are not.
    if (digits == 0) {
        return first;
    }
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        if (e != last && (*e == '+' || *e == '-')) {
            ++e;
        }
        // The exponent is taken only if a digit follows. For "12e+x" the number ends after "12".
        if (e != last && Digit(*e)) {
            while (e != last && Digit(*e)) {
                ++e;
            }
            p = e;
        }
    }
    return p;
}

template <class T>
std::from_chars_result Parse(const char* first, const char* last, T& out) {
    const char* end = NumberEnd(first, last);
    if (end == first) {
        return {first, std::errc::invalid_argument};
    }
    const std::string text(first, end);
    // "nan(...)" payloads are not accepted; a bare nan or inf is read here as streams do not.
    const char* word = text[0] == '-' ? text.c_str() + 1 : text.c_str();
    // NumberEnd lets through only digits, a point or these words, so any other first character
    // means inf or nan.
    if (!Digit(word[0]) && word[0] != '.') {
        const bool negative = text[0] == '-';
        if (std::tolower(static_cast<unsigned char>(word[0])) == 'n') {
            out = negative ? -std::numeric_limits<T>::quiet_NaN()
                           : std::numeric_limits<T>::quiet_NaN();
        } else {
            out =
                negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
        }
        return {end, std::errc()};
    }
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    T value{};
    stream >> value;
    if (stream.fail()) {
        // Streams fail on a value out of the type's range; from_chars says so and keeps `out`.
        return {end, std::errc::result_out_of_range};
    }
    out = value;
    return {end, std::errc()};
}

}  // namespace

std::from_chars_result FromChars(const char* first, const char* last, double& out) {
    return Parse(first, last, out);
}
// Parsing straight into a float avoids rounding twice through double and reports 1e100 as out of
// range.
std::from_chars_result FromChars(const char* first, const char* last, float& out) {
    return Parse(first, last, out);
}

#endif

}  // namespace host
