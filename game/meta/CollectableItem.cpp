/*
 * Posts OnEventItemCollected with true when a collider tagged COLLECTABLE_TAG enters this object's
 * collider, and with false when the last one has left. m_Touching holds the colliders in contact,
 * so leaving one of two overlapping items posts nothing. A feature switch read at creation turns
 * both handlers on or off.
 */
#include "game/meta/CollectableItem.h"

#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/widgets/ScreenParts.h"

void CollectableItem::onCreate() { needColliderToCollect = ScreenParts::FeatureSwitch("enabletEventItemCollider", false); }

void CollectableItem::onStart() {
    engine::Collider* collider = getComponent<engine::Collider>();
    if (!collider) return;
    // Bound to this component: dropped with it.
    collider->triggerEntered().connect(this, &CollectableItem::OnTriggerEnter);
    collider->triggerExited().connect(this, &CollectableItem::OnTriggerExit);
}

void CollectableItem::OnTriggerEnter(engine::Collider* other) {
    if (!needColliderToCollect || !other || !other->compareTag(COLLECTABLE_TAG)) return;
    m_Touching.emplace_back(other);
    OnEventItemCollected touching(true);
    Larkspan::EventCenter::PostEvent(touching);
}

void CollectableItem::OnTriggerExit(engine::Collider* other) {
    // A key taken away (gone) ends its touch as well.
    if (!needColliderToCollect || (other && !other->compareTag(COLLECTABLE_TAG))) return;
    // Empty handles are swept out along with the leaving collider, so an item that vanished
    // earlier cannot keep the list from emptying.
    std::erase_if(m_Touching, [other](const engine::Handle<engine::Collider>& key) { return !key || key.get() == other; });
    if (!m_Touching.empty()) return;
    OnEventItemCollected apart(false);
    Larkspan::EventCenter::PostEvent(apart);
}
