#pragma once

#include <string>
#include <unordered_map>

#include "host/scene/Component.h"

namespace game {

class Object;
class ObjectMerger;

// The pieces' Object and ObjectMerger components by piece name. Entries hold weak handles:
// a destroyed piece's entry reads as null until the registry is emptied at LevelEnd.
class Pool : public host::Component {
public:
    static inline host::Ref<Pool> instance;

    void AddObjectController(const std::string& name, Object& objectController);
    host::Ref<Object> GetObjectController(const std::string& name) const;
    void AddObjectMergerController(const std::string& name, ObjectMerger& merger);
    host::Ref<ObjectMerger> GetObjectMergerController(const std::string& name) const;
    void Reset();

    void OnCreate() override;
    void OnDestroy() override;

private:
    std::unordered_map<std::string, host::Ref<Object>> _objectControllers;
    std::unordered_map<std::string, host::Ref<ObjectMerger>> _objectMergerControllers;
};

}  // namespace game
