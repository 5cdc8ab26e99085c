#include "host/HostComponents.h"

#include "host/data/FieldTraits.h"
#include "host/particles/ParticleEffect.h"
#include "host/render/Camera.h"

namespace host {

void RegisterHostComponents() {
    auto& registry = TypeRegistry::Global();
    registry.Register<Camera>("Camera");
    registry.Register<ParticleEffect>("ParticleEffect");
}

}  // namespace host
