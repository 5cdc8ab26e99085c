// Buttons under touches: a press fires when the finger that went down on the button comes up
// on it; the touches a button or a blocking image takes never reach the game; screens that
// are not open take none; listeners run over a snapshot; press observers hear every press and
// refusal that touches make.
#include "host/ui/Button.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/data/DataReader.h"
#include "host/data/FieldTraits.h"
#include "host/testing/HeadlessContext.h"
#include "host/ui/Animator.h"
#include "host/ui/Image.h"
#include "host/ui/UiCanvas.h"
#include "host/ui/UiRect.h"
#include "host/ui/UiSystem.h"

namespace host {
namespace {

// A component whose methods a button binds to in scene data.
class PressTarget : public Component {
public:
    std::vector<int32_t> calls;
    static void Describe(TypeBuilder<PressTarget>& t) {
        t.Method("Poke", &PressTarget::Poke).Method("Pick", &PressTarget::Pick);
    }
    void Poke() { calls.push_back(-1); }
    void Pick(int32_t n) { calls.push_back(n); }
};

// Counts the touches the game sees beginning, as the game controller reads them.
class GameTouches : public Component {
public:
    int began = 0;
    void OnUpdate() override {
        Input& input = Scene().Input();
        for (int i = 0; i < input.TouchCount(); ++i) {
            began += input.GetTouch(i).phase == TouchPhase::Began ? 1 : 0;
        }
    }
};

// A 1080 x 2340 canvas with a screen (and its animator) holding a 400 x 200 button in the
// middle, at screen pixels 340..740 x 1070..1270.
class ButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TypeRegistry::Global().Register<PressTarget>("PressTarget"); }
    void SetUp() override {
        auto& canvas = ctx.Create("Canvas");
        canvas.AddComponent<UiCanvas>();
        screen = &ctx.Create("Screen", &canvas);
        animator = &screen->AddComponent<Animator>();
        buttonObject = &ctx.Create("Button", screen);
        buttonObject->AddComponent<UiRect>().size = {400, 200};
        button = &buttonObject->AddComponent<Button>();
        button->AddListener([this] { ++presses; });
        game = &ctx.Create("Game").AddComponent<GameTouches>();
        Open();
    }
    void Open() {
        animator->SetBool("IsOpen", true);
        ctx.StepSeconds(0.5f);
    }
    void Tap(glm::vec2 at, int finger = 0) {
        ctx.Touches().Tap(at, finger);
        ctx.Step(2);
    }

    static constexpr glm::vec2 kOn{540, 1170}, kOff{540, 400};
    HeadlessContext ctx;
    SceneObject* screen = nullptr;
    SceneObject* buttonObject = nullptr;
    Animator* animator = nullptr;
    Button* button = nullptr;
    GameTouches* game = nullptr;
    int presses = 0;
};

TEST_F(ButtonTest, APressFiresOnReleaseOverTheButtonAndNeverReachesTheGame) {
    Tap(kOn);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(game->began, 0) << "the button took the touch";
    Tap(kOff);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(game->began, 1) << "a touch beside it is the game's";
    Tap(kOn, -1);  // the mouse
    EXPECT_EQ(presses, 2);
}

TEST_F(ButtonTest, SlidingOffCancelsThePressAndSlidingBackRestoresIt) {
    auto& touches = ctx.Touches();
    touches.Down(kOn);
    ctx.Step(1);
    EXPECT_TRUE(button->PressedLook());
    touches.Move(kOff);
    ctx.Step(1);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_FALSE(button->PressedLook()) << "off the button it looks released";
    touches.Up();
    ctx.Step(2);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(game->began, 0) << "a touch that began on the button stays its own";

    touches.Down(kOn);
    ctx.Step(1);
    touches.Move(kOff);
    ctx.Step(1);
    touches.Move(kOn + glm::vec2(150, 0));
    ctx.Step(1);
    EXPECT_TRUE(button->PressedLook());
    touches.Up();
    ctx.Step(2);
    EXPECT_EQ(presses, 1);

    // A second finger on the pressed button neither presses it again nor reaches the game.
    touches.Down(kOn, 0);
    ctx.Step(1);
    Tap(kOn, 1);
    touches.Up(0);
    ctx.Step(2);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(game->began, 0);
}

TEST_F(ButtonTest, ANotInteractableButtonTakesTheTouchButNoPress) {
    button->SetInteractable(false);
    Tap(kOn);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(game->began, 0);
    // Locked while pressed: the press is dropped.
    button->SetInteractable(true);
    ctx.Touches().Down(kOn);
    ctx.Step(1);
    button->SetInteractable(false);
    button->SetInteractable(true);
    ctx.Touches().Up();
    ctx.Step(2);
    EXPECT_EQ(presses, 0);
}

TEST_F(ButtonTest, ScreensNotShownClosingOrClosedTakeNoTouches) {
    animator->SetBool("IsOpen", false);
    ctx.Step(1);  // closing
    Tap(kOn);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(game->began, 1) << "the touch goes on to the game";
    ctx.StepSeconds(1.0f);  // closed
    Tap(kOn);
    EXPECT_EQ(game->began, 2);
    screen->SetActive(false);
    Tap(kOn);
    EXPECT_EQ(game->began, 3);
    screen->SetActive(true);
    Open();
    Tap(kOn);
    EXPECT_EQ(presses, 1);
}

TEST_F(ButtonTest, TheTopmostTakerWinsAndABlockingImageTakesTouchesForNothing) {
    auto& cover = ctx.Create("Cover", screen);
    cover.AddComponent<UiRect>().size = {200, 200};
    auto& image = cover.AddComponent<Image>();
    Tap(kOn);
    EXPECT_EQ(presses, 1) << "an image that does not block lets the touch through";
    image.blocksTouches = true;
    Tap(kOn);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(game->began, 0);
    Tap(kOn + glm::vec2(150, 0));  // beside the cover, still on the button
    EXPECT_EQ(presses, 2);
}

TEST_F(ButtonTest, ListenersRunOverASnapshotSoOneMayRemoveItselfOrAddAnother) {
    std::vector<std::string> log;
    Button::ListenerId self = 0;
    self = button->AddListener([&] {
        log.push_back("once");
        button->RemoveListener(self);
        button->AddListener([&] { log.push_back("added"); });
    });
    button->AddListener([&] { log.push_back("after"); });
    button->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"once", "after"}));
    button->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"once", "after", "after", "added"}));
    EXPECT_EQ(presses, 2);
}

TEST_F(ButtonTest, SceneDataBindsMethodsByNameWithAnOptionalArgument) {
    auto& target = ctx.Create("Target").AddComponent<PressTarget>();
    std::vector<SceneObject*> roots{&target.Object()};
    DataReader reader("test", ctx.Assets());
    reader.SetSceneRoots(&roots);
    const FieldInfo* onClick = button->Type().FindField("onClick");
    ASSERT_NE(onClick, nullptr);
    onClick->load(
        *button,
        nlohmann::json::array({{{"object", "Target"}, {"method", "Poke"}},
                               {{"object", "Target"}, {"method", "Pick"}, {"argument", 4}}}),
        reader);
    reader.ResolveDeferred();
    Tap(kOn);
    EXPECT_EQ(target.calls, (std::vector<int32_t>{-1, 4}));

    struct Bad {
        nlohmann::json call;
        const char* expected;
    };
    for (const Bad& bad :
         {Bad{{{"object", "Target"}, {"method", "Nothing"}}, "that answers the method \"Nothing\""},
          Bad{{{"object", "Target"}, {"method", "Poke"}, {"argument", 1}}, "with an integer"},
          Bad{{{"object", "Target"}, {"method", "Pick"}, {"argument", "x"}}, "an integer"},
          Bad{{{"method", "Poke"}}, "{\"object\": path"}}) {
        DataReader r("test", ctx.Assets());
        r.SetSceneRoots(&roots);
        try {
            onClick->load(*button, nlohmann::json::array({bad.call}), r);
            r.ResolveDeferred();
            ADD_FAILURE() << "accepted " << bad.call.dump();
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find(bad.expected), std::string::npos) << e.what();
        }
    }
}

TEST_F(ButtonTest, PressObserversHearPressesFromTouchesAfterTheCallsAndRefusalsOfLockedButtons) {
    std::vector<std::string> heard;
    button->AddListener([&] { heard.push_back("call"); });
    UiSystem& ui = ctx.Scene().Ui();
    const UiSystem::ObserverId id = ui.AddPressObserver([&](const Button& b, ButtonPress press) {
        EXPECT_EQ(&b, button);
        heard.push_back(press == ButtonPress::Pressed ? "pressed" : "refused");
    });
    Tap(kOn);
    EXPECT_EQ(heard, (std::vector<std::string>{"call", "pressed"}));

    // Not heard: a press slid off, a touch beside it, a press the code fires, a closed screen.
    heard.clear();
    ctx.Touches().Down(kOn);
    ctx.Step(1);
    ctx.Touches().Move(kOff);
    ctx.Step(1);
    ctx.Touches().Up();
    ctx.Step(2);
    Tap(kOff);
    button->Click();
    EXPECT_EQ(heard, (std::vector<std::string>{"call"}));
    heard.clear();
    animator->SetBool("IsOpen", false);
    ctx.StepSeconds(1.0f);
    Tap(kOn);
    EXPECT_TRUE(heard.empty());
    Open();

    // A locked button is heard refusing once, as the touch begins, and never pressed.
    button->SetInteractable(false);
    ctx.Touches().Down(kOn);
    ctx.Step(3);
    ctx.Touches().Up();
    ctx.Step(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"refused"}));
    // A blocking image over it takes the touch for nothing: no refusal either.
    auto& cover = ctx.Create("Cover", screen);
    cover.AddComponent<UiRect>().size = {200, 200};
    cover.AddComponent<Image>().blocksTouches = true;
    Tap(kOn);
    EXPECT_EQ(heard.size(), 1u);
    ctx.Scene().Destroy(cover);
    ctx.Step(1);

    ui.RemovePressObserver(id);
    button->SetInteractable(true);
    heard.clear();
    Tap(kOn);
    EXPECT_EQ(heard, (std::vector<std::string>{"call"})) << "a removed observer hears nothing";
    EXPECT_EQ(ui.PressObserverCount(), 0u);
}

}  // namespace
}  // namespace host
