#include "presentation/PresentationComponents.h"

#include "host/data/FieldTraits.h"
#include "presentation/EffectsController.h"
#include "presentation/SceneResources.h"

namespace game {

void RegisterPresentationComponents() {
    auto& registry = host::TypeRegistry::Global();
    registry.Register<EffectsController>("EffectsController");
    registry.Register<SceneResources>("SceneResources");
}

}  // namespace game
