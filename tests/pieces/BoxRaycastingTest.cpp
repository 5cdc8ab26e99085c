// The box ray probe: eight red lines of rayDistance straight out from the box's markers, in
// the table's order, only while showRays is set.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "host/render/DebugLines.h"
#include "host/testing/HeadlessContext.h"
#include "pieces/BoxRaycasting.h"

namespace game::test {
namespace {

class BoxRaycastingTest : public ::testing::Test {
protected:
    BoxRaycastingTest() {
        host::DebugLines::SetEnabled(true);
        // A box of 2 x 1 whose parent is moved, so the markers' world positions count.
        host::SceneObject& holder = ctx.Create("Holder");
        holder.SetLocalPosition({10.0f, 20.0f, 3.0f});
        host::SceneObject& box = ctx.Create("Box", &holder);
        probe = &box.AddComponent<BoxRaycasting>();
        auto marker = [&](const char* name, glm::vec3 at) {
            host::SceneObject& m = ctx.Create(name, &box);
            m.SetLocalPosition(at);
            return host::Ref<host::SceneObject>(m);
        };
        probe->bottomLeft = marker("BottomLeft", {-0.5f, -0.5f, 0});
        probe->bottomRight = marker("BottomRight", {0.5f, -0.5f, 0});
        probe->leftTop = marker("LeftTop", {-1.0f, 0.25f, 0});
        probe->leftBottom = marker("LeftBottom", {-1.0f, -0.25f, 0});
        probe->rightTop = marker("RightTop", {1.0f, 0.25f, 0});
        probe->rightBottom = marker("RightBottom", {1.0f, -0.25f, 0});
        probe->topLeft = marker("TopLeft", {-0.5f, 0.5f, 0});
        probe->topRight = marker("TopRight", {0.5f, 0.5f, 0});
    }
    ~BoxRaycastingTest() override { host::DebugLines::SetEnabled(false); }

    // One frame's lines (the renderer clears them after drawing; headless, the test does).
    std::vector<host::DebugLines::Line> Frame() {
        host::DebugLines::Clear();
        ctx.Step();
        return host::DebugLines::Lines();
    }

    host::HeadlessContext ctx;
    BoxRaycasting* probe = nullptr;
};

TEST_F(BoxRaycastingTest, DrawsEightRaysOutwardInTableOrder) {
    const glm::vec3 origin{10.0f, 20.0f, 3.0f};
    // Table order: bottom (down), top (up), left (left), right (right).
    const std::array<std::pair<glm::vec3, glm::vec3>, 8> rays{{
        {{-0.5f, -0.5f, 0}, {0, -1, 0}},
        {{0.5f, -0.5f, 0}, {0, -1, 0}},
        {{-0.5f, 0.5f, 0}, {0, 1, 0}},
        {{0.5f, 0.5f, 0}, {0, 1, 0}},
        {{-1.0f, 0.25f, 0}, {-1, 0, 0}},
        {{-1.0f, -0.25f, 0}, {-1, 0, 0}},
        {{1.0f, 0.25f, 0}, {1, 0, 0}},
        {{1.0f, -0.25f, 0}, {1, 0, 0}},
    }};
    probe->showRays = true;
    for (const float d : {0.75f, 0.0f, -0.4f}) {  // zero length; negative points inward
        SCOPED_TRACE(testing::Message() << "rayDistance " << d);
        probe->rayDistance = d;
        const auto lines = Frame();
        ASSERT_EQ(lines.size(), 8u);
        for (size_t i = 0; i < rays.size(); ++i) {
            const glm::vec3 from = origin + rays[i].first;
            const glm::vec3 to = from + rays[i].second * d;
            SCOPED_TRACE(testing::Message() << "ray " << i + 1);
            for (int k = 0; k < 3; ++k) {
                EXPECT_FLOAT_EQ(lines[i].from[k], from[k]);
                EXPECT_FLOAT_EQ(lines[i].to[k], to[k]);
            }
            EXPECT_EQ(lines[i].color, glm::vec4(1, 0, 0, 1));
        }
    }
    // Every frame, from where the markers are now.
    ctx.Scene().Find("Holder")->SetLocalPosition({0, 0, 0});
    probe->rayDistance = 1.0f;
    const auto moved = Frame();
    ASSERT_EQ(moved.size(), 8u);
    EXPECT_FLOAT_EQ(moved[0].from.x, -0.5f);
    EXPECT_FLOAT_EQ(moved[0].to.y, -1.5f);
}

TEST_F(BoxRaycastingTest, DrawsNothingWithoutShowRays) {
    probe->showRays = false;
    probe->rayDistance = 1.0f;
    EXPECT_TRUE(Frame().empty());
    probe->showRays = true;
    EXPECT_EQ(Frame().size(), 8u);
    probe->showRays = false;
    EXPECT_TRUE(Frame().empty());
}

TEST_F(BoxRaycastingTest, AMissingMarkerDrawsNoRay) {
    probe->showRays = true;
    probe->rayDistance = 1.0f;
    ctx.Scene().Destroy(*ctx.Scene().Find("Holder/Box/LeftTop"));
    Frame();  // the marker goes at the end of this frame
    probe->topRight = nullptr;
    const auto lines = Frame();
    ASSERT_EQ(lines.size(), 6u);
    for (const auto& line : lines) {
        EXPECT_NE(line.from, glm::vec3(9.0f, 20.25f, 3.0f));  // LeftTop's place
        EXPECT_NE(line.from, glm::vec3(10.5f, 20.5f, 3.0f));  // TopRight's place
    }
}

}  // namespace
}  // namespace game::test
