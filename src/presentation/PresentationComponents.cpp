/*
 * Enters the presentation components in the host's global type registry, each under a string equal
 * to its class name.
 */
#include "presentation/PresentationComponents.h"

#include "host/data/FieldTraits.h"
#include "presentation/CameraShake.h"
#include "presentation/CameraSizeController.h"
#include "presentation/EffectsController.h"
#include "presentation/LandingGuide.h"
#include "presentation/LostMarks.h"
#include "presentation/Message2.h"
#include "presentation/MusicController.h"
#include "presentation/ObjectAutoscaler.h"
#include "presentation/ObjectAutoscaler2.h"
#include "presentation/Onboarding.h"
#include "presentation/Scaler.h"
#include "presentation/SceneResources.h"
#include "presentation/SoundController.h"

namespace game {

void RegisterPresentationComponents() {
    auto& registry = host::TypeRegistry::Global();
    // The strings are independent of the class names: renaming a class leaves its registered name
    // as it was, and a lookup by name depends on the string. A new component needs its include
    // above and a line here. Scaler and MusicController declare no Describe of their own, yet are
    // registered the same way.
    registry.Register<EffectsController>("EffectsController");
    registry.Register<Message2>("Message2");
    registry.Register<SceneResources>("SceneResources");
    registry.Register<CameraShake>("CameraShake");
    registry.Register<CameraSizeController>("CameraSizeController");
    registry.Register<Scaler>("Scaler");
    registry.Register<ObjectAutoscaler>("ObjectAutoscaler");
    registry.Register<ObjectAutoscaler2>("ObjectAutoscaler2");
    registry.Register<SoundController>("SoundController");
    registry.Register<Onboarding>("Onboarding");
    registry.Register<LandingGuide>("LandingGuide");
    registry.Register<LostMarks>("LostMarks");
    registry.Register<MusicController>("MusicController");
}

}  // namespace game
