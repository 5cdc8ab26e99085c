#pragma once

namespace host {

// What the last Renderer::Draw drew.
struct RenderStats {
    int meshes = 0;
    int meshDrawCalls = 0;  // instanced: one per mesh shape in use
    int meshTriangles = 0;  // before culling
    int sprites = 0;
    int backdropSprites = 0;  // scenery drawn before the meshes, behind all of them
    int particles = 0;
    int lines = 0;
    int glyphs = 0;
    float worldScale = 1;  // the world's share of the picture's resolution
    // How the text and the user interface reached the picture: drawn again into their
    // own picture, that picture kept from an earlier frame, drawn into the world's scaled
    // picture (the lowest step), or straight onto the window (no world).
    enum class OverlayTypes { Redrawn, Kept, InWorld, Direct };
    OverlayTypes overlay = OverlayTypes::Direct;
    int overlayTiles = 0;  // squares of the overlay laid on the window
};

}  // namespace host
