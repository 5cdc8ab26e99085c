#include "host/HostComponents.h"

#include "host/data/FieldTraits.h"
#include "host/particles/ParticleEffect.h"
#include "host/physics/Collider.h"
#include "host/physics/Rigidbody.h"
#include "host/render/Camera.h"
#include "host/render/MeshRenderer.h"
#include "host/render/SpriteRenderer.h"
#include "host/render/TextLabel.h"
#include "host/render/WorldText.h"

namespace host {

void RegisterHostComponents() {
    auto& registry = TypeRegistry::Global();
    registry.Register<Camera>("Camera");
    registry.Register<ParticleEffect>("ParticleEffect");
    registry.Register<Rigidbody>("Rigidbody");
    registry.Register<BoxCollider>("BoxCollider");
    registry.Register<SphereCollider>("SphereCollider");
    registry.Register<MeshCollider>("MeshCollider");
    registry.Register<MeshRenderer>("MeshRenderer");
    registry.Register<SpriteRenderer>("SpriteRenderer");
    registry.Register<TextLabel>("TextLabel");
    registry.Register<WorldText>("WorldText");
}

}  // namespace host
