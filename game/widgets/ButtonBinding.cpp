/*
 * Turns a click into a call by name: creation hooks the binding to the button beside it, and the
 * click sends the stored method and argument to the target. The fields are read at the click, so a
 * change made to them earlier counts.
 */
#include "game/widgets/ButtonBinding.h"

#include "engine/ui/Button.h"
#include "framework/core/LsDebug.h"

ButtonBinding* ButtonBinding::Bind(engine::Button& button, engine::SceneObject& target, std::string method, std::string argument) {
    auto* binding = button.sceneObject().addComponent<ButtonBinding>();
    binding->target = &target;
    binding->method = std::move(method);
    binding->argument = std::move(argument);
    return binding;
}

void ButtonBinding::onCreate() {
    if (engine::Button* button = getComponent<engine::Button>()) button->onClick().connect(this, &ButtonBinding::OnClick);
}

void ButtonBinding::OnClick() {
    engine::SceneObject* object = target.get();
    // A target that is gone makes the click do nothing, without the warning below.
    if (!object) return;
    // Copied: the call may change this binding.
    const std::string name = method;
    if (object->sendMessage(name, argument) == 0)
        Larkspan::LsDebug::LogWarning("UI", "ButtonBinding: nothing on " + object->name() + " answers " + name);
}
