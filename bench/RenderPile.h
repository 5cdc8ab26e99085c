#pragma once

// The render benchmarks' scene: 300 pieces of the data's templates in a static pile in front of
// the game's camera, optionally with the scene data's sky and background. Header-only, so the
// desktop benchmark (bench_render) and the browser's (bench/web/bench_render_web.cpp) draw the
// very same pile.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/data/AssetLibrary.h"
#include "host/data/SceneLoader.h"
#include "host/render/Camera.h"
#include "host/scene/Scene.h"
#include "pieces/Object.h"

namespace bench {

inline constexpr int kPilePieces = 300;
inline constexpr int kPileColumns = 15;

// A small deterministic generator, so every run draws the same pile.
class Lcg {
public:
    float Range(float lo, float hi) {
        _state = _state * 6364136223846793005ull + 1442695040888963407ull;
        const float unit = static_cast<float>(_state >> 40) / static_cast<float>(1ull << 24);
        return lo + (hi - lo) * unit;
    }

private:
    uint64_t _state = 1;
};

// The game's camera as the scene data places it, and 300 pieces from the data's templates in
// a pile 15 wide and 20 high filling the view's width, overlapping as a real pile does. With
// `scenery`, the scene data's own camera rig (with the sky) and background come too, fitted
// to the screen as in the game.
inline void BuildPile(host::Scene& scene, host::AssetLibrary& assets, bool scenery) {
    if (scenery) {
        for (auto& root : host::SceneLoader::SourceFor(assets, {"scene.json"})(0)) {
            if (root->Name() == "CameraRig" || root->Name() == "Background") {
                scene.Adopt(std::move(root));
            }
        }
        scene.RunFrame(0);  // the fitting components act before their first frame
    }
    if (!scene.MainCamera()) {
        auto& eye = scene.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.SetPosition({0, 4, -10});
        auto& camera = eye.AddComponent<host::Camera>();
        camera.orthographicSize = 8;
        camera.backgroundColor = {0.56f, 0.79f, 0.95f, 1};
    }

    std::vector<const host::SceneObject*> pieces;
    for (const std::string& name : assets.TemplateNames()) {
        const host::SceneObject* t = assets.FindTemplate(name);
        if (t && t->GetComponent<game::Object>()) {
            pieces.push_back(t);
        }
    }
    if (pieces.empty()) {
        throw std::runtime_error("no piece templates in the data");
    }
    Lcg rng;
    for (int i = 0; i < kPilePieces; ++i) {
        const float x = (static_cast<float>(i % kPileColumns) - 0.5f * (kPileColumns - 1)) * 0.48f;
        const float y = -3.0f + static_cast<float>(i / kPileColumns) * 0.55f;
        const glm::quat turn = glm::angleAxis(rng.Range(-0.4f, 0.4f), glm::vec3(0, 0, 1));
        scene.Instantiate(*pieces[static_cast<size_t>(i) % pieces.size()],
                          {x + rng.Range(-0.1f, 0.1f), y, rng.Range(-0.5f, 0.5f)}, turn);
    }
}

}  // namespace bench
