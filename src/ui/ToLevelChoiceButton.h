#pragma once

#include "host/scene/Component.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// The button operation that leaves an end screen for the level choice.
class ToLevelChoiceButton : public host::Component {
public:
    static void Describe(host::TypeBuilder<ToLevelChoiceButton>& t);

    void BackToLevelChoice();
};

}  // namespace game
