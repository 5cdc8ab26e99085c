// Fitting the cameras and flat scenery to the screen: camera sizes from a sample object, the
// stretch of scenery by the screen ratio, the resolution factor, and sprites covering the view.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/GameComponents.h"
#include "host/render/Camera.h"
#include "host/render/Sprite.h"
#include "host/render/SpriteRenderer.h"
#include "host/testing/HeadlessContext.h"
#include "presentation/CameraSizeController.h"
#include "presentation/ObjectAutoscaler.h"
#include "presentation/ObjectAutoscaler2.h"
#include "presentation/Scaler.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;
using Orientation = CameraSizeController::Orientation;

constexpr float kTol = 1e-4f;

// Compares each axis on its own, so a failure names the axis. The failure is reported from inside
// this helper, which is why the table tests add a trace naming their case.
void ExpectScale(const host::SceneObject& o, glm::vec3 expected) {
    const glm::vec3 s = o.LocalScale();
    EXPECT_NEAR(s.x, expected.x, kTol);
    EXPECT_NEAR(s.y, expected.y, kTol);
    EXPECT_NEAR(s.z, expected.z, kTol);
}

// Each test gets a new fixture and so an empty scene. The table tests build a further context per
// case, so that screen size and objects do not carry over from one case to the next.
class CameraFitting : public ::testing::Test {
protected:
    // These components act when created, so their fields go in while the object is inactive.
    template <class T, class Configure>
    T& CreatedWith(const std::string& name, Configure configure) {
        host::SceneObject& o = ctx.Create(name);
        o.SetActive(false);
        T& component = o.AddComponent<T>();
        configure(o, component);
        // Activation is what makes the component act, so its effect can be checked right after
        // this returns, without stepping a frame.
        o.SetActive(true);
        return component;
    }

    // Gives the camera no MainCamera tag; a test that depends on the tag has to set it itself.
    host::Camera& MakeCamera(const std::string& name, float size = 5.0f) {
        host::Camera& camera = ctx.Create(name).AddComponent<host::Camera>();
        camera.SetOrthographicSize(size);
        return camera;
    }

    host::HeadlessContext ctx;
};

// The factor is (width / reference width)^(1 − match) × (height / reference height)^match. A match
// of 0 uses the width alone, 1 the height alone, and 0.5 the geometric mean of both ratios.
TEST(ObjectAutoscalerGetScale, WeighsTheWidthAndHeightRatiosByTheMatchFactor) {
    struct Case {
        int width, height;
        glm::vec2 reference;
        float match, expected;
    };
    // In the row with match 0.25 the width ratio is 2 and the height ratio 1, which gives 2^0.75,
    // about 1.68. In the row where the ratios cancel, √2 × √0.5 = 1.
    const Case cases[] = {
        {1080, 2340, {1080, 2340}, 0.5f, 1.0f},         // the reference screen
        {2160, 2340, {1080, 2340}, 0.0f, 2.0f},         // width only
        {2160, 2340, {1080, 2340}, 1.0f, 1.0f},         // height only
        {1080, 4680, {1080, 2340}, 1.0f, 2.0f},         // height only
        {2160, 1170, {1080, 2340}, 0.5f, 1.0f},         // the ratios cancel
        {1440, 2560, {1080, 1920}, 0.5f, 4.0f / 3.0f},  // both 4/3
        {1080, 2340, {540, 2340}, 0.25f, std::pow(2.0f, 0.75f)},
        {540, 1170, {1080, 2340}, 0.5f, 0.5f},  // a smaller screen shrinks
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ObjectAutoscaler::GetScale(c.width, c.height, c.reference, c.match), c.expected,
                    kTol)
            << c.width << "x" << c.height << " against " << c.reference.x << "x" << c.reference.y
            << " match " << c.match;
    }
}

// Vertical fits the sample's width, so the size depends on the screen: 10 × 1920 / 1080 / 2 is
// about 8.889. Horizontal fits its height, so the size is 12 / 2 = 6 on both screens.
TEST_F(CameraFitting, CameraSizeFitsTheSampleToTheScreenWidthOrHeight) {
    struct Case {
        Orientation orientation;
        glm::ivec2 screen;
        float expectedSize;
    };
    // The sample's world scale is (10, 12, 1): 2 x 5 along x through its parent.
    const Case cases[] = {
        {Orientation::Vertical, {1080, 1920}, 10.0f * 1920.0f / 1080.0f * 0.5f},  // ~8.889
        {Orientation::Vertical, {1080, 2340}, 10.0f * 2340.0f / 1080.0f * 0.5f},
        {Orientation::Vertical, {1440, 1440}, 5.0f},
        {Orientation::Horizontal, {1080, 1920}, 6.0f},
        {Orientation::Horizontal, {2340, 1080}, 6.0f},
    };
    for (const Case& c : cases) {
        host::HeadlessContext local;
        local.Scene().SetScreenSize(c.screen);
        host::SceneObject& parent = local.Create("Frame");
        // The parent's scale makes local and world scale differ. Reading the local scale 5 instead
        // of 10 would halve the Vertical result to about 4.444.
        parent.SetLocalScale({2.0f, 3.0f, 1.0f});
        host::SceneObject& sample = local.Create("Sample", &parent);
        sample.SetLocalScale({5.0f, 4.0f, 1.0f});
        host::Camera& first = local.Create("Main").AddComponent<host::Camera>();
        host::Camera& second = local.Create("Ui").AddComponent<host::Camera>();
        host::Camera& other = local.Create("Other").AddComponent<host::Camera>();
        // This camera is not in the component's list and must keep its size.
        other.SetOrthographicSize(7.0f);

        host::SceneObject& o = local.Create("Fit");
        // The component fits the cameras when it is created, so it is added to an inactive object
        // and its fields are filled in before activation.
        o.SetActive(false);
        auto& fit = o.AddComponent<CameraSizeController>();
        fit.mainCameras = {&first, nullptr, &second};  // an empty slot is passed over
        fit.sampleObject = &sample;
        fit.orientation = c.orientation;
        o.SetActive(true);

        SCOPED_TRACE(testing::Message() << static_cast<int>(c.orientation) << " on " << c.screen.x
                                        << "x" << c.screen.y);
        EXPECT_NEAR(first.OrthographicSize(), c.expectedSize, kTol);
        EXPECT_NEAR(second.OrthographicSize(), c.expectedSize, kTol);
        EXPECT_EQ(other.OrthographicSize(), 7.0f);
        // The fitted side of the view matches the sample exactly.
        if (c.orientation == Orientation::Vertical) {
            // Checks the purpose and not just the formula: 2 × 8.889 × 0.5625 is 10, the sample's
            // width.
            EXPECT_NEAR(2.0f * first.OrthographicSize() * first.Aspect(), 10.0f, kTol);
        } else {
            EXPECT_NEAR(2.0f * first.OrthographicSize(), 12.0f, kTol);
        }
    }
}

TEST_F(CameraFitting, CameraSizeWithoutSampleLeavesTheCamerasAlone) {
    host::Camera& camera = MakeCamera("Main", 5.0f);
    // The sample is left unset while a camera is listed, so the missing sample alone has to
    // prevent the fitting.
    CreatedWith<CameraSizeController>(
        "Fit", [&](host::SceneObject&, CameraSizeController& c) { c.mainCameras = {&camera}; });
    EXPECT_EQ(camera.OrthographicSize(), 5.0f);
}

// The factor is screen height / width, then × 0.45 for x and × 0.5 for y, with z set to 0. On 1080
// x 2400 the ratio is about 2.222, so a start of (2, 3, 4) becomes (2, 3.333, 0).
TEST_F(CameraFitting, ScalerStretchesByTheScreenRatioExceptOnTheReferenceScreen) {
    struct Case {
        glm::ivec2 screen;
        glm::vec3 expected;
    };
    const glm::vec3 start{2.0f, 3.0f, 4.0f};
    // The landscape row has a ratio below 1, about 0.46, so it shrinks the object. The last row
    // works out to 2340 x 2340: its ratio is 1, yet the fixed factors still apply, because the
    // exemption is for the 1080 x 2340 screen and not for a particular ratio.
    const Case cases[] = {
        {{1080, 2340}, start},  // untouched, z included
        {{1080, 2400}, {2.0f * 2400.0f / 1080.0f * 0.45f, 3.0f * 2400.0f / 1080.0f * 0.5f, 0}},
        {{1440, 2560}, {2.0f * 2560.0f / 1440.0f * 0.45f, 3.0f * 2560.0f / 1440.0f * 0.5f, 0}},
        {{2340, 1080}, {2.0f * 1080.0f / 2340.0f * 0.45f, 3.0f * 1080.0f / 2340.0f * 0.5f, 0}},
        {{2340, 1080 * 2340 / 1080}, {2.0f * 0.45f, 3.0f * 0.5f, 0}},  // square, not reference
    };
    for (const Case& c : cases) {
        host::HeadlessContext local;
        local.Scene().SetScreenSize(c.screen);
        host::SceneObject& o = local.Create("Backdrop");
        o.SetLocalScale(start);
        // Scaler acts as soon as it is added to an active object, so the start scale has to be set
        // first and no frame is needed before the check.
        o.AddComponent<Scaler>();
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        ExpectScale(o, c.expected);
    }
}

// The factor is the geometric mean of the width and height ratios, √(width / 1080 × height /
// 2340), and it goes to x alone. Doubling the width gives √2, so x grows from 2 to about 2.83.
// Height and All leave the object as it was, z included.
TEST_F(CameraFitting, ObjectAutoscalerWidensByTheResolutionFactorForWidthOnly) {
    struct Case {
        AutoscaleTypes type;
        glm::ivec2 screen;
        glm::vec3 expected;
    };
    const glm::vec3 start{2.0f, 3.0f, 4.0f};
    const Case cases[] = {
        {AutoscaleTypes::Width, {1080, 2340}, {2.0f, 3.0f, 0.0f}},  // factor 1, z still 0
        {AutoscaleTypes::Width, {2160, 2340}, {2.0f * std::sqrt(2.0f), 3.0f, 0.0f}},
        {AutoscaleTypes::Width,
         {1440, 2560},
         {2.0f * std::sqrt(1440.0f / 1080 * 2560.0f / 2340), 3.0f, 0.0f}},
        {AutoscaleTypes::Height, {2160, 2340}, start},
        {AutoscaleTypes::All, {2160, 2340}, start},
    };
    for (const Case& c : cases) {
        host::HeadlessContext local;
        local.Scene().SetScreenSize(c.screen);
        host::SceneObject& o = local.Create("Panel");
        o.SetLocalScale(start);
        // The object is already active here; setting the fields after adding the component works
        // because it reads them on its first frame.
        auto& autoscaler = o.AddComponent<ObjectAutoscaler>();
        autoscaler.originScreenWidth = 1080;
        autoscaler.originScreenHeight = 2340;
        autoscaler.scaleType = c.type;
        SCOPED_TRACE(testing::Message()
                     << Name(c.type) << " on " << c.screen.x << "x" << c.screen.y);
        ExpectScale(o, start);  // waits for its first frame
        local.Step();
        ExpectScale(o, c.expected);
    }
}

TEST_F(CameraFitting, ObjectAutoscalerWithoutReferenceResolutionChangesNothing) {
    host::SceneObject& o = ctx.Create("Panel");
    o.SetLocalScale({2.0f, 3.0f, 4.0f});
    auto& autoscaler = o.AddComponent<ObjectAutoscaler>();
    // A zero reference width would mean dividing by zero, so the object keeps its scale, z
    // included, even though the height is given.
    autoscaler.originScreenWidth = 0;
    autoscaler.originScreenHeight = 2340;
    ctx.Step();
    ExpectScale(o, {2.0f, 3.0f, 4.0f});
}

// The new scale replaces the old one on a covered axis instead of multiplying it. The view is 12
// high and 12 × 1080 / 2340, about 5.54, wide. At 100 pixels per unit the sprite is 2 x 4 units,
// giving scales of about 2.77 and 3; at 50 it is 4 x 8 units and both scales halve.
TEST_F(CameraFitting, ObjectAutoscaler2CoversTheViewInWidthHeightOrBoth) {
    struct Case {
        AutoscaleTypes type;
        float pixelsPerUnit;
        bool coversWidth, coversHeight;
    };
    // The last row casts a number that is none of the three handled types; it must change nothing,
    // z included.
    const Case cases[] = {
        {AutoscaleTypes::Width, 100.0f, true, false},
        {AutoscaleTypes::Height, 100.0f, false, true},
        {AutoscaleTypes::All, 100.0f, true, true},
        {AutoscaleTypes::All, 50.0f, true, true},  // art of another density still covers
        {static_cast<AutoscaleTypes>(7), 100.0f, false, false},
    };
    const glm::vec3 start{2.0f, 3.0f, 4.0f};
    for (const Case& c : cases) {
        host::HeadlessContext local;
        local.Scene().SetScreenSize({1080, 2340});
        host::SceneObject& cameraObject = local.Create("Main");
        // The tag decides which camera is measured. The untagged Decoy has a view only 2 units
        // high, so picking it would give scales six times too small.
        cameraObject.SetTag("MainCamera");
        host::Camera& camera = cameraObject.AddComponent<host::Camera>();
        camera.SetOrthographicSize(6.0f);
        local.Create("Decoy").AddComponent<host::Camera>().SetOrthographicSize(1.0f);

        host::Sprite sprite;
        sprite.rect = {0.0f, 0.0f, 200.0f, 400.0f};
        sprite.pixelsPerUnit = c.pixelsPerUnit;
        host::SceneObject& o = local.Create("Background");
        o.SetLocalScale(start);
        // The renderer holds a pointer, so the sprite has to outlive the step below.
        o.AddComponent<host::SpriteRenderer>().sprite = &sprite;
        o.AddComponent<ObjectAutoscaler2>().scaleType = c.type;
        local.Step();

        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.type) << " at " << c.pixelsPerUnit << " px/unit");
        const glm::vec2 drawn{200.0f / c.pixelsPerUnit, 400.0f / c.pixelsPerUnit};
        const float viewHeight = 12.0f;
        const float viewWidth = viewHeight * 1080.0f / 2340.0f;
        const glm::vec3 s = o.LocalScale();
        EXPECT_NEAR(s.x, c.coversWidth ? viewWidth / drawn.x : start.x, kTol);
        EXPECT_NEAR(s.y, c.coversHeight ? viewHeight / drawn.y : start.y, kTol);
        // z becomes 0 as soon as either axis is scaled, and an axis that is not covered keeps its
        // start value.
        EXPECT_EQ(s.z, c.coversWidth || c.coversHeight ? 0.0f : start.z);
    }
}

TEST_F(CameraFitting, ObjectAutoscaler2MatchesTheSpriteRectFormulaAtOneHundredPixelsPerUnit) {
    // V = size x 100 x 2 sprite pixels; x = V x aspect / width, y = V / height.
    ctx.Scene().SetScreenSize({1080, 1920});
    // This camera has no MainCamera tag, so the test also shows that a lone untagged camera is
    // measured.
    MakeCamera("Main", 8.0f);
    host::Sprite sprite;
    // The rect's offset must not matter; only its width and height enter the formula. The pixels
    // per unit are left at their default, and the expected values hold for 100.
    sprite.rect = {16.0f, 32.0f, 640.0f, 1280.0f};
    host::SceneObject& o = ctx.Create("Background");
    o.AddComponent<host::SpriteRenderer>().sprite = &sprite;
    o.AddComponent<ObjectAutoscaler2>().scaleType = AutoscaleTypes::All;
    ctx.Step();
    const float v = 8.0f * 100.0f * 2.0f;
    // With V = 1600 this is x = 1600 × 0.5625 / 640 = 1.40625 and y = 1600 / 1280 = 1.25.
    ExpectScale(o, {v * (1080.0f / 1920.0f) / 640.0f, v / 1280.0f, 0.0f});
}

TEST_F(CameraFitting, ObjectAutoscaler2WithoutCameraOrSpriteChangesNothing) {
    // Has to come before the camera is made, because all parts of this test share one scene.
    host::SceneObject& noCamera = ctx.Create("NoCamera");
    host::Sprite sprite;
    sprite.rect = {0, 0, 100, 100};
    noCamera.AddComponent<host::SpriteRenderer>().sprite = &sprite;
    noCamera.AddComponent<ObjectAutoscaler2>().scaleType = AutoscaleTypes::All;
    ctx.Step();
    // Even z stays at 1: without a camera the object is not flattened either.
    ExpectScale(noCamera, glm::vec3(1.0f));

    // With a camera present, the missing sprite or renderer is the only thing left that can stop
    // the two objects below from being scaled.
    MakeCamera("Main");
    host::SceneObject& noSprite = ctx.Create("NoSprite");
    noSprite.AddComponent<host::SpriteRenderer>();
    noSprite.AddComponent<ObjectAutoscaler2>().scaleType = AutoscaleTypes::All;
    host::SceneObject& noRenderer = ctx.Create("NoRenderer");
    noRenderer.AddComponent<ObjectAutoscaler2>().scaleType = AutoscaleTypes::All;
    ctx.Step();
    ExpectScale(noSprite, glm::vec3(1.0f));
    ExpectScale(noRenderer, glm::vec3(1.0f));
}

// The scene data names the fields and the orientation; the camera is fitted when created,
// before the background measures it.
class CameraFittingData : public CameraFitting {
protected:
    // The process id and a random number keep the folders of test processes running at the same
    // time apart.
    CameraFittingData()
        : root(fs::temp_directory_path() / ("heapfall-fitting-" + std::to_string(getpid()) + "-" +
                                            std::to_string(std::random_device{}()))) {
        // Scene data names components by type string, so the game's types have to be registered
        // before any data is loaded.
        app::RegisterGameComponents();
        // Creates the root folder together with its subfolder, so files can be written into the
        // root at once.
        fs::create_directories(root / "templates");
    }
    ~CameraFittingData() override {
        // The overload with an error code does not throw when removal fails, which matters because
        // an exception leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Write(const std::string& file, const std::string& text) const {
        // The stream is a temporary, so the file is flushed and closed when this statement ends
        // and is complete before it is loaded. Binary mode keeps the text free of newline
        // conversion.
        std::ofstream(root / file, std::ios::binary) << text;
    }

    fs::path root;
};

TEST_F(CameraFittingData, ComponentsLoadFromSceneDataAndWorkTogether) {
    ctx.Scene().SetScreenSize({1080, 1920});
    // At 100 pixels per unit, the 300 x 600 rect is drawn 3 x 6 units large; the background checks
    // below rely on these sizes.
    Write("images.json", R"({"back": {"texture": "atlas.png", "rect": [0, 0, 300, 600]}})");
    // Main and Sample are referred to by object name. Vertical uses only the sample's width of 10,
    // so its height of 20 does not affect the result.
    Write("scene.json", R"({"objects": [
        {"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera"}]},
        {"name": "Sample", "scale": [10, 20, 1]},
        {"name": "Fit", "components": [{"type": "CameraSizeController",
            "mainCameras": [{"object": "Main"}], "sampleObject": "Sample",
            "orientation": "Vertical"}]},
        {"name": "Back", "components": [
            {"type": "SpriteRenderer", "sprite": {"image": "back"}},
            {"type": "ObjectAutoscaler2", "scaleType": "All"}]},
        {"name": "Stretch", "scale": [1, 1, 1], "components": [{"type": "Scaler"}]},
        {"name": "Widen", "scale": [1, 1, 1], "components": [{"type": "ObjectAutoscaler",
            "originScreenHeight": 1920, "originScreenWidth": 540, "scaleType": "Width"}]}
    ]})");
    ctx.LoadData(root);
    // The two autoscalers act on their first frame, so Back and Widen get their scales here.
    ctx.Step();

    const host::Camera* camera = ctx.Scene().MainCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->OrthographicSize(), 10.0f * 1920.0f / 1080.0f * 0.5f, kTol);
    // The background spans exactly the fitted view: 10 wide.
    const glm::vec3 back = ctx.Scene().Find("Back")->LocalScale();
    // The sprite is 3 units wide, so x must be 10 / 3, about 3.33. This holds only if the
    // background measured the camera after it was fitted; the camera's size before that would give
    // another width.
    EXPECT_NEAR(back.x * 3.0f, 10.0f, kTol);
    EXPECT_NEAR(back.y * 6.0f, 2.0f * camera->OrthographicSize(), kTol);
    ExpectScale(*ctx.Scene().Find("Stretch"),
                {1920.0f / 1080.0f * 0.45f, 1920.0f / 1080.0f * 0.5f, 0.0f});
    // The screen is twice the reference width and equal to the reference height, so the factor is
    // √(2 × 1).
    ExpectScale(*ctx.Scene().Find("Widen"), {std::sqrt(2.0f), 1.0f, 0.0f});
}

}  // namespace
}  // namespace game::test
