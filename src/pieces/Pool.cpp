/*
 * Lets a contact handler go from a piece's name to its components. Components are added under the
 * piece's name, lookups hand back a handle, and LevelEnd empties both maps through Reset so the
 * names can be used again.
 */
#include "pieces/Pool.h"

#include <stdexcept>

#include "pieces/Object.h"
#include "pieces/ObjectMerger.h"
#include "rules/EventController.h"

namespace game {

namespace {

template <class T>
void AddUnique(std::unordered_map<std::string, host::Ref<T>>& entries, const std::string& name,
               T& component) {
    // try_emplace leaves an existing entry alone, so the throw on a duplicate changes nothing.
    if (!entries.try_emplace(name, host::Ref<T>(component)).second) {
        throw std::invalid_argument("Pool: a piece named \"" + name + "\" is already registered");
    }
}

template <class T>
host::Ref<T> Find(const std::unordered_map<std::string, host::Ref<T>>& entries,
                  const std::string& name) {
    // A lookup with find inserts nothing; an unknown name gives a null handle, which callers can
    // test just as they do for a destroyed piece.
    const auto it = entries.find(name);
    return it != entries.end() ? it->second : host::Ref<T>();
}

}  // namespace

void Pool::OnCreate() {
    instance = this;
    EventController::LevelEnd().Subscribe(this, &Pool::Reset);
}

void Pool::OnDestroy() {
    EventController::LevelEnd().Unsubscribe(this, &Pool::Reset);
}

void Pool::AddObjectController(const std::string& name, game::Object& objectController) {
    AddUnique(_objectControllers, name, objectController);
}

host::Ref<game::Object> Pool::GetObjectController(const std::string& name) const {
    return Find(_objectControllers, name);
}

void Pool::AddObjectMergerController(const std::string& name, ObjectMerger& merger) {
    AddUnique(_objectMergerControllers, name, merger);
}

host::Ref<ObjectMerger> Pool::GetObjectMergerController(const std::string& name) const {
    return Find(_objectMergerControllers, name);
}

void Pool::Reset() {
    _objectControllers.clear();
    _objectMergerControllers.clear();
}

}  // namespace game
