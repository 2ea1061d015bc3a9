#include "game/meta/BoosterShop.h"

#include "game/screens/ObjectAnimation.h"
#include "game/tower/PlayerController.h"

void BoosterShop::SetBoosterState(BoosterType type, bool selected) {
    const auto index = static_cast<std::size_t>(type);
    if (index >= boosterState.size()) return;
    boosterState[index] = selected;
    if (type == BoosterType::Invicible)
        if (PlayerController* ball = PlayerController::instance) ball->isActiveInvincible = selected;
}

void BoosterIconController::ActiveBooster(BoosterType type) {
    engine::SceneObject* icon = nullptr;
    switch (type) {
        case BoosterType::SpeedUp: icon = SpeedUp.get(); break;
        case BoosterType::LongerTurbo: icon = turbo.get(); break;
        case BoosterType::Invicible: icon = invincible.get(); break;
    }
    if (!icon) return;
    icon->setActive(true);
    if (type == BoosterType::Invicible)
        if (auto* pulse = icon->getComponent<ObjectAnimation>()) pulse->_enableScaleAnim = true;
}
