// The browser has no driver to load: the page's canvas brings its context, and the warmup
// holds nothing.
#include "host/platform/GlDriverWarmup.h"

namespace host {

GlDriverWarmup GlDriverWarmup::Begin() {
    return {};
}

bool GlDriverWarmup::Load() {
    return _video && _onX && _library;  // never set here
}

void GlDriverWarmup::Release() {
    _video = _onX = _library = false;
}

GlDriverWarmup::~GlDriverWarmup() = default;
GlDriverWarmup::GlDriverWarmup(GlDriverWarmup&&) noexcept = default;
GlDriverWarmup& GlDriverWarmup::operator=(GlDriverWarmup&&) noexcept = default;

}  // namespace host
