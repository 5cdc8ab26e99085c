#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

#include "app/ScreenPlayer.h"
#include "host/input/Input.h"
#include "host/random/Random.h"
#include "host/scene/Ref.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "rules/MenuTypes.h"
#include "rules/ObjectTypes.h"

namespace app {

// The automatic player. After every frame it looks at the piece on the conveyor and the
// resting pile, and taps (through scripted touches, like any finger, so a recording holds its
// taps) when the piece would land where it merges or will help a later merge: between or on
// top of resting pieces of its own type, else on the lowest, flattest part of the pile. It
// only taps while the conveyor allows a throw and the pile has come to rest, and after waiting
// too long it throws anyway. Its choices use a generator of its own, so it never draws from
// the game's numbers.
class Bot {
public:
    Bot(host::ScriptedTouches& touches, uint64_t seed);

    // Looks at the scene after a frame and maybe taps; the tap reaches the next frame.
    void AfterFrame(host::Scene& scene);

    int32_t Taps() const { return _taps; }

    // A piece's outline as the bot sees it in the z = 0 plane: the convex hull of each of its
    // colliders, and the box around them all.
    struct Piece {
        game::ObjectTypes type = game::ObjectTypes::BankIron;
        std::vector<std::vector<glm::vec2>> hulls;  // counter-clockwise
        float left = 0, right = 0, bottom = 0, top = 0;
        float CenterX() const { return (left + right) * 0.5f; }
        // The highest point of the piece above x, or -infinity when it does not reach x.
        float TopAt(float x) const;
    };

    // Height of the pile's surface across the platform, and of each piece, sampled every few
    // centimetres; the platform's top (0) where nothing lies.
    class Surface {
    public:
        explicit Surface(const std::vector<Piece>& pile);
        float At(float x) const;
        // The highest point between x0 and x1: where a flat-bottomed piece spanning them first
        // touches the pile.
        float Highest(float x0, float x1) const;
        float Lowest(float x0, float x1) const;
        // The highest point of pile[piece] between x0 and x1, or -infinity.
        float PieceHighest(size_t piece, float x0, float x1) const;

    private:
        static constexpr float kLeft = -3.5f;
        static constexpr float kStep = 0.05f;
        static constexpr int kSamples = 141;
        static int Index(float x);
        std::vector<float> _height;
        std::vector<int> _pieceFrom;
        std::vector<std::vector<float>> _pieceTop;
    };

    // Where to drop a piece of `type` and half width `halfWidth`: where it first touches two
    // pieces of its type, or one that touches another of its type (either merges at once), else
    // on a lone one, else the lowest flat place near the type's zone.
    struct Aim {
        float x = 0;
        int value = 0;  // 3: touches two partners, 2: one with a partner, 1: a lone one, 0: none
    };
    // `zone` is the type's own part of the platform, where a piece without partner goes.
    // `avoid` are places where thrown pieces were lost lately.
    static Aim Choose(const std::vector<Piece>& pile, game::ObjectTypes type, float halfWidth,
                      float zone, const std::vector<float>& avoid = {});
    // The x of a type's zone: the level's types spread evenly over the platform.
    static float Zone(game::ObjectTypes type);

    // The outline of a piece from its colliders, in world space.
    static Piece Outline(const host::SceneObject& piece);

private:
    // The resting pieces; `settled` tells whether nothing on the platform still moves.
    static std::vector<Piece> RestingPieces(host::Scene& scene, bool& settled);
    void Tap(host::Scene& scene);
    // On a screen between levels, presses its button as a player would after reading it (see
    // ScreenPlayer); true while such a screen is up.
    bool PressOnScreen(host::Scene& scene);
    // Follows the pieces it threw; one that leaves the platform marks its place as bad.
    void WatchThrown();
    std::vector<float> BadPlaces() const;

    struct Thrown {
        host::Ref<host::SceneObject> piece;
        float throwX = 0;
        glm::vec2 last{0.0f};
        double at = 0;
    };
    struct BadPlace {
        float x = 0;
        int throwsLeft = 0;
    };

    host::ScriptedTouches& _touches;
    host::Random _random;
    host::Ref<host::SceneObject> _piece;   // the piece the bot is waiting with
    host::Ref<host::SceneObject> _tapped;  // the piece it tapped for; the throw is on its way
    double _throwableSince = 0;
    double _tappedAt = 0;
    float _lastX = 0;
    bool _haveLastX = false;
    float _jitter = 0;
    float _tolerance = 0.1f;
    int32_t _taps = 0;
    std::vector<Thrown> _thrown;
    std::vector<BadPlace> _badPlaces;
    double _now = 0;
    game::MenuTypes _screen = game::MenuTypes::None;
    double _screenSince = 0;
    double _screenPressedAt = -1;
    ScreenPlayer _screens;
};

}  // namespace app
