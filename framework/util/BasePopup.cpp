/*
 * Copies a popup from its template, runs the action of the pressed button and then hides the copy.
 */
#include "framework/util/BasePopup.h"

#include "engine/core/SceneObject.h"

namespace Larkspan {

void BasePopup::InitAction(Action accept, Action cancel, Action close) {
    acceptAction = std::move(accept);
    cancelAction = std::move(cancel);
    closeAction = std::move(close);
}

void BasePopup::OnClickAccept() {
    // The action runs before hiding, because HidePopup may destroy the object that stores it.
    if (acceptAction) acceptAction();
    HidePopup();
}

void BasePopup::OnClickCancel() {
    if (cancelAction) cancelAction();
    HidePopup();
}

void BasePopup::OnClickClose() {
    if (closeAction) closeAction();
    HidePopup();
}

BasePopup* BasePopup::CreatePopup() {
    engine::Transform* parent = GetParentTransform();
    engine::SceneObject* copy = engine::SceneObject::instantiate(sceneObject());
    // Reset before parenting: with false passed to setParent, these values become the placement
    // relative to the parent.
    copy->transform().setPosition(engine::Vector3{});
    copy->transform().setRotation(engine::Quaternion{});
    if (parent) copy->transform().setParent(parent, false);
    return copy->getComponent<BasePopup>();
}

void BasePopup::HidePopup() {
    sceneObject().setActive(false);
    if (onHideAutoDestroy) engine::Object::destroy(&sceneObject());
}

}  // namespace Larkspan
