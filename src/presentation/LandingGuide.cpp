/*
 * Works out each frame where the piece on the belt would land and draws the answer with two
 * sprites. OnLateUpdate gets the piece from TransporterController, has Measure take its footprint
 * once, casts rays down from it and places the line and the shadow by the highest hit. The result
 * is kept in _aim for readers, and only while a surface was found. When nothing can be thrown,
 * Hide drops the result and switches the shown sprites off.
 */
#include "presentation/LandingGuide.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "host/data/FieldTraits.h"
#include "host/physics/BulletMath.h"
#include "host/physics/Collider.h"
#include "host/physics/PhysicsWorld.h"
#include "host/render/Camera.h"
#include "host/scene/Scene.h"
#include "pieces/TransporterController.h"
#include "rules/GameData.h"

namespace game {

namespace {
// Rays across the footprint, its edges a little inside so a ray never grazes a neighbour.
constexpr int kRays = 9;
constexpr float kEdgeInset = 0.03f;
// Rays start this far under the piece and reach this far down.
constexpr float kStartBelow = 0.01f;
constexpr float kReach = 200.0f;
}  // namespace

void LandingGuide::Describe(host::TypeBuilder<LandingGuide>& t) {
    t.Field("line", &LandingGuide::line)
        .Field("shadow", &LandingGuide::shadow)
        .Field("lineWidth", &LandingGuide::lineWidth, host::Range::From(0, 10))
        .Field("shadowHeight", &LandingGuide::shadowHeight, host::Range::From(0, 10))
        .Field("onColor", &LandingGuide::onColor)
        .Field("offColor", &LandingGuide::offColor)
        .Field("depth", &LandingGuide::depth, host::Range::Within(100));
}

void LandingGuide::OnStart() {
    Hide();
}

void LandingGuide::Hide() {
    _aim.reset();
    // OnLateUpdate calls this on every frame without a throwable piece; the flag keeps the repeats
    // from touching the sprites again.
    if (_shown) {
        _shown = false;
        for (auto* sprite : {line.Get(), shadow.Get()}) {
            if (sprite) {
                sprite->Object().SetActive(false);
            }
        }
    }
}

std::optional<LandingGuide::Footprint> LandingGuide::Measure(const host::SceneObject& piece) {
    // The colliders are off while the piece rides, so their shapes are built here, once.
    const float inf = std::numeric_limits<float>::infinity();
    // An inside-out box: the first solid shape replaces all three values. With no solid shape,
    // left < right fails below and there is no footprint.
    float left = inf, right = -inf, bottom = inf;
    const glm::vec3 origin = piece.Position();
    for (const host::Collider* c : piece.GetComponentsInChildren<host::Collider>()) {
        if (c->IsTrigger()) {
            continue;
        }
        const host::SceneObject& o = c->Object();
        const auto shape = c->MakeShape(o.LossyScale());
        // The scale is already built into the shape, so the pose carries only the rotation and the
        // collider's centre in world space.
        const btTransform pose(host::ToBt(o.Rotation()), host::ToBt(o.TransformPoint(c->center)));
        btVector3 low, high;
        shape->getAabb(pose, low, high);
        // Bullet's bounds carry the shape's collision margin, which the contact sits on.
        left = std::min(left, low.x() - origin.x);
        right = std::max(right, high.x() - origin.x);
        bottom = std::min(bottom, low.y() - origin.y);
    }
    if (!(left < right)) {
        return std::nullopt;
    }
    return Footprint{left, right, bottom};
}

void LandingGuide::OnLateUpdate() {
    const TransporterController* belt = TransporterController::instance.Get();
    host::SceneObject* piece = belt ? belt->CurrentObject() : nullptr;
    if (!piece || !belt->ThrowEnabled() ||
        GameData::CurrentGameState() != GameStateTypes::Started) {
        Hide();
        return;
    }
    // The extents are relative to the piece's origin, so riding the belt does not outdate them and
    // only a different piece is measured. A piece without solid shapes keeps its empty footprint,
    // and the guide stays hidden for it.
    if (_measured.Get() != piece) {
        _measured = piece;
        _footprint = Measure(*piece);
    }
    if (!_footprint) {
        Hide();
        return;
    }
    const glm::vec3 at = piece->Position();
    const float left = at.x + _footprint->left + kEdgeInset;
    const float right = at.x + _footprint->right - kEdgeInset;
    const float bottom = at.y + _footprint->bottom;
    std::optional<float> top;
    const host::PhysicsWorld& physics = Scene().Physics();
    for (int i = 0; i < kRays; ++i) {
        // For a piece at x = 2 reaching 0.5 to each side, the rays run from 1.53 to 2.47, 0.1175
        // apart, with the fifth at 2.
        const float x = left + (right - left) * static_cast<float>(i) / (kRays - 1);
        const auto hit =
            physics.RayCast({x, bottom - kStartBelow, 0.0f}, {x, bottom - kReach, 0.0f});
        // All rays start at the same height, as if the underside were flat, so the highest hit is
        // the surface it would meet first.
        if (hit && (!top || hit->point.y > *top)) {
            top = hit->point.y;
        }
    }
    // The footprint need not be centred on the origin: extents of -0.2 and 0.6 at x = 1 put the
    // middle at 1.2.
    const float middle = at.x + (_footprint->left + _footprint->right) * 0.5f;
    float end = 0;
    if (top) {
        _aim = Landing{middle, *top};
        end = *top;
    } else {
        _aim.reset();
        const host::Camera* camera = Scene().MainCamera();
        // The view's bottom edge, or the rays' far end when there is no camera.
        end = camera ? camera->Object().Position().y - camera->OrthographicSize() : bottom - kReach;
    }
    const glm::vec4 color = top ? onColor : offColor;
    if (host::SpriteRenderer* sprite = line.Get()) {
        sprite->Object().SetActive(true);
        // With the underside at 6 and the end at -2, the line is centred on 2 and is 8 long. The
        // clamp below matters when a piece over nothing is already under the view's bottom edge,
        // where the length would turn negative.
        sprite->Object().SetPosition({middle, (bottom + end) * 0.5f, depth});
        sprite->size = {lineWidth, std::max(bottom - end, 0.0f)};
        sprite->SetColor(color);
    }
    if (host::SpriteRenderer* sprite = shadow.Get()) {
        sprite->Object().SetActive(top.has_value());
        sprite->Object().SetPosition({middle, end, depth});
        sprite->size = {_footprint->right - _footprint->left, shadowHeight};
    }
    _shown = true;
}

}  // namespace game
