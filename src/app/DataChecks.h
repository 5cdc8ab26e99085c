#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/AssetLibrary.h"
#include "host/scene/SceneObject.h"

namespace app {

// What the game itself expects of its scene data, beyond what the loader can tell from the
// shapes of the values: a level catalogue the conveyor can always draw from, a template for
// every piece type a level can draw, piece templates the conveyor can throw, an environment
// with its conveyor, and effects that remove themselves. Without these the game would hang in
// the draw, crash on a missing template or pile up effects, so the program runs this right
// after loading, before any window opens.
//
// `roots` are the loaded scene objects (not yet alive); `sceneFile` is the scene's file in the
// data folder. Throws host::DataError naming the file, the JSON path and what was expected,
// e.g. "data/levels.json: /3/levelNumber: expected a level number not used before, got 4".
void CheckGameData(const host::AssetLibrary& assets,
                   const std::vector<std::unique_ptr<host::SceneObject>>& roots,
                   const std::string& sceneFile = "scene.json");

}  // namespace app
