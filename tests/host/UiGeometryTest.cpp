// What the user interface draws, without GL: images cut at their fill amount, pictures in nine
// slices, text placed by its alignment and shrunk to fit, and the pictures rasterised from SVG
// at the picture's own scale.
#include "host/render/UiGeometry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "host/render/PictureAtlas.h"
#include "host/render/Sprite.h"
#include "host/render/SvgRasterizer.h"
#include "host/ui/Image.h"
#include "host/ui/UiText.h"

namespace host {
namespace {

// The box around some vertices (x0, y0, x1, y1).
glm::vec4 Bounds(const std::vector<UiVertex>& vertices) {
    glm::vec4 b(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
    for (const UiVertex& v : vertices) {
        b = {std::min(b.x, v.position.x), std::min(b.y, v.position.y), std::max(b.z, v.position.x),
             std::max(b.w, v.position.y)};
    }
    return b;
}

UiElement Element(glm::vec2 min, glm::vec2 max, float pixelsPerUnit = 1.0f) {
    UiElement e;
    e.min = min;
    e.max = max;
    e.pixelsPerUnit = pixelsPerUnit;
    return e;
}

TEST(ImageFill, TheFillAmountStaysWithinZeroAndOneAndNaNReadsZero) {
    struct Case {
        float set, read;
    };
    for (const Case c : {Case{0.25f, 0.25f}, Case{-1.0f, 0.0f}, Case{1.5f, 1.0f},
                         Case{std::nanf(""), 0.0f}, Case{INFINITY, 1.0f}, Case{-INFINITY, 0.0f}}) {
        Image image;
        image.SetFillAmount(c.set);
        EXPECT_EQ(image.FillAmount(), c.read) << c.set;
        image.fillAmount = c.set;  // as scene data may hold it
        EXPECT_EQ(image.FillAmount(), c.read) << c.set;
    }
}

TEST(UiGeometryImages, AHorizontalFillDrawsOnlyTheLeftShareOfARoundedRectangle) {
    Image image;
    image.cornerRadius = 10;
    image.fillHorizontal = true;
    for (float fill : {1.0f, 0.5f}) {
        UiGeometry g(1.0f, nullptr, nullptr);
        image.SetFillAmount(fill);
        g.Add(Element({100, 100}, {300, 140}), image);
        ASSERT_EQ(g.Vertices().size(), 6u);
        const glm::vec4 b = Bounds(g.Vertices());
        const float grow = 1.5f;  // the smoothed rim outside the rectangle
        EXPECT_FLOAT_EQ(b.x, 100 - grow);
        EXPECT_FLOAT_EQ(b.z, fill < 1 ? 200 : 300 + grow) << fill;
        // The rounded rectangle is the whole one; the fill only cuts it.
        EXPECT_EQ(g.Vertices()[0].shape, glm::vec4(100, 20, 10, 1));
    }
    UiGeometry empty(1.0f, nullptr, nullptr);
    image.SetFillAmount(0);
    empty.Add(Element({100, 100}, {300, 140}), image);
    EXPECT_TRUE(empty.Vertices().empty());
}

TEST(UiGeometryImages, NineSlicesKeepTheirBordersAndFitAFill) {
    Sprite sprite;
    sprite.texture = "button.svg";
    sprite.rect = {0, 0, 100, 40};
    sprite.border = {20, 10, 20, 10};
    PictureAtlas atlas;  // not built: the sprite draws as plain colour
    Image image;
    image.sprite = &sprite;
    UiGeometry plain(1.0f, &atlas, nullptr);
    plain.Add(Element({0, 0}, {300, 60}), image);
    EXPECT_EQ(plain.Vertices().size(), 6u) << "no picture: one rounded rectangle";

    // A built atlas with the picture in it: nine slices, the borders at the element's scale.
    const std::string file = "heapfall-button-" + std::to_string(getpid()) + ".svg";
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    std::ofstream(dir / file)
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="40">)"
           R"(<rect width="100" height="40" rx="20" fill="#3c3"/></svg>)";
    sprite.texture = file;
    atlas.Build({&sprite}, dir, 2.0f);
    ASSERT_NE(atlas.Find(&sprite), nullptr);
    UiGeometry sliced(0.5f, &atlas, nullptr);              // screen pixels to picture pixels
    sliced.Add(Element({0, 0}, {600, 120}, 2.0f), image);  // 300 x 60 picture pixels
    ASSERT_EQ(sliced.Vertices().size(), 9u * 6u);
    const auto& v = sliced.Vertices();
    EXPECT_FLOAT_EQ(v[1].position.x, 20.0f) << "the left border: 20 units at 1 pixel a unit";
    EXPECT_FLOAT_EQ(v[0].uv.x, atlas.Find(&sprite)->uv.x);

    // A fill narrower than the two borders squeezes them and keeps the picture's ends.
    image.fillHorizontal = true;
    image.SetFillAmount(0.1f);
    UiGeometry cut(0.5f, &atlas, nullptr);
    cut.Add(Element({0, 0}, {600, 120}, 2.0f), image);
    EXPECT_FLOAT_EQ(Bounds(cut.Vertices()).z, 30.0f);
    std::filesystem::remove(dir / file);
}

TEST(UiGeometryText, AutoShrinkFitsTheRectangleDownToTheSmallestSize) {
    UiText text;
    text.fontSize = 100;
    text.minFontSize = 30;
    struct Case {
        glm::vec2 natural, box;
        float size;
    };
    for (const Case c : {Case{{400, 100}, {800, 200}, 100}, Case{{400, 100}, {200, 200}, 50},
                         Case{{400, 100}, {400, 60}, 60}, Case{{4000, 100}, {400, 200}, 30}}) {
        EXPECT_FLOAT_EQ(text.FittedSize(c.natural, c.box), c.size) << c.box.x << "x" << c.box.y;
    }
    text.autoShrink = false;
    EXPECT_EQ(text.FittedSize({4000, 100}, {400, 200}), 100.0f);
}

TEST(UiGeometryText, GlyphsLineUpByTheAlignment) {
    const FontAtlas font("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    UiText text;
    text.text = "Level";
    text.fontSize = 40;
    auto glyphs = [&](TextAlign h) {
        text.horizontal = h;
        UiGeometry g(1.0f, nullptr, &font);
        g.Add(Element({100, 100}, {500, 200}), text);
        return Bounds(g.Vertices());
    };
    const glm::vec4 start = glyphs(TextAlign::Start), centre = glyphs(TextAlign::Center),
                    end = glyphs(TextAlign::End);
    EXPECT_NEAR(start.x, 100, 6);
    EXPECT_NEAR(end.z, 500, 6);
    EXPECT_NEAR((centre.x + centre.z) * 0.5f, 300, 3);
    EXPECT_NEAR((centre.y + centre.w) * 0.5f, 150, 12) << "in the middle of the box";
}

TEST(PictureAtlas, PicturesAreRasterisedAtTheirSizeTimesTheScale) {
    const std::filesystem::path data = HEAPFALL_SOURCE_DATA_DIR;
    Sprite heart;
    heart.texture = "ui/heart.svg";
    heart.rect = {0, 0, 100, 90};
    Sprite bitmap;
    bitmap.texture = "atlas.png";  // not a picture of the user interface: left out
    for (float scale : {1.0f, 0.5f}) {
        PictureAtlas atlas;
        atlas.Build({&heart, &bitmap}, data, scale);
        const PictureAtlas::Entry* entry = atlas.Find(&heart);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->pixels, glm::ivec2(std::ceil(100 * scale), std::ceil(90 * scale)));
        EXPECT_EQ(atlas.Find(&bitmap), nullptr);
        // The middle of the heart is opaque red.
        const RasterImage& image = atlas.Pixels();
        const int x = static_cast<int>(entry->uv.x * image.width) + entry->pixels.x / 2;
        const int y = static_cast<int>(entry->uv.y * image.height) + entry->pixels.y / 2;
        const unsigned char* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
        EXPECT_EQ(p[3], 255);
        EXPECT_GT(p[0], 200);
        EXPECT_LT(p[1], 120);
    }
    EXPECT_THROW(SvgRasterizer::Render(data / "ui/missing.svg", 10, 10), std::runtime_error);
    EXPECT_EQ(SvgRasterizer::DocumentSize(data / "ui/lock.svg"), glm::vec2(90, 110));
}

}  // namespace
}  // namespace host
