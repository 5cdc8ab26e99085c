// bench_render's pile in the browser: 300 pieces of the data's templates with the game's scenery,
// drawn at full resolution into the page's canvas at 1170 x 2532 (a 390 x 844 phone at three
// pixels a CSS pixel), one frame per browser frame. Each timed frame is Draw and a read of one
// pixel back (WebGL's finish is only a flush in Chromium; a read waits for the GPU process to
// have drawn the frame), 60 frames of warm-up then 300 timed; the figures go to the page as
// window.heapfallBench. tests/web/bench.mjs runs it in chromium beside the desktop's.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "RenderPile.h"
#include "app/GameComponents.h"
#include "host/HostComponents.h"
#include "host/platform/Window.h"
#include "host/render/Renderer.h"

namespace {

constexpr int kWarmUpFrames = 60;
constexpr int kTimedFrames = 300;
const glm::ivec2 kSize(1170, 2532);

EM_JS(void, heapfall_bench_done,
      (double median, double p99, double max, double submitMedian, int frames, int width,
       int height, int meshes, int triangles, int drawCalls, int sprites),
      {
          window.heapfallBench = {
              median : median,
              p99 : p99,
              max : max,
              submitMedian : submitMedian,
              frames : frames,
              width : width,
              height : height,
              meshes : meshes,
              triangles : triangles,
              drawCalls : drawCalls,
              sprites : sprites
          };
      });

EM_JS(void, heapfall_bench_failed, (const char* what),
      { window.heapfallBench = {error : UTF8ToString(what)}; });

double Percentile(std::vector<double> ms, double q) {
    std::sort(ms.begin(), ms.end());
    const size_t at = static_cast<size_t>(std::ceil(q * static_cast<double>(ms.size())));
    return ms[std::clamp<size_t>(at, 1, ms.size()) - 1];
}

struct Bench {
    std::unique_ptr<host::AssetLibrary> assets;
    std::unique_ptr<host::Window> window;
    std::unique_ptr<host::Renderer> renderer;
    std::unique_ptr<host::Scene> scene;
    std::vector<double> ms, submit;
    int frame = 0;
};

std::unique_ptr<Bench> bench_;

void Frame(void* /*unused*/) {
    Bench& b = *bench_;
    const double start = emscripten_get_now();
    b.renderer->Draw(*b.scene, kSize);
    const double drawn = emscripten_get_now();
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    const double end = emscripten_get_now();
    if (++b.frame > kWarmUpFrames) {
        b.ms.push_back(end - start);
        b.submit.push_back(drawn - start);
    }
    if (static_cast<int>(b.ms.size()) < kTimedFrames) {
        return;
    }
    emscripten_cancel_main_loop();
    const host::Renderer::Stats stats = b.renderer->LastFrame();
    heapfall_bench_done(Percentile(b.ms, 0.5), Percentile(b.ms, 0.99), Percentile(b.ms, 1.0),
                        Percentile(b.submit, 0.5), kTimedFrames, kSize.x, kSize.y, stats.meshes,
                        stats.meshTriangles, stats.meshDrawCalls, stats.sprites);
}

}  // namespace

int main() {
    try {
        host::RegisterHostComponents();
        app::RegisterGameComponents();
        bench_ = std::make_unique<Bench>();
        bench_->assets = std::make_unique<host::AssetLibrary>("/data");
        host::SceneLoader(*bench_->assets).LoadAll();
        bench_->window =
            std::make_unique<host::Window>(host::Window::Options{"render bench", kSize, true});
        emscripten_set_canvas_element_size("#canvas", kSize.x, kSize.y);
        bench_->renderer = std::make_unique<host::Renderer>();
        bench_->renderer->SetDesignAspect(static_cast<float>(kSize.x) /
                                          static_cast<float>(kSize.y));
        bench_->renderer->Scale().Hold(0);  // full resolution, as the desktop figure
        bench_->scene = std::make_unique<host::Scene>();
        bench_->scene->SetScreenSize(kSize);
        bench::BuildPile(*bench_->scene, *bench_->assets, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_render_web: %s\n", e.what());
        heapfall_bench_failed(e.what());
        return 1;
    }
    emscripten_set_main_loop_arg(&Frame, nullptr, 0, 0);
    return 0;
}
