/*
 * Checks the game's events: each keeps an ordered list of handlers, a handler being a receiver
 * with a function, and raising it calls them in turn. The test receivers write their names into
 * one shared log, so comparing the log after a raise shows who ran and in what order. The lists
 * are global, so they are emptied around each test. Later tests change the list or kill a receiver
 * in the middle of a raise, which works on a snapshot, and the last one subscribes, unsubscribes
 * and raises from several threads.
 */
#include "rules/EventController.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace game {
namespace {

using Log = std::vector<std::string>;

// Appends its name to a shared log, so one log shows which receivers ran and in what order.
struct Recorder {
    // Not owned. In the fixture the log is declared before the recorders that point at it, and so
    // outlives them.
    Log* log;
    std::string name;

    void OnEvent() { log->push_back(name); }
    void OnOther() { log->push_back(name + ".other"); }
    // A const method must be accepted as a handler too; the suffixes tell apart which function of
    // one receiver ran.
    void OnInspect() const { log->push_back(name + ".const"); }
};

// A free function subscribed together with a receiver gets that receiver as its argument.
void RecordFree(Recorder& recorder) {
    recorder.log->push_back(recorder.name + ".free");
}

// A receiver with IsAlive, which an event asks before each call. Recorder has no such method and
// is simply called.
struct Component {
    Log* log;
    std::string name;
    bool alive = true;

    bool IsAlive() const { return alive; }
    void OnEvent() { log->push_back(name); }
};

struct Base {
    virtual ~Base() = default;
    virtual void OnVirtual() {}
};
// On a Derived object, pointers to Base::OnVirtual and to Derived::OnVirtual both end in this
// override, yet they count as two different handlers.
struct Derived : Base {
    void OnVirtual() override {}
};

// A free function without a receiver has nowhere of its own to record a call, so the last height
// goes here.
float gLastFreeHeight = 0.0f;
void FreeHeight(float height) {
    gLastFreeHeight = height;
}
// Only compared, never subscribed: it has the signature of FreeHeight but is another function.
void OtherFreeHeight(float) {}

class EventControllerTest : public ::testing::Test {
protected:
    // Reset before and after: the handlers point into this fixture, and one left in a global list
    // would be called on a destroyed object by a later raise.
    void SetUp() override { EventController::ResetForTests(); }
    void TearDown() override { EventController::ResetForTests(); }

    Log log;
    Recorder a{&log, "A"};
    Recorder b{&log, "B"};
    Recorder c{&log, "C"};

    // Raises LevelStart and returns what ran, clearing the log for the next raise.
    Log RaiseLevelStart() {
        // Drops what a raise made outside this helper may have left, so the result holds this
        // raise alone.
        log.clear();
        EventController::LevelStart_Call();
        Log ran = log;
        log.clear();
        return ran;
    }
};

// An event without handlers can be raised freely, whether its list was never filled or has become
// empty again.
TEST_F(EventControllerTest, RaisingWithNoHandlersDoesNothing) {
    EXPECT_EQ(EventController::UpKonveier().Count(), 0u);
    EventController::UpKonveier_Call(1.0f);
    EventController::LevelStart_Call();
    EventController::LevelEnd_Call();
    EventController::OnMenuShow_Call(MenuTypes::Game);
    EventController::OnWidgetShow_Call(WidgetTypes::Prize);

    // A list emptied by unsubscribing behaves like one never filled.
    EventController::LevelStart().Subscribe(&a, &Recorder::OnEvent);
    EventController::LevelStart().Unsubscribe(&a, &Recorder::OnEvent);
    EXPECT_EQ(EventController::LevelStart().Count(), 0u);
    EXPECT_TRUE(RaiseLevelStart().empty());
}

TEST_F(EventControllerTest, CallsHandlersInSubscriptionOrder) {
    auto& event = EventController::LevelStart();
    // C goes first, so that an order by name or by address would differ from the order of
    // subscription.
    event.Subscribe(&c, &Recorder::OnEvent);
    event.Subscribe(&a, &Recorder::OnEvent);
    event.Subscribe(&b, &RecordFree);
    event.Subscribe(&b, &Recorder::OnEvent);

    EXPECT_EQ(RaiseLevelStart(), (Log{"C", "A", "B.free", "B"}));
    // Raising does not consume the list.
    EXPECT_EQ(RaiseLevelStart(), (Log{"C", "A", "B.free", "B"}));
}

// Removal needs both halves of the pair to match, in the list of the same event. Each attempt here
// gets one of them wrong and must change nothing.
TEST_F(EventControllerTest, UnsubscribingAnAbsentHandlerLeavesTheListAsItWas) {
    auto& event = EventController::LevelStart();
    event.Unsubscribe(&a, &Recorder::OnEvent);  // on an empty list
    event.Subscribe(&a, &Recorder::OnEvent);
    event.Subscribe(&b, &Recorder::OnEvent);

    event.Unsubscribe(&c, &Recorder::OnEvent);  // receiver never subscribed
    event.Unsubscribe(&a, &Recorder::OnOther);  // subscribed receiver, other method
    event.Unsubscribe(&a, &RecordFree);         // subscribed receiver, free function
    EventController::LevelEnd().Unsubscribe(&a, &Recorder::OnEvent);  // other event

    EXPECT_EQ(event.Count(), 2u);
    EXPECT_EQ(RaiseLevelStart(), (Log{"A", "B"}));
}

// The list does not merge duplicates: two subscriptions mean two calls, and each Unsubscribe takes
// away one.
TEST_F(EventControllerTest, SameHandlerTwiceIsCalledTwiceAndRemovedOneAtATime) {
    auto& event = EventController::LevelStart();
    event.Subscribe(&a, &Recorder::OnEvent);
    event.Subscribe(&a, &Recorder::OnEvent);
    EXPECT_EQ(RaiseLevelStart(), (Log{"A", "A"}));

    event.Unsubscribe(&a, &Recorder::OnEvent);
    EXPECT_EQ(RaiseLevelStart(), (Log{"A"}));

    event.Unsubscribe(&a, &Recorder::OnEvent);
    // Both entries are gone by now, so this third removal finds nothing and is harmless.
    event.Unsubscribe(&a, &Recorder::OnEvent);
    EXPECT_TRUE(RaiseLevelStart().empty());
}

// With A, B, A in the list, the search runs from the end: one removal leaves A, B and the next
// leaves B.
TEST_F(EventControllerTest, UnsubscribeRemovesTheLastEqualEntry) {
    auto& event = EventController::LevelStart();
    event.Subscribe(&a, &Recorder::OnEvent);
    event.Subscribe(&b, &Recorder::OnEvent);
    event.Subscribe(&a, &Recorder::OnEvent);
    EXPECT_EQ(RaiseLevelStart(), (Log{"A", "B", "A"}));

    // Removing the first A instead would leave B before A.
    event.Unsubscribe(&a, &Recorder::OnEvent);
    EXPECT_EQ(RaiseLevelStart(), (Log{"A", "B"}));

    event.Unsubscribe(&a, &Recorder::OnEvent);
    EXPECT_EQ(RaiseLevelStart(), (Log{"B"}));
}

// One receiver may hold several subscriptions, and removing one function leaves its others in
// place and in order.
TEST_F(EventControllerTest, MethodsOfOneReceiverAreSeparateHandlers) {
    auto& event = EventController::LevelStart();
    event.Subscribe(&a, &Recorder::OnEvent);
    event.Subscribe(&a, &Recorder::OnOther);
    event.Subscribe(&a, &RecordFree);

    event.Unsubscribe(&a, &Recorder::OnEvent);
    EXPECT_EQ(RaiseLevelStart(), (Log{"A.other", "A.free"}));
    event.Unsubscribe(&a, &RecordFree);
    EXPECT_EQ(RaiseLevelStart(), (Log{"A.other"}));
}

// Handlers are compared by value, which is what lets Unsubscribe find an entry from a newly built
// pair. Constness of the receiver pointer does not matter, while a virtual method and its override
// differ even on the same object.
TEST_F(EventControllerTest, HandlerIdentityIsReceiverAndFunction) {
    using Handler = Event<>::Handler;
    using HeightHandler = Event<float>::Handler;
    const Recorder& constA = a;
    Derived derived;

    struct Case {
        const char* name;
        bool equal;
        // Worked out while the table is built, so the loop only compares it with the expectation
        // and names the failing case.
        bool actual;
    };
    const Case cases[] = {
        {"same member", true, Handler(&a, &Recorder::OnEvent) == Handler(&a, &Recorder::OnEvent)},
        {"other receiver", false,
         Handler(&a, &Recorder::OnEvent) == Handler(&b, &Recorder::OnEvent)},
        {"other method", false, Handler(&a, &Recorder::OnEvent) == Handler(&a, &Recorder::OnOther)},
        {"same const member", true,
         Handler(&constA, &Recorder::OnInspect) == Handler(&a, &Recorder::OnInspect)},
        {"same virtual member", true,
         Handler(&derived, &Base::OnVirtual) == Handler(&derived, &Base::OnVirtual)},
        {"virtual vs override", false,
         Handler(&derived, &Base::OnVirtual) == Handler(&derived, &Derived::OnVirtual)},
        {"same free with receiver", true, Handler(&a, &RecordFree) == Handler(&a, &RecordFree)},
        {"free vs member", false, Handler(&a, &RecordFree) == Handler(&a, &Recorder::OnEvent)},
        {"same free", true, HeightHandler(&FreeHeight) == HeightHandler(&FreeHeight)},
        {"other free", false, HeightHandler(&FreeHeight) == HeightHandler(&OtherFreeHeight)},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(test.actual, test.equal) << test.name;
    }

    // A handler built anew from the pair removes the earlier subscription.
    auto& event = EventController::LevelStart();
    const Handler subscribed(&a, &Recorder::OnEvent);
    event.Subscribe(subscribed);
    // Not the object that was subscribed but an equal one, which must be enough.
    event.Unsubscribe(Handler(&a, &Recorder::OnEvent));
    EXPECT_EQ(event.Count(), 0u);
}

// One listener subscribes to all five events and keeps a separate record for each, so a value
// delivered to the wrong list shows up as an extra entry or count.
TEST_F(EventControllerTest, EachEventPassesItsArgumentToItsOwnHandlers) {
    struct Listener {
        std::vector<float> heights;
        std::vector<MenuTypes> menus;
        std::vector<WidgetTypes> widgets;
        int starts = 0;
        int ends = 0;

        void OnUp(float height) { heights.push_back(height); }
        void OnMenu(MenuTypes menu) { menus.push_back(menu); }
        void OnWidget(WidgetTypes widget) { widgets.push_back(widget); }
        void OnStart() { ++starts; }
        void OnEnd() { ++ends; }
    } listener;
    EventController::UpKonveier().Subscribe(&listener, &Listener::OnUp);
    // Shares the event with the listener above, so both kinds of handler must receive the same
    // height.
    EventController::UpKonveier().Subscribe(&FreeHeight);
    EventController::OnMenuShow().Subscribe(&listener, &Listener::OnMenu);
    EventController::OnWidgetShow().Subscribe(&listener, &Listener::OnWidget);
    EventController::LevelStart().Subscribe(&listener, &Listener::OnStart);
    EventController::LevelEnd().Subscribe(&listener, &Listener::OnEnd);

    EventController::UpKonveier_Call(12.5f);
    EventController::UpKonveier_Call(-3.25f);
    EXPECT_EQ(listener.heights, (std::vector<float>{12.5f, -3.25f}));
    // Holds the height of the last raise only, as each call overwrites it.
    EXPECT_EQ(gLastFreeHeight, -3.25f);

    // None is among them: the event passes on every value as it is and does not filter.
    const std::vector<MenuTypes> menus = {MenuTypes::LevelChoice, MenuTypes::Game,
                                          MenuTypes::GameOver, MenuTypes::LevelEnd,
                                          MenuTypes::None};
    for (MenuTypes menu : menus) {
        EventController::OnMenuShow_Call(menu);
    }
    EXPECT_EQ(listener.menus, menus);

    EventController::OnWidgetShow_Call(WidgetTypes::Prize);
    EXPECT_EQ(listener.widgets, (std::vector<WidgetTypes>{WidgetTypes::Prize}));

    // The two argument-less events must not share a list.
    EventController::LevelStart_Call();
    EXPECT_EQ(listener.starts, 1);
    EXPECT_EQ(listener.ends, 0);
    EventController::LevelEnd_Call();
    EventController::LevelEnd_Call();
    EXPECT_EQ(listener.starts, 1);
    EXPECT_EQ(listener.ends, 2);
    // The later raises must not have reached the lists checked earlier.
    EXPECT_EQ(listener.heights.size(), 2u);
    EXPECT_EQ(listener.menus.size(), menus.size());
}

// Changes the LevelStart list from inside a raise.
struct Mutator {
    Log* log;
    Recorder* target;
    bool subscribe;
    // Limits the change to the first call. Otherwise every raise would subscribe the target once
    // more.
    bool done = false;

    void OnEvent() {
        log->push_back("M");
        if (done) {
            return;
        }
        done = true;
        if (subscribe) {
            EventController::LevelStart().Subscribe(target, &Recorder::OnEvent);
        } else {
            EventController::LevelStart().Unsubscribe(target, &Recorder::OnEvent);
        }
    }
    // Removes its own entry and uses neither target nor subscribe, so a null target is fine for
    // it.
    void Unsubscribe() {
        log->push_back("M");
        EventController::LevelStart().Unsubscribe(this, &Mutator::Unsubscribe);
    }
};

// The first raise runs over the list as it was when it began, M alone; B joins from the second.
TEST_F(EventControllerTest, SubscribingDuringARaiseTakesEffectFromTheNextRaise) {
    Mutator mutator{&log, &b, true};
    EventController::LevelStart().Subscribe(&mutator, &Mutator::OnEvent);

    EXPECT_EQ(RaiseLevelStart(), (Log{"M"}));
    EXPECT_EQ(RaiseLevelStart(), (Log{"M", "B"}));
}

// B is removed while M runs, but it is already in the snapshot and is called one last time.
TEST_F(EventControllerTest, UnsubscribingDuringARaiseTakesEffectFromTheNextRaise) {
    auto& event = EventController::LevelStart();
    Mutator mutator{&log, &b, false};
    event.Subscribe(&mutator, &Mutator::OnEvent);
    event.Subscribe(&b, &Recorder::OnEvent);
    EXPECT_EQ(RaiseLevelStart(), (Log{"M", "B"}));
    EXPECT_EQ(RaiseLevelStart(), (Log{"M"}));

    // A handler removing itself still lets the rest of the snapshot run.
    event.Clear();
    // It subscribes first, so its removal happens before A has had its turn and could make a live
    // loop skip A.
    Mutator self{&log, nullptr, false};
    event.Subscribe(&self, &Mutator::Unsubscribe);
    event.Subscribe(&a, &Recorder::OnEvent);
    EXPECT_EQ(RaiseLevelStart(), (Log{"M", "A"}));
    EXPECT_EQ(RaiseLevelStart(), (Log{"A"}));
}

// Death works at once, unlike unsubscribing: a receiver that dies during a raise is not called
// even though the snapshot still holds it.
TEST_F(EventControllerTest, DeadReceiversAreSkipped) {
    struct Killer {
        Component* victim;
        void OnEvent() { victim->alive = false; }
    };
    Component first{&log, "first"};
    Component second{&log, "second"};
    Killer killer{&second};
    auto& event = EventController::LevelStart();
    event.Subscribe(&first, &Component::OnEvent);
    // Placed between the two components, so that second dies after first has run but before its
    // own turn.
    event.Subscribe(&killer, &Killer::OnEvent);
    event.Subscribe(&second, &Component::OnEvent);

    // second is in the snapshot being raised when it dies.
    EXPECT_EQ(RaiseLevelStart(), (Log{"first"}));

    // Checked on every call, not once at subscription.
    first.alive = false;
    second.alive = true;
    // Left subscribed, the killer would run before second and mark it dead again.
    event.Unsubscribe(&killer, &Killer::OnEvent);
    EXPECT_EQ(RaiseLevelStart(), (Log{"second"}));
}

// Four threads add 200 handlers each while another thread keeps raising. A change overwritten by a
// simultaneous one would leave fewer than 800 entries.
TEST_F(EventControllerTest, ConcurrentChangesAreNotLost) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::atomic<int> calls{0};
    struct Counter {
        std::atomic<int>* calls;
        // Relaxed order is enough, because only the total matters and no other data is published
        // through it.
        void OnEvent() { calls->fetch_add(1, std::memory_order_relaxed); }
    };
    // Filled to its final size before any address is taken, as the handlers and threads keep
    // pointers to its elements.
    std::vector<Counter> counters(kThreads, Counter{&calls});
    auto& event = EventController::LevelStart();

    std::atomic<bool> stop{false};
    std::atomic<bool> shrank{false};
    // Raises meanwhile: every snapshot it sees is a whole list, and lists only grow here.
    std::thread raiser([&] {
        int previous = 0;
        while (!stop.load()) {
            // The raiser is the only thread calling the handlers in this phase, so after the reset
            // the count equals the length of the snapshot just raised.
            calls.store(0);
            event.Raise();
            const int now = calls.load();
            if (now < previous) {
                shrank = true;
            }
            previous = now;
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The pointer is captured by value, since t changes while the threads run. Each writer has
        // its own counter and so later removes only its own entries.
        writers.emplace_back([&event, counter = &counters[static_cast<std::size_t>(t)]] {
            for (int i = 0; i < kPerThread; ++i) {
                event.Subscribe(counter, &Counter::OnEvent);
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    // The raiser is stopped and joined before anything is unsubscribed; otherwise the shrinking
    // list would set shrank.
    stop = true;
    raiser.join();
    EXPECT_FALSE(shrank);
    EXPECT_EQ(event.Count(), static_cast<std::size_t>(kThreads * kPerThread));

    // The joined threads are dropped so that the vector can hold the second round.
    writers.clear();
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&event, counter = &counters[static_cast<std::size_t>(t)]] {
            // Each thread removes 100 of its 200 entries, which leaves 4 * 100 = 400 handlers for
            // the final raise.
            for (int i = 0; i < kPerThread / 2; ++i) {
                event.Unsubscribe(counter, &Counter::OnEvent);
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    // Clears the count left by the raiser's last round.
    calls.store(0);
    EventController::LevelStart_Call();
    EXPECT_EQ(calls.load(), kThreads * kPerThread / 2);
}

}  // namespace
}  // namespace game
