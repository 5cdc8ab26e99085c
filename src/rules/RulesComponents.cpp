/*
 * Enters four component classes of the rules into the global type registry, each under a string
 * equal to its class name, when RegisterRulesComponents is called.
 */
#include "rules/RulesComponents.h"

#include "host/data/FieldTraits.h"
#include "rules/GameController.h"
#include "rules/LevelEnvironment.h"
#include "rules/LevelStarter.h"
#include "rules/LevelsParameters.h"

namespace game {

void RegisterRulesComponents() {
    auto& registry = host::TypeRegistry::Global();
    registry.Register<GameController>("GameController");
    registry.Register<LevelsParameters>("LevelsParameters");
    registry.Register<LevelStarter>("LevelStarter");
    registry.Register<LevelEnvironment>("LevelEnvironment");
}

}  // namespace game
