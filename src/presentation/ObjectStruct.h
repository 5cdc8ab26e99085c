#pragma once

#include "host/scene/SceneObject.h"
#include "rules/ObjectTypes.h"

namespace host {
template <class T>
class RecordBuilder;
}

namespace game {

// One entry of the piece-template table.
struct ObjectStruct {
    host::Ref<host::SceneObject> objectPrefab;
    ObjectTypes objectType = ObjectTypes::BankIron;

    static void Describe(host::RecordBuilder<ObjectStruct>& r);
};

}  // namespace game
