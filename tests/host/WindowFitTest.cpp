// The default window shrinks to a display too small for it and keeps its proportions.
#include <gtest/gtest.h>

#include "host/platform/Window.h"

namespace host {
namespace {

TEST(WindowFitTest, ShrinksToTheUsableAreaKeepingTheProportions) {
    struct Case {
        glm::ivec2 usable, expected;
    };
    const Case cases[] = {
        {{1920, 1400}, {540, 1170}},  // fits: unchanged
        {{1920, 1040}, {461, 1000}},  // a laptop: the height decides
        {{400, 2000}, {400, 866}},    // a narrow display: the width decides
        {{0, 0}, {540, 1170}},        // nothing known: unchanged
        {{1920, 30}, {540, 1170}},    // no room left after the title bar: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.usable.x << "x" << c.usable.y);
        const glm::ivec2 fitted = Window::FitInto({540, 1170}, c.usable);
        EXPECT_EQ(fitted, c.expected);
        EXPECT_NEAR(static_cast<float>(fitted.x) / fitted.y, 540.0f / 1170.0f, 0.003f);
    }
}

// Finishing the picture before the pacing wait is only for drivers that draw on the processor.
TEST(WindowFitTest, KnowsTheDriversThatDrawOnTheProcessor) {
    struct Case {
        const char* renderer;
        bool onProcessor;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Window::DrawsOnProcessor(c.renderer), c.onProcessor) << c.renderer;
    }
}

}  // namespace
}  // namespace host
