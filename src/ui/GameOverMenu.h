#pragma once

#include "ui/PointsMenu.h"

namespace game {

// The game-over screen: the points of the endless game just played.
class GameOverMenu : public PointsMenu {};

}  // namespace game
