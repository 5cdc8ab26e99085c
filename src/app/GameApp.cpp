#include "app/GameApp.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/AudioSession.h"
#include "app/Bot.h"
#include "app/DataChecks.h"
#include "app/FrameLog.h"
#include "app/GameComponents.h"
#include "app/PortraitScreen.h"
#include "host/HostComponents.h"
#include "host/Log.h"
#include "host/analytics/AnalyticsClient.h"
#include "host/analytics/CurlLogSender.h"
#include "host/analytics/DurableAnalyticsClient.h"
#include "host/audio/MixerLibrary.h"
#include "host/data/AssetLibrary.h"
#include "host/data/DataDigest.h"
#include "host/data/RegularFile.h"
#include "host/data/SceneLoader.h"
#include "host/platform/GlDriverWarmup.h"
#include "host/platform/StartupTrace.h"
#include "host/platform/Window.h"
#include "host/platform/Worker.h"
#include "host/render/Camera.h"
#include "host/render/DebugLines.h"
#include "host/render/Renderer.h"
#include "host/render/SvgRasterizer.h"
#include "host/replay/Recording.h"
#include "host/scene/Scene.h"
#include "host/store/FilePaths.h"
#include "host/store/MemoryStore.h"
#include "host/store/SqliteStore.h"
#include "host/store/Store.h"
#include "host/ui/UiCanvas.h"
#include "host/ui/UiLayout.h"
#include "rules/GameData.h"
#include "rules/LevelStarter.h"
#include "rules/LevelsParameters.h"
#include "rules/RunStats.h"
#include "ui/PauseWidget.h"

namespace app {

namespace {
// A headless run with no other end stops here, so it always ends.
constexpr double kDefaultHeadlessSeconds = 600.0;
// A run of one level goes on this long after the level ended, so its end shows and settles.
constexpr double kAfterLevelEndSeconds = 1.0;

// Passes touch events on with their positions mapped.
class LetterboxedTouches : public host::TouchSource {
public:
    LetterboxedTouches(host::TouchSource& inner, std::function<glm::vec2(glm::vec2)> map)
        : _inner(inner), _map(std::move(map)) {}
    void Collect(std::vector<host::TouchEvent>& events) override {
        const size_t first = events.size();
        _inner.Collect(events);
        for (size_t i = first; i < events.size(); ++i) {
            events[i].position = _map(events[i].position);
        }
    }

private:
    host::TouchSource& _inner;
    std::function<glm::vec2(glm::vec2)> _map;
};

// The player's touches, then those the program makes for them: Esc, and the window being
// hidden, press the pause button by a tap on it, so a recording keeps the pause as a touch.
class WithProgramTouches : public host::TouchSource {
public:
    // A finger of its own, apart from the mouse's and a screen's first fingers.
    static constexpr int kFinger = 9;

    WithProgramTouches(host::TouchSource& inner, host::ScriptedTouches& program)
        : _inner(inner), _program(program) {}
    void Collect(std::vector<host::TouchEvent>& events) override {
        _inner.Collect(events);
        _program.Collect(events);
    }

private:
    host::TouchSource& _inner;
    host::ScriptedTouches& _program;
};

void Error(const std::string& line) {
    std::fprintf(stderr, "heapfall: %s\n", line.c_str());
}

// Only a player's own game writes their progress: headless runs, replays and the automatic
// player keep theirs in memory unless --store names a file.
std::string StorePath(const CommandLine& o) {
    return o.store                             ? *o.store
           : (o.headless || o.replay || o.bot) ? ":memory:"
                                               : host::DefaultStorePath();
}

// The queue sits beside the progress, and like it only a player's own game keeps it on disk
// unless --analytics-db names a file.
std::string QueuePath(const CommandLine& o) {
    return o.analyticsDb                       ? *o.analyticsDb
           : (o.headless || o.replay || o.bot) ? ":memory:"
                                               : host::UserDataFile("analytics.db");
}

std::unique_ptr<host::Store> OpenStore(const CommandLine& o) {
    const std::string path = StorePath(o);
    if (path == ":memory:") {
        return std::make_unique<host::MemoryStore>();
    }
    std::string warning;
    auto store = host::SqliteStore::Open(path, &warning);
    if (!warning.empty()) {
        host::WarnLog(warning);
    }
    if (!store) {
        return std::make_unique<host::MemoryStore>();  // play on; nothing is lost on disk
    }
    return store;
}

// Whether `file` can be written, found without changing it: it is opened for appending, and
// removed again if that made it.
bool CanWrite(const std::string& file) {
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    if (!existed) {
        std::filesystem::remove(file, ec);
    }
    return true;
}

// Writes `text` as the whole of `file`; "" once every byte has reached it (written and the
// file closed: a full disk shows only there), else why not.
std::string WriteWholeFile(const std::string& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::strerror(errno);
    }
    const int error = host::WriteAllAndClose(fd, text);
    return error != 0 ? std::strerror(error) : "";
}

// The collector comes from --analytics-url, else HEAPFALL_ANALYTICS_URL; without one nothing
// leaves the machine.
std::unique_ptr<host::DurableAnalyticsClient> OpenAnalytics(const CommandLine& o) {
    host::DurableAnalyticsClient::Options options;
    options.queuePath = QueuePath(o);
    options.gameVersion = GameVersion();
    const char* fromEnvironment = std::getenv("HEAPFALL_ANALYTICS_URL");
    if (o.analyticsUrl) {
        options.endpoint = host::CurlLogSender::LogsUrl(*o.analyticsUrl, nullptr).value_or("");
    } else if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        std::string why;
        options.endpoint = host::CurlLogSender::LogsUrl(fromEnvironment, &why).value_or("");
        if (options.endpoint.empty()) {
            host::WarnLog("heapfall: HEAPFALL_ANALYTICS_URL ignored (" + why +
                          "); analytics stay on this machine");
        }
    }
    if (!options.endpoint.empty()) {
        // The address as posted to, so a path the collector does not serve shows at once.
        host::WarnLog("heapfall: analytics go to " + options.endpoint);
    }
    std::string warning;
    auto client = host::DurableAnalyticsClient::Open(std::move(options), &warning);
    if (!warning.empty()) {
        host::WarnLog(warning);
    }
    return client;
}

// Makes a client the current one for as long as it lives in scope.
class CurrentAnalytics {
public:
    explicit CurrentAnalytics(host::AnalyticsClient* client) {
        host::AnalyticsClient::SetCurrent(client);
    }
    ~CurrentAnalytics() { host::AnalyticsClient::SetCurrent(nullptr); }
    CurrentAnalytics(const CurrentAnalytics&) = delete;
    CurrentAnalytics& operator=(const CurrentAnalytics&) = delete;
};

// Whether the loaded catalogue has a record of this level.
bool HasLevel(const std::vector<std::unique_ptr<host::SceneObject>>& roots, int32_t level) {
    bool found = false;
    for (const auto& root : roots) {
        root->Walk([&](host::SceneObject& object) {
            for (const auto* catalogue : object.GetComponents<game::LevelsParameters>()) {
                for (const auto& record : catalogue->Levels()) {
                    found = found || record.levelNumber == level;
                }
            }
        });
    }
    return found;
}

// Merges by their number of pieces, as {"3": n, "4": m, ...}.
nlohmann::json MergeSizesJson(const std::map<int32_t, int32_t>& bySize) {
    nlohmann::json sizes = nlohmann::json::object();
    for (const auto& [pieces, count] : bySize) {
        sizes[std::to_string(pieces)] = count;
    }
    return sizes;
}

nlohmann::json SpecialsJson(const game::SpecialCounts& went) {
    return {{"saws", went.saws},
            {"gasoline", went.gasoline},
            {"paint", went.paint},
            {"rockets", went.rockets}};
}

// The run's report from what the game counted, `now` into the run.
RunReport Summarise(double now) {
    RunReport report;
    report.gameSeconds = now;
    report.level = game::GameData::CurrentLevel();
    report.endless = game::RunStats::endless;
    report.completed = game::RunStats::completed;
    report.gameOver = game::RunStats::gameOver;
    report.throws = game::RunStats::throws;
    report.merges = game::RunStats::merges;
    report.lost = game::RunStats::lost;
    report.specials = game::RunStats::specials;
    report.mergesBySize = game::RunStats::mergesBySize;
    report.levels = game::RunStats::levels;
    report.mergeGapMax = game::RunStats::mergeGapMax;
    for (const game::RunStats::Level& l : report.levels) {
        report.score = std::clamp<int64_t>(int64_t{report.score} + l.score, 0,
                                           std::numeric_limits<int32_t>::max());
    }
    if (!report.levels.empty()) {
        report.level = report.levels.back().level;
    }
    return report;
}
}  // namespace

std::string RunReport::ToJson() const {
    nlohmann::json entries = nlohmann::json::array();
    for (const game::RunStats::Level& l : levels) {
        entries.push_back({{"level", l.level},
                           {"endless", l.endless},
                           {"completed", l.completed},
                           {"game_over", l.gameOver},
                           {"score", l.score},
                           {"throws", l.throws},
                           {"merges", l.merges},
                           {"merges_by_size", MergeSizesJson(l.mergesBySize)},
                           {"lost", l.lost},
                           {"specials", SpecialsJson(l.specials)},
                           {"game_seconds", (l.Ended() ? l.endedAt : gameSeconds) - l.startedAt}});
    }
    nlohmann::json j{{"level", level},
                     {"endless", endless},
                     {"completed", completed},
                     {"game_over", gameOver},
                     {"score", score},
                     {"throws", throws},
                     {"merges", merges},
                     {"merges_by_size", MergeSizesJson(mergesBySize)},
                     {"lost", lost},
                     {"specials", SpecialsJson(specials)},
                     {"frames", frames},
                     {"game_seconds", gameSeconds},
                     {"wall_seconds", wallSeconds},
                     {"merge_gap_max", mergeGapMax},
                     {"bot_seconds", botSeconds},
                     {"levels", std::move(entries)}};
    if (!framesShown.is_null()) {
        j["frames_shown"] = framesShown;
    }
    return j.dump(2) + "\n";
}

const char* GameVersion() {
    return HEAPFALL_VERSION;
}

std::filesystem::path DefaultDataDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto installed = exe.parent_path().parent_path() / "share" / "heapfall" / "data";
        if (std::filesystem::exists(installed / "scene.json", ec)) {
            return installed;
        }
    }
    return HEAPFALL_SOURCE_DATA_DIR;
}

// What a run holds between frames, in the order it is made, so it goes in the reverse order: the
// renderer before the window whose GL context it needs, the scene before the sound and the store.
struct GameApp::Session {
    std::optional<host::Recording> recording;
    std::filesystem::path dataDir;
    std::optional<host::AssetLibrary> assets;
    std::vector<std::unique_ptr<host::SceneObject>> roots;
    std::vector<host::SoundParameters> sounds;
    host::MusicParameters music;
    // SDL's video, started before the data loads so that a worker can load the GL driver
    // meanwhile.
    host::GlDriverWarmup warmup;
    host::Job<bool> glLoad;
    std::optional<host::Renderer::Fonts> fonts;  // baked while the data loads
    host::RecordingHeader header;
    std::unique_ptr<host::Window> window;
    std::unique_ptr<host::Renderer> renderer;
    std::optional<AudioSession> sound;
    std::unique_ptr<host::Store> store;
    // Quitting waits at most a second for a send in flight; what it cuts off goes next run.
    std::unique_ptr<host::DurableAnalyticsClient> analytics;
    std::optional<CurrentAnalytics> currentAnalytics;
    host::ScriptedTouches botTouches;
    std::optional<host::ReplaySource> replaySource;
    std::optional<LetterboxedTouches> windowTouches;
    host::ScriptedTouches programTouches;
    std::optional<WithProgramTouches> withProgramTouches;
    bool wasSuspended = false;
    std::optional<Bot> bot;
    std::unique_ptr<host::RecordingWriter> writer;
    std::unique_ptr<host::RecordingSource> recorder;

    int exitCode = 0;
    double botSeconds = 0;  // of the wall time, what the automatic player took
    std::chrono::steady_clock::time_point wallStart;
    std::unique_ptr<host::Scene> scene;
    double maxSeconds = 0;
    std::chrono::steady_clock::time_point last;
    // When the last frame was shown; none right after a start or a suspension.
    std::chrono::steady_clock::time_point lastPresented =
        std::chrono::steady_clock::time_point::min();
    std::optional<FrameLog> frameLog;
    bool screenshotTaken = false;
    std::optional<double> levelEndedAt;
    size_t levelsReported = 0;
    bool ended = false;
};

GameApp::GameApp(CommandLine options) : _options(std::move(options)) {}

GameApp::~GameApp() {
    // A run that did not finish (a failed start, a page closed) leaves no dangling current store.
    if (_session && _session->store && &host::Store::Current() == _session->store.get()) {
        host::Store::SetCurrent(nullptr);
    }
}

int GameApp::Run() {
    if (const std::optional<int> exit = Start()) {
        return *exit;
    }
    while (Frame()) {
    }
    return Finish();
}

std::optional<int> GameApp::Start() {
    const CommandLine& o = _options;
    if (o.help) {
        std::fputs(CommandLine::Usage(), stdout);
        return 0;
    }
    host::StartupMark("start");
    // Each would take the other for damage and set it aside.
    if (const std::string store = StorePath(o), queue = QueuePath(o);
        store != ":memory:" && queue != ":memory:" && host::SameFile(store, queue)) {
        Error("the store " + store + " and the analytics queue " + queue +
              " are one file; give each a file of its own");
        return 2;
    }
    _session = std::make_unique<Session>();
    Session& s = *_session;

    if (o.replay) {
        try {
            s.recording = host::Recording::Load(*o.replay);
        } catch (const std::exception& e) {
            Error(e.what());
            return 2;
        }
    }

    s.dataDir = o.dataDir ? std::filesystem::path(*o.dataDir) : DefaultDataDir();
    {
        std::error_code ec;
        const auto scene = std::filesystem::status(s.dataDir / "scene.json", ec);
        if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
            Error("cannot read the scene data in " + host::ShownPath(s.dataDir) + " (" +
                  ec.message() + ")");
            return 2;
        }
        if (scene.type() != std::filesystem::file_type::regular) {
            Error("no scene data in " + host::ShownPath(s.dataDir) +
                  " (expected scene.json there)");
            return 2;
        }
    }

    host::RegisterHostComponents();
    RegisterGameComponents();

    // All data is read and checked before any window opens. Meanwhile a worker loads the GL
    // driver the window will ask for (one thread at a time loads libraries, so SDL's video
    // starts first, with its own).
    if (!o.headless) {
        s.warmup = host::GlDriverWarmup::Begin();
        host::StartupMark("video");
        s.glLoad = host::Job<bool>::Start([warmup = &s.warmup] {
            const bool loaded = warmup->Load();
            host::StartupMark("driver");
            return loaded;
        });
        s.fonts = host::Renderer::BakeFonts({});
    }
    host::AssetLibrary& assets = s.assets.emplace(s.dataDir);
    host::RecordingHeader& header = s.header;
    try {
        host::SceneLoader loader(assets);
        s.roots = loader.LoadAll();
        CheckGameData(assets, s.roots);
        s.sounds = AudioSession::LoadSounds(assets);
        s.music = AudioSession::LoadMusic(assets);
        header.data = host::DataDigest(assets);
        host::StartupMark("checked");
    } catch (const host::DataError& e) {
        Error(e.what());
        return 2;
    }

    if (s.recording && s.recording->header.data != header.data) {
        Error(*o.replay + " was recorded with other scene data than " + s.dataDir.string() +
              " (data " + s.recording->header.data + ", here " + header.data +
              "), so it would play another game");
        return 2;
    }
    if (s.recording && !host::SameBuildKind(s.recording->header.build)) {
        Error(*o.replay + " was recorded on another kind of build (" + s.recording->header.build +
              ", here " + host::BuildKind() + "), whose arithmetic plays another game");
        return 2;
    }
    header.build = host::BuildKind();
    header.seed = s.recording ? s.recording->header.seed : o.seed;
    header.level = s.recording ? s.recording->header.level : o.level.value_or(0);
    if (header.level != 0 && !HasLevel(s.roots, header.level)) {
        Error("no level " + std::to_string(header.level) + " in the level catalogue");
        return 2;
    }

    // Found now rather than after the whole run.
    for (const auto& [file, what] : {std::pair{o.report, "report"}, {o.screenshot, "screenshot"}}) {
        if (file && !CanWrite(*file)) {
            Error(std::string("cannot write the ") + what + " " + *file);
            return 1;
        }
    }

    // Made while the worker may still be loading the driver: its physics world's pools are
    // milliseconds of fresh memory to touch.
    s.scene = std::make_unique<host::Scene>();
    if (!o.headless) {
        // The mixer and the pictures' library, loaded here while the worker sets the driver up
        // (once it has loaded it: one thread at a time loads libraries), so that nothing loads
        // while the window and the renderer are made.
        host::LoadMixerLibrary();
        host::StartupMark("mixer");
        host::SvgRasterizer::Prepare();
        host::StartupMark("librsvg");
        s.glLoad.Get();  // SDL's video is the window's again
        try {
            host::Window::Options options;
            if (o.windowSize) {
                // Asked for by size: opened at exactly that size, never shrunk to the display.
                options.size = {o.windowSize->first, o.windowSize->second};
                options.fitDisplay = false;
            }
            options.fullscreen = o.fullscreen;
            s.window = std::make_unique<host::Window>(options);
            s.warmup = {};  // the window holds SDL's video and GL's library itself
            host::StartupMark("window");
        } catch (const std::exception& e) {
            Error(e.what());
            return 1;
        }
    }
    header.screen = s.recording ? s.recording->header.screen
                    : s.window  ? PortraitScreen(s.window->DrawableSize())
                                : glm::ivec2(1080, 2340);
    if (s.window) {
        try {
            s.renderer = s.fonts ? std::make_unique<host::Renderer>(std::move(*s.fonts))
                                 : std::make_unique<host::Renderer>();
            host::StartupMark("renderer");
        } catch (const std::exception& e) {
            Error(e.what());
            return 1;
        }
        // The picture keeps the aspect it started with; a resize letterboxes it.
        s.renderer->SetDesignAspect(static_cast<float>(header.screen.x) /
                                    static_cast<float>(header.screen.y));
        host::DebugLines::SetEnabled(o.debugLines);
        // The picture is the screen's size at start, so screen pixels are picture pixels.
        s.renderer->SetPictures(assets, host::UiCanvas::FirstScale(s.roots, header.screen));
        // The world's resolution drops while frames take a tenth longer than the display's
        // refresh (a swap that waits lands within a little of it; a missed one takes two).
        s.renderer->Scale().SetBudget(s.window->RefreshInterval().count() * 1.1);
    }

    // Opened with the window (the mixer needs SDL up); headless it records and plays nothing.
    try {
        // The automatic player and replays go through the hints as a newcomer would, and
        // leave the player's own settings as they were.
        s.sound.emplace(std::move(s.sounds), std::move(s.music), s.window != nullptr,
                        !o.bot && !o.replay, o.soundLog);
    } catch (const std::exception& e) {
        Error(e.what());
        return 1;
    }

    s.store = OpenStore(o);
    host::Store::SetCurrent(s.store.get());
    s.analytics = OpenAnalytics(o);
    s.currentAnalytics.emplace(s.analytics.get());

    host::TouchSource* source = &s.botTouches;
    if (s.recording) {
        s.replaySource.emplace(*s.recording);
        source = &*s.replaySource;
    }
    // Window touches arrive in drawable pixels; the game wants the picture's screen pixels.
    if (!s.recording && s.window && !o.bot) {
        Session* session = &s;
        s.windowTouches.emplace(s.window->Touches(), [session](glm::vec2 p) {
            return session->renderer->DrawableToScreen(p, session->window->DrawableSize(),
                                                       session->header.screen);
        });
        source = &*s.windowTouches;
    }
    // Not in a replay: that plays the touches it recorded and nothing else.
    if (!s.recording && s.window) {
        s.withProgramTouches.emplace(*source, s.programTouches);
        source = &*s.withProgramTouches;
    }
    if (o.bot && !s.recording) {
        s.bot.emplace(s.botTouches, header.seed, o.botType);
    }
    if (o.record) {
        try {
            s.writer = std::make_unique<host::RecordingWriter>(*o.record, header);
        } catch (const std::exception& e) {
            Error(e.what());
            return 1;
        }
        s.recorder = std::make_unique<host::RecordingSource>(*source, *s.writer);
        source = s.recorder.get();
    }

    s.wallStart = std::chrono::steady_clock::now();
    game::RunStats::Reset();
    // Read by the level starter before its first frame; a replay opens as it was recorded.
    game::LevelStarter::openingLevel =
        header.level != 0 ? std::optional<int32_t>(header.level) : std::nullopt;

    host::Scene& scene = *s.scene;
    scene.SetScreenSize(header.screen);
    scene.Random().Seed(header.seed);
    scene.ParticleRandom().Seed(header.seed ^ 0x5bd1e995u);
    scene.Input().SetSource(source);
    host::DurableAnalyticsClient* analytics = s.analytics.get();
    scene.SetEndOfFrameHook([analytics] {
        host::Store::Current().Commit();
        if (analytics != nullptr) {
            analytics->Poll();
        }
    });
    scene.SetSceneSource(host::SceneLoader::SourceFor(assets, {"scene.json"}));
    s.sound->Attach(&scene);
    scene.AdoptAll(std::move(s.roots));
    host::StartupMark("scene");

    s.maxSeconds =
        o.maxSeconds ? *o.maxSeconds : (s.window || s.recording ? 1e300 : kDefaultHeadlessSeconds);
    s.last = std::chrono::steady_clock::now();
    s.frameLog.emplace(s.window ? s.window->RefreshInterval().count() * 1.1 : 0);
    return std::nullopt;
}

bool GameApp::PressPause() {
    Session& s = *_session;
    const auto at = s.withProgramTouches ? game::PauseWidget::PauseButtonAt() : std::nullopt;
    if (at) {
        s.programTouches.Tap(*at, WithProgramTouches::kFinger);
    }
    return at.has_value();
}

bool GameApp::PressResume() {
    Session& s = *_session;
    const auto at = s.withProgramTouches ? game::PauseWidget::ResumeButtonAt() : std::nullopt;
    if (at) {
        s.programTouches.Tap(*at, WithProgramTouches::kFinger);
    }
    return at.has_value();
}

void GameApp::SaveScreenshot() {
    Session& s = *_session;
    if (!s.window || !_options.screenshot || s.screenshotTaken) {
        return;
    }
    s.screenshotTaken = true;
    if (!s.window->SaveScreenshot(*_options.screenshot)) {
        Error("cannot write the screenshot " + *_options.screenshot);
        s.exitCode = 1;
    }
}

bool GameApp::Frame() {
    Session& s = *_session;
    const CommandLine& o = _options;
    host::Scene& scene = *s.scene;
    if (s.ended || (s.replaySource && s.replaySource->Done()) ||
        scene.Time().time >= s.maxSeconds - 1e-9) {
        s.ended = true;
        return false;
    }
    float frameTime = host::Time::kHeadlessFrameTime;
    if (s.window) {
        if (!s.window->Pump()) {
            s.ended = true;
            return false;
        }
        const std::vector<SDL_Keycode> keys = s.window->TakeKeyPresses();
        // Esc in play opens the pause card; on the card, or on any other screen, it quits. A
        // page cannot end itself: there a second Esc resumes, and elsewhere Esc does nothing.
        if (std::find(keys.begin(), keys.end(), SDLK_ESCAPE) != keys.end() && !PressPause()) {
            if (host::Window::CanQuit()) {
                s.ended = true;
                return false;
            }
            PressResume();
        }
        scene.SetSafeInsets(s.window->SafeInsets() *
                            glm::vec4(glm::vec2(s.header.screen), glm::vec2(s.header.screen)));
        s.sound->HandleKeys(keys);
        s.sound->SetPaused(s.window->Suspended());
        // Hidden in play, the game pauses, and the card is up when it comes back.
        if (s.window->WentHidden() && !s.wasSuspended) {
            PressPause();
        }
        s.wasSuspended = s.window->Suspended();
        if (s.window->Suspended()) {
            // Hidden or minimised: no frames, and no jump when it comes back.
            s.window->WaitForEvent(100);
            s.last = std::chrono::steady_clock::now();
            s.lastPresented = std::chrono::steady_clock::time_point::min();
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        frameTime = std::chrono::duration<float>(now - s.last).count();
        s.last = now;
    }
    if (s.replaySource) {
        frameTime = s.replaySource->NextFrameTime();
    }
    if (s.recorder) {
        s.recorder->SetFrameTime(frameTime);
    }
    scene.RunFrame(frameTime);
    if (s.writer && !s.writer->Error().empty()) {
        Error(s.writer->Error());
        s.exitCode = 1;
        s.ended = true;
        return false;
    }
    if (!s.sound->LogError().empty()) {
        Error(s.sound->LogError());
        s.exitCode = 1;
        s.ended = true;
        return false;
    }
    if (s.bot) {
        const auto botStart = std::chrono::steady_clock::now();
        s.bot->AfterFrame(scene);
        s.botSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - botStart).count();
    }
    bool running = true;
    // Headless, a chosen level is the whole run; in a window it only picks the first level,
    // and a replay ends where its recording does.
    if (s.header.level != 0 && o.headless && !s.recording) {
        if (!s.levelEndedAt && (game::RunStats::completed || game::RunStats::gameOver)) {
            s.levelEndedAt = scene.Time().time;
        }
        if (s.levelEndedAt && scene.Time().time >= *s.levelEndedAt + kAfterLevelEndSeconds) {
            running = false;
        }
    }
    if (onLevelEnd) {
        size_t ended = 0;
        for (const game::RunStats::Level& l : game::RunStats::levels) {
            ended += l.Ended() ? 1 : 0;
        }
        if (ended != s.levelsReported) {
            s.levelsReported = ended;
            onLevelEnd(Report());
        }
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point drawStart = Clock::now();
    if (s.renderer) {
        s.renderer->Draw(scene, s.window->DrawableSize());
    }
    const Clock::time_point drawEnd = Clock::now();
    const bool lastFrame = !running || (s.replaySource && s.replaySource->Done()) ||
                           scene.Time().time >= s.maxSeconds - 1e-9;
    if (lastFrame) {
        SaveScreenshot();  // before the swap, while the back buffer holds this frame
    }
    if (s.window) {
        const Clock::time_point presentStart = Clock::now();
        const double paced = std::max(s.window->Present(), 0.0);
        const Clock::time_point presented = Clock::now();
        const auto seconds = [](Clock::duration d) {
            return std::chrono::duration<double>(d).count();
        };
        // The scale's windows run on the wall clock: the time since the last picture shown.
        const double work = seconds(presented - s.last) - paced;
        const double interval = s.lastPresented == Clock::time_point::min()
                                    ? 0.0
                                    : seconds(presented - s.lastPresented);
        s.frameLog->Add(work, interval, s.renderer->Scale().Step(),
                        {seconds(drawStart - s.last), seconds(drawEnd - drawStart),
                         seconds(presented - presentStart) - paced});
        s.renderer->Scale().FrameTook(s.window->FrameCost(work, interval), interval);
        s.lastPresented = presented;
    }
    // Between frames, a queued job's turn where jobs have no threads (the browser).
    host::Worker::RunPending();
    if (!running) {
        s.ended = true;
        return false;
    }
    return true;
}

nlohmann::json GameApp::ElementOnScreen(const std::string& path) const {
    const host::Scene* scene = _session && _session->scene ? _session->scene.get() : nullptr;
    const host::SceneObject* object = scene ? scene->Find(path) : nullptr;
    const auto rect = object ? host::UiLayout::ScreenRect(*object) : std::nullopt;
    if (!rect) {
        return nullptr;
    }
    return {{"rect", {rect->x, rect->y, rect->z, rect->w}},
            {"screen", {scene->ScreenSize().x, scene->ScreenSize().y}}};
}

RunReport GameApp::Report() const {
    const Session& s = *_session;
    RunReport report = Summarise(s.scene->Time().time);
    report.botSeconds = s.botSeconds;
    report.frames = s.scene->Time().frameCount;
    report.framesShown = s.frameLog ? s.frameLog->ToJson() : nlohmann::json();
    report.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - s.wallStart).count();
    return report;
}

int GameApp::Finish() {
    Session& s = *_session;
    const CommandLine& o = _options;
    SaveScreenshot();  // the window was closed before a last frame came
    const bool replayFinished = s.replaySource && s.replaySource->Done();
    RunReport report = Report();
    s.scene->DestroyAll();
    s.sound->Attach(nullptr);
    s.scene.reset();
    report.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - s.wallStart).count();
    host::Store::SetCurrent(nullptr);
    // Saves what is left, waiting a few seconds for a lock another process holds, and says
    // plainly what could not be saved.
    s.store.reset();
    game::LevelStarter::openingLevel.reset();
    const host::RecordingOutcome outcome{report.score, report.throws, report.merges, report.lost};
    if (s.writer && s.exitCode == 0) {
        s.writer->End(outcome);
        if (!s.writer->Error().empty()) {
            Error(s.writer->Error());
            s.exitCode = 1;
        }
    }
    if (replayFinished && s.recording->outcome && *s.recording->outcome != outcome) {
        const auto told = [](const host::RecordingOutcome& e) {
            return std::to_string(e.score) + " points, " + std::to_string(e.throws) + " throws, " +
                   std::to_string(e.merges) + " merges, " + std::to_string(e.lost) + " lost";
        };
        Error("the replay of " + *o.replay + " ended with " + told(outcome) +
              ", its recorded run with " + told(*s.recording->outcome) +
              ": it played another game (an edited recording?)");
        s.exitCode = 2;
    }
    const int exitCode = s.exitCode;
    _session.reset();

    if (o.report) {
        if (const std::string why = WriteWholeFile(*o.report, report.ToJson()); !why.empty()) {
            Error("cannot write the report " + *o.report + " (" + why + ")");
            return 1;
        }
    }
    return exitCode;
}

}  // namespace app
