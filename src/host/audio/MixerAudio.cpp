/*
 * Plays the voices and the music through SDL2_mixer. OnLoad gives the bank to worker jobs that
 * render float samples; the first play of a sound moves its part into `_made`, converts it to 16
 * bits at the wanted semitone and keeps the chunk in `_variants`. The mixer reads straight from
 * those buffers, so channels must be halted before a variant or the music is cleared. CountFrames
 * runs on the audio thread and touches only `_frames`, which is atomic.
 */
#include "host/audio/MixerAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "host/Log.h"
#include "host/audio/Synthesiser.h"
#include "host/platform/Worker.h"

namespace host {

namespace {
constexpr int kWidestSemitones = 24;
constexpr int kBytesPerFrame = 2;  // mono, 16 bits
// The music's channel, past the voices'.
constexpr int kMusicChannel = Audio::kChannels;

// A gain of 0.7 is 89.6 of the mixer's 128 steps and becomes 89.
int Level(float gain) {
    // Rounded down, so the mixer never plays louder than the headroom counted.
    return std::clamp(static_cast<int>(gain * MIX_MAX_VOLUME), 0, MIX_MAX_VOLUME);
}

std::vector<int16_t> Pcm(const std::vector<float>& samples) {
    std::vector<int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float v) {
        // Clamping comes before scaling so that a sample past full scale flattens and doesn't wrap
        // round to the other sign. 0.5 becomes 16384 and -1 becomes -32767.
        return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    });
    return pcm;
}
}  // namespace

std::unique_ptr<MixerAudio> MixerAudio::Open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = std::string("cannot start the audio system: ") + SDL_GetError();
        return nullptr;
    }
    // No changes allowed: SDL converts to what the device wants, so the samples are ours.
    if (Mix_OpenAudioDevice(kSampleRate, AUDIO_S16SYS, 1, kBufferFrames, nullptr, 0) != 0) {
        *error = std::string("cannot open the audio output: ") + Mix_GetError();
        // The audio system stays up: quitting it waits for SDL's device-watching thread,
        // which wakes only every 100 ms, and that wait would hold up the first frame.
        return nullptr;
    }
    Mix_AllocateChannels(kChannels + 1);
    auto audio = std::make_unique<MixerAudio>(PassKey{});
    // The hook holds a raw pointer. Moving the unique_ptr leaves the object where it is, and the
    // destructor removes the hook before anything else.
    Mix_SetPostMix(&MixerAudio::CountFrames, audio.get());
    error->clear();
    return audio;
}

MixerAudio::MixerAudio(PassKey) {}

MixerAudio::~MixerAudio() {
    Mix_SetPostMix(nullptr, nullptr);
    // Halting every channel comes before the chunks are freed, and the chunks go while the mixer
    // is still open.
    Mix_HaltChannel(-1);
    _variants.clear();
    _music = {};
    _makingSoonest = {};  // the workers are waited for, or dropped unrun
    _making = {};
    _makingMusic = {};
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL MixerAudio::CountFrames(void* self, Uint8*, int length) {
    // The length is in bytes: a buffer of 1024 adds 512 frames. Relaxed order is enough for a
    // counter that guards no other data.
    static_cast<MixerAudio*>(self)->_frames.fetch_add(length / kBytesPerFrame,
                                                      std::memory_order_relaxed);
}

void MixerAudio::OnLoad(const std::vector<SoundParameters>& sounds, size_t soonest) {
    _variants.clear();
    _made.clear();
    // Replacing the jobs drops results not yet taken, so sounds of the old bank can't be merged
    // into `_made` later.
    _makingSoonest = {};
    _making = {};
    _soonest.clear();
    const auto make = [](std::vector<SoundParameters> part) {
        return Job<Made>::Start([part = std::move(part)] {
            Made made;
            for (const SoundParameters& s : part) {
                // The first of two sounds with the same name is kept, the same one Audio::Find
                // returns.
                made.emplace(s.name, Synthesiser::Render(s, kSampleRate));
            }
            return made;
        });
    };
    // Audio::Load has capped `soonest` at the list's size, so the split stays within it.
    const auto split = sounds.begin() + static_cast<std::ptrdiff_t>(soonest);
    if (soonest > 0) {
        for (auto s = sounds.begin(); s != split; ++s) {
            _soonest.insert(s->name);
        }
        _makingSoonest = make({sounds.begin(), split});
    }
    _making = make({split, sounds.end()});
}

void MixerAudio::WaitUntilMade() {
    for (Job<Made>* part : {&_makingSoonest, &_making}) {
        if (part->Valid()) {
            _made.merge(part->Get());
        }
    }
}

void MixerAudio::WaitUntilMade(const std::string& sound) {
    Job<Made>& part = _soonest.count(sound) != 0 ? _makingSoonest : _making;
    if (part.Valid()) {
        // merge moves the map's nodes without copying samples, and leaves names already in `_made`
        // as they are.
        _made.merge(part.Get());
    }
}

Mix_Chunk* MixerAudio::ChunkFor(const std::string& sound, float pitch) {
    WaitUntilMade(sound);
    const auto made = _made.find(sound);
    if (made == _made.end() || made->second.empty()) {
        return nullptr;
    }
    // A pitch of 1.5 gives 7.02, so 7 semitones, and is resampled at 2^(7/12), about 1.498. A
    // pitch of 8 would be 36 and is held at 24.
    const int semitones = std::clamp(static_cast<int>(std::lround(12.0 * std::log2(pitch))),
                                     -kWidestSemitones, kWidestSemitones);
    // Map nodes stay put when others are added, so chunks that are playing keep their buffers.
    auto [it, added] = _variants.try_emplace({sound, semitones});
    Variant& variant = it->second;
    if (added) {
        const std::vector<float> samples =
            semitones == 0 ? made->second
                           : Synthesiser::Resample(made->second, std::exp2(semitones / 12.0f));
        variant.pcm = Pcm(samples);
        variant.chunk.reset(
            Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(variant.pcm.data()),
                              static_cast<Uint32>(variant.pcm.size() * sizeof(int16_t))));
    }
    return variant.chunk.get();
}

void MixerAudio::StartVoice(SoundStart& start, const SoundParameters* sound) {
    // Making the chunk may wait for the bank; the sound goes in only after that.
    Mix_Chunk* chunk = sound ? ChunkFor(sound->name, start.pitch) : nullptr;
    if (!chunk) {
        DebugLog("no sound \"" + start.sound + "\" to play");
        return;
    }
    // Set before playing, so the sound doesn't begin at the level the channel's last one left.
    Mix_Volume(start.channel, Level(start.gain));
    start.frame = FramesMixed();
    if (Mix_PlayChannel(start.channel, chunk, 0) < 0) {
        DebugLog(std::string("cannot play a sound: ") + Mix_GetError());
    }
}

void MixerAudio::SetVoiceGain(int channel, float gain) {
    Mix_Volume(channel, Level(gain));
}

void MixerAudio::StopVoice(int channel) {
    Mix_HaltChannel(channel);
}

bool MixerAudio::VoicePlaying(int channel) const {
    // Mix_Playing counts a paused channel as playing, so voices keep their channels while the game
    // is paused.
    return Mix_Playing(channel) != 0;
}

void MixerAudio::OnPaused(bool paused) {
    if (paused) {
        Mix_Pause(-1);
    } else {
        Mix_Resume(-1);
    }
}

// ShowMusic calls this again on each Update until it returns true. The first call for a loop only
// starts the job, and a later one turns the finished samples into a chunk. A loop that renders to
// nothing never becomes ready.
bool MixerAudio::MusicReady(const MusicParameters& music) {
    if (!_musicAsked || !(_musicMade == music)) {
        _musicAsked = true;
        _musicMade = music;
        // The old chunk can go here because the base asks only while no music plays.
        _music = {};
        // Replacing another loop's job waits for it, or drops it unrun.
        _makingMusic = Job<std::vector<float>>::Start(
            [music] { return Synthesiser::RenderLoop(music, kSampleRate); });
        return false;
    }
    if (_makingMusic.Valid()) {
        // Without threads the job runs between frames, its turn coming from the frame loop.
        if (!_makingMusic.Ready()) {
            return false;
        }
        _music.pcm = Pcm(_makingMusic.Get());
        if (!_music.pcm.empty()) {
            _music.chunk.reset(
                Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(_music.pcm.data()),
                                  static_cast<Uint32>(_music.pcm.size() * sizeof(int16_t))));
        }
    }
    return _music.chunk != nullptr;
}

void MixerAudio::StartMusic(float gain) {
    Mix_Volume(kMusicChannel, Level(gain));
    if (Mix_PlayChannel(kMusicChannel, _music.chunk.get(), -1) < 0) {
        DebugLog(std::string("cannot play the music: ") + Mix_GetError());
    }
}

void MixerAudio::SetMusicGain(float gain) {
    Mix_Volume(kMusicChannel, Level(gain));
}

void MixerAudio::StopMusic() {
    // The chunk is kept, so switching the music back on replays it from the start without
    // rendering it again.
    Mix_HaltChannel(kMusicChannel);
}

}  // namespace host
