// The standard-library stand-ins: they give what the standard's own would, under libstdc++
// (where they are the standard's) and libc++ (where they are ours).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>

#include "host/compat/AtomicSharedPtr.h"
#include "host/compat/BitCast.h"
#include "host/compat/FromChars.h"

namespace host {
namespace {

struct FromCharsCase {
    std::string_view text;
    std::errc error;
    size_t used;   // characters read
    double value;  // what `out` holds after the call (it starts at 7)
};

TEST(FromChars, ReadsTheGeneralFormatAndNothingElse) {
    const FromCharsCase cases[] = {
        {"1.5", std::errc(), 3, 1.5},
        {"0.25", std::errc(), 4, 0.25},
        {".5", std::errc(), 2, 0.5},
        {"5.", std::errc(), 2, 5.0},
        {"-2.5", std::errc(), 4, -2.5},
        {"1e3", std::errc(), 3, 1000.0},
        {"1E-2", std::errc(), 4, 0.01},
        {"0.1", std::errc(), 3, 0.1},
        {"3.141592653589793238", std::errc(), 20, 3.141592653589793},
        {"1e", std::errc(), 1, 1.0},     // no exponent digits: the number ends before e
        {"1.2.3", std::errc(), 3, 1.2},  // a second point ends it
        {"0x10", std::errc(), 1, 0.0},   // no hexadecimal in the general format
        {"12abc", std::errc(), 2, 12.0},
        {"+1", std::errc::invalid_argument, 0, 7.0},  // no leading plus
        {" 1", std::errc::invalid_argument, 0, 7.0},  // no leading blanks
        {"", std::errc::invalid_argument, 0, 7.0},
        {"-", std::errc::invalid_argument, 0, 7.0},
        {".", std::errc::invalid_argument, 0, 7.0},
        {"e5", std::errc::invalid_argument, 0, 7.0},
        {"1e400", std::errc::result_out_of_range, 5, 7.0},  // `out` keeps its value
        {"inf", std::errc(), 3, std::numeric_limits<double>::infinity()},
        {"-Infinity", std::errc(), 9, -std::numeric_limits<double>::infinity()},
    };
    for (const FromCharsCase& c : cases) {
        double out = 7.0;
        const auto [ptr, ec] = FromChars(c.text.data(), c.text.data() + c.text.size(), out);
        EXPECT_EQ(ec, c.error) << '"' << c.text << '"';
        EXPECT_EQ(static_cast<size_t>(ptr - c.text.data()), c.used) << '"' << c.text << '"';
        EXPECT_EQ(out, c.value) << '"' << c.text << '"';
    }
    double nan = 0;
    const std::string_view text = "nan";
    EXPECT_EQ(FromChars(text.data(), text.data() + text.size(), nan).ec, std::errc());
    EXPECT_TRUE(std::isnan(nan));
}

TEST(FromChars, FloatsRoundToTheNearestFloatAndKnowTheirRange) {
    float out = 7.0f;
    const std::string_view tenth = "0.1";
    EXPECT_EQ(FromChars(tenth.data(), tenth.data() + tenth.size(), out).ec, std::errc());
    EXPECT_EQ(out, 0.1f);
    const std::string_view big = "1e39";  // a double, but past the largest float
    out = 7.0f;
    EXPECT_EQ(FromChars(big.data(), big.data() + big.size(), out).ec,
              std::errc::result_out_of_range);
    EXPECT_EQ(out, 7.0f);
}

TEST(BitCast, KeepsEveryBitOfAFloat) {
    static_assert(BitCast<uint32_t>(1.0f) == 0x3f800000u);
    EXPECT_EQ(BitCast<uint32_t>(-0.0f), 0x80000000u);
    const float nan = BitCast<float>(0x7fc00001u);
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(BitCast<uint32_t>(nan), 0x7fc00001u);
}

TEST(AtomicSharedPtr, SwapsOnlyWhatItWasToldItHolds) {
    AtomicSharedPtr<const int> slot;
    EXPECT_EQ(slot.load(), nullptr);
    const auto one = std::make_shared<const int>(1);
    slot.store(one);
    EXPECT_EQ(slot.load(), one);

    // An equal value in another object is not the one it holds: the swap fails and says what
    // it found.
    std::shared_ptr<const int> expected = std::make_shared<const int>(1);
    const auto two = std::make_shared<const int>(2);
    EXPECT_FALSE(slot.compare_exchange_weak(expected, two, std::memory_order_acq_rel,
                                            std::memory_order_acquire));
    EXPECT_EQ(expected, one);

    // Told right, it swaps (a weak swap may fail spuriously, so it is retried).
    while (!slot.compare_exchange_weak(expected, two, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
    }
    EXPECT_EQ(slot.load(), two);
    EXPECT_EQ(one.use_count(), 2);  // `one` and `expected`: the slot let go of it
}

}  // namespace
}  // namespace host
