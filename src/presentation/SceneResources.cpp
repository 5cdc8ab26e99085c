/*
 * Binds the template and image fields to their data names, publishes the component through a
 * static reference, and finds piece templates by type.
 */
#include "presentation/SceneResources.h"

#include "host/data/FieldTraits.h"

namespace game {

void SceneResources::Describe(host::TypeBuilder<SceneResources>& t) {
    t.Field("_progressBarGreen", &SceneResources::_progressBarGreen)
        .Field("_progressBarBlue", &SceneResources::_progressBarBlue)
        .Field("levelEnvironmentPrefab", &SceneResources::levelEnvironmentPrefab)
        .Field("_confettiPrefab", &SceneResources::_confettiPrefab)
        .Field("_confettiMergePrefab", &SceneResources::_confettiMergePrefab)
        .Field("_endLevelObjectDestroyPrefab", &SceneResources::_endLevelObjectDestroyPrefab)
        .Field("_paintBombExplosionPrefab", &SceneResources::_paintBombExplosionPrefab)
        .Field("_boomPrefab", &SceneResources::_boomPrefab)
        .Field("_deadByChainSawPrefab", &SceneResources::_deadByChainSawPrefab)
        .Field("_fireExplosionPrefab", &SceneResources::_fireExplosionPrefab)
        .Field("_hitEffectPrefab", &SceneResources::_hitEffectPrefab)
        .Field("scoreMessagePrefab", &SceneResources::scoreMessagePrefab)
        .Field("objects", &SceneResources::objects);
}

void SceneResources::OnCreate() {
    // The last component created wins: a second one replaces the first as the one that callers
    // reach.
    instance = this;
}

host::SceneObject* SceneResources::GetObjects(ObjectTypes objectType) const {
    // A linear scan in list order, so of two entries with the same type the later one is never
    // returned. The first match ends the search even when its own reference is empty.
    for (const ObjectStruct& entry : objects) {
        if (entry.objectType == objectType) {
            return entry.objectPrefab.Get();
        }
    }
    return nullptr;
}

}  // namespace game
