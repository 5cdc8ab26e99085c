/*
 * Makes the piece components known to the global type registry, pairing each class with a name
 * string.
 */
#include "pieces/PiecesComponents.h"

#include "host/data/FieldTraits.h"
#include "pieces/BoxRaycasting.h"
#include "pieces/CenterOfMass.h"
#include "pieces/ChainSaw.h"
#include "pieces/ColliderTriggerSetter.h"
#include "pieces/Destructor.h"
#include "pieces/GasolineBomb.h"
#include "pieces/Object.h"
#include "pieces/ObjectMerger.h"
#include "pieces/ObjectUpper.h"
#include "pieces/OutController.h"
#include "pieces/PaintBomb.h"
#include "pieces/Pool.h"
#include "pieces/RocketLauncher.h"
#include "pieces/Splatter.h"
#include "pieces/TransporterController.h"

namespace game {

// Nothing here discovers classes by itself, so a new component needs its include above and a
// Register line of its own. The strings are written by hand, and renaming a class leaves its
// string as it was.
void RegisterPiecesComponents() {
    [[maybe_unused]] auto& registry = host::TypeRegistry::Global();
    registry.Register<TransporterController>("TransporterController");
    // In this free function plain Object means game::Object; inside a component it would name
    // Component::Object().
    registry.Register<Object>("Object");
    registry.Register<ObjectUpper>("ObjectUpper");
    registry.Register<OutController>("OutController");
    registry.Register<ColliderTriggerSetter>("ColliderTriggerSetter");
    registry.Register<CenterOfMass>("CenterOfMass");
    registry.Register<Pool>("Pool");
    registry.Register<ObjectMerger>("ObjectMerger");
    registry.Register<BoxRaycasting>("BoxRaycasting");
    registry.Register<ChainSaw>("ChainSaw");
    registry.Register<Destructor>("Destructor");
    registry.Register<GasolineBomb>("GasolineBomb");
    registry.Register<PaintBomb>("PaintBomb");
    registry.Register<Splatter>("Splatter");
    registry.Register<RocketLauncher>("RocketLauncher");
}

}  // namespace game
