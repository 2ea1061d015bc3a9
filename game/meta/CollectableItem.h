#pragma once

#include "engine/core/Component.h"
#include "engine/physics/Collider.h"

#include <vector>

// On the ball: with the remote switch "enabletEventItemCollider" on, tells the game when the
// ball's trigger starts and stops touching a key ("Collectable"), so that the next landing
// counts the key while it touches.
class CollectableItem : public engine::Component {
public:
    static constexpr const char* COLLECTABLE_TAG = "Collectable";

    void OnTriggerEnter(engine::Collider* other);
    void OnTriggerExit(engine::Collider* other);

    bool needColliderToCollect = false;

protected:
    void onCreate() override;
    void onStart() override;

private:
    // Keys on rings next to each other can touch the ball at once: the touch ends with the last.
    std::vector<engine::Handle<engine::Collider>> m_Touching;
};
