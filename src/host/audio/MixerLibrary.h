#pragma once

namespace host {

// SDL2_mixer, on the desktop loaded the first time the program calls it rather than with the
// program (MixerLibrary.cpp): its music decoders bring some sixteen libraries (a synthesiser
// with GLib and JACK, FLAC, Opus, Vorbis, MP3, ...) that the game, whose sounds are all made
// from parameters, never uses, and whose loading every start would pay before `main`.
// Loads it now, on any thread, so that opening the sound later finds it loaded. Where it
// cannot be loaded, opening the sound fails with the reason and the game plays silently.
void LoadMixerLibrary();

}  // namespace host
