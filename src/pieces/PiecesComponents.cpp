#include "pieces/PiecesComponents.h"

#include "host/data/FieldTraits.h"

namespace game {

void RegisterPiecesComponents() {
    [[maybe_unused]] auto& registry = host::TypeRegistry::Global();
}

}  // namespace game
