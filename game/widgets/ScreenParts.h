#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "framework/flight/FlightHelper.h"

#include <string>

// The small steps every screen takes on the references its scene gave it; a reference the scene
// left empty makes the step do nothing.
namespace ScreenParts {

inline void SetShown(const engine::Handle<engine::SceneObject>& object, bool shown) {
    if (engine::SceneObject* o = object.get()) o->setActive(shown);
}

// A component's object.
inline void SetShown(const engine::Component* component, bool shown) {
    if (component) component->sceneObject().setActive(shown);
}

template <class T>
void SetShownOf(const engine::Handle<T>& component, bool shown) {
    SetShown(component.get(), shown);
}

inline void SetText(const engine::Handle<engine::Text>& text, const std::string& value) {
    if (engine::Text* t = text.get()) t->setText(value);
}

inline void SetAlpha(const engine::Handle<engine::CanvasGroup>& group, float alpha) {
    if (engine::CanvasGroup* g = group.get()) g->setAlpha(alpha);
}

inline void SetButtonInteractable(const engine::Handle<engine::Button>& button, bool interactable) {
    if (engine::Button* b = button.get()) b->setInteractable(interactable);
}

// A remote switch of the "EnableFeatures" table, read at the moment of use.
inline bool FeatureSwitch(const char* key, bool defaultValue) {
    return Larkspan::FlightHelper::GetValue<bool>("EnableFeatures", key, "value", defaultValue, false);
}

}  // namespace ScreenParts
