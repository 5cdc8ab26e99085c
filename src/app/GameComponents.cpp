#include "app/GameComponents.h"

namespace app {

void RegisterGameComponents() {}

}  // namespace app
