// What the sound costs: making the data's whole bank (done on a worker thread while the game
// starts), making one sound, a pitch variant, and the mixer's start-up (open the output, then
// the first sound played with the bank made in the meantime), on SDL's dummy audio driver;
// and the music loop.
//
// --wav DIR writes each sound of the bank as a WAV file (mono, 16 bits) to listen to while
// tuning data/sounds.json.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/audio/MixerAudio.h"
#include "host/audio/Synthesiser.h"
#include "host/data/AssetLibrary.h"

namespace {

std::vector<host::SoundParameters> Bank() {
    host::AssetLibrary assets(HEAPFALL_SOURCE_DATA_DIR);
    return host::SoundParameters::LoadFile(assets, "sounds.json");
}

void BM_MakeTheBank(benchmark::State& state) {
    const auto bank = Bank();
    size_t samples = 0;
    for (auto _ : state) {
        for (const auto& s : bank) {
            auto made = host::Synthesiser::Render(s, host::Audio::kSampleRate);
            samples += made.size();
            benchmark::DoNotOptimize(made.data());
        }
    }
    state.counters["sounds"] = static_cast<double>(bank.size());
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MakeTheBank)->Unit(benchmark::kMillisecond);

void BM_MakeOneSound(benchmark::State& state) {
    const auto bank = Bank();
    const auto& sound = bank[static_cast<size_t>(state.range(0)) % bank.size()];
    for (auto _ : state) {
        auto made = host::Synthesiser::Render(sound, host::Audio::kSampleRate);
        benchmark::DoNotOptimize(made.data());
    }
    state.SetLabel(sound.name);
}
BENCHMARK(BM_MakeOneSound)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_PitchVariant(benchmark::State& state) {
    const auto bank = Bank();
    const auto made = host::Synthesiser::Render(bank.front(), host::Audio::kSampleRate);
    for (auto _ : state) {
        auto variant = host::Synthesiser::Resample(made, 1.189f);
        benchmark::DoNotOptimize(variant.data());
    }
}
BENCHMARK(BM_PitchVariant)->Unit(benchmark::kMicrosecond);

// The music loop, made on a worker once the game first asks for it after its first frame.
void BM_MakeTheMusicLoop(benchmark::State& state) {
    host::AssetLibrary assets(HEAPFALL_SOURCE_DATA_DIR);
    const auto music = host::MusicParameters::LoadFile(assets, "music.json");
    for (auto _ : state) {
        auto made = host::Synthesiser::RenderLoop(music, host::Audio::kSampleRate);
        benchmark::DoNotOptimize(made.data());
    }
    state.counters["seconds of music"] = music.Length();
}
BENCHMARK(BM_MakeTheMusicLoop)->Unit(benchmark::kMillisecond);

// Open, load and play the first sound, as the program does before its first throw; the
// opening alone is what the first frame waits for.
void BM_MixerStartUp(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto bank = Bank();
    double open = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        auto audio = host::MixerAudio::Open(&error);
        if (!audio) {
            state.SkipWithError(error.c_str());
            return;
        }
        open += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        audio->Load(bank);
        audio->Play("Throw");
    }
    state.counters["open ms"] = benchmark::Counter(open * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MixerStartUp)->Unit(benchmark::kMillisecond)->Iterations(20);

int WriteWavs(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    for (const auto& s : Bank()) {
        const auto made = host::Synthesiser::Render(s, host::Audio::kSampleRate);
        std::vector<int16_t> pcm;
        for (float v : made) {
            pcm.push_back(static_cast<int16_t>(v * 32767.0f));
        }
        const auto bytes = static_cast<uint32_t>(pcm.size() * 2);
        std::ofstream out(dir / (s.name + ".wav"), std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(36 + bytes);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);  // PCM
        u16(1);  // mono
        u32(host::Audio::kSampleRate);
        u32(host::Audio::kSampleRate * 2);
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(bytes);
        out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (dir / (s.name + ".wav")).c_str());
            return 1;
        }
        std::printf("%s.wav: %.3f s\n", s.name.c_str(), s.Length());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--wav") {
        return WriteWavs(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
