#include "host/render/UiGeometry.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

#include "host/render/PictureAtlas.h"
#include "host/render/Sprite.h"
#include "host/ui/Image.h"
#include "host/ui/UiText.h"

namespace host {

namespace {

float AlignOf(TextAlign a) {
    return a == TextAlign::Start ? 0.0f : (a == TextAlign::End ? 1.0f : 0.5f);
}

}  // namespace

void UiGeometry::Quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, const glm::vec4& c0,
                      const glm::vec4& c1, UiVertex::Mode mode, glm::vec2 centre,
                      const glm::vec4& shape) {
    // c0 along the bottom edge (p0.y), c1 along the top (p1.y); uv0 is the bottom left.
    const float m = static_cast<float>(mode), g = _grey ? 1.0f : 0.0f;
    const UiVertex a{p0, uv0, c0, p0 - centre, shape, m, g};
    const UiVertex b{{p1.x, p0.y}, {uv1.x, uv0.y}, c0, glm::vec2(p1.x, p0.y) - centre, shape, m, g};
    const UiVertex c{p1, uv1, c1, p1 - centre, shape, m, g};
    const UiVertex d{{p0.x, p1.y}, {uv0.x, uv1.y}, c1, glm::vec2(p0.x, p1.y) - centre, shape, m, g};
    _vertices.insert(_vertices.end(), {a, b, c, a, c, d});
}

void UiGeometry::Add(const UiElement& e, const Image& image) {
    _grey = e.greyed;
    glm::vec4 top = image.color * e.tint;
    top.a *= e.opacity;
    glm::vec4 bottom = top * image.bottomTint;
    if (top.a <= 0 && bottom.a <= 0) {
        return;
    }
    const glm::vec2 min = e.min * _toPicture, max = e.max * _toPicture;
    const glm::vec2 size = max - min;
    if (size.x <= 0 || size.y <= 0) {
        return;
    }
    const float fill = image.fillHorizontal ? image.FillAmount() : 1.0f;
    if (fill <= 0) {
        return;
    }
    const float unit = e.pixelsPerUnit * _toPicture;  // picture pixels per reference unit
    // The colour at a height of the whole rectangle: the gradient runs over all of it.
    auto colourAt = [&](float y) {
        const float t = std::clamp((y - min.y) / size.y, 0.0f, 1.0f);
        return bottom + (top - bottom) * t;
    };
    const PictureAtlas::Entry* picture = _pictures ? _pictures->Find(image.sprite) : nullptr;
    if (!picture) {
        const glm::vec2 centre = (min + max) * 0.5f;
        const glm::vec2 half = size * 0.5f;
        const float radius = std::clamp(image.cornerRadius * unit, 0.0f, std::min(half.x, half.y));
        const float soft = std::max(image.softness * unit, 1.0f);
        const glm::vec4 shape(half, radius, soft);
        // Room for the blurred or smoothed edge outside the rectangle.
        const float grow = soft * 0.5f + 1.0f;
        const glm::vec2 p0 = min - grow;
        glm::vec2 p1 = max + grow;
        if (fill < 1.0f) {
            p1.x = min.x + size.x * fill;
        }
        Quad(p0, p1, {}, {}, colourAt(p0.y), colourAt(p1.y), UiVertex::Shape, centre, shape);
        return;
    }
    // Nine slices: the borders keep their size (squeezed where the rectangle is smaller than
    // them), the middle stretches. A fill cuts the rectangle, and the slices fit what is left.
    const glm::vec2 cut = {size.x * fill, size.y};
    const Sprite& sprite = *image.sprite;
    glm::vec4 border = sprite.border * unit;  // left, bottom, right, top, in picture pixels
    if (border.x + border.z > cut.x) {
        const float k = cut.x / (border.x + border.z);
        border.x *= k;
        border.z *= k;
    }
    if (border.y + border.w > cut.y) {
        const float k = cut.y / (border.y + border.w);
        border.y *= k;
        border.w *= k;
    }
    const glm::vec4 uvBorder =
        sprite.border / glm::vec4(sprite.rect.z, sprite.rect.w, sprite.rect.z, sprite.rect.w);
    const glm::vec4 uv = picture->uv;  // v0 is the picture's top row
    const float xs[4] = {min.x, min.x + border.x, min.x + cut.x - border.z, min.x + cut.x};
    const float ys[4] = {min.y, min.y + border.y, max.y - border.w, max.y};
    // Across the picture: a fill shows the same share of it as of the rectangle, but only when
    // it has no borders; with borders the right border stays the picture's right edge.
    const float uRight = sprite.border.x + sprite.border.z > 0 ? uv.z : uv.x + (uv.z - uv.x) * fill;
    const float us[4] = {uv.x, uv.x + (uv.z - uv.x) * uvBorder.x,
                         uRight - (uv.z - uv.x) * uvBorder.z, uRight};
    const float vs[4] = {uv.w, uv.w - (uv.w - uv.y) * uvBorder.y, uv.y + (uv.w - uv.y) * uvBorder.w,
                         uv.y};
    for (int j = 0; j < 3; ++j) {
        if (ys[j + 1] <= ys[j]) {
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i]) {
                continue;
            }
            Quad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]},
                 colourAt(ys[j]), colourAt(ys[j + 1]), UiVertex::Picture);
        }
    }
}

void UiGeometry::Add(const UiElement& e, const UiText& text) {
    if (!_font || text.text.empty() || !(text.fontSize > 0)) {
        return;
    }
    _grey = e.greyed;
    glm::vec4 colour = text.color * e.tint;
    colour.a *= e.opacity;
    if (colour.a <= 0) {
        return;
    }
    const float unit = e.pixelsPerUnit * _toPicture;
    const glm::vec2 min = e.min * _toPicture, max = e.max * _toPicture;
    const float align = AlignOf(text.horizontal);
    _quads.clear();
    glm::vec2 block = _font->Layout(text.text, text.fontSize * unit, _quads, align);
    const float fitted = text.FittedSize(block / unit, (max - min) / unit);
    if (fitted != text.fontSize) {
        _quads.clear();
        block = _font->Layout(text.text, fitted * unit, _quads, align);
    }
    glm::vec2 at;
    at.x = min.x + (max.x - min.x) * align;
    switch (text.vertical) {
        case TextAlign::Start:
            at.y = min.y + block.y * 0.5f;
            break;
        case TextAlign::End:
            at.y = max.y - block.y * 0.5f;
            break;
        default:
            at.y = (min.y + max.y) * 0.5f;
            break;
    }
    at = glm::round(at);  // whole pixels keep the glyphs sharp
    auto emit = [&](glm::vec2 origin, const glm::vec4& c) {
        for (const auto& q : _quads) {
            Quad(glm::vec2(q.rect.x, q.rect.y) + origin, glm::vec2(q.rect.z, q.rect.w) + origin,
                 {q.uv.x, q.uv.w}, {q.uv.z, q.uv.y}, c, c, UiVertex::Glyph);
        }
    };
    glm::vec4 shadow = text.shadowColor * glm::vec4(1, 1, 1, e.opacity);
    if (shadow.a > 0) {
        emit(at + glm::round(text.shadowOffset * unit * (fitted / text.fontSize)), shadow);
    }
    emit(at, colour);
    _glyphs += static_cast<int>(_quads.size());
}

}  // namespace host
