// Laying the user interface out: reference units scaled to the screen by its width, height or
// a blend, anchors and pivots, stretching, safe margins, and scaling about a pivot.
#include "host/ui/UiLayout.h"

#include <gtest/gtest.h>

#include <glm/vec4.hpp>
#include <memory>

#include "host/testing/HeadlessContext.h"
#include "host/ui/Animator.h"
#include "host/ui/UiCanvas.h"
#include "host/ui/UiRect.h"

namespace host {
namespace {

struct Placed {
    glm::vec2 anchorMin, anchorMax, pivot, position, size;
};

class UiLayoutTest : public ::testing::Test {
protected:
    // A canvas on a screen of `screen` pixels with one element under it.
    SceneObject& Canvas(HeadlessContext& ctx, float match = 0, glm::vec4 margins = {}) {
        auto& canvas = ctx.Create("Canvas");
        auto& c = canvas.AddComponent<UiCanvas>();
        c.matchWidthOrHeight = match;
        c.safeMargins = margins;
        return canvas;
    }
    static UiRect& Rect(SceneObject& object, const Placed& p) {
        auto& r = object.AddComponent<UiRect>();
        r.anchorMin = p.anchorMin;
        r.anchorMax = p.anchorMax;
        r.pivot = p.pivot;
        r.position = p.position;
        r.size = p.size;
        return r;
    }
    static glm::vec4 ScreenRect(const SceneObject& o) { return *UiLayout::ScreenRect(o); }
};

void ExpectRect(const glm::vec4& got, const glm::vec4& want) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i], want[i], 0.01f) << i;
    }
}

TEST_F(UiLayoutTest, TheCanvasScalesByWidthHeightOrABlendInBetween) {
    struct Case {
        glm::ivec2 screen;
        float match;
        float scale;
    };
    const Case cases[] = {
        {{1080, 2340}, 0.0f, 1.0f}, {{540, 1170}, 0.0f, 0.5f},
        {{1080, 1920}, 0.0f, 1.0f}, {{1080, 1920}, 1.0f, 1920.0f / 2340.0f},
        {{2160, 1170}, 0.5f, 1.0f},  // 2 and 0.5
    };
    UiCanvas canvas;
    for (const Case& c : cases) {
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.ScaleFor(c.screen), c.scale, 1e-5f) << c.screen.x << "x" << c.screen.y;
    }
    EXPECT_EQ(canvas.ScaleFor({0, 0}), 1.0f);
}

// An element pinned to the top right corner keeps its size and its distance from the corner
// in reference units on every phone shape; a stretched one covers its parent less its size.
TEST_F(UiLayoutTest, AnchorsAndPivotsPlaceElementsOnEveryShape) {
    for (glm::ivec2 screen : {glm::ivec2(1080, 2340), glm::ivec2(540, 1170), glm::ivec2(1080, 1920),
                              glm::ivec2(1080, 2520)}) {
        SCOPED_TRACE(screen.y);
        HeadlessContext ctx({.screen = screen});
        SceneObject& canvas = Canvas(ctx);
        SceneObject& corner = ctx.Create("Corner", &canvas);
        Rect(corner, {{1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100}});
        SceneObject& band = ctx.Create("Band", &canvas);
        Rect(band, {{0, 0}, {1, 0}, {0.5f, 0}, {0, 50}, {-100, 80}});
        const float k = screen.x / 1080.0f;
        const glm::vec2 s(screen);
        ExpectRect(ScreenRect(corner), {s.x - 220 * k, s.y - 130 * k, s.x - 20 * k, s.y - 30 * k});
        ExpectRect(ScreenRect(band), {50 * k, 50 * k, s.x - 50 * k, 130 * k});
    }
}

TEST_F(UiLayoutTest, SafeAreaElementsKeepClearOfTheMargins) {
    HeadlessContext ctx({.screen = {1080, 2340}});
    SceneObject& canvas = Canvas(ctx, 0, {10, 40, 20, 80});
    SceneObject& safe = ctx.Create("Safe", &canvas);
    Rect(safe, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}).safeArea = true;
    ExpectRect(ScreenRect(safe), {10, 40, 1060, 2260});
}

TEST_F(UiLayoutTest, TheScreensInsetsWidenTheSafeMarginsWhereTheyReachFurther) {
    // On a half-size screen an inset of 60 screen pixels is 120 reference units.
    HeadlessContext ctx({.screen = {540, 1170}});
    SceneObject& canvas = Canvas(ctx, 0, {10, 40, 20, 80});
    SceneObject& safe = ctx.Create("Safe", &canvas);
    Rect(safe, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}).safeArea = true;
    SceneObject& whole = ctx.Create("Whole", &canvas);
    Rect(whole, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    struct Case {
        glm::vec4 insets;  // screen pixels: left, bottom, right, top
        glm::vec4 rect;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {5, 20, 530, 1130}},      // the canvas's own margins
        {{0, 17, 0, 30}, {5, 20, 530, 1130}},    // a small notch stays inside them
        {{0, 34, 0, 60}, {5, 34, 530, 1110}},    // a tall notch and a home bar push in
        {{44, 0, 44, 0}, {44, 20, 496, 1130}},   // a phone on its side
        {{-5, -5, -5, -5}, {5, 20, 530, 1130}},  // nonsense from the page counts as none
    };
    for (const Case& c : cases) {
        ctx.Scene().SetSafeInsets(c.insets);
        SCOPED_TRACE(c.insets.w);
        ExpectRect(ScreenRect(safe), c.rect);
        ExpectRect(ScreenRect(whole), {0, 0, 540, 1170});
    }
}

TEST_F(UiLayoutTest, ElementsScaleAboutTheirPivot) {
    HeadlessContext ctx({.screen = {1080, 2340}});
    SceneObject& canvas = Canvas(ctx, 0, {10, 40, 20, 80});

    // A child of a half-size parent scaled about the parent's bottom left corner.
    SceneObject& parent = ctx.Create("Parent", &canvas);
    Rect(parent, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 400}}).scale = 0.5f;
    SceneObject& child = ctx.Create("Child", &parent);
    Rect(child, {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100}});
    ExpectRect(ScreenRect(parent), {100, 100, 300, 300});
    ExpectRect(ScreenRect(child), {250, 250, 300, 300});

    // An object without a rectangle stands for its parent's.
    SceneObject& plain = ctx.Create("Plain", &parent);
    ExpectRect(ScreenRect(plain), {100, 100, 300, 300});
    EXPECT_FALSE(UiLayout::ScreenRect(ctx.Create("Outside")).has_value()) << "not on a canvas";
}

TEST_F(UiLayoutTest, CollectListsElementsInDrawingOrderWithTheirAnimatorsFadeAndTouches) {
    HeadlessContext ctx;
    SceneObject& back = Canvas(ctx);
    back.GetComponent<UiCanvas>()->sortingOrder = 1;
    SceneObject& front = Canvas(ctx);
    front.SetName("Front");
    front.GetComponent<UiCanvas>()->sortingOrder = 2;
    back.SetName("Back");
    SceneObject& screen = ctx.Create("Screen", &back);
    auto& animator = screen.AddComponent<Animator>();
    SceneObject& item = ctx.Create("Item", &screen);
    ctx.Create("Off", &back).SetActive(false);

    std::vector<UiElement> elements;
    UiLayout::Collect(ctx.Scene(), elements);
    ASSERT_EQ(elements.size(), 4u) << "inactive objects are left out";
    EXPECT_EQ(elements[0].object, &back);
    EXPECT_EQ(elements[1].object, &screen);
    EXPECT_EQ(elements[2].object, &item);
    EXPECT_EQ(elements[3].object, &front);
    EXPECT_EQ(elements[2].opacity, 0.0f) << "a screen not shown yet is hidden";
    EXPECT_FALSE(elements[2].touchable);

    animator.SetBool("IsOpen", true);
    ctx.StepSeconds(1.0f);
    UiLayout::Collect(ctx.Scene(), elements);
    EXPECT_EQ(elements[2].opacity, 1.0f);
    EXPECT_TRUE(elements[2].touchable);
}

}  // namespace
}  // namespace host
