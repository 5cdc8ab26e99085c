/*
 * Tracks which watched pieces lie still and keeps their outlines between frames. Add stores a
 * piece with its shape; Update drops pieces that are gone, sorts the rest into resting or not, and
 * rebuilds an outline only when a piece has newly come to rest or shifted.
 */
#include "app/PileWatch.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace app {

namespace {
// A resting piece that has moved less than this since its outline was made keeps it: a
// sleeping pile creeps by fractions of a millimetre a step.
constexpr float kMoveTolerance = 0.005f;
constexpr float kTurnTolerance = 0.005f;  // radians
}  // namespace

void PileWatch::Add(host::SceneObject& piece) {
    for (const Watched& w : _watched) {
        if (w.piece.Get() == &piece) {
            return;
        }
    }
    Watched w;
    w.piece = piece;
    w.object = piece.GetComponent<game::Object>();
    w.body = piece.GetComponent<host::Rigidbody>();
    w.shape = PieceShape(piece);
    if (w.object) {
        w.outline.type = w.object->GetObjectType();
    }
    _watched.push_back(std::move(w));
}

bool PileWatch::StillAt(const Watched& w, const host::SceneObject& piece) {
    // Measured from the pose of the last outline, not the last frame, so slow creep adds up until
    // it forces a rebuild.
    const glm::vec3 d = piece.Position() - w.position;
    if (glm::dot(d, d) > kMoveTolerance * kMoveTolerance) {
        return false;
    }
    // |cos(half the angle between them)|
    const float cosHalf = std::abs(glm::dot(piece.Rotation(), w.rotation));
    // The cosine falls as the turn grows, so a smaller value means a turn of more than the
    // tolerance.
    if (cosHalf < std::cos(kTurnTolerance * 0.5f)) {
        return false;
    }
    return piece.LossyScale() == w.scale;
}

void PileWatch::Update() {
    _settled = true;
    std::erase_if(_watched, [this](const Watched& w) {
        const bool gone = !w.piece || !w.object;
        if (gone && w.resting) {
            ++_version;
        }
        return gone;
    });
    _resting.clear();
    for (Watched& w : _watched) {
        host::SceneObject& piece = *w.piece;
        bool resting = !w.object->OnKonveier() && w.object->IsActiveAndEnabled() &&
                       !piece.IsDestroyPending() && piece.Position().y >= kBelowPlatform;
        // Only pieces that passed the tests above can unsettle the pile; one without a body counts
        // as at rest.
        if (resting && w.body && glm::length(w.body->Velocity()) > kRestSpeed) {
            _settled = false;
            resting = false;
        }
        if (!resting) {
            if (w.resting) {
                w.resting = false;
                ++_version;
            }
            continue;
        }
        if (!w.resting || !StillAt(w, piece)) {
            w.shape.Outline(piece, w.outline, _points, _scratch);
            w.position = piece.Position();
            w.rotation = piece.Rotation();
            w.scale = piece.LossyScale();
            w.resting = true;
            ++_version;
        }
        // These point into _watched, so they hold only until the next Add or Update.
        _resting.push_back(&w.outline);
    }
}

}  // namespace app
