/*
 * Checks that the static GameData store keeps its values apart, shares its object list rather than
 * copying it, and returns to a known start state. It then checks the enumerations' numbers and
 * names. The store outlives each test, so the GameDataTest fixture resets it on both sides and the
 * tests can run in any order. The enumeration tests need no fixture: each hands a hand-written
 * table to ExpectEnum, which goes from value to number, to name and back through the parser.
 */
#include "rules/GameData.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "rules/AutoscaleTypes.h"
#include "rules/GameStateTypes.h"
#include "rules/LevelParameters.h"
#include "rules/MenuTypes.h"
#include "rules/ObjectTypes.h"
#include "rules/WidgetTypes.h"

namespace game {
namespace {

using namespace std::string_view_literals;

// The reset before a test removes what earlier code in the process left behind. The one after it
// also drops the store's hold on any object list the test passed in.
class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override { GameData::ResetForTests(); }
    void TearDown() override { GameData::ResetForTests(); }
};

// Shared by the first test and the reset test, so both hold the store to the same definition of a
// start state. The list is null there, not empty.
void ExpectStartState() {
    EXPECT_EQ(GameData::CurrentLevel(), 0);
    EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Started);
    EXPECT_EQ(GameData::Objects(), nullptr);
    EXPECT_EQ(GameData::ToLevelEndPoints(), 0);
    EXPECT_EQ(GameData::TimeScale(), 0.0f);
    EXPECT_EQ(GameData::TransporterSpeed(), 0.0f);
    EXPECT_EQ(GameData::Score(), 0);
    EXPECT_EQ(GameData::Lifes(), 0);
}

TEST_F(GameDataTest, StartsStartedWithNoObjectsAndZeroes) {
    ExpectStartState();
}

TEST_F(GameDataTest, KeepsEachValueSeparately) {
    auto catalogueList = std::make_shared<std::vector<LevelObject>>(
        std::vector<LevelObject>{{ObjectTypes::Sword, 3}, {ObjectTypes::Pan, 1}});

    // All written before any is read, so two fields sharing storage would show.
    GameData::SetCurrentLevel(7);
    // Paused is used because Started is the start value and would pass even if the setter did
    // nothing.
    GameData::SetCurrentGameState(GameStateTypes::Paused);
    GameData::SetObjects(catalogueList);
    GameData::SetToLevelEndPoints(250);
    // 0.5 and 1.75 have exact float representations, so the exact comparisons below need no
    // tolerance.
    GameData::SetTimeScale(0.5f);
    GameData::SetTransporterSpeed(1.75f);
    // A negative score has to come back as it is: the store does not clamp it to zero.
    GameData::SetScore(-40);
    GameData::SetLifes(3);

    EXPECT_EQ(GameData::CurrentLevel(), 7);
    EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Paused);
    EXPECT_EQ(GameData::ToLevelEndPoints(), 250);
    EXPECT_EQ(GameData::TimeScale(), 0.5f);
    EXPECT_EQ(GameData::TransporterSpeed(), 1.75f);
    EXPECT_EQ(GameData::Score(), -40);
    EXPECT_EQ(GameData::Lifes(), 3);

    // The catalogue's own list, not a copy: changes on either side are seen on the other.
    ASSERT_EQ(GameData::Objects(), catalogueList);
    catalogueList->push_back({ObjectTypes::Dinamit, 2});
    // Two entries at the start plus the one just pushed. Stopping here on failure keeps the index
    // below from reaching into an empty list.
    ASSERT_EQ(GameData::Objects()->size(), 3u);
    (*GameData::Objects())[0].chance = 9;
    EXPECT_EQ((*catalogueList)[0].chance, 9);

    GameData::SetCurrentGameState(GameStateTypes::Stoped);
    EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Stoped);
    // Null is a valid value and takes the store back to having no list.
    GameData::SetObjects(nullptr);
    EXPECT_EQ(GameData::Objects(), nullptr);
}

// A scene reload destroys the catalogue that held the list; the game data still reads it.
TEST_F(GameDataTest, ObjectsOutliveTheCatalogueRecord) {
    {
        LevelParameters record;
        // The push needs no allocation first, because a default record already owns an empty list.
        record.objects->push_back({ObjectTypes::Beer, 4});
        GameData::SetObjects(record.objects);
        // Copies of a record share the list too.
        const LevelParameters copy = record;
        EXPECT_EQ(copy.objects, GameData::Objects());
    }
    // The record and its copy are gone by now, so the store's shared pointer is what keeps the
    // list alive.
    ASSERT_NE(GameData::Objects(), nullptr);
    ASSERT_EQ(GameData::Objects()->size(), 1u);
    EXPECT_EQ((*GameData::Objects())[0].objectType, ObjectTypes::Beer);
    EXPECT_EQ((*GameData::Objects())[0].chance, 4);
}

TEST_F(GameDataTest, ResetForTestsRestoresTheStartState) {
    // Every value written here differs from its start value, so a field the reset forgets fails
    // the final check.
    GameData::SetCurrentLevel(2);
    GameData::SetCurrentGameState(GameStateTypes::Stoped);
    // An empty list is still not null, so the reset must drop the pointer and not merely clear the
    // contents.
    GameData::SetObjects(std::make_shared<std::vector<LevelObject>>());
    GameData::SetToLevelEndPoints(10);
    GameData::SetTimeScale(1.0f);
    GameData::SetTransporterSpeed(2.0f);
    GameData::SetScore(5);
    GameData::SetLifes(1);

    GameData::ResetForTests();
    ExpectStartState();
}

// One expected row: the enumerator, its fixed number and its exact spelling.
template <typename E>
struct EnumCase {
    E value;
    int32_t number;
    std::string_view name;
};

// Checks value, name and parse for every case, and that the table covers the enumeration.
template <typename E, std::size_t N, typename Parse>
void ExpectEnum(const EnumCase<E> (&cases)[N], int32_t count, Parse parse) {
    // An enumerator that is counted but has no row in the table fails here, before the rows are
    // looked at.
    EXPECT_EQ(static_cast<int32_t>(N), count);
    for (const EnumCase<E>& test : cases) {
        EXPECT_EQ(static_cast<int32_t>(test.value), test.number) << test.name;
        EXPECT_EQ(Name(test.value), test.name) << test.number;
        // The parser returns an optional, and an empty one never equals a value, so a rejected
        // name fails too.
        EXPECT_EQ(parse(test.name), test.value) << test.name;
    }
    // The nearest numbers outside the range, 3 and -1 for the three game states, must give an
    // empty name rather than read past a table.
    EXPECT_EQ(Name(static_cast<E>(count)), ""sv);
    EXPECT_EQ(Name(static_cast<E>(-1)), ""sv);
}

// Numbers and spellings are literals, so reordering an enumeration or correcting a spelling such
// as "Stoped" or "Dinamit" fails here.
TEST(EnumTypesTest, ValuesAndNames) {
    const EnumCase<GameStateTypes> states[] = {
        {GameStateTypes::Started, 0, "Started"},
        {GameStateTypes::Stoped, 1, "Stoped"},
        {GameStateTypes::Paused, 2, "Paused"},
    };
    ExpectEnum(states, kGameStateTypeCount, GameStateTypeFromName);

    const EnumCase<MenuTypes> menus[] = {
        {MenuTypes::LevelChoice, 0, "LevelChoice"},
        {MenuTypes::Game, 1, "Game"},
        {MenuTypes::GameOver, 2, "GameOver"},
        {MenuTypes::LevelEnd, 3, "LevelEnd"},
        {MenuTypes::None, 4, "None"},
    };
    ExpectEnum(menus, kMenuTypeCount, MenuTypeFromName);

    const EnumCase<WidgetTypes> widgets[] = {{WidgetTypes::Prize, 0, "Prize"},
                                             {WidgetTypes::Pause, 1, "Pause"}};
    ExpectEnum(widgets, kWidgetTypeCount, WidgetTypeFromName);

    const EnumCase<AutoscaleTypes> scales[] = {
        {AutoscaleTypes::Width, 0, "Width"},
        {AutoscaleTypes::Height, 1, "Height"},
        {AutoscaleTypes::All, 2, "All"},
    };
    ExpectEnum(scales, kAutoscaleTypeCount, AutoscaleTypeFromName);

    const EnumCase<ObjectTypes> objects[] = {
        {ObjectTypes::BankIron, 0, "BankIron"},
        {ObjectTypes::BottlePlastic, 1, "BottlePlastic"},
        {ObjectTypes::BottleGlass, 2, "BottleGlass"},
        {ObjectTypes::HealthPack, 3, "HealthPack"},
        {ObjectTypes::Sword, 4, "Sword"},
        {ObjectTypes::Pan, 5, "Pan"},
        {ObjectTypes::Chocolate, 6, "Chocolate"},
        {ObjectTypes::Toolbox, 7, "Toolbox"},
        {ObjectTypes::Coffee, 8, "Coffee"},
        {ObjectTypes::AmmoBox, 9, "AmmoBox"},
        {ObjectTypes::PaintBank, 10, "PaintBank"},
        {ObjectTypes::Gasoline, 11, "Gasoline"},
        {ObjectTypes::Beer, 12, "Beer"},
        {ObjectTypes::ChainSaw, 13, "ChainSaw"},
        {ObjectTypes::Dinamit, 14, "Dinamit"},
    };
    ExpectEnum(objects, kObjectTypeCount, ObjectTypeFromName);
    // A row and the count raised together would still satisfy ExpectEnum; the literal makes such a
    // change show.
    EXPECT_EQ(kObjectTypeCount, 15);
}

TEST(EnumTypesTest, ObjectTypeNamesRoundTripAndAreDistinct) {
    // Duplicates collapse in a set, so two types sharing a name would leave 14 entries instead of
    // 15.
    std::set<std::string_view> seen;
    for (int32_t number = 0; number < kObjectTypeCount; ++number) {
        const auto type = static_cast<ObjectTypes>(number);
        const std::string_view name = ObjectTypeName(type);
        EXPECT_FALSE(name.empty()) << number;
        EXPECT_EQ(ObjectTypeFromName(name), type) << name;
        seen.insert(name);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kObjectTypeCount));
}

TEST(EnumTypesTest, ParsingRejectsAnythingButTheExactName) {
    // Covers wrong case, extra characters at either end, a cut-off name and bare numbers. The sv
    // suffix keeps the trailing NUL, so "Pan\0" has four characters and differs from "Pan".
    const std::string_view rejected[] = {
        ""sv,     "sword"sv,    "SWORD"sv, "Sword0"sv, " Sword"sv, "Sword "sv,
        "Swor"sv, "Dynamite"sv, "Pan\0"sv, "0"sv,      "4"sv,
    };
    for (std::string_view name : rejected) {
        EXPECT_EQ(ObjectTypeFromName(name), std::nullopt) << '"' << name << '"';
    }
    // The saved spelling is the only one accepted.
    EXPECT_EQ(GameStateTypeFromName("Stopped"), std::nullopt);
    // The result is an empty optional, which is distinct from the real enumerator MenuTypes::None.
    EXPECT_EQ(MenuTypeFromName("none"), std::nullopt);
    EXPECT_EQ(WidgetTypeFromName(""), std::nullopt);
    EXPECT_EQ(AutoscaleTypeFromName("Width\0"sv), std::nullopt);
}

}  // namespace
}  // namespace game
