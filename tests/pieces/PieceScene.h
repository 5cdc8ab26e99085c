#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "host/particles/ParticleEffect.h"
#include "host/physics/Collider.h"
#include "host/physics/Rigidbody.h"
#include "host/render/Camera.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "host/testing/HeadlessContext.h"
#include "pieces/ColliderTriggerSetter.h"
#include "pieces/Object.h"
#include "pieces/ObjectUpper.h"
#include "pieces/OutController.h"
#include "pieces/Pool.h"
#include "pieces/TransporterController.h"
#include "presentation/EffectsController.h"
#include "presentation/EffectsProbe.h"
#include "presentation/SceneResources.h"
#include "rules/EventController.h"
#include "rules/GameData.h"
#include "rules/LevelObject.h"
#include "rules/ObjectTypes.h"
#include "rules/RunStats.h"

namespace game::test {

// A small piece template: a kinematic body at the root with the piece components, a child
// "Model" with the box collider and the ColliderTriggerSetter that lists it, and a child
// "Trail" with the trail particles (not playing until the piece is thrown).
inline std::unique_ptr<host::SceneObject> MakePieceTemplate(ObjectTypes type) {
    auto root = std::make_unique<host::SceneObject>("T" + std::string(ObjectTypeName(type)));
    auto& body = root->AddComponent<host::Rigidbody>();
    body.isKinematic = true;
    body.freezePositionZ = body.freezeRotationX = body.freezeRotationY = true;
    auto& object = root->AddComponent<Object>();
    object.objectType = type;
    root->AddComponent<ObjectUpper>();
    root->AddComponent<OutController>();

    host::SceneObject& model = root->AddChild(std::make_unique<host::SceneObject>("Model"));
    auto& box = model.AddComponent<host::BoxCollider>();
    box.size = glm::vec3(0.8f);
    model.AddComponent<ColliderTriggerSetter>().boxColliders = {&box};

    host::SceneObject& trail = root->AddChild(std::make_unique<host::SceneObject>("Trail"));
    auto& particles = trail.AddComponent<host::ParticleEffect>();
    particles.shape = "Trail";
    particles.playOnCreate = false;
    particles.looping = true;
    object.trailParticles = &particles;
    return root;
}

// A headless scene with what pieces need around them: a main camera (orthographic size 5 on
// the default 1080 x 2340 screen, so the field is about 2.31 x 5 half extents), the effects
// with probe templates, the piece registry, a template registry with one piece template per type,
// and a conveyor whose belt sits at (0, 3, 0).
class PieceScene : public ::testing::Test {
protected:
    PieceScene() {
        app::RegisterGameComponents();
        GameData::ResetForTests();
        EventController::ResetForTests();
        RunStats::Reset();

        cameraObject = &ctx.Create("Camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->SetLocalPosition({0, 0, -10});
        camera = &cameraObject->AddComponent<host::Camera>();

        effects = &ctx.Create("Effects").AddComponent<EffectsController>();
        ctx.Create("Pool").AddComponent<Pool>();

        resources = &ctx.Create("Resources").AddComponent<SceneResources>();
        shown.Install(ctx, *resources);
        for (int32_t i = 0; i < kObjectTypeCount; ++i) {
            const auto type = static_cast<ObjectTypes>(i);
            templates.push_back(MakePieceTemplate(type));
            resources->objects.push_back({templates.back().get(), type});
        }

        belt = &ctx.Create("Belt");
        belt->SetLocalPosition({0, 3, 0});
        conveyor = &ctx.Create("Conveyor").AddComponent<TransporterController>();
        conveyor->_transporter = belt;
    }

    // The level's drop list and speeds, as the level start leaves them in GameData.
    void SetLevel(std::vector<LevelObject> objects, float transporterSpeed = 1.0f,
                  float timeScale = 1.0f) {
        GameData::SetObjects(std::make_shared<std::vector<LevelObject>>(std::move(objects)));
        GameData::SetTransporterSpeed(transporterSpeed);
        GameData::SetTimeScale(timeScale);
    }

    host::SceneObject* Riding() const { return conveyor->CurrentObject(); }

    static ObjectTypes TypeOf(const host::SceneObject* piece) {
        return piece->GetComponent<Object>()->GetObjectType();
    }

    // Steps until the riding piece may be thrown, then throws it.
    void ThrowWhenReady() {
        for (int frame = 0; frame < 600 && !conveyor->ThrowEnabled(); ++frame) {
            ctx.Step();
        }
        ASSERT_TRUE(conveyor->ThrowEnabled()) << "the piece never became throwable";
        conveyor->ThrowObject();
    }

    // Types of the next `count` pieces the conveyor brings, the riding one first.
    std::vector<ObjectTypes> NextPieces(int count) {
        std::vector<ObjectTypes> types;
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                ThrowWhenReady();
            }
            if (!Riding()) {
                ADD_FAILURE() << "no piece on the belt";
                break;
            }
            types.push_back(TypeOf(Riding()));
        }
        return types;
    }

    // An unthrown piece made straight from its template, outside the conveyor.
    host::SceneObject& Spawn(ObjectTypes type, glm::vec3 at) {
        return ctx.Scene().Instantiate(*resources->GetObjects(type), at, glm::quat(1, 0, 0, 0));
    }

    // Effects of a kind shown so far ("Hit", "EndLevelObjectDestroy", ...).
    int EffectCount(std::string_view kind) const { return shown.Count(kind); }

    // Templates outlive the scene made from them.
    std::vector<std::unique_ptr<host::SceneObject>> templates;
    host::HeadlessContext ctx;
    host::SceneObject* cameraObject = nullptr;
    host::Camera* camera = nullptr;
    EffectsController* effects = nullptr;
    SceneResources* resources = nullptr;
    testing::EffectsProbe shown;
    host::SceneObject* belt = nullptr;
    TransporterController* conveyor = nullptr;
};

}  // namespace game::test
