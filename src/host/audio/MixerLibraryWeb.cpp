// The browser build links SDL2_mixer into the program: nothing to load.
#include "host/audio/MixerLibrary.h"

namespace host {

void LoadMixerLibrary() {}

}  // namespace host
