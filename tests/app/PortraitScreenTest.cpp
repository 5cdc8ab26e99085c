// A first window of any shape gives the game a screen of a phone's upright proportions.
#include "app/PortraitScreen.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(PortraitScreenTest, KeepsPhoneShapesAndCutsOthersToTheNearestOne) {
    struct Case {
        glm::ivec2 drawable, screen;
    };
    const Case cases[] = {
        {{540, 1170}, {540, 1170}},    // the default window
        {{1080, 1920}, {1080, 1920}},  // 9:16, the widest kept
        {{900, 2100}, {900, 2100}},    // 9:21, the narrowest kept
        {{1920, 1080}, {608, 1080}},   // landscape: 9:16 at full height
        {{1536, 2048}, {1152, 2048}},  // a tablet upright: 9:16
        {{400, 1400}, {400, 933}},     // narrower than 9:21: full width
        {{0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drawable.x << "x" << c.drawable.y);
        EXPECT_EQ(PortraitScreen(c.drawable), c.screen);
    }
}

}  // namespace
}  // namespace app
