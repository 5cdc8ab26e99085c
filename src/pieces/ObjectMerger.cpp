#include "pieces/ObjectMerger.h"

#include <algorithm>
#include <glm/vec3.hpp>

#include "host/data/FieldTraits.h"
#include "host/physics/Collider.h"
#include "host/physics/Collision.h"
#include "host/physics/PhysicsWorld.h"
#include "host/physics/Rigidbody.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "pieces/Object.h"
#include "pieces/Pool.h"
#include "presentation/Onboarding.h"
#include "rules/GameController.h"
#include "rules/RunStats.h"

namespace game {

namespace {

constexpr float kDestroyDelay = 0.05f;
constexpr int kGrowSteps = 10;
constexpr float kGrowPerStep = 0.01f;

// Name of the piece on the other side of a contact: the owner of the other collider's body.
// Null for a collider without a body (ground, walls).
const std::string* OtherPieceName(const host::Collision& collision) {
    return collision.otherBody ? &collision.otherBody->Object().Name() : nullptr;
}

// How far apart the two pieces' shapes are (closest points of their solid colliders), for the
// run's report: a merge should count only pieces that touch.
void NoteGap(const host::SceneObject& a, const host::SceneObject& b) {
    float gap = host::PhysicsWorld::kNoDistance;
    for (const host::Collider* ca : a.GetComponentsInChildren<host::Collider>()) {
        for (const host::Collider* cb : b.GetComponentsInChildren<host::Collider>()) {
            if (!ca->IsTrigger() && !cb->IsTrigger()) {
                gap = std::min(gap, a.Scene()->Physics().ShapeDistance(*ca, *cb));
            }
        }
    }
    if (gap < host::PhysicsWorld::kNoDistance) {
        RunStats::NoteMergeGap(gap);
    }
}

}  // namespace

void ObjectMerger::Describe(host::TypeBuilder<ObjectMerger>& t) {
    t.Field("destroyAfterMerge", &ObjectMerger::destroyAfterMerge)
        .Field("mergedMark", &ObjectMerger::mergedMark);
    t.Method("DestroyObject", &ObjectMerger::DestroyObject);
}

void ObjectMerger::OnStart() {
    if (mergedMark) {
        mergedMark->SetActive(merged);
    }
    _objectController = Object().GetComponent<game::Object>();
    if (_objectController) {
        _type = _objectController->GetObjectType();
    }
    if (Pool::instance) {
        Pool::instance->AddObjectMergerController(Object().Name(), *this);
    }
}

// The neighbour maps enumerate like a slot table: an entry keeps the slot it was given, a
// removal frees its slot, and a new entry takes the most recently freed slot (a fresh one at
// the end when none is free); enumeration is in slot order. With A, B, C recorded, removing B
// and adding D gives A, D, C; removing A then C and adding D then E gives E, B, D. The order
// decides how a chain reaction walks the cluster.
size_t ObjectMerger::FindContact(const std::string& name) const {
    for (size_t i = 0; i < contactsObjectMergeControllers.size(); ++i) {
        if (contactsObjectMergeControllers[i].first == name) {
            return i;
        }
    }
    return kNotRecorded;
}

void ObjectMerger::AddContact(const std::string& name, const host::Ref<ObjectMerger>& other) {
    int32_t slot = _slotCount;
    if (_freeSlots.empty()) {
        ++_slotCount;
    } else {
        slot = _freeSlots.back();
        _freeSlots.pop_back();
    }
    const auto at = std::lower_bound(_contactSlots.begin(), _contactSlots.end(), slot);
    const auto index = at - _contactSlots.begin();
    _contactSlots.insert(at, slot);
    contactsObjectMergeControllers.insert(contactsObjectMergeControllers.begin() + index,
                                          {name, other});
    contactsCount.insert(contactsCount.begin() + index, {name, 1});
}

void ObjectMerger::RemoveContact(size_t index) {
    const auto offset = static_cast<std::ptrdiff_t>(index);
    _freeSlots.push_back(_contactSlots[index]);
    _contactSlots.erase(_contactSlots.begin() + offset);
    contactsObjectMergeControllers.erase(contactsObjectMergeControllers.begin() + offset);
    contactsCount.erase(contactsCount.begin() + offset);
}

void ObjectMerger::OnContactBegin(const host::Collision& collision) {
    const std::string* name = OtherPieceName(collision);
    if (!name || !Pool::instance) {
        return;
    }
    // Copy: the lookups below must not depend on the other body staying valid.
    const std::string n = *name;
    const host::Ref<ObjectMerger> other = Pool::instance->GetObjectMergerController(n);
    if (!other || other->merged) {
        return;
    }
    const host::Ref<game::Object> otherObject = Pool::instance->GetObjectController(n);
    if (!otherObject || otherObject->GetObjectType() != _type) {
        return;
    }
    const size_t index = FindContact(n);
    if (index != kNotRecorded) {
        // Another collider of a neighbour already recorded.
        ++contactsCount[index].second;
        return;
    }
    AddContact(n, other);
    MergeCheck();
}

void ObjectMerger::OnContactStay(const host::Collision&) {
    if (!merged) {
        MergeCheck();
    }
}

void ObjectMerger::OnContactEnd(const host::Collision& collision) {
    const std::string* name = OtherPieceName(collision);
    if (!name) {
        return;
    }
    const size_t index = FindContact(*name);
    if (index == kNotRecorded) {
        return;
    }
    if (contactsCount[index].second > 1) {
        --contactsCount[index].second;
    } else {
        RemoveContact(index);
    }
}

void ObjectMerger::MergeCheck() {
    const auto existing =
        std::count_if(contactsObjectMergeControllers.begin(), contactsObjectMergeControllers.end(),
                      [](const auto& entry) { return bool(entry.second); });
    if (existing < 2) {
        return;
    }
    int total = 1;
    const std::string& self = Object().Name();
    // A chain reaction only schedules removals, so the maps stay as they are during the walk.
    for (const auto& [name, neighbour] : contactsObjectMergeControllers) {
        if (neighbour) {
            NoteGap(Object(), neighbour->Object());
        }
        if (neighbour && !neighbour->merged) {
            total += neighbour->DestroyChainReaction(self);
        }
    }
    merged = true;
    if (mergedMark) {
        mergedMark->SetActive(true);
    }
    if (GameController::instance) {
        GameController::instance->MergeObjects(total, Object());
    }
    if (Onboarding* hints = Onboarding::instance.Get()) {
        hints->NoteMerge(destroyAfterMerge || !mergedMark ? nullptr : &Object());
    }
    if (destroyAfterMerge) {
        Scene().Destroy(Object());
    } else {
        StartRoutine(GrowCoroutine());
    }
}

int ObjectMerger::DestroyChainReaction(const std::string& detonatorName) {
    if (destroyRun) {
        return 0;
    }
    destroyRun = true;
    int result = 1;
    const std::string& self = Object().Name();
    for (const auto& [name, neighbour] : contactsObjectMergeControllers) {
        if (neighbour && name != detonatorName) {
            NoteGap(Object(), neighbour->Object());
            result += neighbour->DestroyChainReaction(self);
        }
    }
    Invoke("DestroyObject", kDestroyDelay);
    return result;
}

void ObjectMerger::DestroyObject() {
    Scene().Destroy(Object());
}

// A destroyed piece's routine is never resumed, so growth ends with the piece.
host::Routine ObjectMerger::GrowCoroutine() {
    for (int i = 0; i < kGrowSteps; ++i) {
        Object().SetLocalScale(Object().LocalScale() + glm::vec3(kGrowPerStep));
        co_await host::NextPhysicsStep{};
    }
}

}  // namespace game
