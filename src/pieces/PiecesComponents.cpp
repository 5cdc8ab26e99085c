#include "pieces/PiecesComponents.h"

#include "host/data/FieldTraits.h"
#include "pieces/ObjectMerger.h"
#include "pieces/Pool.h"

namespace game {

void RegisterPiecesComponents() {
    [[maybe_unused]] auto& registry = host::TypeRegistry::Global();
    registry.Register<Pool>("Pool");
    registry.Register<ObjectMerger>("ObjectMerger");
}

}  // namespace game
