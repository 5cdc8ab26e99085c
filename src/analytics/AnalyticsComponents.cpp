/*
 * Puts the analytics controller in the global type registry, keyed by its class name.
 */
#include "analytics/AnalyticsComponents.h"

#include "analytics/PelloAnalyticsController.h"
#include "host/data/FieldTraits.h"

namespace game {

void RegisterAnalyticsComponents() {
    host::TypeRegistry::Global().Register<PelloAnalyticsController>("PelloAnalyticsController");
}

}  // namespace game
