#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <vector>

#include "app/BotTypes.h"
#include "app/PieceOutline.h"
#include "app/PileWatch.h"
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
// taps). The careful player taps when the piece would land where it merges or will help a
// later merge: between or on top of resting pieces of its own type, else on the lowest,
// flattest part of the pile; it only taps while the conveyor allows a throw and the pile has
// come to rest, and after waiting too long it throws anyway. The casual player takes a moment
// to look, then mostly aims at the same place but presses with a person's reaction time and
// an unsteady aim, and now and then just taps. Their choices use a generator of their own, so
// they never draw from the game's numbers.
class Bot {
public:
    Bot(host::ScriptedTouches& touches, uint64_t seed, BotTypes type = BotTypes::Careful);

    // Looks at the scene after a frame and maybe taps; the tap reaches the next frame.
    void AfterFrame(host::Scene& scene);

    int32_t Taps() const { return _taps; }
    BotTypes Type() const { return _type; }

    using Pile = std::vector<const PieceOutline*>;

    // Height of the pile's surface across the platform, and of each piece, sampled every few
    // centimetres; the platform's top (0) where nothing lies.
    class Surface {
    public:
        explicit Surface(const Pile& pile);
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
        // Piece i's tops, from sample _pieceFrom[i], are _pieceTop[_pieceStart[i]] onwards.
        std::vector<int> _pieceFrom;
        std::vector<size_t> _pieceStart;
        std::vector<float> _pieceTop;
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
    static Aim Choose(const Pile& pile, game::ObjectTypes type, float halfWidth, float zone,
                      const std::vector<float>& avoid = {});
    // The x of a type's zone: the level's types spread evenly over the platform.
    static float Zone(game::ObjectTypes type);

private:
    // The piece on the belt, seen for the first time.
    void TakeUp(host::SceneObject& piece);
    void CarefulTurn(host::Scene& scene, game::ObjectTypes type, float predicted);
    // `x` where the piece is, `lastX` where it was a frame ago.
    void CasualTurn(host::Scene& scene, game::ObjectTypes type, float x, std::optional<float> lastX,
                    float predicted);
    // Choose for the pile as it is, worked out again only when the pile or the question changed.
    Aim AimFor(game::ObjectTypes type, float zone, const std::vector<float>& avoid);
    // Taps for the piece on the belt, which is expected to land around `dropX`.
    void Throw(host::Scene& scene, float dropX, float predicted);
    // Game seconds the careful player holds a piece for its aim before it throws anyway.
    static double Patience();
    void Tap(host::Scene& scene);
    // On a screen between levels, presses its button as a player would after reading it (see
    // ScreenPlayer); true while such a screen is up.
    bool PressOnScreen(host::Scene& scene);
    // Meeting the pause card (the window was hidden), presses Resume; true while it is up.
    bool PressResume(host::Scene& scene);
    // Follows the pieces it threw; one that leaves the platform marks its place as bad.
    void WatchThrown();
    std::vector<float> BadPlaces() const;
    // Normally distributed, mean 0, standard deviation 1.
    float Gaussian();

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
    // What the last Choose was asked; the same question on the same pile has the same answer.
    struct AimQuestion {
        uint64_t pile = 0;
        game::ObjectTypes type = game::ObjectTypes::BankIron;
        float halfWidth = 0, zone = 0;
        std::vector<float> avoid;
        bool operator==(const AimQuestion&) const = default;
    };

    host::ScriptedTouches& _touches;
    host::Random _random;
    BotTypes _type;
    PileWatch _pile;
    host::Ref<host::SceneObject> _piece;   // the piece the bot is waiting with
    host::Ref<host::SceneObject> _tapped;  // the piece it tapped for; the throw is on its way
    std::optional<game::ObjectTypes> _pieceType;  // none: not a piece
    // The piece's outline on the belt: its half width, and its middle's x less the belt's.
    float _halfWidth = 0, _offset = 0;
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
    double _realNow = 0;
    std::optional<AimQuestion> _asked;
    Aim _answer;
    // The casual player's mood for the current piece.
    struct Casual {
        double lookSeconds = 0;  // real seconds it watches before it acts
        bool aims = true;        // else it taps at some moment over the platform
        float zone = 0;          // where it would put a piece with no partner
        float aimError = 0;      // units off its aim
        double reaction = 0;     // real seconds from seeing the moment to the tap
        double tapAt = -1;       // real time of a press on its way; -1 for none
        double throwableSinceReal = 0;
    } _casual;
    game::MenuTypes _screen = game::MenuTypes::None;
    double _screenSince = 0;
    double _screenPressedAt = -1;
    double _resumePressedAt = -1;  // real time
    ScreenPlayer _screens;
};

}  // namespace app
