// What an analytics report costs the game thread: the time of each GameFinished() call while
// the client's own threads write the queue file and send it, in bursts of ten reports a
// millisecond apart (far more than a game makes: two a level), so the calls meet the writer
// and the sender at work. Printed per setting: median, 99th and 99.9th percentile and the
// slowest call, in microseconds; the goal is 100 us at most.
//
// Settings: the queue in memory and in a file, with no collector, with a collector on the
// loopback address that takes everything (cpp-httplib), and with one that does not listen.
//
// Then how long a report takes to reach the queue file (a kill in that time loses it): 2000
// single reports to a file queue, each timed from the call until the writer has committed it.

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/analytics/CurlLogSender.h"
#include "host/analytics/DurableAnalyticsClient.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kBursts = 2000;
constexpr int kPerBurst = 10;

struct Figures {
    double median, p99, p999, max;
};

template <class Call>
Figures Measure(Call call) {
    std::vector<double> us;
    us.reserve(kBursts * kPerBurst);
    for (int burst = 0; burst < kBursts; ++burst) {
        for (int i = 0; i < kPerBurst; ++i) {
            const auto start = Clock::now();
            call();
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        std::this_thread::sleep_for(1ms);
    }
    std::sort(us.begin(), us.end());
    auto at = [&](double q) {
        return us[static_cast<size_t>(q * static_cast<double>(us.size() - 1))];
    };
    return {at(0.5), at(0.99), at(0.999), us.back()};
}

}  // namespace

int main() {
    const auto dir = std::filesystem::temp_directory_path() / "heapfall-bench-analytics";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    httplib::Server server;
    server.Post(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });

    struct Setting {
        const char* name;
        bool file;
        std::string url;
    };
    const Setting settings[] = {
        {"memory queue, no collector", false, ""},
        {"file queue, no collector", true, ""},
        {"file queue, collector takes all", true, "http://127.0.0.1:" + std::to_string(port)},
        {"file queue, collector down", true, "http://127.0.0.1:1"},
    };
    std::printf("%-34s %9s %9s %9s %9s %9s\n", "GameFinished() on the game thread", "median", "p99",
                "p99.9", "max", "sent");
    // The same loop around a 1 us spin: what the machine alone (other work, interrupts) adds
    // to the slowest calls of about that length.
    const Figures spin = Measure([] {
        const auto until = Clock::now() + 1us;
        while (Clock::now() < until) {
        }
    });
    std::printf("%-34s %7.1fus %7.1fus %7.1fus %7.1fus\n", "(a 1 us spin, for the machine)",
                spin.median, spin.p99, spin.p999, spin.max);
    int run = 0;
    for (const Setting& s : settings) {
        host::DurableAnalyticsClient::Options options;
        options.queuePath =
            s.file ? (dir / ("q" + std::to_string(run++) + ".db")).string() : ":memory:";
        options.gameVersion = "bench";
        options.endpoint =
            s.url.empty() ? "" : host::CurlLogSender::LogsUrl(s.url, nullptr).value();
        options.firstRetry = 1ms;
        options.maxRetry = 50ms;
        std::string warning;
        auto client = host::DurableAnalyticsClient::Open(options, &warning);
        const Figures f = Measure([&] { client->GameFinished("12", true, 4500.0f); });
        client->WaitFor([](const auto& st) { return st.queued == st.reported; }, 30s);
        const auto stats = client->GetStats();
        std::printf("%-34s %7.1fus %7.1fus %7.1fus %7.1fus %9llu\n", s.name, f.median, f.p99,
                    f.p999, f.max, static_cast<unsigned long long>(stats.delivered));
    }
    {
        host::DurableAnalyticsClient::Options options;
        options.queuePath = (dir / "lag.db").string();
        options.gameVersion = "bench";
        std::string warning;
        auto client = host::DurableAnalyticsClient::Open(options, &warning);
        std::vector<double> us;
        for (uint64_t i = 1; i <= 2000; ++i) {
            const auto start = Clock::now();
            client->GameStarted("1");
            client->WaitFor([i](const auto& st) { return st.queued >= i; }, 30s);
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            std::this_thread::sleep_for(1ms);
        }
        std::sort(us.begin(), us.end());
        auto at = [&](double q) {
            return us[static_cast<size_t>(q * static_cast<double>(us.size() - 1))];
        };
        std::printf("%-34s %7.1fus %7.1fus %7.1fus %7.1fus\n", "report to queue file", at(0.5),
                    at(0.99), at(0.999), us.back());
    }
    server.stop();
    serving.join();
    std::filesystem::remove_all(dir);
    return 0;
}
