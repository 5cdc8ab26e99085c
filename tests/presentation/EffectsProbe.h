// What the effects controller shows, read back from the scene: the resources' effect and
// message templates are replaced with plain ones that log each copy made of them, so a test
// can count the effects shown, see where they went and read every score message's text (the
// text a message shows now, or the one it had when it went).
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/LoadField.h"
#include "host/render/WorldText.h"
#include "host/scene/Component.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "host/testing/HeadlessContext.h"
#include "presentation/Message2.h"
#include "presentation/PresentationComponents.h"
#include "presentation/SceneResources.h"

namespace game::testing {

struct ShownEffect {
    std::string kind;    // the operation without "Show": "Hit", "Boom", "Confetti", "Message"...
    glm::vec3 at{0.0f};  // where it was created
    host::Ref<host::SceneObject> object;
    // How it was when it went.
    double goneAt = -1;  // game time; -1 while it is still there
    glm::vec3 lastAt{0.0f};
    glm::vec3 lastScale{1.0f};
    std::string lastText;  // a message's
    glm::vec4 lastColor{0.0f};
};
using EffectLog = std::vector<ShownEffect>;

// Sits on each probe template: logs the copy when it is created, a message's text when it goes.
class ShownEffectSpy : public host::Component {
public:
    ShownEffectSpy() = default;
    ShownEffectSpy(std::shared_ptr<EffectLog> into, std::string what)
        : log(std::move(into)), kind(std::move(what)) {}
    ShownEffectSpy(const ShownEffectSpy&) = default;

    std::shared_ptr<EffectLog> log;
    std::string kind;
    size_t entry = 0;

    void OnCreate() override {
        entry = log->size();
        ShownEffect shown;
        shown.kind = kind;
        shown.at = Object().Position();
        shown.object = &Object();
        log->push_back(std::move(shown));
    }
    void OnDestroy() override {
        ShownEffect& e = (*log)[entry];
        e.goneAt = Scene().Time().time;
        e.lastAt = Object().Position();
        e.lastScale = Object().LocalScale();
        if (const auto* text = Object().GetComponent<host::WorldText>()) {
            e.lastText = text->text;
            e.lastColor = text->color;
        }
    }
};

class EffectsProbe {
public:
    // Gives `resources` the probe's templates, kept in the context's asset library.
    void Install(host::HeadlessContext& ctx, SceneResources& resources) {
        RegisterPresentationComponents();  // the resources' fields, by name
        const std::pair<const char*, const char*> effects[] = {
            {"Hit", "_hitEffectPrefab"},
            {"EndLevelObjectDestroy", "_endLevelObjectDestroyPrefab"},
            {"ConfettiMerge", "_confettiMergePrefab"},
            {"PaintBomb", "_paintBombExplosionPrefab"},
            {"Boom", "_boomPrefab"},
            {"FireExplosion", "_fireExplosionPrefab"},
            {"DeadBySaw", "_deadByChainSawPrefab"},
            {"Confetti", "_confettiPrefab"},
            {"Message", "scoreMessagePrefab"},
        };
        for (const auto& [kind, field] : effects) {
            const std::string name = std::string("Probe") + kind;
            if (!ctx.Assets().FindTemplate(name)) {
                auto root = std::make_unique<host::SceneObject>(name);
                if (std::string_view(kind) == "Message") {
                    auto& text = root->AddComponent<host::WorldText>();
                    root->AddComponent<Message2>().messageText = &text;
                }
                root->AddComponent<ShownEffectSpy>(_log, kind);
                ctx.Assets().AddTemplate(std::move(root));
            }
            host::testing::LoadField(resources, field, {{"template", name}}, ctx.Assets());
        }
    }

    // Shown since the last Clear.
    int Count(std::string_view kind) const {
        int n = 0;
        for (size_t i = _from; i < _log->size(); ++i) {
            n += (*_log)[i].kind == kind ? 1 : 0;
        }
        return n;
    }
    // Shown since the last Clear and not yet gone.
    int Alive(std::string_view kind) const {
        int n = 0;
        for (size_t i = _from; i < _log->size(); ++i) {
            n += (*_log)[i].kind == kind && (*_log)[i].object ? 1 : 0;
        }
        return n;
    }
    // Every message's text since the last Clear, in the order they were shown.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (size_t i = _from; i < _log->size(); ++i) {
            const ShownEffect& e = (*_log)[i];
            if (e.kind == "Message") {
                const auto* text = e.object ? e.object->GetComponent<host::WorldText>() : nullptr;
                texts.push_back(text ? text->text : e.lastText);
            }
        }
        return texts;
    }
    const EffectLog& Log() const { return *_log; }
    // The entries shown since the last Clear.
    std::vector<ShownEffect> Since() const {
        return {_log->begin() + static_cast<std::ptrdiff_t>(_from), _log->end()};
    }
    void Clear() { _from = _log->size(); }

private:
    std::shared_ptr<EffectLog> _log = std::make_shared<EffectLog>();
    size_t _from = 0;
};

}  // namespace game::testing
