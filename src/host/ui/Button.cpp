/*
 * Loads the calls a button makes from scene data and makes them when it is pressed. Loading
 * happens in two steps: the fields are read at once, while the target component is chosen in a
 * deferred step, when the object reference can be followed. Click then looks each method up by
 * name on the target's type and runs the data's calls before the run-time listeners.
 */
#include "host/ui/Button.h"

#include <algorithm>

#include "host/Log.h"
#include "host/data/FieldTraits.h"
#include "host/scene/SceneObject.h"

namespace host {

// {"object": path, "method": name}, with an optional "component": type and "argument": int:
// the first component on that object (of that type, when named) that answers the method
// (one taking an integer when an argument is given).
template <>
struct FieldTraits<ButtonCall> {
    static constexpr bool kHasRefs = true;
    static void Load(ButtonCall& v, const nlohmann::json& j, DataReader& r) {
        const char* expected =
            "{\"object\": path, \"method\": name} with an optional \"component\": type and "
            "\"argument\": integer";
        if (!j.is_object() || !j.contains("object") || !j.contains("method") ||
            !j["method"].is_string() || (j.contains("component") && !j["component"].is_string())) {
            r.Fail(expected, j);
        }
        // Unknown keys are reported, so a misspelled optional key does not pass unnoticed.
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() != "object" && it.key() != "method" && it.key() != "component" &&
                it.key() != "argument") {
                auto scope = r.At(it.key());
                r.Fail(expected);
            }
        }
        v.method = j["method"].get<std::string>();
        if (j.contains("argument")) {
            auto scope = r.At("argument");
            int32_t argument = 0;
            FieldTraits<int32_t>::Load(argument, j["argument"], r);
            v.argument = argument;
        }
        const std::string type = j.contains("component") ? j["component"].get<std::string>() : "";
        // Shared because Load returns before the deferred step runs; a plain local would be gone
        // by then.
        auto object = std::make_shared<Ref<SceneObject>>();
        {
            auto scope = r.At("object");
            FieldTraits<Ref<SceneObject>>::Load(*object, j["object"], r);
        }
        // Runs after the object reference above has been resolved.
        r.Defer([&v, object, type](DataReader& rr) {
            if (*object) {
                for (const auto& c : (*object)->Components()) {
                    // The presence of an argument decides, not its value: an argument of 0 still
                    // selects a method taking an integer.
                    const bool answers = v.argument ? c->Type().FindIntMethod(v.method) != nullptr
                                                    : c->Type().FindMethod(v.method) != nullptr;
                    if ((type.empty() || c->Type().name == type) && answers) {
                        v.target = c.get();
                        return;
                    }
                }
            }
            // Reached when the object is empty or when none of its components matches.
            rr.Fail("an object with a component " + (type.empty() ? "" : "of type " + type + " ") +
                    "that answers the method \"" + v.method + "\"" +
                    (v.argument ? " with an integer" : ""));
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
        // A button switched off while held drops the press, so it does not keep its pressed look.
        EndPress();
    }
}

Button::ListenerId Button::AddListener(std::function<void()> listener) {
    const ListenerId id = _nextId++;
    // The function is shared so that Click's snapshot keeps it alive even if the listener removes
    // itself while running. Ids count up and are not reused, so an old id cannot remove a newer
    // listener.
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
        // Resolved for each call in turn, since an earlier call may have destroyed this target.
        Component* target = call.target.Get();
        if (!target) {
            continue;
        }
        if (call.argument) {
            if (const auto* method = target->Type().FindIntMethod(call.method)) {
                GuardedCall(call.method, [&] { (*method)(*target, *call.argument); });
            }
        } else if (const auto* method = target->Type().FindMethod(call.method)) {
            GuardedCall(call.method, [&] { (*method)(*target); });
        }
    }
    // A listener removed during this press is still called, and one added waits for the next
    // press.
    for (const Listener& listener : listeners) {
        GuardedCall("a press listener", [&] { (*listener.call)(); });
    }
}

}  // namespace host
