/*
 * Keeps the templates and images that other code creates things from in one component, reached
 * through a static reference. Describe names the fields for loading, OnCreate publishes the
 * component, and from then on callers read single templates through the getters or a piece
 * template by its type. The getters only hand out what is held here; they create nothing.
 */
#pragma once

#include <vector>

#include "host/render/Sprite.h"
#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "presentation/ObjectStruct.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The registry of templates and images the game creates things from.
class SceneResources : public host::Component {
public:
    // Unset until OnCreate has run, so a caller must test it before use.
    static inline host::Ref<SceneResources> instance;
    static void Describe(host::TypeBuilder<SceneResources>& t);

    // The images are held as plain pointers and are null until they are filled in.
    const host::Sprite* ProgressBarGreen() const { return _progressBarGreen; }
    const host::Sprite* ProgressBarBlue() const { return _progressBarBlue; }
    // This and the getters below return the template itself, not a new object, and a caller must
    // be ready for null.
    host::SceneObject* LevelEnvironment() const { return levelEnvironmentPrefab.Get(); }
    host::SceneObject* ConfettiPrefab() const { return _confettiPrefab.Get(); }
    host::SceneObject* ConfettiMergePrefab() const { return _confettiMergePrefab.Get(); }
    host::SceneObject* EndLevelObjectDestroyPrefab() const {
        return _endLevelObjectDestroyPrefab.Get();
    }
    host::SceneObject* PaintBombExplosionPrefab() const { return _paintBombExplosionPrefab.Get(); }
    host::SceneObject* BoomPrefab() const { return _boomPrefab.Get(); }
    host::SceneObject* DeadByChainSawPrefab() const { return _deadByChainSawPrefab.Get(); }
    host::SceneObject* FireExplosionPrefab() const { return _fireExplosionPrefab.Get(); }
    host::SceneObject* HitEffectPrefab() const { return _hitEffectPrefab.Get(); }
    host::SceneObject* ScoreMessagePrefab() const { return scoreMessagePrefab.Get(); }

    // The piece template of a type: the first entry of that type, or null.
    host::SceneObject* GetObjects(ObjectTypes objectType) const;

    void OnCreate() override;

    // Order matters when a type occurs twice, since the lookup takes the first match.
    std::vector<ObjectStruct> objects;  // scene data

private:
    const host::Sprite* _progressBarGreen = nullptr;
    const host::Sprite* _progressBarBlue = nullptr;
    host::Ref<host::SceneObject> levelEnvironmentPrefab;
    host::Ref<host::SceneObject> _confettiPrefab;
    host::Ref<host::SceneObject> _confettiMergePrefab;
    host::Ref<host::SceneObject> _endLevelObjectDestroyPrefab;
    host::Ref<host::SceneObject> _paintBombExplosionPrefab;
    host::Ref<host::SceneObject> _boomPrefab;
    host::Ref<host::SceneObject> _deadByChainSawPrefab;
    host::Ref<host::SceneObject> _fireExplosionPrefab;
    host::Ref<host::SceneObject> _hitEffectPrefab;
    host::Ref<host::SceneObject> scoreMessagePrefab;
};

}  // namespace game
