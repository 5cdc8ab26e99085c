// The program's own definitions of the SDL2_mixer calls it makes, each forwarding to the
// library's, which it opens (once, thread-safely) on first use; the build links no SDL2_mixer.
// Where the library cannot be opened, opening the audio fails with the reason (in SDL's
// error, where the mixer's own failures go) and every other call does nothing.
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <string>

#include "host/audio/MixerLibrary.h"

namespace host {
namespace {

struct Loaded {
    void* handle = nullptr;
    std::string error;
};

const Loaded& Library() {
    static const Loaded loaded = [] {
        Loaded l;
        l.handle = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) {
            const char* why = dlerror();
            l.error = std::string("cannot load SDL2_mixer: ") + (why ? why : "unknown reason");
        }
        return l;
    }();
    return loaded;
}

// The library's definition of `name`, typed as `F`; null where there is none.
template <class F>
F Find(const char* name) {
    void* library = Library().handle;
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

}  // namespace

void LoadMixerLibrary() {
    Library();
}

}  // namespace host

// Each call finds its target once; a static initialiser is thread-safe.
#define HEAPFALL_MIXER_TARGET(name) static const auto real = host::Find<decltype(&::name)>(#name)

extern "C" {

int Mix_OpenAudioDevice(int frequency, Uint16 format, int channels, int chunksize,
                        const char* device, int allowed_changes) {
    HEAPFALL_MIXER_TARGET(Mix_OpenAudioDevice);
    if (!real) {
        const std::string& error = host::Library().error;
        SDL_SetError("%s", error.empty() ? "SDL2_mixer has no Mix_OpenAudioDevice" : error.c_str());
        return -1;
    }
    return real(frequency, format, channels, chunksize, device, allowed_changes);
}

void Mix_CloseAudio(void) {
    HEAPFALL_MIXER_TARGET(Mix_CloseAudio);
    if (real) {
        real();
    }
}

int Mix_AllocateChannels(int numchans) {
    HEAPFALL_MIXER_TARGET(Mix_AllocateChannels);
    return real ? real(numchans) : 0;
}

void Mix_SetPostMix(void(SDLCALL* mix_func)(void* udata, Uint8* stream, int len), void* arg) {
    HEAPFALL_MIXER_TARGET(Mix_SetPostMix);
    if (real) {
        real(mix_func, arg);
    }
}

Mix_Chunk* Mix_QuickLoad_RAW(Uint8* mem, Uint32 len) {
    HEAPFALL_MIXER_TARGET(Mix_QuickLoad_RAW);
    return real ? real(mem, len) : nullptr;
}

void Mix_FreeChunk(Mix_Chunk* chunk) {
    HEAPFALL_MIXER_TARGET(Mix_FreeChunk);
    if (real) {
        real(chunk);
    }
}

int Mix_PlayChannel(int channel, Mix_Chunk* chunk, int loops) {
    HEAPFALL_MIXER_TARGET(Mix_PlayChannel);
    if (!real) {
        SDL_SetError("SDL2_mixer is not loaded");
        return -1;
    }
    return real(channel, chunk, loops);
}

int Mix_Volume(int channel, int volume) {
    HEAPFALL_MIXER_TARGET(Mix_Volume);
    return real ? real(channel, volume) : 0;
}

int Mix_HaltChannel(int channel) {
    HEAPFALL_MIXER_TARGET(Mix_HaltChannel);
    return real ? real(channel) : 0;
}

void Mix_Pause(int channel) {
    HEAPFALL_MIXER_TARGET(Mix_Pause);
    if (real) {
        real(channel);
    }
}

void Mix_Resume(int channel) {
    HEAPFALL_MIXER_TARGET(Mix_Resume);
    if (real) {
        real(channel);
    }
}

int Mix_Playing(int channel) {
    HEAPFALL_MIXER_TARGET(Mix_Playing);
    return real ? real(channel) : 0;
}

int Mix_Paused(int channel) {
    HEAPFALL_MIXER_TARGET(Mix_Paused);
    return real ? real(channel) : 0;
}

}  // extern "C"
