/*
 * Enters the game's UI components, from menus and widgets to buttons and level displays, in the
 * global type registry, each under a text name equal to its class name.
 */
#include "ui/UiComponents.h"

#include "host/data/FieldTraits.h"
#include "ui/ButtonMulticlickLocker.h"
#include "ui/GameOverMenu.h"
#include "ui/HeartSlots.h"
#include "ui/HudController.h"
#include "ui/LevelButton.h"
#include "ui/LevelButtonLock.h"
#include "ui/LevelChoiceMenu.h"
#include "ui/LevelEndMenu.h"
#include "ui/LevelEndStars.h"
#include "ui/LevelEndlessPanelLock.h"
#include "ui/LevelTileLook.h"
#include "ui/Menu.h"
#include "ui/MenuController.h"
#include "ui/MenuNavigationButton.h"
#include "ui/PauseWidget.h"
#include "ui/PrizeWidget.h"
#include "ui/ProgressBarController.h"
#include "ui/RefusedShake.h"
#include "ui/Restart.h"
#include "ui/SwitchButton.h"
#include "ui/ToLevelChoiceButton.h"
#include "ui/Widget.h"
#include "ui/WidgetController.h"

namespace game {

// A new UI component needs its header included above and a line here. The name is a plain string
// that the compiler does not compare with the class: a misspelling still builds, and renaming a
// class leaves the old name registered until the string is changed too.
void RegisterUiComponents() {
    auto& registry = host::TypeRegistry::Global();
    registry.Register<Menu>("Menu");
    registry.Register<GameOverMenu>("GameOverMenu");
    registry.Register<LevelEndMenu>("LevelEndMenu");
    registry.Register<LevelChoiceMenu>("LevelChoiceMenu");
    registry.Register<Widget>("Widget");
    registry.Register<PrizeWidget>("PrizeWidget");
    registry.Register<PauseWidget>("PauseWidget");
    registry.Register<MenuController>("MenuController");
    registry.Register<WidgetController>("WidgetController");
    registry.Register<MenuNavigationButton>("MenuNavigationButton");
    registry.Register<ToLevelChoiceButton>("ToLevelChoiceButton");
    registry.Register<ButtonMulticlickLocker>("ButtonMulticlickLocker");
    registry.Register<Restart>("Restart");
    registry.Register<LevelButton>("LevelButton");
    registry.Register<LevelButtonLock>("LevelButtonLock");
    registry.Register<LevelEndlessPanelLock>("LevelEndlessPanelLock");
    registry.Register<HudController>("HudController");
    registry.Register<ProgressBarController>("ProgressBarController");
    // SwitchButton has no entry of its own: its constructor is protected and needs a Setting. The
    // two final classes supply one themselves, so they can be built without arguments.
    registry.Register<SoundButton>("SoundButton");
    registry.Register<MusicButton>("MusicButton");
    registry.Register<LevelEndStars>("LevelEndStars");
    registry.Register<LevelTileLook>("LevelTileLook");
    registry.Register<RefusedShake>("RefusedShake");
    registry.Register<HeartSlots>("HeartSlots");
}

}  // namespace game
