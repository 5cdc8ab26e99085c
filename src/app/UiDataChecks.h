#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/scene/SceneObject.h"

namespace app {

// What the screens expect of the scene data: every screen and pop-up listed with its
// controller has an Animator and a type no other one listed has; the labels, covers and HUD
// parts the screens write to are assigned; every level button starts a level of the catalogue;
// a sound switch has both its pictures, their files in `dataDir`. Without these a screen would
// not register, stay blank or crash on a missing part. Throws
// host::DataError naming the scene file, the object (by its path of names) and what was
// expected, e.g. "data/scene.json: UI/Game: expected an Animator on the screen's object".
void CheckScreens(const std::vector<std::unique_ptr<host::SceneObject>>& roots,
                  const std::string& sceneShown, const std::filesystem::path& dataDir);

}  // namespace app
