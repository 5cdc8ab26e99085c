/*
 * Turns the command line into options and runs the game with them; arguments that do not parse end
 * the program with status 2.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameApp.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = app::CommandLine::Parse(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "heapfall: %s (see --help)\n", parsed.error.c_str());
        return 2;
    }
    return app::GameApp(std::move(parsed.options)).Run();
}
