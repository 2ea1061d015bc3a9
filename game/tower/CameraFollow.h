#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Transform;
}

// The camera rig: it eases down after the ball, in the normal view or, when the remote switch
// "lookDownCamera" says so, a steeper view from higher up.
class CameraFollow : public engine::Component {
public:
    static CameraFollow* Instance;

    // Places the rig for the level: its pitch, and its height above the target.
    void Init();
    void SetTarget(engine::Transform* t);

    // What the rig follows: the ball's skin model, set by the ball on its first frame.
    engine::Handle<engine::SceneObject> target;
    engine::Transform* refTransform = nullptr;
    float offsetY = 2;
    float speed = 5;
    float minYPosition = 5;
    float normalAngleX = 20;
    float normalPosZ = -9;
    bool lookDownCamera = true;
    float lookDownOffsetY = 5;
    float lookDownPosZ = -8.5f;
    float lookDownAngleX = 40;
    bool debugOn = false;

protected:
    void onCreate() override;
    void onUpdate() override;
    void onDestroy() override;
};
