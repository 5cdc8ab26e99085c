#pragma once

#include <SDL_mixer.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/audio/Audio.h"
#include "host/platform/Worker.h"

namespace host {

// Audio through SDL2_mixer: one mono output at Audio::kSampleRate with a buffer of
// kBufferFrames (about 11 ms), one mixer channel per voice. The bank is made on a worker
// thread as soon as it is loaded, so opening costs the first frame nothing; the first sound
// played waits for it if it is not ready yet. A pitch is played as its own copy of the sound,
// resampled to the nearest semitone (from two octaves down to two up) and kept for next time.
// The music loop is made on a worker thread when it is first wanted (the program asks after its
// first frame) and plays on a channel past the voices' once made.
// SDL2_mixer has one output per process, so only one of these may be open at a time.
class MixerAudio final : public Audio {
    struct PassKey {
        explicit PassKey() = default;
    };

public:
    static constexpr int kBufferFrames = 512;

    // Opens the output SDL picks (SDL_AUDIODRIVER chooses another, such as "disk" or
    // "dummy"); null, with the reason in `*error`, when there is none.
    static std::unique_ptr<MixerAudio> Open(std::string* error);

    explicit MixerAudio(PassKey);
    ~MixerAudio() override;

    // Blocks until the loaded sounds are made (benchmarks time it).
    void WaitUntilMade();

protected:
    void OnLoad(const std::vector<SoundParameters>& sounds, size_t soonest) override;
    void StartVoice(SoundStart& start, const SoundParameters* sound) override;
    void SetVoiceGain(int channel, float gain) override;
    void StopVoice(int channel) override;
    bool VoicePlaying(int channel) const override;
    void OnPaused(bool paused) override;
    int64_t FramesMixed() const override { return _frames.load(std::memory_order_relaxed); }
    bool MusicReady(const MusicParameters& music) override;
    void StartMusic(float gain) override;
    void SetMusicGain(float gain) override;
    void StopMusic() override;

private:
    struct ChunkFree {
        void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
    };
    // The chunk points into `pcm`, so it is declared after it and goes first.
    struct Variant {
        std::vector<int16_t> pcm;
        std::unique_ptr<Mix_Chunk, ChunkFree> chunk;
    };
    using Made = std::map<std::string, std::vector<float>, std::less<>>;

    Mix_Chunk* ChunkFor(const std::string& sound, float pitch);
    // Waits for the part of the bank that makes `sound`, and takes it.
    void WaitUntilMade(const std::string& sound);
    static void SDLCALL CountFrames(void* self, Uint8* stream, int length);

    // The bank in two parts, each made on a worker of its own: the sounds to play soonest,
    // then the rest. A part is moved into `_made` when a sound of it is first wanted.
    Job<Made> _makingSoonest;
    Job<Made> _making;
    std::set<std::string, std::less<>> _soonest;
    Made _made;
    std::map<std::pair<std::string, int>, Variant> _variants;
    std::atomic<int64_t> _frames{0};
    // The loop: being made, then its samples and chunk (for the music it was made from).
    Job<std::vector<float>> _makingMusic;
    MusicParameters _musicMade;
    bool _musicAsked = false;
    Variant _music;
};

}  // namespace host
