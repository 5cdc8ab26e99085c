// Registered fields and methods are inherited: a subclass answers its base's names by delayed
// call and in scene data, whether it has a Describe of its own or not, and a virtual method
// reached by name runs the subclass's override.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "host/data/DataReader.h"
#include "host/data/FieldTraits.h"
#include "host/testing/HeadlessContext.h"

namespace host {
namespace {

class Screen : public Component {
public:
    int32_t kind = 0;
    std::string log;
    static void Describe(TypeBuilder<Screen>& t) {
        t.Field("kind", &Screen::kind)
            .Method("Close", &Screen::Close)
            .Method("Open", &Screen::Open);
    }
    virtual void Close() { log += "base close;"; }
    void Open() { log += "open;"; }
};

// No Describe of its own: it answers what Screen registered.
class PlainScreen : public Screen {
public:
    void Close() override { log += "plain close;"; }
};

// A Describe of its own that takes its base's and adds a field; its kind replaces the base's.
class ScoreScreen : public Screen {
public:
    int32_t score = 0;
    int32_t ownKind = 0;
    static void Describe(TypeBuilder<ScoreScreen>& t) {
        t.Inherit<Screen>()
            .Field("score", &ScoreScreen::score)
            .Field("kind", &ScoreScreen::ownKind);
    }
    void Close() override { log += "score close;"; }
};

class ComponentInheritanceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TypeRegistry::Global().Register<Screen>("InheritScreen");
        TypeRegistry::Global().Register<PlainScreen>("InheritPlainScreen");
        TypeRegistry::Global().Register<ScoreScreen>("InheritScoreScreen");
    }
    void Load(Component& c, const std::string& field, const nlohmann::json& value) {
        const FieldInfo* info = c.Type().FindField(field);
        ASSERT_NE(info, nullptr) << field;
        DataReader reader("test", ctx.Assets());
        info->load(c, value, reader);
    }
    HeadlessContext ctx;
};

TEST_F(ComponentInheritanceTest, ASubclassAnswersItsBasesMethodsAndRunsItsOverrides) {
    auto& plain = ctx.Create("Plain").AddComponent<PlainScreen>();
    auto& score = ctx.Create("Score").AddComponent<ScoreScreen>();
    plain.Invoke("Close", 0.1f);
    score.Invoke("Close", 0.1f);
    score.Invoke("Open", 0.0f);
    EXPECT_THROW(plain.Invoke("Missing", 0.0f), std::invalid_argument);
    ctx.StepSeconds(0.2f);
    EXPECT_EQ(plain.log, "plain close;");
    EXPECT_EQ(score.log, "open;score close;");
}

TEST_F(ComponentInheritanceTest, ASubclassReadsItsBasesFieldsAndReplacesOnesItNamesAgain) {
    auto& plain = ctx.Create("Plain").AddComponent<PlainScreen>();
    auto& score = ctx.Create("Score").AddComponent<ScoreScreen>();
    Load(plain, "kind", 3);
    Load(score, "score", 1200);
    Load(score, "kind", 5);
    EXPECT_EQ(plain.kind, 3);
    EXPECT_EQ(score.score, 1200);
    EXPECT_EQ(score.ownKind, 5) << "the subclass's own field of that name";
    EXPECT_EQ(score.kind, 0);
}

}  // namespace
}  // namespace host
