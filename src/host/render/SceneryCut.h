#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace host {

// The flat scenery behind everything is drawn in order and writes no depth, so a later opaque
// piece paints over whatever earlier pieces it covers. Cutting those parts away before drawing
// spares a software rasteriser shading pixels that are painted over (the hills under the
// fields). Only pieces whose sides run along the view's axes take part.
class SceneryCut {
public:
    struct Quad {
        glm::vec2 origin;  // where uv (0, 0) lands, along the view's right and up
        glm::vec2 extent;  // uv (1, 1) less uv (0, 0) there: signed
        float depth = 0;   // along the view
        bool opaque = false;
        bool aligned = false;      // its sides run along right and up
        glm::vec4 uv{0, 0, 1, 1};  // the part left to draw: u0, v0, u1, v1
        bool Empty() const { return uv.x >= uv.z || uv.y >= uv.w; }
    };

    // Narrows each quad's uv to what no later opaque quad, as near or nearer, covers across
    // its whole width or height. A later quad behind an earlier one cuts nothing: where a
    // mesh between them hides the later one, the earlier one still shows.
    static void Apply(std::vector<Quad>& quads);
};

}  // namespace host
