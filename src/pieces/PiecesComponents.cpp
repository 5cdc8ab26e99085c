#include "pieces/PiecesComponents.h"

#include "host/data/FieldTraits.h"
#include "pieces/BoxRaycasting.h"
#include "pieces/CenterOfMass.h"
#include "pieces/ColliderTriggerSetter.h"
#include "pieces/Object.h"
#include "pieces/ObjectMerger.h"
#include "pieces/ObjectUpper.h"
#include "pieces/OutController.h"
#include "pieces/Pool.h"
#include "pieces/TransporterController.h"

namespace game {

void RegisterPiecesComponents() {
    [[maybe_unused]] auto& registry = host::TypeRegistry::Global();
    registry.Register<TransporterController>("TransporterController");
    registry.Register<Object>("Object");
    registry.Register<ObjectUpper>("ObjectUpper");
    registry.Register<OutController>("OutController");
    registry.Register<ColliderTriggerSetter>("ColliderTriggerSetter");
    registry.Register<CenterOfMass>("CenterOfMass");
    registry.Register<Pool>("Pool");
    registry.Register<ObjectMerger>("ObjectMerger");
    registry.Register<BoxRaycasting>("BoxRaycasting");
}

}  // namespace game
