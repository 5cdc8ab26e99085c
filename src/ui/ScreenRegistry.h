#pragma once

#include <map>
#include <string>
#include <vector>

#include <functional>

#include "host/Log.h"
#include "host/scene/Ref.h"
#include "host/time/Routine.h"

namespace game {

// What the menu and widget controllers share.

// Registers a controller's screens by their type, in list order, skipping empty entries; a
// second screen of a type is left out while the screens after it still register (the data
// checks reject such data before it gets here). Each screen registered is initialised.
template <class Screen, class Type, class TypeOf, class Init>
void RegisterScreens(const std::vector<host::Ref<Screen>>& screens,
                     std::map<Type, host::Ref<Screen>>& registered, TypeOf typeOf, Init init) {
    for (const host::Ref<Screen>& screen : screens) {
        if (!screen) {
            continue;
        }
        const Type type = typeOf(*screen);
        if (!registered.emplace(type, screen).second) {
            host::DebugLog("a second screen of type " + std::string(Name(type)) +
                           " is not registered");
            continue;
        }
        init(*screen);
    }
}

// A routine that calls `call` after `delay` game seconds: the controllers' delayed showings.
// Started on the controller, it ends with it.
inline host::Routine CallAfter(float delay, std::function<void()> call) {
    co_await host::WaitSeconds{delay};
    call();
}

}  // namespace game
