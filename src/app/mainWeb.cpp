#include "app/CommandLine.h"
#include "app/GameApp.h"

int main() {
    auto parsed = app::CommandLine::Parse({});
    return app::GameApp(std::move(parsed.options)).Run();
}
