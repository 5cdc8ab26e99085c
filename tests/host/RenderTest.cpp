#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/HostComponents.h"
#include "host/data/AssetLibrary.h"
#include "host/data/SceneLoader.h"
#include "host/particles/ParticleEffect.h"
#include "host/platform/Window.h"
#include "host/render/Camera.h"
#include "host/render/DebugLines.h"
#include "host/render/GlObjects.h"
#include "host/render/MeshRenderer.h"
#include "host/render/OverlayTarget.h"
#include "host/render/RenderScale.h"
#include "host/render/Renderer.h"
#include "host/render/SpriteRenderer.h"
#include "host/render/TextLabel.h"
#include "host/render/WorldText.h"
#include "host/testing/HeadlessContext.h"

// Mesa's software driver leaks a few hundred bytes per context (inside Mesa and LLVM).
// Leak checking builds skip them here; KeepGlDriversLoaded lets the checker name the
// module, which it cannot once the driver has been unloaded with its context.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\nleak:libLLVM\nleak:libgallium\nleak:libEGL_mesa\nleak:libGLX_mesa\n"
           "leak:libglapi\n";
}

namespace {

using host::Renderer;

void KeepGlDriversLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libLLVM") ||
                         std::strstr(name, "libgallium"))) {
                // Adds no reference the test must drop: it only marks the module resident.
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

TEST(RenderTest, LetterboxKeepsTheAspectCentred) {
    struct Case {
        glm::ivec2 drawable;
        float aspect;
        glm::ivec4 rect;
    };
    const Case cases[] = {
        {{1000, 1000}, 0.5f, {250, 0, 500, 1000}},  // bars left and right
        {{500, 2000}, 0.5f, {0, 500, 500, 1000}},   // bars above and below
        {{540, 1170}, 540.0f / 1170.0f, {0, 0, 540, 1170}},
        {{1001, 1000}, 0.5f, {250, 0, 500, 1000}},  // odd spare pixel on the right
        {{800, 600}, 0.0f, {0, 0, 800, 600}},       // no aspect yet: all of it
        {{0, 600}, 0.5f, {0, 0, 0, 600}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Renderer::Letterbox(c.drawable, c.aspect), c.rect)
            << c.drawable.x << "x" << c.drawable.y << " at " << c.aspect;
    }
}

// Text mipmaps are averaged on the CPU: each level halves the size (rounding down, as GL's
// levels do) and means 2 x 2 blocks with rounding; a side one pixel wide pairs with itself.
TEST(RenderTest, MipLevelsAverageTwoByTwoBlocks) {
    using host::gl::HalfSizeR8;
    const std::vector<unsigned char> image = {0,   255, 10, 20,  // a 4 x 2 image
                                              255, 0,   30, 41};
    EXPECT_EQ(HalfSizeR8(image, 4, 2), (std::vector<unsigned char>{128, 25}));
    EXPECT_EQ(HalfSizeR8({128, 25}, 2, 1), (std::vector<unsigned char>{77}));
    // 3 x 1 halves to 1 x 1 from its first two columns.
    EXPECT_EQ(HalfSizeR8({10, 20, 200}, 3, 1), (std::vector<unsigned char>{15}));
    // An image shorter than its size gives a blank level rather than reading past it.
    EXPECT_EQ(HalfSizeR8({1, 2}, 4, 4), (std::vector<unsigned char>(4, 0)));
}

// The whole chain, made off the GL thread for a font: every level down to 1 x 1 (the
// texture is incomplete without the last), the longer side deciding how many; nothing for an
// image smaller than its size.
TEST(RenderTest, MipChainRunsDownToOnePixel) {
    using host::gl::MipmapsR8;
    const std::vector<unsigned char> image = {0, 255, 10, 20, 255, 0, 30, 41};
    const auto levels = MipmapsR8(image, 4, 2);
    ASSERT_EQ(levels.size(), 3u);  // 4 x 2, 2 x 1, 1 x 1
    EXPECT_EQ(levels[0], image);
    EXPECT_EQ(levels[1], (std::vector<unsigned char>{128, 25}));
    EXPECT_EQ(levels[2], (std::vector<unsigned char>{77}));
    EXPECT_EQ(MipmapsR8(std::vector<unsigned char>(8, 9), 1, 8).size(), 4u);  // 8, 4, 2, 1 high
    EXPECT_TRUE(MipmapsR8({1, 2}, 4, 4).empty());
    EXPECT_TRUE(MipmapsR8({}, 0, 0).empty());
}

TEST(RenderTest, DebugLinesAreKeptOnlyWhileEnabled) {
    host::DebugLines::SetEnabled(false);
    host::DebugLines::Add({0, 0, 0}, {1, 0, 0});
    EXPECT_TRUE(host::DebugLines::Lines().empty());  // headless: discarded at once

    host::DebugLines::SetEnabled(true);
    host::DebugLines::Add({0, 0, 0}, {1, 2, 3});
    ASSERT_EQ(host::DebugLines::Lines().size(), 1u);
    EXPECT_EQ(host::DebugLines::Lines()[0].to, glm::vec3(1, 2, 3));
    EXPECT_EQ(host::DebugLines::Lines()[0].color, glm::vec4(1, 0, 0, 1));  // red by default
    for (size_t i = 0; i < host::DebugLines::kMaxLines + 10; ++i) {
        host::DebugLines::Add({0, 0, 0}, {1, 1, 1});
    }
    EXPECT_EQ(host::DebugLines::Lines().size(), host::DebugLines::kMaxLines);
    host::DebugLines::SetEnabled(false);
    EXPECT_TRUE(host::DebugLines::Lines().empty());
}

TEST(RenderTest, SceneDataReadsTheRenderComponents) {
    host::RegisterHostComponents();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("heapfall-render-data-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "images.json")
        << R"({"splat": {"texture": "fx.png", "rect": [0, 0, 50, 200], "pixelsPerUnit": 100}})";
    std::ofstream(dir / "scene.json") << R"({"objects": [{"name": "Thing", "components": [
        {"type": "MeshRenderer", "primitive": "torus", "size": [1, 0.3, 0], "segments": 24,
         "color": [1, 0.5, 0, 1], "offset": [0, 0.5, 0], "rotation": [90, 0, 0]},
        {"type": "SpriteRenderer", "sprite": {"image": "splat"}, "color": [0, 1, 0, 0.5],
         "sortingOrder": -2},
        {"type": "TextLabel", "text": "Level 3", "color": [1, 1, 1, 1], "fontSize": 64,
         "anchor": [0.5, 0.9]}]}]})";
    host::AssetLibrary assets(dir);
    auto roots = host::SceneLoader(assets).LoadAll();
    std::filesystem::remove_all(dir);
    ASSERT_EQ(roots.size(), 1u);

    const auto* mesh = roots[0]->GetComponent<host::MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->primitive, "torus");
    EXPECT_EQ(mesh->size, glm::vec3(1, 0.3f, 0));
    EXPECT_EQ(mesh->segments, 24);
    EXPECT_EQ(mesh->offset, glm::vec3(0, 0.5f, 0));
    const glm::vec3 turned = mesh->rotation * glm::vec3(0, 1, 0);  // +y turned 90 about x
    EXPECT_NEAR(turned.z, 1.0f, 1e-5f);
    const auto* sprite = roots[0]->GetComponent<host::SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->sprite, assets.FindSprite("splat"));
    EXPECT_EQ(sprite->sortingOrder, -2);
    EXPECT_EQ(sprite->DrawSize(), glm::vec2(0.5f, 2.0f));  // no size: the image's pixels
    const auto* label = roots[0]->GetComponent<host::TextLabel>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Level 3");
    EXPECT_EQ(label->anchor, glm::vec2(0.5f, 0.9f));
    EXPECT_EQ(label->fontSize, 64.0f);
}

// A hidden window with a GL context: SDL's offscreen driver first (Mesa's llvmpipe needs no
// X server), else X11 when there is a display. Null when neither works.
std::unique_ptr<host::Window> OpenHiddenWindow(glm::ivec2 size) {
    std::vector<std::string> drivers{"offscreen"};
    if (std::getenv("DISPLAY")) {
        drivers.push_back("x11");
    }
    std::unique_ptr<host::Window> window;
    for (const std::string& driver : drivers) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        try {
            window =
                std::make_unique<host::Window>(host::Window::Options{"render test", size, true});
        } catch (const std::exception&) {
            continue;
        }
        if (window->DrawableSize() == size) {
            break;
        }
        window.reset();  // a driver that ignores the size is no use for pixel checks
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (window) {
        KeepGlDriversLoaded();
    }
    return window;
}

struct Rgb {
    int r, g, b;
};

class RenderSceneTest : public ::testing::Test {
protected:
    static constexpr glm::vec4 kBackground{0.2f, 0.3f, 0.8f, 1.0f};

    void Open(glm::ivec2 windowSize, glm::ivec2 screen) {
        window = OpenHiddenWindow(windowSize);
        if (!window) {
            GTEST_SKIP() << "no OpenGL 3.3 context (neither SDL's offscreen driver nor a display)";
        }
        renderer = std::make_unique<Renderer>();
        ctx = std::make_unique<host::HeadlessContext>(host::HeadlessContext::Options{1, screen});

        // 10 units high and 5 wide at a 1:2 screen, looking along +z.
        auto& eye = ctx->Create("Camera");
        eye.SetPosition({0, 0, -10});
        auto& cam = eye.AddComponent<host::Camera>();
        cam.orthographicSize = 5;
        cam.backgroundColor = kBackground;
    }

    void TearDown() override {
        host::DebugLines::SetEnabled(false);
        ctx.reset();
        renderer.reset();  // before the context goes
        window.reset();
    }

    host::SceneObject& Box(glm::vec3 at, glm::vec4 color, glm::vec3 size = {2, 2, 2}) {
        auto& o = ctx->Create("Box");
        o.SetPosition(at);
        auto& mesh = o.AddComponent<host::MeshRenderer>();
        mesh.primitive = "box";
        mesh.size = size;
        mesh.color = color;
        return o;
    }

    host::SpriteRenderer& Quad(glm::vec3 at, glm::vec4 color, int order = 0) {
        auto& o = ctx->Create("Quad");
        o.SetPosition(at);
        auto& sprite = o.AddComponent<host::SpriteRenderer>();
        sprite.size = {1, 1};
        sprite.color = color;
        sprite.sortingOrder = order;
        return sprite;
    }

    void Draw(glm::ivec2 drawable) {
        ctx->Step();
        renderer->Draw(ctx->Scene(), drawable);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const glm::ivec2 size = window->DrawableSize();
        pixels.assign(static_cast<size_t>(size.x) * size.y * 4, 0);
        width = size.x;
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    // Origin bottom left, as GL reads.
    Rgb At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // World point to drawable pixel for the test camera in a picture of this rectangle.
    static glm::ivec2 PixelOf(glm::vec2 world, glm::ivec4 rect) {
        return {rect.x + static_cast<int>((world.x / 2.5f + 1) * 0.5f * rect.z),
                rect.y + static_cast<int>((world.y / 5.0f + 1) * 0.5f * rect.w)};
    }

    std::unique_ptr<host::Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<host::HeadlessContext> ctx;
    std::vector<unsigned char> pixels;
    int width = 0;
};

bool IsBackground(Rgb c) {
    return std::abs(c.r - 51) <= 2 && std::abs(c.g - 77) <= 2 && std::abs(c.b - 204) <= 2;
}
bool Reddish(Rgb c) {
    return c.r > 120 && c.g < 60 && c.b < 60;
}
bool Greenish(Rgb c) {
    return c.g > 200 && c.r < 40 && c.b < 40;
}

TEST_F(RenderSceneTest, DrawsMeshesSpritesParticlesLinesAndText) {
    Open({200, 400}, {200, 400});
    if (!window) {
        return;
    }
    Box({0, 0, 0}, {1, 0, 0, 1});
    Quad({1.7f, 3, 0}, {0, 1, 0, 1});
    // Behind the box (farther along +z): the box must hide it.
    Quad({0, 0, 2}, {1, 1, 0, 1});
    // Overlapping quads: the higher sortingOrder is on top whatever the creation order.
    Quad({-1.7f, 3, 0}, {1, 0, 1, 1}, 5);
    Quad({-1.5f, 3, 0}, {0, 1, 0, 1}, 1);
    auto& label = ctx->Create("Label").AddComponent<host::TextLabel>();
    label.text = "Heap 42";
    label.fontSize = 120;
    label.anchor = {0.5f, 0.12f};
    auto& sparks = ctx->Create("Sparks").AddComponent<host::ParticleEffect>();
    sparks.Stop();  // its burst stays
    host::DebugLines::SetEnabled(true);
    host::DebugLines::Add({-3, 4.5f, 0}, {3, 4.5f, 0});

    Draw({200, 400});
    const glm::ivec4 rect{0, 0, 200, 400};
    const Rgb centre = At(100, 200);
    EXPECT_TRUE(Reddish(centre)) << centre.r << " " << centre.g << " " << centre.b;
    const glm::ivec2 sprite = PixelOf({1.7f, 3}, rect);
    EXPECT_TRUE(Greenish(At(sprite.x, sprite.y)));
    const glm::ivec2 sorted = PixelOf({-1.6f, 3}, rect);
    const Rgb top = At(sorted.x, sorted.y);
    EXPECT_TRUE(top.r > 200 && top.g < 40 && top.b > 200) << "the order-5 quad is on top";
    EXPECT_TRUE(IsBackground(At(5, 300)));
    EXPECT_TRUE(IsBackground(At(195, 200)));

    // Text: bright pixels around its anchor that were background without it.
    int bright = 0;
    for (int y = 20; y < 80; ++y) {
        for (int x = 20; x < 180; ++x) {
            const Rgb c = At(x, y);
            bright += (c.r > 200 && c.g > 200 && c.b > 200) ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 100);
    // The debug line: a red row near the top, then gone the next frame.
    auto redRow = [&] {
        const int y = PixelOf({0, 4.5f}, rect).y;
        for (int dy = -2; dy <= 2; ++dy) {
            if (Reddish(At(100, y + dy))) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(redRow());
    const Renderer::Stats stats = renderer->LastFrame();
    EXPECT_EQ(stats.meshes, 1);
    EXPECT_EQ(stats.sprites, 4);
    EXPECT_GT(stats.particles, 0);
    EXPECT_EQ(stats.particles, static_cast<int>(sparks.Particles().size()));
    EXPECT_EQ(stats.lines, 1);
    EXPECT_EQ(stats.glyphs, 6);  // the space has no quad
    EXPECT_TRUE(host::DebugLines::Lines().empty());

    const std::string shot =
        (std::filesystem::temp_directory_path() / "heapfall-render-scene.png").string();
    EXPECT_TRUE(window->SaveScreenshot(shot));

    Draw({200, 400});
    EXPECT_FALSE(redRow());
    EXPECT_EQ(renderer->LastFrame().lines, 0);
}

TEST_F(RenderSceneTest, LightingShadesFacesAndSurvivesFlatAndMirroredScales) {
    Open({200, 400}, {200, 400});
    if (!window) {
        return;
    }
    // A cube turned to show its front, top and side: three different shades of one colour.
    auto& cube = Box({0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2});
    cube.SetRotation(glm::quat(glm::radians(glm::vec3(-30, 40, 0))));
    // Scenery scalers flatten z to 0, and a mirroring scale must not turn a shape inside
    // out: both look like the plain box (culling the wrong side would show the unlit back).
    Box({1.5f, -3.5f, 0}, {0, 0, 1, 1}, {1, 1, 1});
    Box({-1.5f, -3.5f, 0}, {0, 0, 1, 1}, {1, 1, 1}).SetLocalScale({-1, 1, 1});
    Box({0, 3.5f, 0}, {0, 0, 1, 1}, {1, 1, 1}).SetLocalScale({1, 1, 0});
    Draw({200, 400});

    // Four boxes: the turned one whole; the three facing the camera without their edge-on
    // sides, one of them mirrored. Three instanced draws.
    EXPECT_EQ(renderer->LastFrame().meshes, 4);
    EXPECT_EQ(renderer->LastFrame().meshDrawCalls, 3);

    std::vector<int> shades;
    for (int y = 120; y < 280; y += 4) {
        for (int x = 40; x < 160; x += 4) {
            const Rgb c = At(x, y);
            if (IsBackground(c)) {
                continue;
            }
            EXPECT_TRUE(std::abs(c.r - c.g) < 4 && std::abs(c.g - c.b) < 4) << "a white cube";
            bool known = false;
            for (int s : shades) {
                known = known || std::abs(s - c.r) < 12;
            }
            if (!known) {
                shades.push_back(c.r);
            }
        }
    }
    EXPECT_GE(shades.size(), 3u);
    const glm::ivec4 rect{0, 0, 200, 400};
    const glm::ivec2 plain = PixelOf({1.5f, -3.5f}, rect);
    const Rgb reference = At(plain.x, plain.y);
    EXPECT_GT(reference.b, 120);
    for (glm::vec2 other : {glm::vec2(-1.5f, -3.5f), glm::vec2(0, 3.5f)}) {
        const glm::ivec2 p = PixelOf(other, rect);
        const Rgb c = At(p.x, p.y);
        EXPECT_TRUE(c.r == reference.r && c.g == reference.g && std::abs(c.b - reference.b) <= 2)
            << "at " << other.x << ", " << other.y << ": " << c.b << " against " << reference.b;
    }
}

// Faces square to an orthographic view cover no pixel and are not drawn: a can lying in the
// picture plane goes without its caps, a box facing the camera without its four sides. Turned
// towards the camera, or under a perspective camera, they are drawn again.
TEST_F(RenderSceneTest, EdgeOnFacesAreLeftOutUnderAnOrthographicCamera) {
    Open({200, 400}, {200, 400});
    if (!window) {
        return;
    }
    auto& can = ctx->Create("Can");
    auto& side = can.AddComponent<host::MeshRenderer>();
    side.primitive = "cylinder";
    side.segments = 8;
    side.size = {1, 2, 1};
    side.color = {1, 0, 0, 1};
    can.SetRotation(glm::angleAxis(0.7f, glm::vec3(0, 0, 1)));  // turned in the picture plane
    auto& box = Box({0, 3, 0}, {0, 1, 0, 1}, {1, 1, 1});
    box.SetRotation(glm::angleAxis(-0.3f, glm::vec3(0, 0, 1)));
    Draw({200, 400});
    EXPECT_EQ(renderer->LastFrame().meshTriangles, 16 + 4)
        << "the can's side, the box's front and back";
    const int redSideOn = [&] {
        int n = 0;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 200; ++x) {
                n += At(x, y).r > 100 && At(x, y).g < 60 ? 1 : 0;
            }
        }
        return n;
    }();
    EXPECT_GT(redSideOn, 1000) << "the can still shows";

    can.SetRotation(glm::angleAxis(0.5f, glm::vec3(1, 0, 0)));  // tipped towards the camera
    Draw({200, 400});
    EXPECT_EQ(renderer->LastFrame().meshTriangles, 16 + 2 * 6 + 4);

    ctx->Scene().MainCamera()->orthographic = false;
    Draw({200, 400});
    EXPECT_EQ(renderer->LastFrame().meshTriangles, 16 + 2 * 6 + 12);
}

// Scenery sprites (negative sortingOrder) lie behind see-through meshes: a glass piece in
// front of the sky shows the sky through it rather than being painted over by it.
TEST_F(RenderSceneTest, SeeThroughMeshesShowTheSceneryBehindThem) {
    Open({200, 400}, {200, 400});
    if (!window) {
        return;
    }
    Quad({0, 0, 5}, {0, 1, 0, 1}, -10).size = {5, 10};  // green sky filling the view
    Box({0, 0, 0}, {1, 0, 0, 0.5f});                    // half see-through red glass
    Draw({200, 400});
    const Rgb c = At(100, 200);
    EXPECT_GT(c.r, 60) << "the glass is drawn over the sky";
    EXPECT_GT(c.g, 60) << "the sky shows through the glass";
    const Rgb sky = At(100, 20);
    EXPECT_TRUE(sky.r < 10 && sky.g > 240) << sky.r << " " << sky.g;

    // Scenery that is see-through itself still blends with what lies under it.
    Quad({0, -4, 4}, {1, 0, 0, 0.5f}, -5).size = {5, 1};
    Draw({200, 400});
    const Rgb haze = At(100, 40);
    EXPECT_TRUE(haze.r > 100 && haze.g > 100) << haze.r << " " << haze.g;
}

// Scenery an opaque scenery sprite drawn later covers is left out, but only where that is
// what shows: a sprite in front of a mesh stays over it when a later one lies behind the mesh.
TEST_F(RenderSceneTest, LaterOpaqueSceneryHidesOnlyWhatWouldNotShow) {
    Open({200, 400}, {200, 400});
    if (!window) {
        return;
    }
    Box({0, 0, 3}, {1, 0, 0, 1});                     // red, 2 x 2
    Quad({0, 0, 1}, {1, 1, 1, 1}, -2).size = {4, 4};  // white, in front of the box
    auto& green = Quad({0, 0, 5}, {0, 1, 0, 1}, -1);  // later, behind the box
    green.size = {5, 10};
    Draw({200, 400});
    auto white = [](Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; };
    EXPECT_TRUE(white(At(100, 200))) << "the white sprite over the box";
    EXPECT_TRUE(Greenish(At(100, 140))) << "green over white beside the box";

    green.Object().SetPosition({0, 0, 0.5f});  // now in front of everything
    Draw({200, 400});
    EXPECT_TRUE(Greenish(At(100, 200)));
    EXPECT_EQ(renderer->LastFrame().sprites, 2);
}

// Scenery wholly behind every opaque mesh is drawn first, with no depth, and the meshes over
// it; from the first piece that is not, the rest comes after the meshes, depth tested, so the
// order of the pieces and what hides what stay as they were.
TEST_F(RenderSceneTest, SceneryBehindEveryMeshIsDrawnBeforeTheMeshes) {
    Open({200, 400}, {200, 400});
    if (!window) {
        return;
    }
    auto& box = Box({0, 0, 0}, {1, 0, 0, 1});           // red, 2 x 2
    Quad({0, 0, 5}, {0, 1, 0, 1}, -10).size = {5, 10};  // green sky behind it
    Quad({0, 0, -2}, {1, 1, 1, 1}, -5).size = {1, 1};   // white, in front of the box
    Quad({0, 3, 6}, {0, 0, 1, 1}, -1).size = {1, 1};    // blue, behind, but after the white
    auto white = [](Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; };
    auto blue = [](Rgb c) { return c.b > 240 && c.r < 10 && c.g < 10; };
    const glm::ivec4 all{0, 0, 200, 400};
    Draw({200, 400});
    EXPECT_EQ(renderer->LastFrame().backdropSprites, 1);
    EXPECT_TRUE(white(At(100, 200)));
    const glm::ivec2 boxSide = PixelOf({0.8f, 0.8f}, all), sky = PixelOf({-2, -4}, all),
                     high = PixelOf({0, 3}, all);
    EXPECT_TRUE(Reddish(At(boxSide.x, boxSide.y))) << "the box over the sky";
    EXPECT_TRUE(Greenish(At(sky.x, sky.y)));
    EXPECT_TRUE(blue(At(high.x, high.y))) << "a later piece over the sky";

    box.SetPosition({0, 0, 8});  // now behind the sky: nothing goes first
    Draw({200, 400});
    EXPECT_EQ(renderer->LastFrame().backdropSprites, 0);
    EXPECT_TRUE(Greenish(At(boxSide.x, boxSide.y))) << "the sky over the box";
    EXPECT_TRUE(white(At(100, 200)));
    EXPECT_TRUE(blue(At(high.x, high.y)));
}

// A round sprite is a disc filling its square: its corners stay clear, its middle and the
// middle of each side are painted.
TEST_F(RenderSceneTest, RoundSpritesAreDiscs) {
    Open({200, 400}, {200, 400});
    if (!window) {
        return;
    }
    auto& disc = Quad({0, 0, 0}, {1, 1, 1, 1});
    disc.size = {2, 2};  // 80 x 80 pixels in the middle of the picture
    disc.round = true;
    Draw({200, 400});
    auto white = [](Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; };
    EXPECT_TRUE(white(At(100, 200)));
    for (const glm::ivec2 p : {glm::ivec2(100, 164), glm::ivec2(64, 200), glm::ivec2(136, 200)}) {
        EXPECT_TRUE(white(At(p.x, p.y))) << p.x << ", " << p.y;
    }
    for (const glm::ivec2 p : {glm::ivec2(63, 163), glm::ivec2(137, 237), glm::ivec2(63, 237)}) {
        EXPECT_TRUE(IsBackground(At(p.x, p.y))) << "corner " << p.x << ", " << p.y;
    }
    disc.round = false;
    Draw({200, 400});
    EXPECT_TRUE(white(At(63, 163))) << "a plain sprite fills its corners";
}

TEST_F(RenderSceneTest, TextFitsThePictureWidthAndKeepsItsShadowOverWhite) {
    Open({200, 400}, {200, 400});
    if (!window) {
        return;
    }
    // Over twice as wide as the picture at its own size.
    auto& label = ctx->Create("Label").AddComponent<host::TextLabel>();
    label.text = "Tap for the next level";
    label.fontSize = 120;
    label.anchor = {0.5f, 0.75f};
    Draw({200, 400});
    auto bright = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    int inside = 0;
    int atEdge = 0;
    for (int y = 250; y < 350; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (bright(At(x, y))) {
                ++(x < 5 || x >= 195 ? atEdge : inside);
            }
        }
    }
    EXPECT_EQ(atEdge, 0) << "text reaches the picture's edge";
    EXPECT_GT(inside, 100) << "the text is drawn, only smaller";

    // White text over a white sprite: the shadow still marks it out.
    auto& card = Quad({0, 2.5f, 1}, {1, 1, 1, 1});
    card.size = {5, 3};
    Draw({200, 400});
    int dark = 0;
    for (int y = 250; y < 350; ++y) {
        for (int x = 0; x < 200; ++x) {
            const Rgb c = At(x, y);
            dark += (c.r < 160 && c.g < 160) ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 30);
}

TEST_F(RenderSceneTest, WorldTextFollowsItsObjectsPlaceScaleAndAlpha) {
    Open({200, 400}, {200, 400});
    if (!window) {
        return;
    }
    auto& holder = ctx->Create("Message");
    holder.SetPosition({-1.2f, 2.5f, -3});
    auto& text = holder.AddComponent<host::WorldText>();
    text.text = "+50";
    text.lineHeight = 1.0f;  // 40 pixels in this 10-unit-high view
    text.shadowColor.a = 0;
    // The bright pixels' box, or width 0 when there are none.
    auto brightBox = [&] {
        glm::ivec4 box{200, 400, -1, -1};  // x0, y0, x1, y1
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 200; ++x) {
                const Rgb c = At(x, y);
                if (c.r > 200 && c.g > 200 && c.b > 200) {
                    box = {std::min(box.x, x), std::min(box.y, y), std::max(box.z, x),
                           std::max(box.w, y)};
                }
            }
        }
        return box;
    };
    const glm::ivec4 rect{0, 0, 200, 400};
    Draw({200, 400});
    const glm::ivec4 full = brightBox();
    const glm::ivec2 at = PixelOf({-1.2f, 2.5f}, rect);
    ASSERT_GT(full.z, full.x) << "the text is drawn";
    EXPECT_NEAR((full.x + full.z) / 2, at.x, 3);
    EXPECT_NEAR((full.y + full.w) / 2, at.y, 4);
    EXPECT_NEAR(full.w - full.y, 30, 10) << "about a line high, less the space above the digits";

    // It follows its object, and the object's scale: x and y on their own.
    holder.SetPosition({1.0f, -2.0f, -3});
    holder.SetLocalScale({0.5f, 1.0f, 0.0f});
    Draw({200, 400});
    const glm::ivec4 moved = brightBox();
    const glm::ivec2 to = PixelOf({1.0f, -2.0f}, rect);
    EXPECT_NEAR((moved.x + moved.z) / 2, to.x, 3);
    EXPECT_NEAR((moved.y + moved.w) / 2, to.y, 4);
    EXPECT_NEAR(moved.z - moved.x, (full.z - full.x) / 2, 3);
    EXPECT_NEAR(moved.w - moved.y, full.w - full.y, 2);

    // Its colour's alpha fades it, shadow and all.
    text.shadowColor = {0, 0, 0, 1};
    text.color.a = 0;
    Draw({200, 400});
    int changed = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 200; ++x) {
            changed += IsBackground(At(x, y)) ? 0 : 1;
        }
    }
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(renderer->LastFrame().glyphs, 0);
}

TEST_F(RenderSceneTest, ResizeLetterboxesToTheFirstFramesAspect) {
    Open({1000, 1000}, {500, 1000});
    if (!window) {
        return;
    }
    Box({0, 0, 0}, {1, 0, 0, 1});
    Draw({500, 1000});  // the first frame sets the aspect: 1:2
    EXPECT_FLOAT_EQ(renderer->DesignAspect(), 0.5f);

    Draw({1000, 1000});  // the window grew square
    const glm::ivec4 rect = renderer->PictureRect({1000, 1000});
    EXPECT_EQ(rect, glm::ivec4(250, 0, 500, 1000));
    for (int y : {5, 500, 995}) {
        const Rgb left = At(100, y), right = At(900, y);
        EXPECT_TRUE(left.r == 0 && left.g == 0 && left.b == 0) << "y " << y;
        EXPECT_TRUE(right.r == 0 && right.g == 0 && right.b == 0) << "y " << y;
    }
    EXPECT_TRUE(IsBackground(At(260, 900)));
    EXPECT_TRUE(IsBackground(At(740, 100)));
    EXPECT_TRUE(Reddish(At(500, 500)));
    // The box keeps its shape: 2 of 5 units wide, as tall in pixels as it is wide.
    int redWide = 0, redHigh = 0;
    for (int x = 0; x < 1000; ++x) {
        redWide += Reddish(At(x, 500)) ? 1 : 0;
    }
    for (int y = 0; y < 1000; ++y) {
        redHigh += Reddish(At(500, y)) ? 1 : 0;
    }
    EXPECT_NEAR(redWide, 200, 3);
    EXPECT_NEAR(redHigh, 200, 3);
    // A tap in the picture maps to the scene's screen pixels; one in a bar falls outside.
    EXPECT_EQ(renderer->DrawableToScreen({500, 500}, {1000, 1000}, {500, 1000}),
              glm::vec2(250, 500));
    EXPECT_LT(renderer->DrawableToScreen({100, 500}, {1000, 1000}, {500, 1000}).x, 0.0f);
}

// Late frames lower the world's resolution: it is drawn smaller and scaled up, while text over
// it is as sharp as ever, but for the lowest step, where the whole picture is scaled, text
// included; frames on time again bring it back to the very same picture.
TEST_F(RenderSceneTest, LateFramesDrawTheWorldSmallerUntilFramesAreOnTimeAgain) {
    Open({400, 400}, {200, 400});
    if (!window) {
        return;
    }
    renderer->SetDesignAspect(0.5f);
    Box({0, 0, 0}, {1, 0, 0, 1});
    auto& label = ctx->Create("Label").AddComponent<host::TextLabel>();
    label.text = "Heap 42";
    label.fontSize = 120;
    label.anchor = {0.5f, 0.12f};
    Draw({400, 400});  // the picture is 100..300 across, bars left and right
    const std::vector<unsigned char> sharp = pixels;
    EXPECT_EQ(renderer->LastFrame().worldScale, 1.0f);
    auto differing = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < 400; ++x) {
                const size_t i = (static_cast<size_t>(y) * 400 + x) * 4;
                n += std::memcmp(&pixels[i], &sharp[i], 3) != 0 ? 1 : 0;
            }
        }
        return n;
    };

    host::RenderScale& scale = renderer->Scale();
    scale.SetBudget(1.0 / 60.0);
    for (int i = 0; i < 20; ++i) {  // half a second to settle, then two late frames a step
        scale.FrameTook(0.05);
    }
    ASSERT_EQ(scale.Current(), 0.5f);
    using Overlay = host::Renderer::Stats::OverlayTypes;
    label.text = "Heap 41";  // text that changes from frame to frame
    Draw({400, 400});
    label.text = "Heap 42";
    Draw({400, 400});
    EXPECT_EQ(renderer->LastFrame().worldScale, 0.5f);
    EXPECT_EQ(renderer->LastFrame().overlay, Overlay::InWorld);
    EXPECT_TRUE(Reddish(At(200, 200)));
    EXPECT_TRUE(IsBackground(At(105, 300)));
    const Rgb bar = At(50, 200);
    EXPECT_TRUE(bar.r == 0 && bar.g == 0 && bar.b == 0) << "the bars stay black";
    EXPECT_GT(differing(0, 110), 0) << "the lowest step scales the text with the world";
    EXPECT_LT(differing(0, 110), differing(0, 400));

    // Held still for a while, the text is drawn at full resolution again and kept, the world
    // still at the lowest step.
    int frames = 1;
    while (renderer->LastFrame().overlay == Overlay::InWorld && frames < 60) {
        Draw({400, 400});
        ++frames;
    }
    // The picture of the text drawn before the drop holds this very text still.
    EXPECT_EQ(renderer->LastFrame().overlay, Overlay::Kept) << "after " << frames << " frames";
    EXPECT_GE(frames, 10) << "not at the first still frame";
    EXPECT_EQ(renderer->LastFrame().worldScale, 0.5f);
    EXPECT_EQ(differing(0, 110), 0) << "the text's rows (over the background only)";

    // A step up: the world still smaller, the text at full resolution.
    double seconds = 0;
    while (scale.Current() == 0.5f && seconds < 30) {
        scale.FrameTook(0.01);
        seconds += 0.01;
    }
    ASSERT_EQ(scale.Step(), host::RenderScale::kStepCount - 2);
    label.text = "Heap 41";
    Draw({400, 400});
    EXPECT_EQ(renderer->LastFrame().overlay, Overlay::Redrawn) << "above the lowest step at once";
    label.text = "Heap 42";
    Draw({400, 400});
    EXPECT_EQ(differing(0, 110), 0) << "the text's rows (over the background only)";
    EXPECT_GT(differing(150, 250), 0) << "the box's edges";

    while (scale.Current() < 1.0f && seconds < 60) {
        scale.FrameTook(0.01);
        seconds += 0.01;
    }
    EXPECT_EQ(scale.Current(), 1.0f) << "after " << seconds << " s on time";
    Draw({400, 400});
    EXPECT_EQ(differing(0, 400), 0) << "full resolution again";
}

// The text and the user interface are drawn again only when they change; a kept picture of
// them lays the very same pixels, and what changes shows at once.
TEST_F(RenderSceneTest, TextIsDrawnAgainOnlyWhenItChanges) {
    Open({200, 400}, {200, 400});
    if (!window) {
        return;
    }
    Box({0, 0, 0}, {1, 0, 0, 1});
    auto& label = ctx->Create("Label").AddComponent<host::TextLabel>();
    label.text = "12";
    label.fontSize = 120;
    label.anchor = {0.5f, 0.85f};
    using Overlay = host::Renderer::Stats::OverlayTypes;
    Draw({200, 400});
    EXPECT_EQ(renderer->LastFrame().overlay, Overlay::Redrawn);
    const std::vector<unsigned char> first = pixels;
    const int tiles = renderer->LastFrame().overlayTiles;
    EXPECT_GT(tiles, 0);
    EXPECT_LT(tiles, (200 / 16) * (400 / 16) / 2) << "laid only around the text";
    Draw({200, 400});
    EXPECT_EQ(renderer->LastFrame().overlay, Overlay::Kept);
    EXPECT_EQ(pixels, first);

    label.text = "13";
    Draw({200, 400});
    EXPECT_EQ(renderer->LastFrame().overlay, Overlay::Redrawn);
    EXPECT_NE(pixels, first);
    label.text = "12";
    Draw({200, 400});
    EXPECT_EQ(pixels, first) << "back to the first text: the first picture";
}

// The squares a picture's overlay is laid in: every touched square, nothing else, merged.
TEST(OverlayCoverTest, CoversTheTouchedSquaresInFewRectangles) {
    using host::OverlayTarget;
    constexpr int T = OverlayTarget::kTile;
    const glm::ivec2 size{10 * T, 10 * T};
    auto covered = [&](const std::vector<glm::ivec4>& rects, int x, int y) {
        return std::any_of(rects.begin(), rects.end(), [&](const glm::ivec4& r) {
            return x >= r.x && x < r.z && y >= r.y && y < r.w;
        });
    };
    EXPECT_TRUE(OverlayTarget::Cover(size, {}).empty());
    // A box inside squares (2..4, 3..5), a pixel of margin included.
    const auto one = OverlayTarget::Cover(size, {{2 * T + 2, 3 * T + 2, 5 * T - 2, 6 * T - 2}});
    ASSERT_EQ(one.size(), 1u) << "one rectangle of rows merged";
    EXPECT_EQ(one[0], glm::ivec4(2 * T, 3 * T, 5 * T, 6 * T));
    // Out of the picture, empty or not a number: nothing; across the edge: clamped.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(
        OverlayTarget::Cover(
            size, {{-50, -50, -10, -10}, {20, 20, 10, 10}, {nan, 0, 5, 5}, {11 * T, 0, 12 * T, T}})
            .empty());
    const auto edge = OverlayTarget::Cover({10 * T + 5, 10 * T}, {{-5, -5, 20 * T, 3}});
    ASSERT_EQ(edge.size(), 1u);
    EXPECT_EQ(edge[0], glm::ivec4(0, 0, 10 * T + 5, T));
    // Two boxes: their squares and no others.
    const auto two = OverlayTarget::Cover(
        size, {{T + 3, T + 3, T + 9, 4 * T - 3}, {6 * T + 3, 3, 9 * T - 4, 9}});
    for (int y = 0; y < size.y; y += T / 2) {
        for (int x = 0; x < size.x; x += T / 2) {
            const int tx = x / T, ty = y / T;
            const bool touched = (tx == 1 && ty >= 1 && ty <= 3) || (tx >= 6 && tx <= 8 && ty == 0);
            EXPECT_EQ(covered(two, x, y), touched) << x << ", " << y;
        }
    }
}

}  // namespace
