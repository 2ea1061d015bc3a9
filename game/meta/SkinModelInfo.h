#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

// Carried by skin model templates: the transform of the model itself under its root. Nothing
// reads it yet; templates fill it for the screens that will.
class SkinModelInfo : public engine::Component {
public:
    engine::Handle<engine::SceneObject> ModelTransform;
};
