#pragma once

#include "engine/core/Component.h"

#include <string>

namespace engine {
class Button;
}

// What a button does when clicked, held as data the way a scene binds it: a method by name on
// the components of a target object (registered with ComponentTypes::method), with an optional
// argument. A copy of a template binds to its own copy of the target.
class ButtonBinding : public engine::Component {
public:
    // Adds a binding beside the button (a button may carry several).
    static ButtonBinding* Bind(engine::Button& button, engine::SceneObject& target, std::string method,
                               std::string argument = {});

    engine::Handle<engine::SceneObject> target;
    std::string method;
    std::string argument;

protected:
    void onCreate() override;

private:
    void OnClick();
};
