#pragma once

// The renderer's GLSL programs, written for both GLSL 330 core and GLSL ES 3.00: each source
// starts after its version line, which gl::MakeProgram puts in front (GlProfile.h).
namespace host::shaders {

// Lit per vertex: one directional light, a sky-to-ground ambient and a small Blinn-Phong
// highlight. Shading in the vertex stage leaves the rasteriser one colour to interpolate,
// which keeps triangle set-up cheap on a software rasteriser; the shapes are smooth enough
// that per-pixel light would look the same.
inline constexpr const char* kLitVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
// Per instance (one object):
layout(location = 2) in mat4 iModel;
layout(location = 6) in mat3 iNormalMatrix;
layout(location = 9) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uToLight;
uniform vec3 uUp;
uniform vec3 uCameraPosition;
uniform vec3 uToCamera;
uniform int uOrthographic;
out vec4 vColor;
void main() {
    vec4 world = iModel * vec4(aPosition, 1.0);
    vec3 n = iNormalMatrix * aNormal;
    float len = length(n);
    // A shape flattened to zero depth has no normal left; light it as facing the camera.
    n = len > 1e-6 ? n / len : uToCamera;
    vec3 v = uOrthographic == 1 ? uToCamera : normalize(uCameraPosition - world.xyz);
    float diffuse = max(dot(n, uToLight), 0.0);
    float ambient = 0.52 + 0.12 * dot(n, uUp);
    float specular = pow(max(dot(n, normalize(uToLight + v)), 0.0), 24.0) * 0.2;
    vColor = vec4(iColor.rgb * (ambient + 0.55 * diffuse) + vec3(specular), iColor.a);
    gl_Position = uViewProjection * world;
}
)";

// Also the opaque scenery's (the sky's strips) with kFlatVertex: its colour alone, so the
// rasteriser interpolates nothing else over the screen.
inline constexpr const char* kLitFragment = R"(in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// Sprites, particles and lines: world positions with a colour. A vertex with an edge above 0
// belongs to a disc filling its quad (particles, round sprites), whose rim fades over that
// share of its radius, or over a pixel and a half where that is less. Outside the disc the
// pixel is blended at alpha 0 rather than discarded: flat things never write depth, and a
// shader that cannot discard lets a software rasteriser test depth before shading, so what
// the pile covers costs no shading (the sky behind it above all).
inline constexpr const char* kFlatVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
layout(location = 3) in float aEdge;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec2 vUv;
out float vEdge;
void main() {
    vColor = aColor;
    vUv = aUv;
    vEdge = aEdge;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kFlatFragment = R"(in vec4 vColor;
in vec2 vUv;
in float vEdge;
out vec4 fragColor;
void main() {
    float a = vColor.a;
    if (vEdge > 0.0) {
        float r = length(vUv * 2.0 - 1.0);
        // At least a pixel and a half of rim, so a large disc keeps a smooth edge.
        float rim = max(vEdge, 1.5 * fwidth(r));
        a *= 1.0 - smoothstep(1.0 - rim, 1.0, r);
    }
    fragColor = vec4(vColor.rgb, a);
}
)";

// Text in picture pixels; the atlas holds coverage in its red channel.
inline constexpr const char* kTextVertex = R"(layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uPictureSize;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uPictureSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kTextFragment = R"(in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

// The offscreen pictures laid onto the window: the world's (WorldTarget), two triangles in
// this order from the vertex index and a fragment shader that only samples, the shape llvmpipe
// recognises as a window-aligned textured rectangle; the overlay's (OverlayTarget), its tiles'
// corners in picture pixels.
inline constexpr const char* kWorldLayVertex =
    R"(const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0),
                                 vec2(0.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));
out vec2 vUv;
void main() {
    vUv = kCorners[gl_VertexID];
    gl_Position = vec4(vUv * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kOverlayLayVertex = R"(layout(location = 0) in vec2 aPosition;
uniform vec2 uPictureSize;
out vec2 vUv;
void main() {
    vUv = aPosition / uPictureSize;
    gl_Position = vec4(vUv * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kLayFragment = R"(in vec2 vUv;
uniform sampler2D uPicture;
out vec4 fragColor;
void main() {
    fragColor = texture(uPicture, vUv);
}
)";

}  // namespace host::shaders
