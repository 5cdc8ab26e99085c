// Each special piece is heard once, when its first contact sets it off: the saw starting, the
// gasoline can's blast, the paint can's splat and the rocket's launch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pieces/ChainSaw.h"
#include "pieces/GasolineBomb.h"
#include "pieces/PaintBomb.h"
#include "pieces/RocketLauncher.h"
#include "pieces/SpecialsScene.h"
#include "presentation/SoundController.h"

namespace game::test {
namespace {

struct SpecialCase {
    const char* sound;
    std::function<host::Component&(host::SceneObject&)> add;
};

class SpecialSoundsTest : public SpecialsScene {};

TEST_F(SpecialSoundsTest, EachSpecialIsHeardOnceWhenItGoesOff) {
    ctx.Create("Sound").AddComponent<SoundController>();
    const SpecialCase cases[] = {
        {"Saw",
         [](host::SceneObject& o) -> host::Component& {
             auto& saw = o.AddComponent<ChainSaw>();
             saw.workTime = 0.5f;
             return saw;
         }},
        {"Boom",
         [](host::SceneObject& o) -> host::Component& {
             auto& bomb = o.AddComponent<GasolineBomb>();
             bomb.explosionRadius = 1.0f;
             return bomb;
         }},
        {"Splat",
         [](host::SceneObject& o) -> host::Component& {
             auto& bomb = o.AddComponent<PaintBomb>();
             bomb.explosionRadius = 1.0f;
             return bomb;
         }},
        {"Rocket",
         [](host::SceneObject& o) -> host::Component& { return o.AddComponent<RocketLauncher>(); }},
    };
    float x = -6.0f;
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(c.sound);
        host::Component& special = c.add(Piece(std::string(c.sound) + "0", {x, 3, 0}));
        x += 4.0f;
        ctx.Step();  // its start
        ctx.Audio().ClearPlayed();
        special.OnContactBegin(Touch());
        if (special.IsAlive()) {
            special.OnContactBegin(Touch());  // a second contact sets nothing off again
        }
        const auto& played = ctx.Audio().PlayedSounds();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].sound, c.sound);
        EXPECT_EQ(played[0].volume, 1.0f);
        ctx.Step(40);
    }
}

}  // namespace
}  // namespace game::test
