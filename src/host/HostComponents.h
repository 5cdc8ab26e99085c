#pragma once

namespace host {

// Registers the engine's own component types under their scene-data names.
void RegisterHostComponents();

}  // namespace host
