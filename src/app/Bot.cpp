#include "app/Bot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pieces/Object.h"
#include "pieces/TransporterController.h"
#include "rules/GameData.h"
#include "rules/GameStateTypes.h"
#include "ui/MenuController.h"
#include "ui/PauseWidget.h"

namespace app {

namespace {

// A dropped piece's outline stays inside this, so it does not hang over the edge.
constexpr float kDropHalfWidth = 2.5f;
// Anywhere closer to the middle than this is fine for a throw the bot is tired of holding.
constexpr float kSafeHalfWidth = 1.5f;
// Outlines this close count as touching.
constexpr float kTouchGap = 0.1f;
// A piece lands on its aim only if nothing else is reached this much higher first.
constexpr float kClearance = 0.15f;
// The middle part of a dropped piece, as a fraction of its half width.
constexpr float kMiddle = 0.4f;
// Round trips of the belt the bot waits for its aim before it throws anyway.
constexpr double kPatienceTrips = 1.3;
// Length of the belt's track: the conveyor runs 0.7826 of the view's half width each way.
constexpr double kTrackLength = 5.8;
// Game seconds after a tap within which the throw must have happened; else it taps again.
constexpr double kTapTimeout = 0.5;
// Game seconds a player takes to read a screen before pressing on, and to press again when a
// press did not take.
constexpr double kScreenReadSeconds = 0.8;
constexpr double kScreenRetrySeconds = 2.0;
// Spacing of the places the bot considers.
constexpr float kDumpStep = 0.1f;
// How much a unit of distance from the type's zone counts against a place, in units of height.
constexpr float kZonePull = 0.6f;
// The zones of the level's types are spread evenly over this half width.
constexpr float kZoneHalfSpan = 1.3f;
// A piece that left the platform makes its throwing place this much worse (in units of height)
// within this distance, for this many throws.
constexpr float kBadPlaceCost = 2.5f;
constexpr float kBadPlaceWidth = 0.5f;
constexpr int kBadPlaceThrows = 12;
// The platform's half width: a piece last seen beyond it, or below it, fell off.
constexpr float kPlatformHalfWidth = 2.75f;
// Game seconds a thrown piece is followed.
constexpr double kFollowSeconds = 10.0;

// The casual player, in real seconds and units. It watches a new piece for a moment first,
// aims at most pieces and taps the rest wherever they are over the platform, misses its aim
// by a spread of a few centimetres to decimetres, and presses a reaction time after the moment
// it waits for, which it has learnt to expect a little early.
constexpr double kCasualLookMin = 0.3;
constexpr double kCasualLookMax = 2.0;
constexpr float kCasualAimShare = 0.7f;
constexpr float kCasualAimSpread = 0.3f;
constexpr double kCasualReactionMean = 0.25;
constexpr double kCasualReactionSpread = 0.06;
constexpr double kCasualReactionMin = 0.15;
constexpr double kCasualReactionMax = 0.45;
constexpr double kCasualAnticipation = 0.2;
constexpr float kCasualTapHalfWidth = 2.0f;

bool Touching(const PieceOutline& a, const PieceOutline& b) {
    return a.left - kTouchGap < b.right && b.left - kTouchGap < a.right &&
           a.bottom - kTouchGap < b.top && b.bottom - kTouchGap < a.top;
}

}  // namespace

Bot::Bot(host::ScriptedTouches& touches, uint64_t seed, BotTypes type)
    : _touches(touches), _random(seed ^ 0x9e3779b97f4a7c15ull), _type(type) {}

Bot::Surface::Surface(const Pile& pile) : _height(kSamples, 0.0f) {
    _pieceFrom.reserve(pile.size());
    _pieceStart.reserve(pile.size());
    for (const PieceOutline* piece : pile) {
        const int from = Index(piece->left);
        const int to = Index(piece->right);
        _pieceFrom.push_back(from);
        _pieceStart.push_back(_pieceTop.size());
        for (int i = from; i <= to; ++i) {
            const float x = kLeft + kStep * static_cast<float>(i);
            // The ends of a piece between two samples still count at the nearest one.
            const float sx = std::clamp(x, piece->left, piece->right);
            const float top = piece->TopAt(sx);
            _pieceTop.push_back(top);
            _height[static_cast<size_t>(i)] = std::max(_height[static_cast<size_t>(i)], top);
        }
    }
}

float Bot::Surface::PieceHighest(size_t piece, float x0, float x1) const {
    const int from = _pieceFrom[piece];
    const size_t start = _pieceStart[piece];
    const size_t end = piece + 1 < _pieceStart.size() ? _pieceStart[piece + 1] : _pieceTop.size();
    const int count = static_cast<int>(end - start);
    float h = -std::numeric_limits<float>::infinity();
    for (int i = std::max(Index(x0), from); i <= Index(x1) && i - from < count; ++i) {
        h = std::max(h, _pieceTop[start + static_cast<size_t>(i - from)]);
    }
    return h;
}

int Bot::Surface::Index(float x) {
    const int i = static_cast<int>(std::lround((x - kLeft) / kStep));
    return std::clamp(i, 0, kSamples - 1);
}

float Bot::Surface::At(float x) const {
    return _height[static_cast<size_t>(Index(x))];
}

float Bot::Surface::Highest(float x0, float x1) const {
    float h = 0;
    for (int i = Index(x0); i <= Index(x1); ++i) {
        h = std::max(h, _height[static_cast<size_t>(i)]);
    }
    return h;
}

float Bot::Surface::Lowest(float x0, float x1) const {
    float h = std::numeric_limits<float>::infinity();
    for (int i = Index(x0); i <= Index(x1); ++i) {
        h = std::min(h, _height[static_cast<size_t>(i)]);
    }
    return h;
}

Bot::Aim Bot::Choose(const Pile& pile, game::ObjectTypes type, float halfWidth, float zone,
                     const std::vector<float>& avoid) {
    const Surface surface(pile);
    // Same-type pieces that already touch another of their type: one more makes them merge.
    std::vector<bool> paired(pile.size(), false);
    for (size_t i = 0; i < pile.size(); ++i) {
        for (size_t j = 0; j < pile.size() && pile[i]->type == type; ++j) {
            paired[i] =
                paired[i] || (j != i && pile[j]->type == type && Touching(*pile[i], *pile[j]));
        }
    }
    Aim best;
    float bestCost = std::numeric_limits<float>::infinity();
    for (float x = -kDropHalfWidth + halfWidth; x <= kDropHalfWidth - halfWidth + 1e-4f;
         x += kDumpStep) {
        const float x0 = x - halfWidth;
        const float x1 = x + halfWidth;
        const float landing = surface.Highest(x0, x1);
        const float lowest = surface.Lowest(x0, x1);
        float cost = landing + 0.8f * (landing - lowest) + kZonePull * std::abs(x - zone);
        bool bad = false;
        for (float place : avoid) {
            if (std::abs(place - x) < kBadPlaceWidth) {
                cost += kBadPlaceCost;
                bad = true;
            }
        }
        // The pieces of its type that the dropped piece reaches first. A merged piece counts
        // too: it merges again once it records two new neighbours. A single partner must hold
        // the piece's middle: caught on a corner, the piece tips off.
        int touched = 0;
        bool centred = false;
        bool touchesPair = false;
        for (size_t i = 0; i < pile.size() && !bad; ++i) {
            if (pile[i]->type == type && surface.PieceHighest(i, x0, x1) >= landing - kClearance) {
                ++touched;
                const bool middle =
                    surface.PieceHighest(i, x - kMiddle * halfWidth, x + kMiddle * halfWidth) >=
                    landing - kClearance;
                centred = centred || middle;
                touchesPair = touchesPair || (middle && paired[i]);
            }
        }
        const int value = touched >= 2 ? 3 : !centred ? 0 : touchesPair ? 2 : 1;
        if (value > best.value || (value == best.value && cost < bestCost)) {
            best = {x, value};
            bestCost = cost;
        }
    }
    return best;
}

float Bot::Zone(game::ObjectTypes type) {
    std::vector<game::ObjectTypes> types;
    if (const auto objects = game::GameData::Objects()) {
        for (const game::LevelObject& entry : *objects) {
            if (entry.chance >= 1 &&
                std::find(types.begin(), types.end(), entry.objectType) == types.end()) {
                types.push_back(entry.objectType);
            }
        }
    }
    const auto it = std::find(types.begin(), types.end(), type);
    if (it == types.end() || types.size() < 2) {
        return 0;
    }
    const float i = static_cast<float>(it - types.begin());
    return -kZoneHalfSpan + 2.0f * kZoneHalfSpan * i / static_cast<float>(types.size() - 1);
}

Bot::Aim Bot::AimFor(game::ObjectTypes type, float zone, const std::vector<float>& avoid) {
    AimQuestion question{_pile.Version(), type, _halfWidth, zone, avoid};
    if (!_asked || !(*_asked == question)) {
        _answer = Choose(_pile.Resting(), type, _halfWidth, zone, avoid);
        _asked = std::move(question);
    }
    return _answer;
}

void Bot::WatchThrown() {
    for (auto it = _thrown.begin(); it != _thrown.end();) {
        if (!it->piece) {
            if (std::abs(it->last.x) > kPlatformHalfWidth ||
                it->last.y < PileWatch::kBelowPlatform) {
                _badPlaces.push_back({it->throwX, kBadPlaceThrows});
            }
            it = _thrown.erase(it);
            continue;
        }
        if (_now - it->at > kFollowSeconds) {
            it = _thrown.erase(it);
            continue;
        }
        const glm::vec3 p = it->piece->Position();
        it->last = {p.x, p.y};
        ++it;
    }
}

std::vector<float> Bot::BadPlaces() const {
    std::vector<float> places;
    for (const BadPlace& place : _badPlaces) {
        places.push_back(place.x);
    }
    return places;
}

float Bot::Gaussian() {
    // Box-Muller; Value() may be 0, and log(0) is no number.
    const float u = std::max(_random.Value(), 1e-7f);
    const float v = _random.Value();
    return std::sqrt(-2.0f * std::log(u)) * std::cos(6.2831853f * v);
}

void Bot::Tap(host::Scene& scene) {
    const glm::ivec2 screen = scene.ScreenSize();
    _touches.Tap(glm::vec2(screen) * 0.5f);
    ++_taps;
}

void Bot::Throw(host::Scene& scene, float dropX, float predicted) {
    Tap(scene);
    _tapped = _piece;
    _tappedAt = _now;
    for (BadPlace& place : _badPlaces) {
        --place.throwsLeft;
    }
    std::erase_if(_badPlaces, [](const BadPlace& place) { return place.throwsLeft <= 0; });
    _thrown.push_back({_piece, dropX, {predicted, _piece->Position().y}, _now});
}

bool Bot::PressOnScreen(host::Scene& scene) {
    const game::MenuController* menus = game::MenuController::instance.Get();
    const game::MenuTypes menu = menus ? menus->CurrentMenu() : game::MenuTypes::None;
    const bool endScreen = menu == game::MenuTypes::LevelEnd || menu == game::MenuTypes::GameOver ||
                           menu == game::MenuTypes::LevelChoice;
    if (!endScreen || game::GameData::CurrentGameState() == game::GameStateTypes::Started) {
        _screen = game::MenuTypes::None;
        return false;
    }
    const double now = scene.Time().time;
    if (menu != _screen) {
        _screen = menu;
        _screenSince = now;
        _screenPressedAt = -1;
    }
    const bool read = now - _screenSince >= kScreenReadSeconds;
    const bool retry = _screenPressedAt < 0 || now - _screenPressedAt >= kScreenRetrySeconds;
    if (read && retry) {
        // A press on the button a player would take next, where it is on the screen.
        if (const auto at = _screens.Choose(scene)) {
            _touches.Tap(*at);
            ++_taps;
            _screenPressedAt = now;
        }
    }
    return true;
}

void Bot::TakeUp(host::SceneObject& piece) {
    _piece = piece;
    const auto* object = piece.GetComponent<game::Object>();
    _pieceType = object ? std::optional(object->GetObjectType()) : std::nullopt;
    _pile.Add(piece);
    _haveLastX = false;
    _throwableSince = -1;
    // On the belt a piece only moves sideways and up, so its outline there is read once.
    PieceOutline outline;
    std::vector<glm::vec2> points, scratch;
    PieceShape(piece).Outline(piece, outline, points, scratch);
    _halfWidth = (outline.right - outline.left) * 0.5f;
    _offset = outline.CenterX() - piece.Position().x;
    _tolerance = _random.Range(0.04f, 0.1f);
    _jitter = _random.Range(-0.15f, 0.15f);
    if (_type == BotTypes::Casual) {
        _casual.lookSeconds =
            _random.Range(static_cast<float>(kCasualLookMin), static_cast<float>(kCasualLookMax));
        _casual.aims = _random.Value() < kCasualAimShare;
        _casual.zone = _random.Range(-kZoneHalfSpan, kZoneHalfSpan);
        _casual.aimError = kCasualAimSpread * Gaussian();
        _casual.reaction = std::clamp(kCasualReactionMean + kCasualReactionSpread * Gaussian(),
                                      kCasualReactionMin, kCasualReactionMax);
        _casual.tapAt = -1;
    }
}

double Bot::Patience() {
    const double beltSpeed = std::max(0.1, static_cast<double>(game::GameData::TransporterSpeed() +
                                                               1.0f - game::GameData::TimeScale()));
    return kPatienceTrips * 2.0 * kTrackLength / beltSpeed;
}

void Bot::CarefulTurn(host::Scene& scene, game::ObjectTypes type, float predicted) {
    const bool tired = _now - _throwableSince > Patience();
    if (_pile.Settled()) {
        const Aim aim = AimFor(type, Zone(type) + _jitter, BadPlaces());
        if (std::abs(predicted - (aim.x - _offset)) <= _tolerance) {
            Throw(scene, aim.x, predicted);
            return;
        }
    }
    if (tired && std::abs(predicted) < kSafeHalfWidth) {
        Throw(scene, predicted + _offset, predicted);
    }
}

void Bot::CasualTurn(host::Scene& scene, game::ObjectTypes type, float x,
                     std::optional<float> lastX, float predicted) {
    Casual& c = _casual;
    if (c.tapAt >= 0) {
        if (_realNow >= c.tapAt) {
            c.tapAt = -1;
            Throw(scene, predicted + _offset, predicted);
        }
        return;
    }
    if (_realNow - c.throwableSinceReal < c.lookSeconds) {
        return;
    }
    const bool tired = _now - _throwableSince > Patience();
    if (!c.aims || tired) {
        if (std::abs(predicted + _offset) < kCasualTapHalfWidth) {
            Throw(scene, predicted + _offset, predicted);
        }
        return;
    }
    if (!lastX) {
        return;
    }
    // It presses when the piece reaches the point a reaction time ahead of its aim, as it
    // has come to expect the delay; the press lands after the delay it really takes.
    const float dt = std::max(scene.Time().unscaledDeltaTime, 1e-4f);
    const float speed = (x - *lastX) / dt;
    const float aimAt = AimFor(type, c.zone, {}).x - _offset + c.aimError;
    const float trigger = aimAt - speed * static_cast<float>(kCasualAnticipation);
    if ((*lastX - trigger) * (x - trigger) <= 0.0f) {
        c.tapAt = _realNow + c.reaction;
    }
}

bool Bot::PressResume(host::Scene& scene) {
    const auto at = game::PauseWidget::ResumeButtonAt();
    if (!at) {
        return game::PauseWidget::Paused();  // still opening: wait for it
    }
    // Game time stands while the card is up, so the wait between tries is real time.
    const double now = scene.Time().unscaledTime;
    if (_resumePressedAt < 0 || now - _resumePressedAt >= kScreenRetrySeconds) {
        _touches.Tap(*at);
        ++_taps;
        _resumePressedAt = now;
    }
    return true;
}

void Bot::AfterFrame(host::Scene& scene) {
    if (PressResume(scene) || PressOnScreen(scene)) {
        return;
    }
    game::TransporterController* conveyor = game::TransporterController::instance.Get();
    host::SceneObject* piece = conveyor ? conveyor->CurrentObject() : nullptr;
    if (!piece || game::GameData::CurrentGameState() != game::GameStateTypes::Started) {
        _piece = nullptr;
        _haveLastX = false;
        return;
    }
    _now = scene.Time().time;
    _realNow = scene.Time().unscaledTime;
    WatchThrown();
    if (piece != _piece.Get()) {
        TakeUp(*piece);
    }
    // The throw happens in the next frame, after the belt has moved once more.
    const float x = piece->Position().x;
    const std::optional<float> lastX = _haveLastX ? std::optional(_lastX) : std::nullopt;
    const float predicted = lastX ? x + (x - *lastX) : x;
    _lastX = x;
    _haveLastX = true;

    if (!conveyor->ThrowEnabled() || !_pieceType) {
        return;
    }
    if (_tapped.Get() == piece && _now - _tappedAt < kTapTimeout) {
        return;
    }
    if (_throwableSince < 0) {
        _throwableSince = _now;
        _casual.throwableSinceReal = _realNow;
    }
    _pile.Update();
    if (_type == BotTypes::Casual) {
        CasualTurn(scene, *_pieceType, x, lastX, predicted);
    } else {
        CarefulTurn(scene, *_pieceType, predicted);
    }
}

}  // namespace app
