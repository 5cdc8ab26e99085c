#include "ui/UiComponents.h"

#include "host/data/FieldTraits.h"
#include "ui/HudController.h"
#include "ui/MenuController.h"

namespace game {

void RegisterUiComponents() {
    auto& registry = host::TypeRegistry::Global();
    registry.Register<MenuController>("MenuController");
    registry.Register<HudController>("HudController");
}

}  // namespace game
