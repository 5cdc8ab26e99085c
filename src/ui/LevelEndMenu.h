#pragma once

#include "ui/PointsMenu.h"

namespace game {

// The level-end screen: the points of the level just passed.
class LevelEndMenu : public PointsMenu {};

}  // namespace game
