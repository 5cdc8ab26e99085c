#include "app/Bot.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "host/physics/Collider.h"
#include "host/physics/Rigidbody.h"
#include "pieces/Object.h"
#include "pieces/TransporterController.h"
#include "rules/GameData.h"
#include "rules/GameStateTypes.h"
#include "ui/MenuController.h"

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
// Faster than this (units per second) a piece is still moving and no aim.
constexpr float kRestSpeed = 0.3f;
// Pieces below this have fallen off the platform.
constexpr float kBelowPlatform = -1.0f;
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

bool Touching(const Bot::Piece& a, const Bot::Piece& b) {
    return a.left - kTouchGap < b.right && b.left - kTouchGap < a.right &&
           a.bottom - kTouchGap < b.top && b.bottom - kTouchGap < a.top;
}

float Cross(const glm::vec2& o, const glm::vec2& a, const glm::vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Convex hull, counter-clockwise (monotone chain).
std::vector<glm::vec2> Hull(std::vector<glm::vec2> points) {
    std::sort(points.begin(), points.end(), [](const glm::vec2& a, const glm::vec2& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    if (points.size() < 3) {
        return points;
    }
    std::vector<glm::vec2> hull(2 * points.size());
    size_t k = 0;
    for (const glm::vec2& p : points) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0) {
            --k;
        }
        hull[k++] = p;
    }
    for (size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) {
            --k;
        }
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

std::vector<glm::vec2> ColliderPoints(const host::Collider& collider) {
    std::vector<glm::vec2> points;
    const host::SceneObject& owner = collider.Object();
    auto add = [&](const glm::vec3& local) {
        const glm::vec3 world = owner.TransformPoint(local);
        points.emplace_back(world.x, world.y);
    };
    if (const auto* box = dynamic_cast<const host::BoxCollider*>(&collider)) {
        const glm::vec3 half = box->size * 0.5f;
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                                 (corner & 4) ? 1.0f : -1.0f);
            add(box->center + sign * half);
        }
    } else if (const auto* mesh = dynamic_cast<const host::MeshCollider*>(&collider)) {
        for (const glm::vec3& point : mesh->HullPoints()) {
            add(mesh->center + point);
        }
    } else if (const auto* sphere = dynamic_cast<const host::SphereCollider*>(&collider)) {
        const glm::vec3 scale = owner.LossyScale();
        const float r = sphere->radius * std::max({scale.x, scale.y, scale.z});
        const glm::vec3 c = owner.TransformPoint(sphere->center);
        for (int i = 0; i < 12; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / 12.0f;
            points.emplace_back(c.x + r * std::cos(angle), c.y + r * std::sin(angle));
        }
    }
    return points;
}

}  // namespace

Bot::Bot(host::ScriptedTouches& touches, uint64_t seed)
    : _touches(touches), _random(seed ^ 0x9e3779b97f4a7c15ull) {}

Bot::Piece Bot::Outline(const host::SceneObject& piece) {
    Piece outline;
    bool first = true;
    for (const host::Collider* collider : piece.GetComponentsInChildren<host::Collider>()) {
        std::vector<glm::vec2> hull = Hull(ColliderPoints(*collider));
        for (const glm::vec2& p : hull) {
            if (first) {
                outline.left = outline.right = p.x;
                outline.bottom = outline.top = p.y;
                first = false;
            }
            outline.left = std::min(outline.left, p.x);
            outline.right = std::max(outline.right, p.x);
            outline.bottom = std::min(outline.bottom, p.y);
            outline.top = std::max(outline.top, p.y);
        }
        if (!hull.empty()) {
            outline.hulls.push_back(std::move(hull));
        }
    }
    if (first) {
        const glm::vec3 p = piece.Position();
        outline.left = outline.right = p.x;
        outline.bottom = outline.top = p.y;
    }
    return outline;
}

float Bot::Piece::TopAt(float x) const {
    float top = -std::numeric_limits<float>::infinity();
    for (const auto& hull : hulls) {
        for (size_t i = 0; i < hull.size(); ++i) {
            const glm::vec2& p = hull[i];
            const glm::vec2& q = hull[(i + 1) % hull.size()];
            if (x < std::min(p.x, q.x) || x > std::max(p.x, q.x)) {
                continue;
            }
            const float y =
                q.x == p.x ? std::max(p.y, q.y) : p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x);
            top = std::max(top, y);
        }
    }
    return top;
}

Bot::Surface::Surface(const std::vector<Piece>& pile) : _height(kSamples, 0.0f) {
    for (const Piece& piece : pile) {
        const int from = Index(piece.left);
        const int to = Index(piece.right);
        std::vector<float> tops;
        for (int i = from; i <= to; ++i) {
            const float x = kLeft + kStep * static_cast<float>(i);
            // The ends of a piece between two samples still count at the nearest one.
            const float sx = std::clamp(x, piece.left, piece.right);
            const float top = piece.TopAt(sx);
            tops.push_back(top);
            _height[static_cast<size_t>(i)] = std::max(_height[static_cast<size_t>(i)], top);
        }
        _pieceFrom.push_back(from);
        _pieceTop.push_back(std::move(tops));
    }
}

float Bot::Surface::PieceHighest(size_t piece, float x0, float x1) const {
    const int from = _pieceFrom[piece];
    const std::vector<float>& tops = _pieceTop[piece];
    float h = -std::numeric_limits<float>::infinity();
    for (int i = std::max(Index(x0), from);
         i <= Index(x1) && i - from < static_cast<int>(tops.size()); ++i) {
        h = std::max(h, tops[static_cast<size_t>(i - from)]);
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

std::vector<Bot::Piece> Bot::RestingPieces(host::Scene& scene, bool& settled) {
    settled = true;
    std::vector<Piece> pile;
    for (host::Component* component : scene.LiveComponents()) {
        auto* object = dynamic_cast<game::Object*>(component);
        if (!object || object->OnKonveier() || !object->IsActiveAndEnabled()) {
            continue;
        }
        host::SceneObject& owner = component->Object();
        if (owner.IsDestroyPending() || owner.Position().y < kBelowPlatform) {
            continue;
        }
        if (const auto* body = owner.GetComponent<host::Rigidbody>()) {
            if (glm::length(body->Velocity()) > kRestSpeed) {
                settled = false;
                continue;
            }
        }
        Piece piece = Outline(owner);
        piece.type = object->GetObjectType();
        pile.push_back(piece);
    }
    return pile;
}

Bot::Aim Bot::Choose(const std::vector<Piece>& pile, game::ObjectTypes type, float halfWidth,
                     float zone, const std::vector<float>& avoid) {
    const Surface surface(pile);
    // Same-type pieces that already touch another of their type: one more makes them merge.
    std::vector<bool> paired(pile.size(), false);
    for (size_t i = 0; i < pile.size(); ++i) {
        for (size_t j = 0; j < pile.size() && pile[i].type == type; ++j) {
            paired[i] = paired[i] || (j != i && pile[j].type == type && Touching(pile[i], pile[j]));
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
            if (pile[i].type == type && surface.PieceHighest(i, x0, x1) >= landing - kClearance) {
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

void Bot::WatchThrown() {
    for (auto it = _thrown.begin(); it != _thrown.end();) {
        if (!it->piece) {
            if (std::abs(it->last.x) > kPlatformHalfWidth || it->last.y < kBelowPlatform) {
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

void Bot::Tap(host::Scene& scene) {
    const glm::ivec2 screen = scene.ScreenSize();
    _touches.Tap(glm::vec2(screen) * 0.5f);
    ++_taps;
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

void Bot::AfterFrame(host::Scene& scene) {
    if (PressOnScreen(scene)) {
        return;
    }
    game::TransporterController* conveyor = game::TransporterController::instance.Get();
    host::SceneObject* piece = conveyor ? conveyor->CurrentObject() : nullptr;
    if (!piece || game::GameData::CurrentGameState() != game::GameStateTypes::Started) {
        _piece = nullptr;
        _haveLastX = false;
        return;
    }
    const double now = scene.Time().time;
    _now = now;
    WatchThrown();
    if (piece != _piece.Get()) {
        _piece = piece;
        _haveLastX = false;
        _throwableSince = -1;
        _tolerance = _random.Range(0.04f, 0.1f);
        _jitter = _random.Range(-0.15f, 0.15f);
    }
    // The throw happens in the next frame, after the belt has moved once more.
    const float x = piece->Position().x;
    const float predicted = _haveLastX ? x + (x - _lastX) : x;
    _lastX = x;
    _haveLastX = true;

    if (!conveyor->ThrowEnabled()) {
        return;
    }
    if (_tapped.Get() == piece && now - _tappedAt < kTapTimeout) {
        return;
    }
    if (_throwableSince < 0) {
        _throwableSince = now;
    }
    const auto* object = piece->GetComponent<game::Object>();
    if (!object) {
        return;
    }
    bool settled = true;
    const std::vector<Piece> pile = RestingPieces(scene, settled);
    // Where the piece's outline is measured from: the belt carries it by its origin.
    const Piece outline = Outline(*piece);
    const float halfWidth = (outline.right - outline.left) * 0.5f;
    const float offset = outline.CenterX() - x;
    const Aim aim = Choose(pile, object->GetObjectType(), halfWidth,
                           Zone(object->GetObjectType()) + _jitter, BadPlaces());
    const float target = aim.x - offset;
    const double beltSpeed = std::max(0.1, static_cast<double>(game::GameData::TransporterSpeed() +
                                                               1.0f - game::GameData::TimeScale()));
    const bool tired = now - _throwableSince > kPatienceTrips * 2.0 * kTrackLength / beltSpeed;
    if ((settled && std::abs(predicted - target) <= _tolerance) ||
        (tired && std::abs(predicted) < kSafeHalfWidth)) {
        Tap(scene);
        _tapped = piece;
        _tappedAt = now;
        for (BadPlace& place : _badPlaces) {
            --place.throwsLeft;
        }
        std::erase_if(_badPlaces, [](const BadPlace& place) { return place.throwsLeft <= 0; });
        _thrown.push_back({piece, aim.x, {predicted, piece->Position().y}, now});
    }
}

}  // namespace app
