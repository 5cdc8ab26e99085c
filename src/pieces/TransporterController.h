#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "host/physics/Rigidbody.h"
#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/time/Routine.h"
#include "rules/ObjectTypes.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The conveyor: draws piece types by the level's chances, creates each piece on the belt,
// carries it back and forth and releases it on a throw.
class TransporterController : public host::Component {
public:
    static inline host::Ref<TransporterController> instance;
    static void Describe(host::TypeBuilder<TransporterController>& t);

    // Lift above the belt of a piece of this type, in world units.
    static float Lift(ObjectTypes type);

    host::Ref<host::SceneObject> _transporter;  // written by the level environment
    std::vector<ObjectTypes> _objectList;

    void RunTransporter();
    void ThrowObject();
    void StopTransporter();
    void SetTransporterSceneObject(host::SceneObject* transporter);
    void CreateObject();
    void NewObjectThrowEnable();

    // The piece on the belt, or null (the automatic player reads it).
    host::SceneObject* CurrentObject() const { return _currentObject.Get(); }
    bool ThrowEnabled() const { return _objectThrowEnable && !_transporterReloading; }
    int32_t CurrentObjectNumber() const { return _currentObjectNumber; }

    void OnCreate() override;

private:
    void CreateObjectsListForRandom();
    ObjectTypes RandomObject();
    // Passes both draw rules: no special piece too early, no third equal type in a row.
    bool Drawable(ObjectTypes type) const;
    void PrepareObject();
    glm::vec3 BeltPosition() const;
    host::Routine MoveCoroutine(host::Ref<host::SceneObject> piece);

    int32_t _currentObjectNumber = 0;
    host::Ref<host::SceneObject> _currentObjectTransform;
    host::Ref<host::Rigidbody> _currentObjectRigid;
    ObjectTypes _currentRandomType = ObjectTypes::BankIron;
    glm::vec3 _endPoint{0.0f};
    glm::vec3 _startPoint{0.0f};
    glm::vec3 _currentTarget{0.0f};
    host::Ref<host::SceneObject> _currentObject;
    host::Ref<host::SceneObject> _nextObject;
    host::RoutineHandle _moveCoroutine;
    bool _sameItemRandom = false;
    bool _transporterReloading = false;
    bool _objectThrowEnable = false;
};

}  // namespace game
