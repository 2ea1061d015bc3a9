#pragma once

#include <string>

namespace engine {

class SceneObject;

// A template only one scene's objects copy (a popup, a row of a list): made as
// SceneObject::createTemplate makes one, it goes with the scene being built (or else the active
// one) when that scene unloads, instead of staying until the run ends. A scene built again on
// every load would otherwise leave one more set of templates behind each time.
SceneObject* createSceneTemplate(std::string name = "Template");

}  // namespace engine
