#include "pieces/TransporterController.h"

#include <glm/geometric.hpp>
#include <string>

#include "host/data/FieldTraits.h"
#include "host/render/Camera.h"
#include "host/scene/Scene.h"
#include "pieces/ColliderTriggerSetter.h"
#include "pieces/Object.h"
#include "pieces/Pool.h"
#include "presentation/Onboarding.h"
#include "presentation/SceneResources.h"
#include "presentation/SoundController.h"
#include "rules/GameController.h"
#include "rules/GameData.h"
#include "rules/RunStats.h"

namespace game {

namespace {
// The belt's half length as a share of the view's half width: 1.8 / 2.3.
constexpr float kTrackWidthFactor = 1.8f;
constexpr float kTrackWidthDivisor = 2.3f;
// New pieces enter from this fixed world x, left of the track.
constexpr float kEntryX = -3.0f;
// Seconds at belt speed 1 before a new piece may be thrown.
constexpr float kThrowDelay = 1.3f;
// Chain saws and dynamite only from the sixth piece since the conveyor came into being.
constexpr int32_t kFirstSpecialPiece = 5;
// How close to a track end counts as having reached it.
constexpr float kEndReached = 0.001f;

bool IsSpecial(ObjectTypes type) {
    return type == ObjectTypes::ChainSaw || type == ObjectTypes::Dinamit;
}

glm::vec3 MoveTowards(const glm::vec3& from, const glm::vec3& to, float maxStep) {
    const glm::vec3 delta = to - from;
    const float distance = glm::length(delta);
    if (distance <= maxStep || distance == 0.0f) {
        return to;
    }
    return from + delta / distance * maxStep;
}
}  // namespace

void TransporterController::Describe(host::TypeBuilder<TransporterController>& t) {
    t.Field("_transporter", &TransporterController::_transporter)
        .Method("NewObjectThrowEnable", &TransporterController::NewObjectThrowEnable);
}

float TransporterController::Lift(ObjectTypes type) {
    switch (type) {
        case ObjectTypes::BankIron:
            return 0.5f;
        case ObjectTypes::BottlePlastic:
            return 1.0f;
        case ObjectTypes::BottleGlass:
            return 0.9f;
        case ObjectTypes::HealthPack:
            return 0.4f;
        case ObjectTypes::Sword:
            return 1.0f;
        case ObjectTypes::Pan:
            return 0.9f;
        case ObjectTypes::Chocolate:
            return 0.5f;
        case ObjectTypes::Toolbox:
            return 0.7f;
        case ObjectTypes::Coffee:
            return 0.5f;
        case ObjectTypes::AmmoBox:
            return 0.4f;
        case ObjectTypes::PaintBank:
            return 0.7f;
        case ObjectTypes::Gasoline:
            return 0.0f;
        case ObjectTypes::Beer:
            return 0.7f;
        case ObjectTypes::ChainSaw:
            return 1.1f;
        case ObjectTypes::Dinamit:
            return 0.8f;
    }
    return 0.0f;
}

void TransporterController::OnCreate() {
    instance = this;
}

void TransporterController::SetTransporterSceneObject(host::SceneObject* transporter) {
    _transporter = transporter;
}

void TransporterController::NewObjectThrowEnable() {
    _objectThrowEnable = true;
}

glm::vec3 TransporterController::BeltPosition() const {
    // The level environment hands the belt over before every run; without one the track is
    // centred on the origin rather than leaving the game without pieces.
    return _transporter ? _transporter->Position() : glm::vec3(0.0f);
}

void TransporterController::RunTransporter() {
    _sameItemRandom = false;

    float halfTrack = 0.0f;
    if (const host::Camera* camera = Scene().MainCamera()) {
        halfTrack =
            camera->OrthographicSize() * camera->Aspect() * kTrackWidthFactor / kTrackWidthDivisor;
    }
    const glm::vec3 c = BeltPosition();
    _startPoint = {c.x - halfTrack, c.y, 0.0f};
    _endPoint = {c.x + halfTrack, c.y, 0.0f};
    _currentTarget = _endPoint;

    _currentRandomType = ObjectTypes::BankIron;
    _currentObjectTransform = nullptr;

    CreateObjectsListForRandom();
    PrepareObject();
    CreateObject();
}

void TransporterController::CreateObjectsListForRandom() {
    _objectList.clear();
    auto objects = GameData::Objects();
    if (!objects) {
        return;
    }
    for (const auto& levelObject : *objects) {
        for (int32_t i = 0; i < levelObject.chance; ++i) {
            _objectList.push_back(levelObject.objectType);
        }
    }
}

bool TransporterController::Drawable(ObjectTypes type) const {
    const bool tooEarly = IsSpecial(type) && _currentObjectNumber < kFirstSpecialPiece;
    const bool thirdInARow = type == _currentRandomType && _sameItemRandom;
    return !tooEarly && !thirdInARow;
}

ObjectTypes TransporterController::RandomObject() {
    ObjectTypes type = _currentRandomType;

    // Redrawing a rejected type only ends if some entry can be accepted. When none can (an
    // empty list, a single type that just came twice, only specials among the first pieces)
    // the draw takes a fallback instead of spinning forever: the first entry that breaks
    // only the no-third-in-a-row rule, else the first entry; with no entries at all the
    // previous type again.
    bool anyDrawable = false;
    for (ObjectTypes entry : _objectList) {
        anyDrawable = anyDrawable || Drawable(entry);
    }
    if (anyDrawable) {
        const auto count = static_cast<int32_t>(_objectList.size());
        do {
            type = _objectList[static_cast<size_t>(Scene().Random().Range(0, count))];
        } while (!Drawable(type));
    } else if (!_objectList.empty()) {
        type = _objectList.front();
        for (ObjectTypes entry : _objectList) {
            if (!IsSpecial(entry) || _currentObjectNumber >= kFirstSpecialPiece) {
                type = entry;
                break;
            }
        }
    }

    _sameItemRandom = type == _currentRandomType;
    _currentRandomType = type;
    return type;
}

void TransporterController::PrepareObject() {
    const ObjectTypes type = RandomObject();
    _nextObject = nullptr;
    const SceneResources* resources = SceneResources::instance.Get();
    const host::SceneObject* original = resources ? resources->GetObjects(type) : nullptr;
    if (!original) {
        return;  // no template for the type: the belt stays empty
    }
    const glm::vec3 c = BeltPosition();
    host::SceneObject& piece = Scene().Instantiate(*original, {kEntryX, c.y + Lift(type), 0.0f},
                                                   original->LocalRotation());
    piece.SetName(std::string(ObjectTypeName(type)) + std::to_string(_currentObjectNumber));
    _nextObject = &piece;
}

void TransporterController::CreateObject() {
    _objectThrowEnable = false;
    _currentObject = _nextObject;
    host::SceneObject* piece = _currentObject.Get();
    if (!piece) {
        return;
    }
    if (Pool* pool = Pool::instance.Get()) {
        if (auto* objectController = piece->GetComponent<game::Object>()) {
            pool->AddObjectController(piece->Name(), *objectController);
        }
    }
    _currentObjectTransform = piece;
    _currentObjectRigid = piece->GetComponent<host::Rigidbody>();
    ++_currentObjectNumber;
    _moveCoroutine = StartRoutine(MoveCoroutine(piece));
    Invoke("NewObjectThrowEnable", kThrowDelay / GameData::TransporterSpeed());
}

host::Routine TransporterController::MoveCoroutine(host::Ref<host::SceneObject> piece) {
    for (;;) {
        const float dt = co_await host::NextPhysicsStep{};
        if (!piece) {
            co_return;
        }
        const float step = dt * (GameData::TransporterSpeed() + 1.0f - GameData::TimeScale());
        const glm::vec3 p = piece->Position();
        const glm::vec3 moved = MoveTowards(p, {_currentTarget.x, p.y, 0.0f}, step);
        piece->SetPosition(moved);
        if (glm::length(moved - glm::vec3(_endPoint.x, moved.y, 0.0f)) <= kEndReached) {
            _currentTarget = _startPoint;
        }
        if (glm::length(moved - glm::vec3(_startPoint.x, moved.y, 0.0f)) <= kEndReached) {
            _currentTarget = _endPoint;
        }
    }
}

void TransporterController::ThrowObject() {
    if (_transporterReloading || !_objectThrowEnable) {
        return;
    }
    _transporterReloading = true;
    if (_moveCoroutine) {
        StopRoutine(_moveCoroutine);
        _moveCoroutine = {};
    }

    if (host::SceneObject* piece = _currentObject.Get()) {
        host::Rigidbody* body = _currentObjectRigid.Get();
        if (body && GameController::instance) {
            GameController::instance->AddRigidbody(body);
        }
        if (auto* objectController = piece->GetComponent<game::Object>()) {
            objectController->SetOnKonveier(false);
        }
        // It falls from where it is: a body turned dynamic keeps no belt velocity.
        if (body) {
            body->SetKinematic(false);
        }
        if (auto* setter = piece->GetComponentInChildren<ColliderTriggerSetter>()) {
            setter->SetTrigger(true);
        }
        RunStats::CountThrow();
        if (Onboarding* hints = Onboarding::instance.Get()) {
            hints->NoteThrow();
        }
        if (SoundController* sound = SoundController::instance.Get()) {
            sound->Play(SoundController::kThrow);
        }
    }

    PrepareObject();
    CreateObject();
    _transporterReloading = false;
}

void TransporterController::StopTransporter() {
    _currentObjectTransform = nullptr;
    _transporterReloading = false;
    _objectThrowEnable = false;
    CancelInvoke("NewObjectThrowEnable");
    if (_moveCoroutine) {
        StopRoutine(_moveCoroutine);
        _moveCoroutine = {};
    }
}

}  // namespace game
