/*
 * Fills the one global type registry by pairing a name with each C++ component type of the host.
 * The names are string literals independent of the class names: a class can be renamed freely,
 * while a changed string no longer matches scene data written with the old one.
 */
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
#include "host/ui/Animator.h"
#include "host/ui/Button.h"
#include "host/ui/Image.h"
#include "host/ui/UiCanvas.h"
#include "host/ui/UiRect.h"
#include "host/ui/UiText.h"

namespace host {

// A new host component needs a line here before data can refer to it by name.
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
    registry.Register<UiCanvas>("UiCanvas");
    registry.Register<UiRect>("UiRect");
    registry.Register<Image>("Image");
    registry.Register<UiText>("UiText");
    registry.Register<Button>("Button");
    registry.Register<Animator>("Animator");
}

}  // namespace host
