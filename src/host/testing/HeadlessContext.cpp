/*
 * Runs a scene without a window, installing its own store, settings and audio as the process-wide
 * current ones until destruction. Contexts must not overlap, since destroying one clears those
 * slots for the other. LoadData fills the scene, and Step advances it by a fixed frame time.
 */
#include "host/testing/HeadlessContext.h"

#include <cmath>

#include "host/HostComponents.h"
#include "host/audio/SoundParameters.h"
#include "host/data/SceneLoader.h"
#include "host/store/Store.h"

namespace host {

HeadlessContext::HeadlessContext(Options options) : _options(options) {
    RegisterHostComponents();
    Store::SetCurrent(&_store);
    host::Settings::SetCurrent(&_settings);
    // The scene is created after this and destroyed before the audio, so the clock reads 0 without
    // one.
    _audio.SetClock([this] { return _scene ? _scene->Time().unscaledTime : 0.0; });
    host::Audio::SetCurrent(&_audio);
    _scene = std::make_unique<host::Scene>();
    _scene->SetScreenSize(options.screen);
    _scene->Random().Seed(options.seed);
    _scene->ParticleRandom().Seed(options.seed ^ 0x5bd1e995u);
    _scene->Input().SetSource(&_touches);
}

HeadlessContext::~HeadlessContext() {
    _scene.reset();  // its components may still write to the store while they go
    Store::SetCurrent(nullptr);
    host::Settings::SetCurrent(nullptr);
    host::Audio::SetCurrent(nullptr);
}

void HeadlessContext::LoadData(const std::filesystem::path& dataDir, const std::string& sceneFile) {
    _assets = std::make_unique<AssetLibrary>(dataDir);
    if (std::filesystem::is_regular_file(dataDir / "sounds.json")) {
        _audio.Load(SoundParameters::LoadFile(*_assets, "sounds.json"));
    }
    SceneLoader loader(*_assets);
    _scene->AdoptAll(loader.LoadAll(sceneFile));
    _scene->SetSceneSource(SceneLoader::SourceFor(*_assets, {sceneFile}));
}

void HeadlessContext::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        _scene->RunFrame(_options.frameTime);
    }
}

void HeadlessContext::StepSeconds(float seconds) {
    // With 0.02 s frames, 0.05 s gives ceil(2.4999) = 3. Subtracting 1e-4 stops a quotient rounded
    // just above a whole number from adding a frame.
    const int frames = static_cast<int>(std::ceil(seconds / _options.frameTime - 1e-4f));
    Step(frames);
}

}  // namespace host
