/*
 * Checks how level progress is kept as plain integers in the key-value store. The fixture makes
 * its own MemoryStore the current one, so each test can write through the static
 * LevelProgressSaver and read the raw key back, or plant a raw value and ask the saver about it.
 * The last test needs no store, since it looks at the text of the level keys alone.
 */
#include "rules/LevelProgressSaver.h"

#include <gtest/gtest.h>

#include <string>

#include "host/store/MemoryStore.h"
#include "host/store/Store.h"
#include "rules/StoredKeys.h"

namespace game {
namespace {

class LevelProgressSaverTest : public testing::Test {
protected:
    void SetUp() override { host::Store::SetCurrent(&store_); }
    // Runs while store_ still exists, since members are destroyed after TearDown; without it the
    // global pointer would outlive the store.
    void TearDown() override { host::Store::SetCurrent(nullptr); }

    host::MemoryStore store_;
};

TEST_F(LevelProgressSaverTest, CurrentLevelIsOneUntilSetThenWhatWasStored) {
    EXPECT_EQ(LevelProgressSaver::GetCurrentLevel(), 1);

    LevelProgressSaver::SetCurrentLevel(7);
    EXPECT_EQ(store_.GetInt("curLevel"), 7);
    EXPECT_EQ(LevelProgressSaver::GetCurrentLevel(), 7);

    // A stored 0 is a value, not absence.
    LevelProgressSaver::SetCurrentLevel(0);
    EXPECT_EQ(LevelProgressSaver::GetCurrentLevel(), 0);
}

TEST_F(LevelProgressSaverTest, OnlyAnIntOneCountsAsPassed) {
    struct Case {
        const char* name;
        void (*write)(host::Store& store, const std::string& key);
        bool passed;
    };
    const Case cases[] = {
        {"absent", [](host::Store&, const std::string&) {}, false},
        {"int 0", [](host::Store& s, const std::string& k) { s.SetInt(k, 0); }, false},
        {"int 2", [](host::Store& s, const std::string& k) { s.SetInt(k, 2); }, false},
        {"int -1", [](host::Store& s, const std::string& k) { s.SetInt(k, -1); }, false},
        {"float 1.0", [](host::Store& s, const std::string& k) { s.SetFloat(k, 1.0f); }, false},
        {"int 1", [](host::Store& s, const std::string& k) { s.SetInt(k, 1); }, true},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        // Each case gets a level of its own, 20 to 25, so one case's write can't decide the next
        // in the shared store.
        const int level = 20 + i;
        cases[i].write(store_, std::to_string(level));
        EXPECT_EQ(LevelProgressSaver::GetLevelPassed(level), cases[i].passed) << cases[i].name;
    }
}

TEST_F(LevelProgressSaverTest, PassingALevelMarksOnlyThatLevel) {
    LevelProgressSaver::SetLevelPassed(12);

    EXPECT_TRUE(LevelProgressSaver::GetLevelPassed(12));
    EXPECT_TRUE(store_.HasKey("12"));
    EXPECT_EQ(store_.GetInt("12"), 1);
    // Near misses of the key "12": its single digits, its reversal and a longer key that begins
    // with it.
    for (int other : {1, 2, 21, 120}) {
        EXPECT_FALSE(LevelProgressSaver::GetLevelPassed(other)) << other;
    }
    EXPECT_EQ(LevelProgressSaver::GetCurrentLevel(), 1) << "passing must not move the player";
}

TEST(StoredKeysTest, LevelKeyIsPlainDecimal) {
    struct Case {
        int level;
        const char* key;
    };
    // 9 and 10 stand on both sides of the change to two digits, where padding such as "09" would
    // show.
    for (const Case& c :
         {Case{1, "1"}, Case{9, "9"}, Case{10, "10"}, Case{12, "12"}, Case{100, "100"}}) {
        EXPECT_EQ(StoredKeys::LevelKey(c.level), c.key);
    }
}

}  // namespace
}  // namespace game
