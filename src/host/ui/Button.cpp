#include "host/ui/Button.h"

#include <algorithm>

#include "host/Log.h"
#include "host/data/FieldTraits.h"
#include "host/scene/SceneObject.h"

namespace host {

// {"object": path, "method": name} or {"object": path, "component": type, "method": name}:
// the first component on that object (of that type, when named) that answers the method.
template <>
struct FieldTraits<ButtonCall> {
    static constexpr bool kHasRefs = true;
    static void Load(ButtonCall& v, const nlohmann::json& j, DataReader& r) {
        if (!j.is_object() || !j.contains("object") || !j.contains("method") ||
            !j["method"].is_string() || j.size() > 3 ||
            (j.size() == 3 && (!j.contains("component") || !j["component"].is_string()))) {
            r.Fail("{\"object\": path, \"method\": name} with an optional \"component\": type", j);
        }
        v.method = j["method"].get<std::string>();
        const std::string type = j.contains("component") ? j["component"].get<std::string>() : "";
        auto object = std::make_shared<Ref<SceneObject>>();
        {
            auto scope = r.At("object");
            FieldTraits<Ref<SceneObject>>::Load(*object, j["object"], r);
        }
        // Runs after the object reference above has been resolved.
        r.Defer([&v, object, type](DataReader& rr) {
            if (*object) {
                for (const auto& c : (*object)->Components()) {
                    if ((type.empty() || c->Type().name == type) && c->Type().FindMethod(v.method)) {
                        v.target = c.get();
                        return;
                    }
                }
            }
            rr.Fail("an object with a component " + (type.empty() ? "" : "of type " + type + " ") +
                    "that answers the method \"" + v.method + "\"");
        });
    }
    static void Remap(ButtonCall& v, const CloneMap& map) { map.Remap(v.target); }
};

Button::Button(const Button& other)
    : Component(other),
      interactable(other.interactable),
      onClick(other.onClick),
      pressedScale(other.pressedScale),
      disabledTint(other.disabledTint) {}

void Button::Describe(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable)
        .Field("onClick", &Button::onClick)
        .Field("pressedScale", &Button::pressedScale)
        .Field("disabledTint", &Button::disabledTint);
}

void Button::SetInteractable(bool value) {
    interactable = value;
    if (!value) {
        EndPress();
    }
}

Button::ListenerId Button::AddListener(std::function<void()> listener) {
    const ListenerId id = _nextId++;
    _listeners.push_back({id, std::make_shared<std::function<void()>>(std::move(listener))});
    return id;
}

void Button::RemoveListener(ListenerId id) {
    std::erase_if(_listeners, [id](const Listener& l) { return l.id == id; });
}

void Button::Click() {
    // Snapshots: what the calls do to the lists applies from the next press on.
    const std::vector<ButtonCall> calls = onClick;
    const std::vector<Listener> listeners = _listeners;
    for (const ButtonCall& call : calls) {
        Component* target = call.target.Get();
        const auto* method = target ? target->Type().FindMethod(call.method) : nullptr;
        if (method) {
            GuardedCall(call.method, [&] { (*method)(*target); });
        }
    }
    for (const Listener& listener : listeners) {
        GuardedCall("a press listener", [&] { (*listener.call)(); });
    }
}

}  // namespace host
