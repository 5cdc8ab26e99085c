/*
 * Makes record ids from 16 random bytes with the version and variant bits forced, written as 36
 * characters of lowercase hex and dashes.
 */
#include "host/analytics/AnalyticsRecord.h"

#include <unistd.h>

#include <array>
#include <cstddef>
#include <random>

namespace host {

std::string RandomId() {
    std::array<unsigned char, 16> bytes{};
    // getentropy, unlike getrandom, is in both glibc and emscripten's C library.
    if (getentropy(bytes.data(), bytes.size()) != 0) {
        std::random_device device;
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(device());
        }
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Dashes go in front of bytes 4, 6, 8 and 10, which gives groups of 8, 4, 4, 4 and 12
        // digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0f];
    }
    return text;
}

}  // namespace host
