// A scene for the special pieces: a static platform with its top at y = 0, the game
// controller (whose score counts what the specials pay), the effects with the probe's
// templates, and the camera shake; with helpers that make small pieces the way the templates
// do (a body on the layer "object" with box colliders, a Destructor, a splat image).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <glm/vec3.hpp>
#include <limits>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "host/physics/Collider.h"
#include "host/physics/Collision.h"
#include "host/physics/Rigidbody.h"
#include "host/render/Camera.h"
#include "host/render/SpriteRenderer.h"
#include "host/scene/Layers.h"
#include "host/scene/Scene.h"
#include "host/testing/HeadlessContext.h"
#include "pieces/Destructor.h"
#include "pieces/Splatter.h"
#include "presentation/CameraShake.h"
#include "presentation/EffectsController.h"
#include "presentation/EffectsProbe.h"
#include "presentation/SceneResources.h"
#include "rules/EventController.h"
#include "rules/GameController.h"
#include "rules/GameData.h"
#include "rules/RunStats.h"

namespace game::test {

class SpecialsScene : public ::testing::Test {
protected:
    explicit SpecialsScene(host::HeadlessContext::Options options = {}) : ctx(options) {
        app::RegisterGameComponents();
        GameData::ResetForTests();
        EventController::ResetForTests();
        RunStats::Reset();
        // The points never end the level in the middle of a test.
        GameData::SetToLevelEndPoints(std::numeric_limits<int32_t>::max());

        host::SceneObject& rig = ctx.Create("Rig");
        rig.SetPosition({0, 4, -10});
        camera = &ctx.Create("Main Camera", &rig);  // shaken about the rig's origin
        camera->SetTag("MainCamera");
        camera->AddComponent<host::Camera>().orthographicSize = 8;
        shake = &rig.AddComponent<CameraShake>();
        shake->_cameraTransform = camera;
        shake->_shakeTime = 0.3f;
        shake->_magnitude = 0.1f;

        game = &ctx.Create("Game").AddComponent<GameController>();
        shown.Install(ctx, ctx.Create("Resources").AddComponent<SceneResources>());
        effects = &ctx.Create("Effects").AddComponent<EffectsController>();
        host::SceneObject& platform = ctx.Create("Platform");
        platform.SetPosition({0, -0.5f, 0});
        platform.AddComponent<host::BoxCollider>().SetSize({20, 1, 4});
        ctx.Step();     // before the first frame
        shown.Clear();  // the effects' start-up message
    }
    ~SpecialsScene() override {
        EventController::ResetForTests();
        RunStats::Reset();
    }

    static int ObjectLayer() { return host::Layers::NameToLayer("object"); }

    // A piece: a body locked to the picture plane with a box collider of `size` at its origin,
    // on the layer "object", with a Destructor unless told otherwise.
    host::SceneObject& Piece(const std::string& name, glm::vec3 at,
                             glm::vec3 size = glm::vec3(0.5f), bool kinematic = false,
                             bool destructor = true) {
        host::SceneObject& o = ctx.Create(name);
        o.SetLayer(ObjectLayer());
        o.SetPosition(at);
        auto& body = o.AddComponent<host::Rigidbody>();
        body.isKinematic = kinematic;
        body.freezePositionZ = body.freezeRotationX = body.freezeRotationY = true;
        o.AddComponent<host::BoxCollider>().SetSize(size);
        if (destructor) {
            o.AddComponent<Destructor>();
        }
        return o;
    }

    // Another box collider on a child of a piece, `offset` from it.
    host::BoxCollider& Part(host::SceneObject& piece, glm::vec3 offset, glm::vec3 size) {
        host::SceneObject& part = ctx.Create("Part", &piece);
        part.SetLayer(piece.Layer());
        part.SetLocalPosition(offset);
        auto& box = part.AddComponent<host::BoxCollider>();
        box.SetSize(size);
        return box;
    }

    // Gives a piece a splat image (a hidden child sprite) and the Splatter that shows it.
    Splatter& Splattable(host::SceneObject& piece) {
        host::SceneObject& image = ctx.Create("Splat", &piece);
        image.AddComponent<host::SpriteRenderer>().color = {0.2f, 0.5f, 0.9f, 1.0f};
        auto& splatter = piece.AddComponent<Splatter>();
        splatter.splatSpriteObject = &image;
        return splatter;
    }

    // A contact report with one contact point, as a body's first touch gives.
    static host::Collision Touch(glm::vec3 point = glm::vec3(0.0f)) {
        host::Collision c;
        c.contacts.push_back({point, {0, 1, 0}, 0.0f});
        return c;
    }

    int32_t Score() const { return game->Score(); }

    testing::EffectsProbe shown;  // outlives the scene, which logs into it as it goes
    host::HeadlessContext ctx;
    host::SceneObject* camera = nullptr;
    CameraShake* shake = nullptr;
    GameController* game = nullptr;
    EffectsController* effects = nullptr;
};

}  // namespace game::test
