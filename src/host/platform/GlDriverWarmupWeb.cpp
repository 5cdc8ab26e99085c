// The browser has no driver to load: the page's canvas brings its context.
#include "host/platform/GlDriverWarmup.h"

namespace host {

GlDriverWarmup GlDriverWarmup::Begin() {
    return {};
}

bool GlDriverWarmup::Load() {
    return false;
}

void GlDriverWarmup::Release() {}

GlDriverWarmup::~GlDriverWarmup() = default;
GlDriverWarmup::GlDriverWarmup(GlDriverWarmup&&) noexcept = default;
GlDriverWarmup& GlDriverWarmup::operator=(GlDriverWarmup&&) noexcept = default;

}  // namespace host
