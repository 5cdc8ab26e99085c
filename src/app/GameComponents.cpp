/*
 * Runs the registration function of each game area in turn, rules first and analytics last, so
 * that one call covers them all.
 */
#include "app/GameComponents.h"

#include "analytics/AnalyticsComponents.h"
#include "pieces/PiecesComponents.h"
#include "presentation/PresentationComponents.h"
#include "rules/RulesComponents.h"
#include "ui/UiComponents.h"

namespace app {

void RegisterGameComponents() {
    game::RegisterRulesComponents();
    game::RegisterPiecesComponents();
    game::RegisterUiComponents();
    game::RegisterPresentationComponents();
    game::RegisterAnalyticsComponents();
}

}  // namespace app
