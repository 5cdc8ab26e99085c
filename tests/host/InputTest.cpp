/*
 * Feeds touches into Input and checks, frame by frame, which fingers it reports and in which
 * phase. The first tests script touches on a HeadlessContext, call Step() and read the scene's
 * Input back. The later ones build SDL events by hand and hand them to an SdlTouchSource, which is
 * read through an Input after BeginFrame() or drained directly with Collect(). In each case the
 * touches go in before the step or BeginFrame() that should show them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/input/Input.h"
#include "host/platform/SdlTouchSource.h"
#include "host/testing/HeadlessContext.h"

namespace host::test {
namespace {

// What the game sees of each touch in one frame, e.g. "0:Began" or "" for no touch.
std::string Seen(const Input& input) {
    // Indexed by the integer value of TouchPhase, so the order here must match the enum, and a
    // phase added there needs a name here or the lookup runs past the array.
    static const char* const kPhases[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
    std::string out;
    for (int i = 0; i < input.TouchCount(); ++i) {
        const Touch& t = input.GetTouch(i);
        out +=
            (i ? " " : "") + std::to_string(t.fingerId) + ":" + kPhases[static_cast<int>(t.phase)];
    }
    return out;
}

// Runs `script(frame)` before each frame and collects what each frame saw.
std::vector<std::string> Frames(int count,
                                const std::function<void(ScriptedTouches&, int)>& script) {
    // A new context for each call, so a finger still down at the end of one case cannot leak into
    // the next.
    HeadlessContext ctx;
    std::vector<std::string> seen;
    // Frames count from 1, so what the script does at frame 4 shows up in seen[3].
    for (int frame = 1; frame <= count; ++frame) {
        script(ctx.Touches(), frame);
        ctx.Step();
        seen.push_back(Seen(ctx.Scene().Input()));
    }
    return seen;
}

TEST(Input, TouchPhasesOverFrames) {
    using Script = std::function<void(ScriptedTouches&, int)>;
    struct Case {
        std::string name;
        Script script;
        // Also sets how many frames run; a trailing "" checks that the touch is gone after its
        // Ended frame.
        std::vector<std::string> frames;
    };
    const glm::vec2 p{100, 200}, q{300, 400};
    const std::vector<Case> cases = {
        {"tap",
         [&](ScriptedTouches& s, int f) {
             if (f == 1)
                 s.Tap(p);
         },
         {"0:Began", "0:Ended", "", ""}},
        {"held then moved then lifted",
         [&](ScriptedTouches& s, int f) {
             // Nothing is sent in frames 2, 3 and 5, so the held finger must read Stationary
             // there, and Moved lasts for frame 4 alone.
             if (f == 1)
                 s.Down(p);
             if (f == 4)
                 s.Move(q);
             if (f == 6)
                 s.Up();
         },
         {"0:Began", "0:Stationary", "0:Stationary", "0:Moved", "0:Stationary", "0:Ended", ""}},
        {"two fingers",
         [&](ScriptedTouches& s, int f) {
             if (f == 1) {
                 s.Down(p, 0);
                 s.Down(q, 1);
             }
             // Finger 1 stays down, so in frame 4 it is the only touch left and keeps its id
             // although it is now at index 0.
             if (f == 3)
                 s.Up(0);
         },
         {"0:Began 1:Began", "0:Stationary 1:Stationary", "0:Ended 1:Stationary", "1:Stationary"}},
        {"down and up between two frames",
         [&](ScriptedTouches& s, int f) {
             // Both arrive before the same step, yet Began must still get a frame of its own,
             // which pushes Ended to frame 2.
             if (f == 1) {
                 s.Down(p);
                 s.Up();
             }
         },
         {"0:Began", "0:Ended", ""}},
        {"two quick taps of one finger",
         [&](ScriptedTouches& s, int f) {
             // The second down comes in frame 2, which already shows the first tap's Ended, so the
             // second tap is seen in frames 3 and 4.
             if (f == 1 || f == 2) {
                 s.Down(p);
                 s.Up();
             }
         },
         {"0:Began", "0:Ended", "0:Began", "0:Ended", ""}},
        {"taps on consecutive frames",
         [&](ScriptedTouches& s, int f) {
             if (f == 1 || f == 2)
                 s.Tap(p);
         },
         {"0:Began", "0:Ended", "0:Began", "0:Ended", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Frames(static_cast<int>(c.frames.size()), c.script), c.frames);
    }
}

TEST(Input, TouchCarriesItsPosition) {
    HeadlessContext ctx;
    const Input& input = ctx.Scene().Input();
    ctx.Touches().Down({10, 20}, 3);
    ctx.Step();
    // Stops the test here if there is no touch, as the checks below read index 0.
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 3);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(10, 20));
    ctx.Touches().Move({30, 40}, 3);
    ctx.Step();
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(30, 40));
    // The up is given no position, so the ended touch has to keep {30, 40} from the move.
    ctx.Touches().Up(3);
    ctx.Step();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(30, 40)) << "lifted where it last was";
}

}  // namespace
}  // namespace host::test

namespace host::test {
namespace {

// SDL gives finger positions as fractions of the window from 0 to 1, so 0.5 is its middle, while
// mouse positions are in window coordinates.
SDL_Event FingerEvent(Uint32 type, SDL_FingerID finger) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = finger;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.5f;
    return e;
}

SDL_Event MouseButton(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 10;
    return e;
}

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// A finger or the mouse held while the window loses the focus or is hidden never gets its up:
// it is cancelled then, so the next single touch is a throw again.
TEST(Input, TouchesThePlatformStopsReportingAreCancelled) {
    for (const Uint8 what :
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED}) {
        for (const bool mouse : {false, true}) {
            SCOPED_TRACE(std::to_string(what) + (mouse ? " mouse" : " finger"));
            SdlTouchSource source;
            Input input;
            input.SetSource(&source);
            auto handle = [&](const SDL_Event& e) { source.Handle(e, {100, 200}, {100, 200}); };
            handle(mouse ? MouseButton(SDL_MOUSEBUTTONDOWN) : FingerEvent(SDL_FINGERDOWN, 7));
            input.BeginFrame();
            // The mouse is reported as finger -1, while a real finger keeps its SDL id.
            const std::string held = mouse ? "-1" : "7";
            EXPECT_EQ(Seen(input), held + ":Began");
            input.BeginFrame();
            EXPECT_EQ(Seen(input), held + ":Stationary");
            handle(WindowEvent(what));
            input.BeginFrame();
            EXPECT_EQ(Seen(input), held + ":Canceled");
            // Back again: a tap is the one touch on the screen.
            handle(FingerEvent(SDL_FINGERDOWN, 8));
            // Seeing finger 8 alone also shows that the cancelled touch lasted just one frame.
            input.BeginFrame();
            EXPECT_EQ(Seen(input), "8:Began");
            // The lost up, should it come late after all, changes nothing.
            handle(mouse ? MouseButton(SDL_MOUSEBUTTONUP) : FingerEvent(SDL_FINGERUP, 7));
            input.BeginFrame();
            EXPECT_EQ(Seen(input), "8:Stationary");
        }
    }
}

// Focus moving away with nothing held cancels nothing.
TEST(Input, FocusLostWithNothingHeldReportsNothing) {
    SdlTouchSource source;
    source.Handle(FingerEvent(SDL_FINGERDOWN, 3), {100, 200}, {100, 200});
    source.Handle(FingerEvent(SDL_FINGERUP, 3), {100, 200}, {100, 200});
    source.Handle(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), {100, 200}, {100, 200});
    std::vector<TouchEvent> events;
    source.Collect(events);
    // Only the down and the up are waiting: the finger was already lifted when the focus went,
    // even though nothing had been collected yet.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, TouchEvent::Kind::Up);
}

}  // namespace
}  // namespace host::test
