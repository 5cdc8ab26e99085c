#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "app/PieceOutline.h"
#include "app/PieceShape.h"
#include "host/physics/Rigidbody.h"
#include "host/scene/Ref.h"
#include "host/scene/SceneObject.h"
#include "pieces/Object.h"

namespace app {

// The resting pile as the automatic player sees it. It knows the pieces it was shown on the
// conveyor (every piece comes from there) and keeps each resting piece's outline until the
// piece moves, so a pile at rest costs a few reads per piece a frame.
class PileWatch {
public:
    // A piece on the conveyor: watched from now on, until it is gone. Adding one twice does
    // nothing.
    void Add(host::SceneObject& piece);
    // Brings the resting pieces and their outlines up to date.
    void Update();

    const std::vector<const PieceOutline*>& Resting() const { return _resting; }
    // Nothing off the conveyor still moves.
    bool Settled() const { return _settled; }
    // Changes whenever Resting() does: a piece came to rest, moved, left or went.
    uint64_t Version() const { return _version; }

    // Faster than this (units per second) a piece is still moving and not part of the pile.
    static constexpr float kRestSpeed = 0.3f;
    // Pieces below this have fallen off the platform.
    static constexpr float kBelowPlatform = -1.0f;

private:
    struct Watched {
        host::Ref<host::SceneObject> piece;
        host::Ref<game::Object> object;
        host::Ref<host::Rigidbody> body;
        PieceShape shape;
        PieceOutline outline;
        bool resting = false;
        // The pose the outline was made at.
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    // Whether the piece stands where its outline was made, near enough.
    static bool StillAt(const Watched& w, const host::SceneObject& piece);

    std::vector<Watched> _watched;
    std::vector<const PieceOutline*> _resting;
    bool _settled = true;
    uint64_t _version = 0;
    std::vector<glm::vec2> _points, _scratch;
};

}  // namespace app
