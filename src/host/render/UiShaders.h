#pragma once

// The user interface's GLSL program (for both GL profiles, as in Shaders.h): rounded rectangles
// by their distance to the edge, pictures from the premultiplied picture atlas, and glyphs
// from the font atlas's coverage, in one program so the whole interface is one draw call.
// Output is premultiplied.
namespace host::shaders {

inline constexpr const char* kUiVertex = R"(layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
layout(location = 5) in float aMode;
layout(location = 6) in float aGrey;
uniform vec2 uPictureSize;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec4 vShape;
flat out float vMode;
flat out float vGrey;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
    vMode = aMode;
    vGrey = aGrey;
    gl_Position = vec4(aPosition / uPictureSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec4 vShape;
flat in float vMode;
flat in float vGrey;
uniform sampler2D uPictures;
uniform sampler2D uFont;
out vec4 fragColor;
vec3 Drain(vec3 rgb) {
    return vGrey > 0.5 ? vec3(dot(rgb, vec3(0.3, 0.59, 0.11))) : rgb;
}
void main() {
    vec4 c = vColor;
    if (vMode < 0.5) {
        // Signed distance to a rounded rectangle; the edge is smoothed over `softness` pixels.
        vec2 q = abs(vLocal) - vShape.xy + vShape.z;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
        c.a *= 1.0 - smoothstep(-0.5 * vShape.w, 0.5 * vShape.w, d);
        fragColor = vec4(Drain(c.rgb) * c.a, c.a);
    } else if (vMode < 1.5) {
        vec4 t = texture(uPictures, vUv);
        fragColor = vec4(Drain(t.rgb), t.a) * vec4(c.rgb * c.a, c.a);
    } else {
        float a = c.a * texture(uFont, vUv).r;
        fragColor = vec4(c.rgb * a, a);
    }
}
)";

}  // namespace host::shaders
