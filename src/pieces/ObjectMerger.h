#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/time/Routine.h"
#include "rules/ObjectTypes.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

class Object;

// Merging of same-type pieces: records touching same-type neighbours, merges on the second,
// takes the connected cluster in a chain reaction, and grows (or vanishes).
class ObjectMerger : public host::Component {
public:
    static void Describe(host::TypeBuilder<ObjectMerger>& t);

    // Insertion-ordered maps by neighbour name; see the .cpp for the order rule. Both always
    // hold the same names at the same positions; only this class changes them.
    std::vector<std::pair<std::string, host::Ref<ObjectMerger>>> contactsObjectMergeControllers;
    std::vector<std::pair<std::string, int32_t>> contactsCount;
    bool merged = false;
    bool destroyAfterMerge = false;  // scene data
    // Shown once the piece has merged, hidden before: other pieces no longer merge with it,
    // and the mark tells the player why three of a kind can sit together. Optional.
    host::Ref<host::SceneObject> mergedMark;  // scene data

    int DestroyChainReaction(const std::string& detonatorName);
    void DestroyObject();

    void OnStart() override;
    void OnContactBegin(const host::Collision& collision) override;
    void OnContactStay(const host::Collision& collision) override;
    void OnContactEnd(const host::Collision& collision) override;

private:
    void MergeCheck();
    host::Routine GrowCoroutine();

    static constexpr size_t kNotRecorded = static_cast<size_t>(-1);
    size_t FindContact(const std::string& name) const;
    void AddContact(const std::string& name, const host::Ref<ObjectMerger>& other);
    void RemoveContact(size_t index);

    host::Ref<game::Object> _objectController;
    ObjectTypes _type = ObjectTypes::BankIron;
    bool destroyRun = false;

    // Slot bookkeeping behind the enumeration order: _contactSlots[i] is the slot of entry i
    // (entries are kept sorted by slot), _freeSlots the slots given up, most recent last.
    std::vector<int32_t> _contactSlots;
    std::vector<int32_t> _freeSlots;
    int32_t _slotCount = 0;
};

}  // namespace game
