/*
 * Asks the scene to load scene 0, which takes effect at the end of the frame.
 */
#include "ui/Restart.h"

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"

namespace game {

void Restart::Describe(host::TypeBuilder<Restart>& t) {
    t.Method("RestartScene", &Restart::RestartScene);
}

void Restart::RestartScene() {
    Scene().LoadScene(0);
}

}  // namespace game
