#pragma once

#include "host/scene/Component.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The button operation that reloads the game's first scene: every object is built anew, while
// the process-wide state (the level being played, the event hub, the stored progress) stays.
class Restart : public host::Component {
public:
    static void Describe(host::TypeBuilder<Restart>& t);

    void RestartScene();
};

}  // namespace game
