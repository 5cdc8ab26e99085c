// The screens' framework: the current menu and the chain of opened ones, showing and closing
// with the animator, delayed showings, the prize pop-up, and the button helpers.
#include "ui/MenuController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/ui/Button.h"
#include "host/ui/UiCanvas.h"
#include "host/ui/UiRect.h"
#include "presentation/EffectsController.h"
#include "presentation/EffectsProbe.h"
#include "presentation/SceneResources.h"
#include "rules/RulesTestScene.h"
#include "ui/ButtonMulticlickLocker.h"
#include "ui/LevelEndMenu.h"
#include "ui/MenuNavigationButton.h"
#include "ui/Restart.h"
#include "ui/ScreenPress.h"
#include "ui/TestScreens.h"
#include "ui/ToLevelChoiceButton.h"

namespace game {
namespace {

using Chain = std::vector<MenuTypes>;
using testing::EventLog;
using testing::ShownMenus;
constexpr MenuTypes LC = MenuTypes::LevelChoice, G = MenuTypes::Game, LE = MenuTypes::LevelEnd,
                    GO = MenuTypes::GameOver;
constexpr float kOpen = 0.3f;  // every test screen's open and close duration

// Each test gets one set of five objects: plain test screens with their controllers, an effects
// controller, the probe that counts effects, and the static event log that records every menu
// showing. The tests drive the controllers by hand and step the context to let time pass.
class MenuControllerTest : public testing::GlobalsReset {
protected:
    // Components are registered before the screens that use them are built, and the closing step
    // runs one frame. No start menu is set on the controller, so each test begins with no current
    // menu and an empty chain.
    void SetUp() override {
        GlobalsReset::SetUp();
        app::RegisterGameComponents();
        screens = testing::AddTestScreens(ctx, 5, kOpen);
        effects = &ctx.Create("Effects").AddComponent<EffectsController>();
        probe.Install(ctx, ctx.Create("Resources").AddComponent<SceneResources>());
        EventLog::Listen();
        ctx.Step(1);
    }

    MenuController& menus() { return *screens.menus; }
    bool ContentOn(MenuTypes type) { return screens.Content(type).ActiveSelf(); }
    // Reads the animator's parameter, which tells what was last asked of the screen, not what is
    // still visible. While a screen closes this is already false and ContentOn is still true.
    bool IsOpen(MenuTypes type) {
        return screens.screens.at(type)->Object().GetComponent<host::Animator>()->GetBool("IsOpen");
    }
    bool ConfettiOn() const { return effects->ConfettiInstance() != nullptr; }

    // Declared first and therefore destroyed last, because the raw pointers in the members below
    // point into this context's scene.
    host::HeadlessContext ctx;
    testing::TestScreens screens;
    EffectsController* effects = nullptr;
    testing::EffectsProbe probe;
};

// After registration the content objects are on although no screen is open. What hides them is the
// animator resting in its default state.
TEST_F(MenuControllerTest, RegistrationSwitchesEveryScreensContentOnWithTheScreensHidden) {
    EXPECT_EQ(MenuController::instance, &menus());
    EXPECT_EQ(menus().MenusAssoctiations.size(), 4u);
    for (MenuTypes type : {LC, G, LE, GO}) {
        EXPECT_TRUE(ContentOn(type));
        EXPECT_FALSE(IsOpen(type));
        EXPECT_EQ(screens.screens.at(type)->Object().GetComponent<host::Animator>()->CurrentState(),
                  host::Animator::State::Default);
    }
    EXPECT_EQ(menus().CurrentMenu(), MenuTypes::None);
    EXPECT_TRUE(menus().MenuOpenChain().empty());
}

TEST_F(MenuControllerTest, TheChainGrowsShrinksAndCloseMenuGoesBack) {
    menus().ShowMenu(LC);
    EXPECT_EQ(menus().MenuOpenChain(), Chain{LC});
    EXPECT_EQ(menus().CurrentMenu(), LC);
    EXPECT_TRUE(IsOpen(LC));
    menus().ShowMenu(G);
    menus().ShowMenu(LE);
    EXPECT_EQ(menus().MenuOpenChain(), (Chain{LC, G, LE}));
    EXPECT_FALSE(IsOpen(G)) << "the screen before was closed";

    // Clears the showings made so far, so that the log below holds only what CloseMenu causes: G,
    // then LC, and nothing for the third call.
    EventLog::menusShown.clear();
    menus().CloseMenu();
    EXPECT_EQ(menus().CurrentMenu(), G);
    EXPECT_TRUE(IsOpen(G));
    EXPECT_FALSE(IsOpen(LE));
    EXPECT_EQ(menus().MenuOpenChain(), (Chain{LC, G}));
    menus().CloseMenu();
    EXPECT_EQ(menus().MenuOpenChain(), Chain{LC});
    menus().CloseMenu();  // one entry: nothing to go back to
    EXPECT_EQ(menus().MenuOpenChain(), Chain{LC});
    EXPECT_EQ(EventLog::menusShown, (ShownMenus{G, LC}));

    menus().ShowMenu(G);
    menus().ShowMenu(GO);
    EXPECT_EQ(menus().MenuOpenChain(), (Chain{LC, G, GO}));
    // The level choice is already the first entry, so showing it again drops everything opened
    // after it instead of adding a second LC.
    menus().ShowMenu(LE);
    menus().ShowMenu(LC);
    EXPECT_EQ(menus().MenuOpenChain(), Chain{LC});
}

// The wait before the content goes is the length of the state the animator was in when the closing
// began, so this test covers both cases: a played open state (0.3 s) and the default state (no
// time).
TEST_F(MenuControllerTest, ClosingSwitchesTheContentOffAfterTheStateThatWasPlaying) {
    menus().ShowMenu(LE);
    ctx.Step(1);  // the animator has played the open state
    menus().ShowMenu(G);
    EXPECT_TRUE(ContentOn(LE));
    // 0.25 s after the closing began, so just short of the 0.3 s duration; the next step brings it
    // to 0.35 s, just past it.
    ctx.StepSeconds(kOpen - 0.05f);
    EXPECT_TRUE(ContentOn(LE)) << "still closing";
    ctx.StepSeconds(0.1f);
    EXPECT_FALSE(ContentOn(LE));
    EXPECT_TRUE(ContentOn(G));

    // Closed before the animator played anything: its state is still the default one, which
    // lasts no time, so the content goes at the next delayed calls.
    menus().ShowMenu(GO);
    menus().ShowMenu(LC);
    ctx.Step(1);
    EXPECT_FALSE(ContentOn(GO));
}

TEST_F(MenuControllerTest, AScreenShownAgainWhileItClosesStaysOn) {
    // Next pressed within the closing time: the new level's screen keeps its content.
    menus().ShowMenu(G);
    ctx.Step(1);
    menus().ShowMenu(LE);
    ctx.StepSeconds(0.1f);
    menus().ShowMenu(G);
    // The first closing would switch G's content off 0.3 s after it began, which is 0.2 s from
    // here. Waiting a full second proves that this pending switch-off no longer acts.
    ctx.StepSeconds(1.0f);
    EXPECT_TRUE(ContentOn(G));
    EXPECT_TRUE(IsOpen(G));
    EXPECT_EQ(screens.screens.at(G)->Object().GetComponent<host::Animator>()->CurrentState(),
              host::Animator::State::Open);
}

TEST_F(MenuControllerTest, ShowingTheCurrentScreenAgainOnlyShowsItAndBroadcastsAgain) {
    menus().ShowMenu(LC);
    ctx.Step(1);
    menus().ShowMenu(LC);
    // Longer than the closing time, so a switch-off wrongly queued by the second showing would
    // have taken effect before the checks.
    ctx.StepSeconds(1.0f);
    EXPECT_TRUE(IsOpen(LC)) << "not closed: that left a blank screen";
    EXPECT_TRUE(ContentOn(LC));
    EXPECT_EQ(EventLog::menusShown, (ShownMenus{LC, LC}));
    EXPECT_EQ(menus().MenuOpenChain(), Chain{LC});
}

// Neither None nor 42 has a registered screen. Such a call must leave the open screen, the chain
// and the current menu alone, and must not be broadcast, so the log holds G only.
TEST_F(MenuControllerTest, AnUnregisteredTypeChangesNothing) {
    menus().ShowMenu(G);
    menus().ShowMenu(MenuTypes::None);
    menus().ShowMenu(static_cast<MenuTypes>(42));
    EXPECT_EQ(menus().CurrentMenu(), G);
    EXPECT_TRUE(IsOpen(G));
    EXPECT_EQ(menus().MenuOpenChain(), Chain{G});
    EXPECT_EQ(EventLog::menusShown, ShownMenus{G});
}

TEST_F(MenuControllerTest, DelayedShowingsRunInGameTimeAndCannotBeCancelled) {
    // At double speed a delay of 0.5 s passes in 0.25 s of stepping and one of 1.0 s in 0.5 s. The
    // checks fall at 0.2, 0.3 and 0.55 s, on either side of those moments.
    ctx.Scene().SetTimeScale(2.0f);
    menus().ShowMenuWithDelay(LE, 0.5f);
    menus().ShowMenuWithDelay(LC, 1.0f);
    // An immediate showing in between does not drop the two waiting ones; both still come, in the
    // order of their delays.
    menus().ShowMenu(G);
    ctx.StepSeconds(0.2f);  // 0.4 s of game time
    EXPECT_EQ(menus().CurrentMenu(), G);
    ctx.StepSeconds(0.1f);
    EXPECT_EQ(menus().CurrentMenu(), LE);
    ctx.StepSeconds(0.25f);
    EXPECT_EQ(menus().CurrentMenu(), LC);
    EXPECT_EQ(EventLog::menusShown, (ShownMenus{G, LE, LC}));
}

TEST_F(MenuControllerTest, ASecondScreenOfATypeIsLeftOutAndTheRestStillRegister) {
    auto root = std::make_unique<host::SceneObject>("More");
    std::vector<Menu*> more;
    for (MenuTypes type : {LE, LE, GO}) {
        auto& screen = root->AddChild(std::make_unique<host::SceneObject>("Screen"));
        screen.AddComponent<host::Animator>();
        more.push_back(&screen.AddComponent<Menu>());
        more.back()->menuType = type;
    }
    auto& controller = root->AddComponent<MenuController>();
    // The list has an empty slot and a second LE. The slot is passed over and the first LE keeps
    // the type, and neither stops the GO behind them from registering.
    controller.Menus = {more[0], nullptr, more[1], more[2]};
    // Registration happens on adoption, as the map is checked with no step in between. The list
    // and the menu types therefore have to be filled in before this call.
    ctx.Scene().Adopt(std::move(root));
    EXPECT_EQ(controller.MenusAssoctiations.at(LE), more[0]);
    EXPECT_EQ(controller.MenusAssoctiations.at(GO), more[2]) << "registered after the duplicate";
    EXPECT_EQ(MenuController::instance, &menus()) << "the first controller stays published";
}

TEST_F(MenuControllerTest, AStartMenuIsShownBeforeTheFirstFrameAndNoneShowsNothing) {
    // The second round reuses the type GO without a clash, because each controller keeps its own
    // map of screens.
    for (MenuTypes start : {GO, MenuTypes::None}) {
        auto root = std::make_unique<host::SceneObject>("Started");
        auto& screen = root->AddChild(std::make_unique<host::SceneObject>("Screen"));
        screen.AddComponent<host::Animator>();
        Menu& menu = screen.AddComponent<Menu>();
        menu.menuType = GO;
        auto& controller = root->AddComponent<MenuController>();
        controller.Menus = {&menu};
        controller.startMenu = start;
        ctx.Scene().Adopt(std::move(root));
        // Adoption registers the screen but does not show it yet; the start menu appears during
        // the first step.
        EXPECT_EQ(controller.CurrentMenu(), MenuTypes::None);
        ctx.Step(1);
        EXPECT_EQ(controller.CurrentMenu(), start);
    }
}

TEST_F(MenuControllerTest, SubclassesAnswerTheNamesTheirBaseRegistered) {
    auto root = std::make_unique<host::SceneObject>("End");
    root->AddChild(std::make_unique<host::SceneObject>("Content"));
    root->AddComponent<host::Animator>();
    auto& end = root->AddComponent<LevelEndMenu>();
    end.menuType = LE;
    host::SceneObject& object = ctx.Scene().Adopt(std::move(root));
    // No controller owns this screen, so the test makes the initialising call itself before
    // showing it.
    end.MenuInit();
    end.Show();
    ctx.Step(1);
    // Both names are looked up as strings on a LevelEndMenu. If a subclass lost the names its base
    // registered, Hide would not run and the content would stay on.
    end.Invoke("Hide", 0.0f);
    ctx.StepSeconds(kOpen + 0.1f);
    EXPECT_FALSE(object.Child(0).ActiveSelf()) << "Hide, then DesactivateMenuObject, by name";
}

TEST_F(MenuControllerTest, ThePrizeOpensWithConfettiAndClosesItselfFiveSecondsLater) {
    auto* prize = screens.prize->Object().GetComponent<host::Animator>();
    // The showings fall at 0.5 s and 1.5 s, and each queues its own Hide five seconds later, at
    // 5.5 s and 6.5 s. A Hide is not tied to its showing: the first one closes the pop-up although
    // the second showing has a second left.
    screens.widgets->ShowWidgetWithDelay(WidgetTypes::Prize, 0.5f);
    screens.widgets->ShowWidgetWithDelay(WidgetTypes::Prize, 1.5f);
    ctx.StepSeconds(0.45f);
    EXPECT_EQ(probe.Count("Confetti"), 0);
    ctx.StepSeconds(0.1f);
    EXPECT_EQ(probe.Count("Confetti"), 1);
    EXPECT_TRUE(prize->GetBool("IsOpen"));
    ctx.StepSeconds(1.0f);
    EXPECT_EQ(probe.Count("Confetti"), 2) << "both prizes open";
    EXPECT_EQ(menus().CurrentMenu(), MenuTypes::None) << "a pop-up changes no menu";
    ctx.StepSeconds(3.9f);  // 5.45 s
    EXPECT_TRUE(ConfettiOn());
    EXPECT_TRUE(prize->GetBool("IsOpen"));
    ctx.StepSeconds(0.1f);  // the first showing's Hide
    EXPECT_FALSE(ConfettiOn());
    EXPECT_FALSE(prize->GetBool("IsOpen"));
    // Opened again by hand, it closes at 6.5 s by the second showing's Hide.
    screens.widgets->ShowWidget(WidgetTypes::Prize);
    ctx.StepSeconds(0.85f);  // 6.45 s
    EXPECT_TRUE(prize->GetBool("IsOpen"));
    ctx.StepSeconds(0.1f);
    EXPECT_FALSE(prize->GetBool("IsOpen"));
    // Waits out the closing animation, since the content is switched off only after it.
    ctx.StepSeconds(kOpen + 0.1f);
    EXPECT_FALSE(screens.prize->Object().Child(0).ActiveSelf());
}

// A locked button on a screen of a canvas, pressed by touches: one press per showing.
TEST_F(MenuControllerTest, ALockedButtonTakesOnePressPerShowingOfItsScreen) {
    auto canvas = std::make_unique<host::SceneObject>("Canvas");
    canvas->AddComponent<host::UiCanvas>();
    auto& screenObject = canvas->AddChild(std::make_unique<host::SceneObject>("Screen"));
    auto& animator = screenObject.AddComponent<host::Animator>();
    animator.openDuration = animator.closeDuration = kOpen;
    auto& screen = screenObject.AddComponent<Menu>();
    auto& content = screenObject.AddChild(std::make_unique<host::SceneObject>("Content"));
    auto& buttonObject = content.AddChild(std::make_unique<host::SceneObject>("Button"));
    // The press is aimed at the middle of this rectangle, so the button needs a size to be found
    // on screen.
    buttonObject.AddComponent<host::UiRect>().size = {400, 200};
    auto& button = buttonObject.AddComponent<host::Button>();
    buttonObject.AddComponent<ButtonMulticlickLocker>();
    ctx.Scene().Adopt(std::move(canvas));
    int presses = 0;
    button.AddListener([&] { ++presses; });
    // This screen belongs to no controller either, so it is initialised and shown directly.
    screen.MenuInit();

    screen.Show();
    // PressButton first steps 0.5 s, more than the 0.3 s opening, so the touch meets a fully open
    // screen.
    testing::PressButton(ctx, "Canvas/Screen/Content/Button");
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(button.Interactable());
    testing::PressButton(ctx, "Canvas/Screen/Content/Button");
    EXPECT_EQ(presses, 1) << "a second press while the screen stays does nothing";

    screen.Hide();
    ctx.StepSeconds(kOpen + 0.1f);
    ASSERT_FALSE(content.ActiveSelf());
    screen.Show();
    EXPECT_TRUE(button.Interactable()) << "open again on the new showing";
    testing::PressButton(ctx, "Canvas/Screen/Content/Button");
    EXPECT_EQ(presses, 2);

    // Shown again before it had closed: a new showing all the same.
    screen.Hide();
    // Two frames are far less than the closing time, so the content never goes off. The lock must
    // therefore open on the showing itself and not on the content being switched on again.
    ctx.Step(2);
    ASSERT_TRUE(content.ActiveSelf());
    screen.Show();
    EXPECT_TRUE(button.Interactable());
    testing::PressButton(ctx, "Canvas/Screen/Content/Button");
    EXPECT_EQ(presses, 3);
}

TEST_F(MenuControllerTest, NavigationButtonsOpenAndGoBack) {
    auto& nav = ctx.Create("Nav").AddComponent<MenuNavigationButton>();
    nav.menuToNavigation = LE;
    menus().ShowMenu(LC);
    nav.OpenMenu();
    EXPECT_EQ(menus().CurrentMenu(), LE);
    // Going back relies on the chain: LE was opened on top of LC, so closing it shows LC again.
    nav.CloseMenu();
    EXPECT_EQ(menus().CurrentMenu(), LC);

    auto& back = ctx.Create("Back").AddComponent<ToLevelChoiceButton>();
    menus().ShowMenu(LE);
    effects->ShowConfetti();
    // Without this the later check that the confetti is gone would pass even if it had never
    // appeared.
    ASSERT_TRUE(ConfettiOn());
    back.BackToLevelChoice();
    ctx.Step(1);
    EXPECT_EQ(menus().CurrentMenu(), LC);
    EXPECT_FALSE(ConfettiOn()) << "the level end's confetti goes with it";
}

}  // namespace
}  // namespace game
