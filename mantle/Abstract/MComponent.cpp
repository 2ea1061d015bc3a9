/*
 * Carries out a component's small operations on scene objects. Both spawns ignore a null or dead
 * template and check the copy before placing it. DestroySelf hands over the component alone,
 * DestroyGameObject the object that holds it.
 */
#include "mantle/Abstract/MComponent.h"

#include "mantle/Objects/MConsole.h"
#include "mantle/Static/EngineObjects.h"

namespace Larkspan::Mantle {

void MComponent::DebugLog(std::string_view message) { MConsole::Log(message, this); }

void MComponent::SpawnLocal(const engine::SceneObject* templ) {
    if (!templ || !templ->alive()) return;
    engine::SceneObject* copy = engine::SceneObject::instantiate(*templ);
    if (!copy) return;
    copy->setParent(nullptr);
    copy->transform().setPosition(transform().position());
    // On a shared axis the turns add up: 90 degrees here and 30 on the template give 120.
    copy->transform().setRotation(transform().rotation() * templ->transform().rotation());
}

void MComponent::SpawnWorld(const engine::SceneObject* templ) {
    if (!templ || !templ->alive()) return;
    engine::SceneObject* copy = engine::SceneObject::instantiate(*templ);
    if (!copy) return;
    copy->transform().setPosition(templ->transform().position());
    copy->transform().setRotation(templ->transform().rotation());
}

void MComponent::DestroySelf() { EngineObjects::Destroy(this); }
void MComponent::DestroyGameObject() { EngineObjects::Destroy(&sceneObject()); }
void MComponent::DestroyOther(engine::Object* other) {
    if (other && other->alive()) EngineObjects::Destroy(other);
}

}  // namespace Larkspan::Mantle
