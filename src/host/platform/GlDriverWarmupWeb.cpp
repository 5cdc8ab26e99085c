// The browser has no driver to load: the page's canvas brings its context.
#include "host/platform/GlDriverWarmup.h"

namespace host {

struct GlDriverWarmup::Connection {};

void GlDriverWarmup::AllowThreads() {}

GlDriverWarmup GlDriverWarmup::Load() {
    return {};
}

GlDriverWarmup::GlDriverWarmup() = default;
GlDriverWarmup::~GlDriverWarmup() = default;
GlDriverWarmup::GlDriverWarmup(GlDriverWarmup&&) noexcept = default;
GlDriverWarmup& GlDriverWarmup::operator=(GlDriverWarmup&&) noexcept = default;

}  // namespace host
