#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/scene/Component.h"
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

    // Insertion-ordered maps by neighbour name; see the .cpp for the order rule.
    std::vector<std::pair<std::string, host::Ref<ObjectMerger>>> contactsObjectMergeControllers;
    std::vector<std::pair<std::string, int32_t>> contactsCount;
    bool merged = false;
    bool destroyAfterMerge = false;  // scene data

    int DestroyChainReaction(const std::string& detonatorName);
    void DestroyObject();

    void OnStart() override;
    void OnContactBegin(const host::Collision& collision) override;
    void OnContactStay(const host::Collision& collision) override;
    void OnContactEnd(const host::Collision& collision) override;

private:
    void MergeCheck();
    host::Routine GrowCoroutine();

    host::Ref<Object> _objectController;
    ObjectTypes _type = ObjectTypes::BankIron;
    bool destroyRun = false;
};

}  // namespace game
