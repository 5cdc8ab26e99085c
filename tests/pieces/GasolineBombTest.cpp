// The gasoline can: one explosion at its first contact that blows up each piece in reach once
// through its Destructor, then the can goes; and special pieces on their way out (cut or blown
// up) set nothing off.
#include "pieces/GasolineBomb.h"

#include <gtest/gtest.h>

#include <functional>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "pieces/ChainSaw.h"
#include "pieces/PaintBomb.h"
#include "pieces/RocketLauncher.h"
#include "pieces/SpecialsScene.h"

namespace game::test {
namespace {

// Counts the contact begins its object hears in each frame, into a list that outlives it.
class BeginCounter : public host::Component {
public:
    explicit BeginCounter(std::vector<int>& into) : perFrame(&into) {}
    std::vector<int>* perFrame;
    uint64_t frame = ~0ull;
    void OnContactBegin(const host::Collision&) override {
        const uint64_t now = Scene().Time().frameCount;
        if (now != frame) {
            frame = now;
            perFrame->push_back(0);
        }
        ++perFrame->back();
    }
};

class GasolineBombTest : public SpecialsScene {
protected:
    // Pieces are told apart by their names, which the conveyor makes unique.
    GasolineBomb& Can(glm::vec3 at, bool kinematic = false, bool destructor = true) {
        host::SceneObject& can = Piece("Gasoline" + std::to_string(_cans++), at, {1.0f, 0.5f, 0.4f},
                                       kinematic, destructor);
        auto& bomb = can.AddComponent<GasolineBomb>();
        bomb.explosionRadius = 1.5f;
        return bomb;
    }

private:
    int _cans = 0;
};

TEST_F(GasolineBombTest, ACanLandingOnTwoPiecesExplodesOnceAndPaysFiftyForEach) {
    const host::Ref<host::SceneObject> left(Piece("Left", {-0.3f, 0.25f, 0}));
    const host::Ref<host::SceneObject> right(Piece("Right", {0.3f, 0.25f, 0}));
    const host::Ref<host::SceneObject> away(Piece("Away", {3, 0.25f, 0}));
    ctx.Step(30);  // the two rest side by side
    GasolineBomb& bomb = Can({0, 0.9f, 0}, false, false);
    const host::Ref<host::SceneObject> can(bomb.Object());
    std::vector<int> begins;
    can->AddComponent<BeginCounter>(begins);
    for (int i = 0; i < 120 && can; ++i) {
        ctx.Step();
    }
    ASSERT_FALSE(can) << "the can never went off";
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_GE(begins[0], 2) << "it lands on both in one frame";

    EXPECT_EQ(shown.Count("Boom"), 1);
    EXPECT_EQ(RunStats::specials.gasoline, 1);
    EXPECT_EQ(CameraShake::RunningShakes(), 1);
    EXPECT_EQ(shown.Count("FireExplosion"), 2);
    EXPECT_EQ(shown.Messages(), (std::vector<std::string>{"+50\n", "+50\n"}));
    EXPECT_EQ(Score(), 100);
    EXPECT_FALSE(left);
    EXPECT_FALSE(right);
    EXPECT_TRUE(away);
}

TEST_F(GasolineBombTest, TheBlastTakesEachPieceOnTheObjectLayerWithADestructorOnItsBodyOnce) {
    // All within the can's reach, held in place and clear of each other.
    const host::Ref<host::SceneObject> plain(Piece("Plain", {1, 2, 0}, glm::vec3(0.5f), true));
    host::SceneObject& twoParts = Piece("TwoParts", {-1, 2, 0}, glm::vec3(0.3f), true);
    Part(twoParts, {0.3f, 0, 0}, glm::vec3(0.3f));
    const host::Ref<host::SceneObject> twoPartsRef(twoParts);
    host::SceneObject& otherLayer = Piece("OtherLayer", {1.1f, 2.9f, 0}, glm::vec3(0.5f), true);
    otherLayer.SetLayer(0);
    host::SceneObject& noDestructor =
        Piece("NoDestructor", {0, 1, 0}, glm::vec3(0.5f), true, false);
    host::SceneObject& childDestructor =
        Piece("ChildDestructor", {0.8f, 1.2f, 0}, glm::vec3(0.3f), true, false);
    ctx.Create("Inside", &childDestructor).AddComponent<Destructor>();
    host::SceneObject& riding = Piece("Riding", {-0.8f, 1.2f, 0}, glm::vec3(0.3f), true);
    riding.GetComponent<host::BoxCollider>()->SetEnabled(false);  // as on the conveyor
    // Another can, blown up without an explosion of its own, and the one that goes off, which
    // carries a Destructor too.
    const host::Ref<GasolineBomb> second(Can({0, 3.1f, 0}, true));
    const host::Ref<GasolineBomb> bomb(Can({0, 2, 0}, true));
    ctx.Step();

    bomb->OnContactBegin(Touch());
    ctx.Step();
    EXPECT_EQ(shown.Count("Boom"), 1);
    EXPECT_FALSE(plain);
    EXPECT_FALSE(twoPartsRef);
    EXPECT_FALSE(second);
    EXPECT_FALSE(bomb);
    for (const host::SceneObject* stays : {&otherLayer, &noDestructor, &childDestructor, &riding}) {
        EXPECT_TRUE(stays->IsAlive()) << stays->Name();
    }
    // Plain, the two-part piece, the other can and the can itself: 50 each.
    EXPECT_EQ(shown.Count("FireExplosion"), 4);
    EXPECT_EQ(Score(), 200);
    EXPECT_EQ(RunStats::specials.gasoline, 1);
}

// A special piece that is being destroyed (here: cut) sets nothing off, even when a contact
// reaches it before it goes at the end of the frame.
TEST_F(GasolineBombTest, ASpecialPieceOnItsWayOutSetsNothingOff) {
    struct Case {
        const char* what;
        std::function<host::Component&(glm::vec3)> make;
    };
    const Case cases[] = {
        {"gasoline can", [this](glm::vec3 at) -> host::Component& { return Can(at, true); }},
        {"paint can",
         [this](glm::vec3 at) -> host::Component& {
             auto& paint = Piece("Paint", at, glm::vec3(0.5f), true).AddComponent<PaintBomb>();
             paint.explosionRadius = 1.5f;
             return paint;
         }},
        {"saw",
         [this](glm::vec3 at) -> host::Component& {
             host::SceneObject& saw = Piece("Saw", at, glm::vec3(0.5f), true);
             auto& blade = Part(saw, {}, glm::vec3(1.0f));
             blade.isTrigger = true;
             blade.SetEnabled(false);
             auto& chainSaw = saw.AddComponent<ChainSaw>();
             chainSaw.sawCollider = &blade;
             chainSaw.workTime = 2;
             return chainSaw;
         }},
        {"rocket",
         [this](glm::vec3 at) -> host::Component& {
             return Piece("Rocket", at, glm::vec3(0.5f), true).AddComponent<RocketLauncher>();
         }},
    };
    // A neighbour that any of them would reach.
    const host::Ref<host::SceneObject> neighbour(
        Piece("Neighbour", {0.6f, 3, 0}, glm::vec3(0.4f), true));
    Splattable(*neighbour);
    float x = -6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::Ref<host::Component> special(c.make({x += 2, 3, 0}));
        ctx.Step();
        special->Object().GetComponent<Destructor>()->DeadBySaw();
        special->OnContactBegin(Touch());
        ctx.Step();
        EXPECT_FALSE(special);
    }
    EXPECT_EQ(shown.Count("Boom"), 0);
    EXPECT_EQ(shown.Count("PaintBomb"), 0);
    EXPECT_EQ(CameraShake::RunningShakes(), 0);
    EXPECT_EQ(RunStats::specials.gasoline + RunStats::specials.paint + RunStats::specials.saws +
                  RunStats::specials.rockets,
              0);
    EXPECT_TRUE(neighbour);
    EXPECT_FALSE(neighbour->GetComponent<Splatter>()->IsSplat());
    EXPECT_EQ(Score(), 4 * 50) << "the cuts alone";
}

}  // namespace
}  // namespace game::test
