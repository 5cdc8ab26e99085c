#pragma once

namespace app {

// Registers every game component type under its scene-data name.
void RegisterGameComponents();

}  // namespace app
