// The conveyor: draw list and draw rules, timing of throws, the belt's motion and piece names.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "PieceScene.h"

namespace game::test {
namespace {

using T = ObjectTypes;

// Adds nothing to the base fixture; it exists because TEST_F takes the suite name from a fixture
// class.
class Conveyor : public PieceScene {};

// Half length of the track for the fixture's camera: view half width × 1.8 / 2.3.
float HalfTrack(const host::Camera& camera) {
    // Orthographic size is half the view height, so multiplying by the aspect gives half the
    // width. With size 5 and aspect 0.5 that is 2.5, and the track reaches about 1.957 to each
    // side.
    return camera.OrthographicSize() * camera.Aspect() * 1.8f / 2.3f;
}

TEST_F(Conveyor, DrawListRepeatsEachTypeByItsChanceInRecordOrderAndIsRebuiltEachRun) {
    // A chance is the number of copies in the draw list, so this gives one BankIron and three
    // Pans; zero and negative chances add no entry.
    SetLevel({{T::BankIron, 1}, {T::Pan, 3}, {T::Sword, 0}, {T::Coffee, -2}});
    conveyor->RunTransporter();
    EXPECT_EQ(conveyor->_objectList, (std::vector<T>{T::BankIron, T::Pan, T::Pan, T::Pan}));

    conveyor->StopTransporter();
    // Coffee is listed twice on purpose: the records are not merged, so its third copy comes after
    // Beer. Nothing of the first run's list may remain.
    SetLevel({{T::Coffee, 2}, {T::Beer, 1}, {T::Coffee, 1}});
    conveyor->RunTransporter();
    EXPECT_EQ(conveyor->_objectList, (std::vector<T>{T::Coffee, T::Coffee, T::Beer, T::Coffee}));
}

TEST_F(Conveyor, NoChainSawOrDynamiteAmongTheFirstFivePieces) {
    // 100 of the 102 entries are specials, so a draw that ignored the early rule would almost
    // surely show one at once. The last argument is the belt speed; the throw delay is 1.3 s
    // divided by it, about 0.02 s here, which keeps long sequences short.
    SetLevel({{T::ChainSaw, 50}, {T::Dinamit, 50}, {T::BankIron, 1}, {T::Pan, 1}}, 60.0f);
    conveyor->RunTransporter();
    const std::vector<T> pieces = NextPieces(6);
    ASSERT_EQ(pieces.size(), 6u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(pieces[i] == T::BankIron || pieces[i] == T::Pan) << "piece " << i;
    }
    // From the sixth on the specials are allowed, and with these chances almost certain.
    EXPECT_TRUE(pieces[5] == T::ChainSaw || pieces[5] == T::Dinamit);
}

TEST_F(Conveyor, TwoEqualTypesInARowAreAllowedAThirdIsRedrawn) {
    SetLevel({{T::Pan, 1}, {T::Sword, 1}}, 60.0f);
    conveyor->RunTransporter();
    const std::vector<T> pieces = NextPieces(80);
    ASSERT_EQ(pieces.size(), 80u);
    int pairs = 0;
    for (size_t i = 1; i < pieces.size(); ++i) {
        // Counts neighbours of equal type. Three in a row would count as two pairs, but the check
        // below rules that out.
        pairs += pieces[i] == pieces[i - 1] ? 1 : 0;
        if (i >= 2) {
            EXPECT_FALSE(pieces[i] == pieces[i - 1] && pieces[i] == pieces[i - 2])
                << "third equal type in a row at piece " << i;
        }
    }
    // Guards against a draw that forbids repeats altogether. With two equally likely types and a
    // forced change after each pair, about a third of the 79 neighbours match, some 26, so 5
    // leaves wide room for chance.
    EXPECT_GT(pairs, 5) << "pairs must still come";
}

TEST_F(Conveyor, FirstBankIronOfARunCountsAsARepeatSoTheSecondIsNotBankIron) {
    SetLevel({{T::BankIron, 1}, {T::Pan, 1}}, 60.0f);
    int runsStartingWithBankIron = 0;
    // The first piece is random, so several runs are needed to get enough that open with BankIron.
    for (int run = 0; run < 16; ++run) {
        conveyor->RunTransporter();
        const std::vector<T> pieces = NextPieces(2);
        ASSERT_EQ(pieces.size(), 2u);
        if (pieces[0] == T::BankIron) {
            ++runsStartingWithBankIron;
            // A run starts with BankIron as its previous type, so a first BankIron is already the
            // second in a row. Another would be the third and is redrawn, which leaves Pan as the
            // sole choice.
            EXPECT_EQ(pieces[1], T::Pan) << "run " << run;
        }
        conveyor->StopTransporter();
        EventController::LevelEnd_Call();
        ctx.Step();
    }
    // Without this the check inside the branch could pass by not running at all. About 8 of the 16
    // runs should open with BankIron.
    EXPECT_GT(runsStartingWithBankIron, 2);
}

// Lists in which every entry is rejected must not hang the draw: it falls back to an entry
// that breaks only the no-third-in-a-row rule, else to the first entry, and with no entries
// to the previous type (BankIron at the start of a run).
struct DegenerateCase {
    // Becomes the suffix of the test name, so it must be unique and hold nothing but letters,
    // digits or underscores.
    const char* name;
    std::vector<LevelObject> level;
    // The expected sequence from the start of the run; its length also sets how many pieces the
    // test asks for.
    std::vector<T> pieces;
};

// GoogleTest finds this overload through the parameter's namespace; without it a failing case
// would be printed as raw bytes.
void PrintTo(const DegenerateCase& c, std::ostream* os) {
    *os << c.name;
}

class ConveyorDegenerateList : public PieceScene,
                               public ::testing::WithParamInterface<DegenerateCase> {};

TEST_P(ConveyorDegenerateList, DrawEndsWithTheFallback) {
    SetLevel(GetParam().level, 60.0f);
    conveyor->RunTransporter();
    EXPECT_EQ(NextPieces(static_cast<int>(GetParam().pieces.size())), GetParam().pieces);
}

// In RepeatOrTooEarly the third to fifth draws find Pan breaking the repeat rule and ChainSaw
// coming too early; Pan wins because it breaks the repeat rule alone, and listing ChainSaw first
// does not change that. In OnlySpecialsEarly both entries are too early, so the first one,
// ChainSaw, is taken five times. At the sixth piece both are allowed, ChainSaw would be a repeat,
// and Dinamit follows.
INSTANTIATE_TEST_SUITE_P(
    Lists, ConveyorDegenerateList,
    ::testing::Values(
        DegenerateCase{"Empty", {}, {T::BankIron, T::BankIron, T::BankIron}},
        DegenerateCase{"OnlyZeroChances", {{T::Pan, 0}}, {T::BankIron, T::BankIron}},
        DegenerateCase{"SingleType", {{T::BankIron, 1}}, {T::BankIron, T::BankIron, T::BankIron}},
        DegenerateCase{"SingleTypeAfterTwo", {{T::Pan, 2}}, {T::Pan, T::Pan, T::Pan, T::Pan}},
        // Until the sixth piece the saw is out; then it is the only way to avoid a third Pan.
        DegenerateCase{"RepeatOrTooEarly",
                       {{T::Pan, 1}, {T::ChainSaw, 5}},
                       {T::Pan, T::Pan, T::Pan, T::Pan, T::Pan, T::ChainSaw}},
        DegenerateCase{"TooEarlyListedFirst",
                       {{T::ChainSaw, 5}, {T::Pan, 1}},
                       {T::Pan, T::Pan, T::Pan, T::Pan, T::Pan, T::ChainSaw}},
        DegenerateCase{
            "OnlySpecialsEarly",
            {{T::ChainSaw, 1}, {T::Dinamit, 1}},
            {T::ChainSaw, T::ChainSaw, T::ChainSaw, T::ChainSaw, T::ChainSaw, T::Dinamit}}),
    [](const auto& info) { return std::string(info.param.name); });

// The two frame counts bracket the delay of 1.3 s / speed at 60 frames per second. Speed 1 gives
// 78 frames, between 75 and 80; speed 2 gives 39, between 36 and 42; speed 0.5 gives 156, between
// 153 and 158.
struct ThrowDelayCase {
    float transporterSpeed;
    int framesTooEarly;  // a throw request after these frames is ignored
    // Counted from the start of the run, not from the early request.
    int framesInTime;    // after these it throws
};

void PrintTo(const ThrowDelayCase& c, std::ostream* os) {
    *os << "speed " << c.transporterSpeed;
}

class ConveyorThrowDelay : public PieceScene,
                           public ::testing::WithParamInterface<ThrowDelayCase> {};

TEST_P(ConveyorThrowDelay, TapTooEarlyDoesNothingAfterTheDelayItThrows) {
    const ThrowDelayCase c = GetParam();
    SetLevel({{T::Pan, 1}, {T::Sword, 1}}, c.transporterSpeed);
    conveyor->RunTransporter();
    host::SceneObject* first = Riding();
    ASSERT_NE(first, nullptr);

    ctx.Step(c.framesTooEarly);
    // The early request must leave the piece fully in its riding state: same object, kinematic
    // body, still on the belt, and no throw counted.
    conveyor->ThrowObject();
    EXPECT_EQ(Riding(), first);
    EXPECT_TRUE(first->GetComponent<host::Rigidbody>()->IsKinematic());
    EXPECT_TRUE(first->GetComponent<Object>()->OnKonveier());
    EXPECT_EQ(RunStats::throws, 0);

    // Steps just the difference, since both counts start with the run. It also shows that an
    // ignored request does not restart the delay: at speed 1 five more frames are enough.
    ctx.Step(c.framesInTime - c.framesTooEarly);
    EXPECT_TRUE(conveyor->ThrowEnabled());
    conveyor->ThrowObject();
    EXPECT_EQ(RunStats::throws, 1);
    EXPECT_FALSE(first->GetComponent<host::Rigidbody>()->IsKinematic());
    EXPECT_FALSE(first->GetComponent<Object>()->OnKonveier());
    EXPECT_TRUE(first->FindChild("Model")->GetComponent<host::BoxCollider>()->Enabled());
    EXPECT_TRUE(first->FindChild("Trail")->GetComponent<host::ParticleEffect>()->IsPlaying());
    ASSERT_NE(Riding(), nullptr);
    // The next piece is on the belt as soon as the throw returns, with no frame in between.
    EXPECT_NE(Riding(), first);
    EXPECT_FALSE(conveyor->ThrowEnabled()) << "the next piece waits for its own delay";
    // A second request in the same frame is ignored, so a double tap throws one piece.
    conveyor->ThrowObject();
    EXPECT_EQ(RunStats::throws, 1);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ConveyorThrowDelay,
                         ::testing::Values(ThrowDelayCase{1.0f, 75, 80},      // 1.3 s
                                           ThrowDelayCase{2.0f, 36, 42},      // 0.65 s
                                           ThrowDelayCase{0.5f, 153, 158}));  // 2.6 s

TEST_F(Conveyor, AfterStopNoThrowAndNoDelayedEnabling) {
    SetLevel({{T::Pan, 1}, {T::Sword, 1}});
    conveyor->RunTransporter();
    ThrowWhenReady();
    host::SceneObject* riding = Riding();
    ASSERT_EQ(RunStats::throws, 1);

    // Stopped before its delay ran out: the piece never becomes throwable and stays put.
    ctx.Step(10);
    conveyor->StopTransporter();
    // A copy of the position, to compare with after the belt has stood still.
    const glm::vec3 at = riding->Position();
    ctx.Step(200);
    EXPECT_FALSE(conveyor->ThrowEnabled());
    conveyor->ThrowObject();
    EXPECT_EQ(RunStats::throws, 1);
    EXPECT_EQ(Riding(), riding);
    EXPECT_TRUE(riding->GetComponent<Object>()->OnKonveier());
    EXPECT_FLOAT_EQ(riding->Position().x, at.x);

    // Stopped while throwable: the request is ignored as well.
    conveyor->RunTransporter();
    // The frame limit turns a piece that does not become throwable into a failed assertion below
    // instead of an endless loop.
    for (int frame = 0; frame < 200 && !conveyor->ThrowEnabled(); ++frame) {
        ctx.Step();
    }
    ASSERT_TRUE(conveyor->ThrowEnabled());
    // Throwing was enabled just before this call, so here the stop itself has to block the
    // request, not an unfinished delay.
    conveyor->StopTransporter();
    conveyor->ThrowObject();
    EXPECT_EQ(RunStats::throws, 1);
}

TEST_F(Conveyor, ThrownPieceFallsStraightDownKeepingNoBeltVelocity) {
    SetLevel({{T::Pan, 1}, {T::Sword, 1}}, 1.0f);
    conveyor->RunTransporter();
    // Taken before the throw, because afterwards Riding() gives the next piece.
    host::SceneObject* piece = Riding();
    ThrowWhenReady();
    const glm::vec3 released = piece->Position();
    // Pieces enter at x = −3. At speed 1 the 1.3 s delay carries this one to about −1.7, so it has
    // real belt motion to lose.
    ASSERT_GT(released.x, -3.0f + 1.0f) << "it was moving along the belt";

    ctx.Step(30);
    // Thirty frames are half a second; a kept belt velocity of 1 would have carried the piece 0.5
    // sideways, far outside the tolerance.
    EXPECT_NEAR(piece->Position().x, released.x, 1e-3f);
    EXPECT_LT(piece->Position().y, released.y - 0.5f);
    EXPECT_NEAR(piece->GetComponent<host::Rigidbody>()->Velocity().x, 0.0f, 1e-3f);
}

// Per physics step of length t the piece moves t × (TransporterSpeed + 1 − TimeScale).
struct BeltSpeedCase {
    float timeScale;
    float transporterSpeed;
    float perStep;  // in units of t
};

void PrintTo(const BeltSpeedCase& c, std::ostream* os) {
    *os << "time scale " << c.timeScale << ", speed " << c.transporterSpeed;
}

class ConveyorBeltSpeed : public PieceScene, public ::testing::WithParamInterface<BeltSpeedCase> {};

TEST_P(ConveyorBeltSpeed, PieceAdvancesByTheFormulaEachPhysicsStep) {
    const BeltSpeedCase c = GetParam();
    SetLevel({{T::Pan, 1}, {T::Sword, 1}}, c.transporterSpeed, c.timeScale);
    conveyor->RunTransporter();
    host::SceneObject* piece = Riding();
    // The measurement starts after one frame, so the entry itself is not part of the distance.
    ctx.Step();
    const float x0 = piece->Position().x;
    // Headless frames at host time scale 1 are exactly one physics step of 1/60 s each.
    constexpr int kSteps = 12;
    ctx.Step(kSteps);
    // For speed 2 at time scale 1 this expects 2 × 12 / 60 = 0.4 units.
    EXPECT_NEAR(piece->Position().x - x0, c.perStep * kSteps / 60.0f, 1e-4f);
}

// A slower time scale speeds the belt up and a faster one slows it down: 2 + 1 − 1.5 = 1.5, and 1
// + 1 − 0.5 = 1.5.
INSTANTIATE_TEST_SUITE_P(Scales, ConveyorBeltSpeed,
                         ::testing::Values(BeltSpeedCase{1.0f, 2.0f, 2.0f},
                                           BeltSpeedCase{1.5f, 2.0f, 1.5f},
                                           BeltSpeedCase{0.5f, 1.0f, 1.5f}));

TEST_F(Conveyor, PieceEntersAtMinusThreeAboveTheBeltThenShuttlesBetweenTheTrackEnds) {
    // Moving the belt off the origin separates the reference points: the entry x stays at −3,
    // while the height and both track ends follow the belt.
    belt->SetLocalPosition({0.5f, 2.0f, 0});
    SetLevel({{T::Pan, 1}, {T::Sword, 1}}, 4.0f);
    conveyor->RunTransporter();
    host::SceneObject* piece = Riding();
    const T type = TypeOf(piece);
    EXPECT_FLOAT_EQ(piece->Position().x, -3.0f);
    EXPECT_FLOAT_EQ(piece->Position().y, 2.0f + TransporterController::Lift(type));

    const float d = HalfTrack(*camera);
    float lowest = 1e9f, highest = -1e9f;
    // Extremes are recorded only once the right end has been reached, because the entry point is
    // not a track end and must not count as the lowest x.
    bool reachedEnd = false;
    for (int frame = 0; frame < 240; ++frame) {  // 4 s at 4 units/s: several crossings
        ctx.Step();
        const float x = piece->Position().x;
        reachedEnd = reachedEnd || x >= 0.5f + d - 1e-3f;
        if (reachedEnd) {
            lowest = std::min(lowest, x);
            highest = std::max(highest, x);
        }
        // Checked from the first frame, so the piece may not overshoot the right end even for one
        // frame before turning.
        EXPECT_LE(x, 0.5f + d + 1e-4f);
    }
    ASSERT_TRUE(reachedEnd);
    EXPECT_NEAR(highest, 0.5f + d, 1e-3f);
    EXPECT_NEAR(lowest, 0.5f - d, 1e-3f);
    EXPECT_FLOAT_EQ(piece->Position().z, 0.0f);
}

TEST_F(Conveyor, LiftTable) {
    const std::vector<std::pair<T, float>> lifts{
        {T::BankIron, 0.5f},   {T::BottlePlastic, 1.0f}, {T::BottleGlass, 0.9f},
        {T::HealthPack, 0.4f}, {T::Sword, 1.0f},         {T::Pan, 0.9f},
        {T::Chocolate, 0.5f},  {T::Toolbox, 0.7f},       {T::Coffee, 0.5f},
        {T::AmmoBox, 0.4f},    {T::PaintBank, 0.7f},     {T::Gasoline, 0.0f},
        {T::Beer, 0.7f},       {T::ChainSaw, 1.1f},      {T::Dinamit, 0.8f}};
    for (const auto& [type, lift] : lifts) {
        EXPECT_FLOAT_EQ(TransporterController::Lift(type), lift) << ObjectTypeName(type);
    }
    // A type outside the table gets no lift.
    EXPECT_FLOAT_EQ(TransporterController::Lift(static_cast<T>(99)), 0.0f);
}

TEST_F(Conveyor, PieceNamesCountUpAcrossRunsAndKeyTheRegistry) {
    SetLevel({{T::Pan, 1}, {T::Sword, 1}}, 60.0f);
    std::vector<std::string> names;
    // A failed ASSERT leaves just this lambda, not the test, so the count of names is asserted
    // again later. The registry must return the very Object component of the piece under its name.
    auto note = [&] {
        ASSERT_NE(Riding(), nullptr);
        names.push_back(Riding()->Name());
        EXPECT_EQ(Pool::instance->GetObjectController(Riding()->Name()).Get(),
                  Riding()->GetComponent<Object>());
    };
    conveyor->RunTransporter();
    note();
    ThrowWhenReady();
    note();
    conveyor->StopTransporter();
    EventController::LevelEnd_Call();
    ctx.Step();

    // Numbering is not reset by the end of a run: the first run used 0 and 1, and this one goes on
    // with 2 and 3.
    conveyor->RunTransporter();
    note();
    ThrowWhenReady();
    note();
    ASSERT_EQ(names.size(), 4u);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string suffix = std::to_string(i);
        ASSERT_GT(names[i].size(), suffix.size());
        // Cuts the number off the end, so "Pan2" leaves "Pan", which must be a plain type name
        // with no further digits.
        const std::string type = names[i].substr(0, names[i].size() - suffix.size());
        EXPECT_EQ(names[i].substr(type.size()), suffix) << names[i];
        EXPECT_TRUE(type == "Pan" || type == "Sword") << names[i];
    }
    // The counter holds the number for the next piece: after pieces 0 to 3 it is 4.
    EXPECT_EQ(conveyor->CurrentObjectNumber(), 4);
}

}  // namespace
}  // namespace game::test
