#pragma once

#include <string>
#include <unordered_map>

#include "host/scene/Component.h"

namespace game {

class Object;
class ObjectMerger;

// The pieces' Object and ObjectMerger components by piece name. Entries hold weak handles:
// a destroyed piece's entry reads as null until the registry is emptied at LevelEnd.
// (Inside a component, plain `Object` names Component::Object(), hence game::Object.)
class Pool : public host::Component {
public:
    static inline host::Ref<Pool> instance;

    // Names are unique per level; adding one that is already present throws
    // std::invalid_argument and leaves the registry unchanged.
    void AddObjectController(const std::string& name, game::Object& objectController);
    host::Ref<game::Object> GetObjectController(const std::string& name) const;
    void AddObjectMergerController(const std::string& name, ObjectMerger& merger);
    host::Ref<ObjectMerger> GetObjectMergerController(const std::string& name) const;
    void Reset();

    void OnCreate() override;
    void OnDestroy() override;

private:
    std::unordered_map<std::string, host::Ref<game::Object>> _objectControllers;
    std::unordered_map<std::string, host::Ref<ObjectMerger>> _objectMergerControllers;
};

}  // namespace game
