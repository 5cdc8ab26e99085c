// Frame time of the renderer with 300 pieces on screen, and the time from program start to the
// first frame shown, on SDL's offscreen video driver (Mesa's llvmpipe, no X server).
//
// Frames: 300 instances of the data's piece templates in a dense static pile in front of the
// game's camera, drawn at 540 x 1170 (the default window) and 1080 x 2340, alone and then with
// the scene data's sky and background; each timed frame is Draw + Present + glFinish, so the
// software rasteriser's queued work is counted in the frame that made it. Those runs keep the
// world at full resolution. Then the 1080 x 2340 frame with the scenery with the world's
// render scale following lateness (each frame's time reported to RenderScale with a budget of
// 1/60 s, as the game reports its frames; the warm-up frames count for it too), on every core
// and then in a child process pinned to two of them, which also times each scale held.
//
// First frame: this program starts itself again as a child that runs the real program code
// (app::GameApp) and notes when the first SDL_GL_SwapWindow has finished; the parent measures
// from just before it spawned the child. Exec, loading, data checks, window, GL set-up and the
// first frame are all inside. As a cross-check, the built `heapfall --max-seconds 0.05` is
// timed from launch to exit.
//
// --frames-only skips the start-up runs; --size WxH times only the pile with the scenery at that
// size, at full resolution (the browser's benchmark draws the same at 1170 x 2532); --screenshot
// FILE saves the 1080 x 2340 pile with the game's scenery at full resolution, --scaled-screenshot
// FILE with the world at the lowest scale.

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <sched.h>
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
#include <string_view>
#include <thread>
#include <vector>

#include "RenderPile.h"
#include "Spawn.h"
#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "app/GameComponents.h"
#include "host/HostComponents.h"
#include "host/data/AssetLibrary.h"
#include "host/data/SceneLoader.h"
#include "host/platform/Window.h"
#include "host/render/Camera.h"
#include "host/render/RenderScale.h"
#include "host/render/Renderer.h"
#include "host/scene/Scene.h"
#include "pieces/Object.h"

namespace {

using Clock = std::chrono::steady_clock;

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

struct FrameRun {
    Figures figures;
    Figures submit;    // until Draw returned: the CPU side, before the rasteriser finishes
    double cpuMs = 0;  // processor time of all the process's threads per timed frame
    host::Renderer::Stats stats;
    int framesAt[host::RenderScale::kStepCount] = {};  // timed frames per scale step
};

// Processor time the whole process has used (every thread, user and system), in ms.
double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

constexpr double kFrameBudget = 1.0 / 60.0;
constexpr int kFollowLateness = -1;

// `step`: the RenderScale step held, or kFollowLateness. `shot`: where to save the last timed
// frame as a PNG ("" for nowhere).
FrameRun MeasureFrames(glm::ivec2 size, host::AssetLibrary& assets, bool scenery, int step,
                       const std::string& shot) {
    host::Window window(host::Window::Options{"render bench", size, true});
    if (window.DrawableSize() != size) {
        throw std::runtime_error("the video driver did not give the requested size");
    }
    SDL_GL_SetSwapInterval(0);  // time the work, not a display's refresh
    host::Renderer renderer;
    renderer.SetDesignAspect(static_cast<float>(size.x) / static_cast<float>(size.y));
    host::RenderScale& scale = renderer.Scale();
    if (step == kFollowLateness) {
        scale.SetBudget(kFrameBudget);
    } else {
        scale.Hold(step);
    }
    FrameRun run;
    {
        host::Scene scene;
        scene.SetScreenSize(size);
        bench::BuildPile(scene, assets, scenery);
        std::vector<double> ms, submit;
        double cpuStart = 0;
        for (int i = 0; i < kWarmUpFrames + kTimedFrames; ++i) {
            if (i == kWarmUpFrames) {
                glFinish();
                cpuStart = ProcessCpuMs();
            }
            const int drawnAt = scale.Step();
            const auto start = Clock::now();
            renderer.Draw(scene, size);
            const auto drawn = Clock::now();
            window.Present();
            glFinish();
            const double took =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            scale.FrameTook(took / 1e3);
            if (i >= kWarmUpFrames) {
                submit.push_back(std::chrono::duration<double, std::milli>(drawn - start).count());
                ms.push_back(took);
                ++run.framesAt[drawnAt];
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

void Print(glm::ivec2 size, bool scenery, const std::string& how, const FrameRun& run) {
    std::printf(
        "frame %4d x %4d, %d pieces%s (%d meshes, %d triangles, %d draw calls, %d sprites), %s, "
        "%d frames: median %.2f ms, p99 %.2f ms, max %.2f ms; Draw() returns after median %.2f "
        "ms, p99 %.2f ms; processor time %.1f ms a frame",
        size.x, size.y, bench::kPilePieces, scenery ? " and the game's scenery" : "",
        run.stats.meshes, run.stats.meshTriangles, run.stats.meshDrawCalls, run.stats.sprites,
        how.c_str(), kTimedFrames, run.figures.median, run.figures.p99, run.figures.max,
        run.submit.median, run.submit.p99, run.cpuMs);
    std::string at;
    for (int i = 0; i < host::RenderScale::kStepCount; ++i) {
        if (run.framesAt[i] > 0) {
            char part[48];
            std::snprintf(part, sizeof part, "%s%d at %.2f", at.empty() ? "" : ", ",
                          run.framesAt[i], static_cast<double>(host::RenderScale::kSteps[i]));
            at += part;
        }
    }
    std::printf("; world scale: %s\n", at.c_str());
    std::fflush(stdout);
}

std::string Following() {
    char how[80];
    std::snprintf(how, sizeof how, "world scale following lateness (budget %.1f ms)",
                  kFrameBudget * 1e3);
    return how;
}

// Pins this process to the first two processors it may use, before any GL context exists
// (llvmpipe starts a rasteriser thread per processor it may use); "" when it has fewer.
std::string PinToTwoCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return "";
    }
    cpu_set_t two;
    CPU_ZERO(&two);
    std::string names;
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            names += (names.empty() ? "" : ",") + std::to_string(cpu);
        }
    }
    if (CPU_COUNT(&two) < 2 || sched_setaffinity(0, sizeof two, &two) != 0) {
        return "";
    }
    return names;
}

// The child pinned to two cores: the 1080 x 2340 frame with the scenery following lateness,
// then with each scale held.
int TwoCoreChild(host::AssetLibrary& assets) {
    const std::string cpus = PinToTwoCores();
    if (cpus.empty()) {
        std::printf("two cores: fewer than two processors to pin to; skipped\n");
        return 0;
    }
    const glm::ivec2 size(1080, 2340);
    const std::string where = "pinned to processors " + cpus;
    Print(size, true, Following() + ", " + where,
          MeasureFrames(size, assets, true, kFollowLateness, ""));
    for (int step = 0; step < host::RenderScale::kStepCount; ++step) {
        char how[96];
        std::snprintf(how, sizeof how, "world scale held at %.2f, %s",
                      static_cast<double>(host::RenderScale::kSteps[step]), where.c_str());
        Print(size, true, how, MeasureFrames(size, assets, true, step, ""));
    }
    return 0;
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
    // --screenshot FILE: the 1080 x 2340 pile with the scenery as drawn, to look at;
    // --scaled-screenshot FILE: the same with the world at the lowest scale; --frames-only:
    // skip the start-up timing.
    std::string shot, scaledShot;
    bool framesOnly = false, twoCoreChild = false;
    glm::ivec2 only(0);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--screenshot" && i + 1 < argc) {
            shot = argv[++i];
        } else if (arg == "--scaled-screenshot" && i + 1 < argc) {
            scaledShot = argv[++i];
        } else if (arg == "--frames-only") {
            framesOnly = true;
        } else if (arg == "--size" && i + 1 < argc) {
            // One size only: the pile with the scenery at full resolution, as the browser's
            // benchmark draws it.
            if (std::sscanf(argv[++i], "%dx%d", &only.x, &only.y) != 2 || only.x < 16 ||
                only.y < 16 || only.x > 8192 || only.y > 8192) {
                throw std::runtime_error(std::string("--size wants WxH in 16-8192, not ") +
                                         argv[i]);
            }
        } else if (arg == "--two-core-child") {
            twoCoreChild = true;
        } else {
            throw std::runtime_error(std::string("unknown argument ") + argv[i]);
        }
    }

    host::RegisterHostComponents();
    app::RegisterGameComponents();
    host::AssetLibrary assets(app::DefaultDataDir());
    host::SceneLoader(assets).LoadAll();  // the templates; the scene's own objects are not used
    if (twoCoreChild) {
        return TwoCoreChild(assets);
    }

    std::printf("render bench: SDL offscreen driver, %u hardware threads\n",
                std::thread::hardware_concurrency());
    if (only.x > 0) {
        Print(only, true, "full resolution", MeasureFrames(only, assets, true, 0, shot));
        return 0;
    }
    for (const bool scenery : {false, true}) {
        for (const glm::ivec2 size : {glm::ivec2(540, 1170), glm::ivec2(1080, 2340)}) {
            Print(size, scenery, "full resolution",
                  MeasureFrames(size, assets, scenery, 0, size.x == 1080 && scenery ? shot : ""));
        }
    }
    const glm::ivec2 large(1080, 2340);
    Print(large, true, Following(), MeasureFrames(large, assets, true, kFollowLateness, ""));
    if (!scaledShot.empty()) {
        const int lowest = host::RenderScale::kStepCount - 1;
        Print(large, true, "world scale held at its lowest",
              MeasureFrames(large, assets, true, lowest, scaledShot));
    }
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string out =
        (std::filesystem::temp_directory_path() / ("bench-render-" + std::to_string(getpid())))
            .string();
    if (bench::Spawn({self.string(), "--two-core-child"}, out) != 0) {
        throw std::runtime_error("the two-core run failed");
    }
    std::fputs(bench::ReadText(out).c_str(), stdout);

    if (framesOnly) {
        std::filesystem::remove(out);
        return 0;
    }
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
