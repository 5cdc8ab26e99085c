// Frame time of the renderer with 300 pieces on screen, and the time from program start to the
// first frame shown, on SDL's offscreen video driver (Mesa's llvmpipe, no X server).
//
// Frames: 300 instances of the data's piece templates in a dense static pile in front of the
// game's camera, drawn at 540 x 1170 (the default window) and 1080 x 2340, alone and then with
// the scene data's sky and background; each timed frame is Draw + Present + glFinish, so the
// software rasteriser's queued work is counted in the frame that made it.
//
// First frame: this program starts itself again as a child that runs the real program code
// (app::GameApp) and notes when the first SDL_GL_SwapWindow has finished; the parent measures
// from just before it spawned the child. Exec, loading, data checks, window, GL set-up and the
// first frame are all inside. As a cross-check, the built `heapfall --max-seconds 0.05` is
// timed from launch to exit.
//
// --frames-only skips the start-up runs; --screenshot FILE saves the 1080 x 2340 pile with the
// game's scenery.

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Spawn.h"
#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "app/GameComponents.h"
#include "host/HostComponents.h"
#include "host/data/AssetLibrary.h"
#include "host/data/SceneLoader.h"
#include "host/platform/Window.h"
#include "host/render/Camera.h"
#include "host/render/Renderer.h"
#include "host/scene/Scene.h"
#include "pieces/Object.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPieces = 300;
constexpr int kColumns = 15;
constexpr int kWarmUpFrames = 60;
constexpr int kTimedFrames = 300;
constexpr int kLaunches = 7;

// Set by the first swap of a child run.
int64_t g_firstPresentNs = 0;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Interposes SDL's swap for the code linked into this program, so the child run can note its
// first presented frame without any hook in the program itself.
extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    real(window);
    if (g_firstPresentNs == 0) {
        glFinish();
        g_firstPresentNs = NowNs();
    }
}

namespace {

struct Figures {
    double median = 0, p99 = 0, max = 0;
};

Figures Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    Figures f;
    f.median = ms[ms.size() / 2];
    f.p99 = ms[static_cast<size_t>(std::ceil(0.99 * static_cast<double>(ms.size()))) - 1];
    f.max = ms.back();
    return f;
}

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
void BuildPile(host::Scene& scene, host::AssetLibrary& assets, bool scenery) {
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
    for (int i = 0; i < kPieces; ++i) {
        const float x = (static_cast<float>(i % kColumns) - 0.5f * (kColumns - 1)) * 0.48f;
        const float y = -3.0f + static_cast<float>(i / kColumns) * 0.55f;
        const glm::quat turn = glm::angleAxis(rng.Range(-0.4f, 0.4f), glm::vec3(0, 0, 1));
        scene.Instantiate(*pieces[static_cast<size_t>(i) % pieces.size()],
                          {x + rng.Range(-0.1f, 0.1f), y, rng.Range(-0.5f, 0.5f)}, turn);
    }
}

struct FrameRun {
    Figures figures;
    Figures submit;    // until Draw returned: the CPU side, before the rasteriser finishes
    double cpuMs = 0;  // processor time of all the process's threads per timed frame
    host::Renderer::Stats stats;
};

// Processor time the whole process has used (every thread, user and system), in ms.
double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// `shot`: where to save the last timed frame as a PNG ("" for nowhere).
FrameRun MeasureFrames(glm::ivec2 size, host::AssetLibrary& assets, bool scenery,
                       const std::string& shot) {
    host::Window window(host::Window::Options{"render bench", size, true});
    if (window.DrawableSize() != size) {
        throw std::runtime_error("the video driver did not give the requested size");
    }
    SDL_GL_SetSwapInterval(0);  // time the work, not a display's refresh
    host::Renderer renderer;
    renderer.SetDesignAspect(static_cast<float>(size.x) / static_cast<float>(size.y));
    FrameRun run;
    {
        host::Scene scene;
        scene.SetScreenSize(size);
        BuildPile(scene, assets, scenery);
        std::vector<double> ms, submit;
        double cpuStart = 0;
        for (int i = 0; i < kWarmUpFrames + kTimedFrames; ++i) {
            if (i == kWarmUpFrames) {
                glFinish();
                cpuStart = ProcessCpuMs();
            }
            const auto start = Clock::now();
            renderer.Draw(scene, size);
            const auto drawn = Clock::now();
            window.Present();
            glFinish();
            if (i >= kWarmUpFrames) {
                submit.push_back(std::chrono::duration<double, std::milli>(drawn - start).count());
                ms.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
        }
        if (!shot.empty() && !window.SaveScreenshot(shot)) {
            throw std::runtime_error("could not write " + shot);
        }
        run.cpuMs = (ProcessCpuMs() - cpuStart) / kTimedFrames;
        run.figures = Summarise(std::move(ms));
        run.submit = Summarise(std::move(submit));
        run.stats = renderer.LastFrame();
        scene.DestroyAll();
    }
    return run;
}

// The child: the program's own code, one frame of game time.
int FirstFrameChild() {
    const auto parsed = app::CommandLine::Parse(
        {"--max-seconds", "0.001", "--store", ":memory:", "--analytics-db", ":memory:"});
    const int code = app::GameApp(parsed.options).Run();
    std::printf("%lld\n", static_cast<long long>(g_firstPresentNs));
    return code;
}

int Main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--first-frame-child") == 0) {
        return FirstFrameChild();
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // --screenshot FILE: the 1080 x 2340 pile with the scenery as drawn, to look at; --frames-only:
    // skip the start-up timing.
    std::string shot;
    bool framesOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            shot = argv[++i];
        } else if (std::strcmp(argv[i], "--frames-only") == 0) {
            framesOnly = true;
        } else {
            throw std::runtime_error(std::string("unknown argument ") + argv[i]);
        }
    }

    host::RegisterHostComponents();
    app::RegisterGameComponents();
    host::AssetLibrary assets(app::DefaultDataDir());
    host::SceneLoader(assets).LoadAll();  // the templates; the scene's own objects are not used

    std::printf("render bench: SDL offscreen driver, %u hardware threads\n",
                std::thread::hardware_concurrency());
    for (const bool scenery : {false, true}) {
        for (const glm::ivec2 size : {glm::ivec2(540, 1170), glm::ivec2(1080, 2340)}) {
            const FrameRun run =
                MeasureFrames(size, assets, scenery, size.x == 1080 && scenery ? shot : "");
            std::printf(
                "frame %4d x %4d, %d pieces%s (%d meshes, %d triangles, %d draw calls, %d "
                "sprites), %d frames: median %.2f ms, p99 %.2f ms, max %.2f ms; Draw() returns "
                "after median %.2f ms, p99 %.2f ms; processor time %.1f ms a frame\n",
                size.x, size.y, kPieces, scenery ? " and the game's scenery" : "", run.stats.meshes,
                run.stats.meshTriangles, run.stats.meshDrawCalls, run.stats.sprites, kTimedFrames,
                run.figures.median, run.figures.p99, run.figures.max, run.submit.median,
                run.submit.p99, run.cpuMs);
        }
    }

    if (framesOnly) {
        return 0;
    }
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string out =
        (std::filesystem::temp_directory_path() / ("bench-render-" + std::to_string(getpid())))
            .string();
    std::vector<double> first, launch;
    for (int i = 0; i < kLaunches; ++i) {
        const int64_t start = NowNs();
        if (bench::Spawn({self.string(), "--first-frame-child"}, out) != 0) {
            throw std::runtime_error("the first-frame run failed");
        }
        const int64_t shown = std::atoll(bench::ReadText(out).c_str());
        if (shown <= start) {
            throw std::runtime_error("the first-frame run presented nothing");
        }
        first.push_back(static_cast<double>(shown - start) / 1e6);
    }
    const std::filesystem::path program = self.parent_path() / "heapfall";
    if (std::filesystem::exists(program)) {
        for (int i = 0; i < kLaunches; ++i) {
            const auto start = Clock::now();
            if (bench::Spawn({program.string(), "--max-seconds", "0.05", "--store",
                              ":memory:", "--analytics-db", ":memory:"},
                             out) != 0) {
                throw std::runtime_error("heapfall --max-seconds 0.05 failed");
            }
            launch.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    std::filesystem::remove(out);
    const Figures f = Summarise(first);
    std::printf("first frame shown after program start, %d launches: median %.1f ms, max %.1f ms\n",
                kLaunches, f.median, f.max);
    if (!launch.empty()) {
        const Figures l = Summarise(launch);
        std::printf(
            "heapfall --max-seconds 0.05, launch to exit, %d launches: median %.1f ms, max %.1f "
            "ms\n",
            kLaunches, l.median, l.max);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_render: %s\n", e.what());
        return 1;
    }
}
