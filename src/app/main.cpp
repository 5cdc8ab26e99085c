#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "host/platform/StartupTrace.h"

int main(int argc, char** argv) {
    host::StartupMark("main");
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = app::CommandLine::Parse(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "heapfall: %s (see --help)\n", parsed.error.c_str());
        return 2;
    }
    try {
        return app::GameApp(std::move(parsed.options)).Run();
    } catch (const std::exception& e) {
        // Every expected failure is reported where it happens; this keeps an unforeseen one
        // to one line rather than an abort.
        std::fprintf(stderr, "heapfall: %s\n", e.what());
        return 1;
    }
}
