#include "rules/RulesComponents.h"

#include "host/data/FieldTraits.h"

namespace game {

void RegisterRulesComponents() {
    [[maybe_unused]] auto& registry = host::TypeRegistry::Global();
}

}  // namespace game
