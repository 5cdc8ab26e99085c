// Every shader compiles for both GL profiles, checked offline by the reference GLSL compiler
// (glslangValidator), so a desktop-only construct (an implicit int-to-float conversion, a
// missing precision, a 330-only built-in) is caught without a browser or a GLES context.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/render/GlProfile.h"
#include "host/render/Shaders.h"
#include "host/render/UiShaders.h"

namespace host {
namespace {

struct ShaderCase {
    const char* name;
    const char* source;
    const char* stage;  // glslang's file ending for the stage
};

const ShaderCase kShaders[] = {
    {"lit vertex", shaders::kLitVertex, "vert"},
    {"lit fragment", shaders::kLitFragment, "frag"},
    {"flat vertex", shaders::kFlatVertex, "vert"},
    {"flat fragment", shaders::kFlatFragment, "frag"},
    {"text vertex", shaders::kTextVertex, "vert"},
    {"text fragment", shaders::kTextFragment, "frag"},
    {"ui vertex", shaders::kUiVertex, "vert"},
    {"ui fragment", shaders::kUiFragment, "frag"},
    {"world lay vertex", shaders::kWorldLayVertex, "vert"},
    {"overlay lay vertex", shaders::kOverlayLayVertex, "vert"},
    {"lay fragment", shaders::kLayFragment, "frag"},
};

// glslangValidator's exit status and what it printed.
std::pair<int, std::string> Validate(const std::filesystem::path& file) {
    const std::string command = "glslangValidator '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {-1, "cannot run glslangValidator"};
    }
    std::string output;
    std::array<char, 512> chunk{};
    while (fgets(chunk.data(), chunk.size(), pipe) != nullptr) {
        output += chunk.data();
    }
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(ShaderProfile, EveryShaderCompilesAsGlsl330CoreAndAsGlslEs300) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("heapfall-shaders-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const ShaderCase& shader : kShaders) {
        // The profile's prefix is the only version line.
        EXPECT_NE(std::string(shader.source).rfind("#version", 0), 0u) << shader.name;
        for (const auto& [profile, prefix] :
             {std::pair{"core", gl::kDesktopShaderPrefix}, {"es", gl::kGlesShaderPrefix}}) {
            std::string name = std::string(shader.name) + "." + profile + "." + shader.stage;
            for (char& c : name) {
                c = c == ' ' ? '-' : c;
            }
            const std::filesystem::path file = dir / name;
            std::ofstream(file) << prefix << shader.source;
            const auto [status, output] = Validate(file);
            EXPECT_EQ(status, 0) << shader.name << " as " << profile << ":\n" << output;
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace host
