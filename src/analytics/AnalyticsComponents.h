#pragma once

namespace game {

// Registers this folder's component types under their scene-data names.
void RegisterAnalyticsComponents();

}  // namespace game
