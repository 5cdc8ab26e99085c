// The game's piece templates dropped on the platform's edge and on a box's corner, upright and
// tilted, hanging over by a little or a lot: a piece may come to rest only where its contacts
// hold it, with its centre of mass over the span of its contact points. One that cannot stay
// must tip, slide or fall on; a mug must not stand on one corner at 20 degrees.

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <string>
#include <vector>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "app/GameComponents.h"
#include "host/data/SceneLoader.h"
#include "host/physics/Collider.h"
#include "host/physics/PhysicsBody.h"
#include "host/physics/PhysicsWorld.h"
#include "host/physics/Rigidbody.h"
#include "host/testing/HeadlessContext.h"
#include "pieces/ChainSaw.h"
#include "pieces/ColliderTriggerSetter.h"
#include "pieces/GasolineBomb.h"
#include "pieces/Object.h"
#include "pieces/PaintBomb.h"
#include "pieces/RocketLauncher.h"
#include "rules/EventController.h"
#include "rules/RunStats.h"

namespace game {
namespace {

// How far past what holds it a resting piece's centre of mass may stand: Bullet rounds a hull's
// corners by its collision margin, 0.04.
constexpr float kHoldTolerance = 0.05f;
constexpr float kPlatformHalfWidth = 4.0f;
// A box standing on the platform, its top right corner at kBoxCorner.
constexpr glm::vec3 kBoxSize{1.0f, 0.7f, 1.0f};
constexpr glm::vec2 kBoxCorner{-1.5f, 0.7f};

// The convex parts of a Bullet object, each with its world pose.
template <class F>
void ForEachConvex(const btCollisionObject& o, F&& f) {
    const btCollisionShape* shape = o.getCollisionShape();
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            f(*static_cast<const btConvexShape*>(compound->getChildShape(i)),
              o.getWorldTransform() * compound->getChildTransform(i));
        }
    } else if (shape->isConvex()) {
        f(*static_cast<const btConvexShape*>(shape), o.getWorldTransform());
    }
}

// Points along the edges of a box or hull, about `step` apart, inside `lo`-`hi` (world).
template <class F>
void ForEachEdgePoint(const btConvexShape& shape, const btTransform& pose, const btVector3& lo,
                      const btVector3& hi, F&& f) {
    if (!shape.isPolyhedral()) {
        return;
    }
    constexpr btScalar kStep = btScalar(0.01);
    const auto& polyhedral = static_cast<const btPolyhedralConvexShape&>(shape);
    for (int i = 0; i < polyhedral.getNumEdges(); ++i) {
        btVector3 a, b;
        polyhedral.getEdge(i, a, b);
        a = pose(a);
        b = pose(b);
        // The part of the edge inside the box.
        btScalar t0 = 0, t1 = 1;
        for (int k = 0; k < 3; ++k) {
            const btScalar d = b[k] - a[k];
            if (std::abs(d) < btScalar(1e-9)) {
                if (a[k] < lo[k] || a[k] > hi[k]) {
                    t1 = -1;
                }
                continue;
            }
            btScalar u = (lo[k] - a[k]) / d, v = (hi[k] - a[k]) / d;
            if (u > v) {
                std::swap(u, v);
            }
            t0 = std::max(t0, u);
            t1 = std::min(t1, v);
        }
        if (t0 > t1) {
            continue;
        }
        const int n = 1 + static_cast<int>((t1 - t0) * (b - a).length() / kStep);
        for (int j = 0; j <= n; ++j) {
            f(a.lerp(b, t0 + (t1 - t0) * btScalar(j) / btScalar(n)));
        }
    }
}

// Closest points from a point to a convex shape: the distance (negative inside) and the
// shape's normal there, pointing towards the point.
struct Closest {
    float distance = 1e30f;
    btVector3 normal{0, 0, 0};
};
Closest ClosestTo(const btVector3& point, const btConvexShape& shape, const btTransform& pose) {
    btSphereShape dot(btScalar(1e-3));
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector gjk(&shape, &dot, &simplex, &penetration);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = pose;
    input.m_transformB = btTransform(btQuaternion::getIdentity(), point);
    btPointCollector closest;
    gjk.getClosestPoints(input, closest, nullptr);
    if (!closest.m_hasResult) {
        return {};
    }
    // The collector's normal points from the dot to the shape.
    return {static_cast<float>(closest.m_distance) + 1e-3f, -closest.m_normalOnBInWorld};
}

// Where the piece touches something: a point and the direction in which it is pushed there.
struct Touch {
    glm::vec2 point;
    glm::vec2 normal;
    float friction;
};

// Where the piece's shapes and the others' touch, sampled along both sides' edges (the
// piece's corners and edges on their faces, theirs on its faces).
std::vector<Touch> Touches(btDiscreteDynamicsWorld& world, const btCollisionObject& piece) {
    constexpr float kTouch = 0.02f;
    std::vector<Touch> touches;
    auto add = [&](const btVector3& p, const btVector3& n, float friction) {
        const glm::vec2 normal = glm::normalize(glm::vec2(n.x(), n.y()));
        const glm::vec2 point(p.x(), p.y());
        // One point per place and direction is enough.
        for (const Touch& t : touches) {
            if (glm::length(t.point - point) < 0.02f && glm::dot(t.normal, normal) > 0.99f) {
                return;
            }
        }
        touches.push_back({point, normal, friction});
    };
    btVector3 lo, hi;
    piece.getCollisionShape()->getAabb(piece.getWorldTransform(), lo, hi);
    const btVector3 near(kTouch, kTouch, kTouch);
    const btVector3 everywhere(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const btCollisionObject& other = *objects[i];
        if (&other == &piece ||
            (other.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) {
            continue;
        }
        const auto friction = static_cast<float>(piece.getFriction() * other.getFriction());
        ForEachConvex(piece, [&](const btConvexShape& mine, const btTransform& myPose) {
            ForEachConvex(other, [&](const btConvexShape& theirs, const btTransform& theirPose) {
                ForEachEdgePoint(mine, myPose, -everywhere, everywhere, [&](const btVector3& p) {
                    const Closest c = ClosestTo(p, theirs, theirPose);
                    if (c.distance < kTouch) {
                        add(p, c.normal, friction);
                    }
                });
                ForEachEdgePoint(theirs, theirPose, lo - near, hi + near, [&](const btVector3& p) {
                    const Closest c = ClosestTo(p, mine, myPose);
                    if (c.distance < kTouch) {
                        add(p, -c.normal, friction);
                    }
                });
            });
        });
    }
    return touches;
}

// Whether pushes at the touches (each within its friction cone) can carry the piece's weight
// with no turn left over beyond kHoldTolerance times the weight: the centre of mass is over
// what holds it up, or it hangs or leans on something that holds it. Tried on every basis of
// one, two and three cone edges.
bool Held(const std::vector<Touch>& touches, const glm::vec2& centre) {
    struct Column {
        float x, y, turn;
    };
    std::vector<Column> columns;
    for (const Touch& t : touches) {
        const glm::vec2 along(-t.normal.y, t.normal.x);
        for (const float side : {-1.0f, 1.0f}) {
            const glm::vec2 d = t.normal + side * t.friction * along;
            const glm::vec2 r = t.point - centre;
            columns.push_back({d.x, d.y, r.x * d.y - r.y * d.x});
        }
    }
    constexpr float kEps = 1e-6f;
    const size_t n = columns.size();
    for (size_t i = 0; i < n; ++i) {
        const Column& a = columns[i];
        if (std::abs(a.x) < 1e-4f * std::abs(a.y) && a.y > 0 &&
            std::abs(a.turn / a.y) <= kHoldTolerance) {
            return true;
        }
        for (size_t j = i + 1; j < n; ++j) {
            const Column& b = columns[j];
            const float det = a.x * b.y - b.x * a.y;
            if (std::abs(det) > kEps) {
                // The weight (0, 1) from a and b alone.
                const float u = -b.x / det, v = a.x / det;
                if (u >= -kEps && v >= -kEps &&
                    std::abs(u * a.turn + v * b.turn) <= kHoldTolerance) {
                    return true;
                }
            }
            for (size_t k = j + 1; k < n; ++k) {
                const Column& c = columns[k];
                const float d = a.x * (b.y * c.turn - c.y * b.turn) -
                                b.x * (a.y * c.turn - c.y * a.turn) +
                                c.x * (a.y * b.turn - b.y * a.turn);
                if (std::abs(d) < kEps) {
                    continue;
                }
                // Cramer's rule for (0, 1, 0).
                const float u = -(b.x * c.turn - c.x * b.turn) / d;
                const float v = (a.x * c.turn - c.x * a.turn) / d;
                const float w = -(a.x * b.turn - b.x * a.turn) / d;
                if (u >= -kEps && v >= -kEps && w >= -kEps) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The solid compound of the piece whose body is on `owner`.
const btRigidBody* BodyOf(btDiscreteDynamicsWorld& world, const host::SceneObject& owner) {
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const auto* tag = static_cast<const host::PhysicsBody::Tag*>(objects[i]->getUserPointer());
        if (tag && !tag->trigger && tag->body->owner == &owner) {
            return btRigidBody::upcast(objects[i]);
        }
    }
    return nullptr;
}

struct Drop {
    bool onBox;     // on the box's corner, else on the platform's right edge
    float offset;   // of the piece's origin from the edge, outwards
    float degrees;  // turned about z
};

std::string Describe(const std::string& piece, const Drop& d) {
    return piece + (d.onBox ? " on the box's corner" : " on the platform's edge") + ", offset " +
           std::to_string(d.offset) + ", turned " + std::to_string(d.degrees);
}

class TemplateRestTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventController::ResetForTests();
        RunStats::Reset();
        app::RegisterGameComponents();
        host::SceneLoader(assets).LoadAll();
        for (const auto& name : assets.TemplateNames()) {
            const host::SceneObject* t = assets.FindTemplate(name);
            if (t->GetComponent<Object>()) {
                templates.push_back(t);
            }
        }
        ASSERT_EQ(templates.size(), 15u);
    }
    void TearDown() override {
        EventController::ResetForTests();
        RunStats::Reset();
    }

    // Drops the piece as the conveyor lets go of it and follows it until it has lain still for
    // a second or left the platform; every step it rests, it must be held.
    void DropAndCheck(const host::SceneObject& piece, const Drop& drop) {
        host::HeadlessContext ctx;
        host::SceneObject& platform = ctx.Create("Platform");
        platform.SetLocalPosition({0, -0.5f, 0});
        platform.AddComponent<host::BoxCollider>().SetSize({2 * kPlatformHalfWidth, 1, 4});
        host::SceneObject& box = ctx.Create("Box");
        box.SetLocalPosition({kBoxCorner.x - 0.5f * kBoxSize.x, 0.5f * kBoxSize.y, 0});
        box.AddComponent<host::BoxCollider>().SetSize(kBoxSize);

        const glm::vec2 edge = drop.onBox ? kBoxCorner : glm::vec2(kPlatformHalfWidth, 0.0f);
        host::SceneObject& thrown =
            ctx.Scene().Instantiate(piece, {edge.x + drop.offset, edge.y + 2.0f, 0.0f},
                                    glm::angleAxis(glm::radians(drop.degrees), glm::vec3(0, 0, 1)));
        for (host::Component* c : thrown.GetComponents<host::Component>()) {
            if (dynamic_cast<ChainSaw*>(c) || dynamic_cast<GasolineBomb*>(c) ||
                dynamic_cast<PaintBomb*>(c) || dynamic_cast<RocketLauncher*>(c)) {
                ctx.Scene().Destroy(*c);
            }
        }
        thrown.GetComponentInChildren<ColliderTriggerSetter>()->SetTrigger(true);
        auto* rb = thrown.GetComponent<host::Rigidbody>();
        rb->SetKinematic(false);
        host::Ref<host::SceneObject> ref(&thrown);

        btDiscreteDynamicsWorld& world = ctx.Scene().Physics().Bullet();
        int stillSteps = 0;
        glm::vec3 restedAt(0.0f);
        for (int step = 0; step < 60 * 10 && stillSteps < 60; ++step) {
            ctx.Step(1);
            if (!ref || rb->Position().y < -3.0f) {
                return;  // off the platform: it went on
            }
            if (!rb->IsSleeping()) {
                stillSteps = 0;
                continue;
            }
            ++stillSteps;
            // A resting piece stands where it came to rest: judged once there.
            if (stillSteps > 1 && glm::length(rb->Position() - restedAt) < 1e-5f) {
                continue;
            }
            restedAt = rb->Position();
            const std::vector<Touch> touches = Touches(world, *BodyOf(world, thrown));
            const glm::vec3 centre = rb->Position();
            if (!Held(touches, centre)) {
                std::string where;
                for (const Touch& t : touches) {
                    where +=
                        " (" + std::to_string(t.point.x) + ", " + std::to_string(t.point.y) + ")";
                }
                ADD_FAILURE() << Describe(piece.Name(), drop) << ": rests at step " << step
                              << " with its centre of mass at (" << centre.x << ", " << centre.y
                              << "), not held by its touches" << where << ", turned "
                              << glm::degrees(glm::angle(thrown.Rotation())) << " degrees"
                              << (ctx.Scene().Physics().IsResting(*BodyOf(world, thrown))
                                      ? " (rest rule)"
                                      : " (island asleep)");
                return;
            }
        }
        EXPECT_GE(stillSteps, 60) << Describe(piece.Name(), drop) << ": still moving after 10 s";
    }

    host::HeadlessContext registry;  // registers the engine's components for the loader
    host::AssetLibrary assets{HEAPFALL_SOURCE_DATA_DIR};
    std::vector<const host::SceneObject*> templates;
};

TEST_F(TemplateRestTest, EveryPieceRestsOnlyWhereItsContactsHoldIt) {
    std::vector<Drop> drops;
    for (const bool onBox : {false, true}) {
        for (const float offset : {-0.4f, -0.25f, -0.1f, 0.0f, 0.1f, 0.25f}) {
            for (const float degrees : {0.0f, 25.0f, -40.0f}) {
                drops.push_back({onBox, offset, degrees});
            }
        }
    }
    for (const host::SceneObject* piece : templates) {
        for (const Drop& drop : drops) {
            DropAndCheck(*piece, drop);
        }
    }
}

}  // namespace
}  // namespace game
