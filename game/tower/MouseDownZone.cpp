#include "game/tower/MouseDownZone.h"

#include "engine/ui/PointerZone.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/screens/GameMenu.h"
#include "game/tower/GameController.h"
#include "game/tower/PlayerController.h"

void MouseDownZone::onCreate() {
    if (auto* zone = getComponent<engine::PointerZone>()) {
        zone->pressed().connect(this, &MouseDownZone::OnPointerDown);
        zone->released().connect(this, &MouseDownZone::OnPointerUp);
    }
}

void MouseDownZone::onStart() { startRoutine(BecomeInteractable()); }

engine::Routine MouseDownZone::BecomeInteractable() {
    co_await engine::waitSeconds(START_DELAY);
    interactable = true;
    Larkspan::EventCenter::RegisterEvent<OnPopupShowEvent>(this, &MouseDownZone::DisableButton);
    Larkspan::EventCenter::RegisterEvent<OnPopupCloseEvent>(this, &MouseDownZone::EnableButton);
    Larkspan::EventCenter::RegisterEvent<OnRvGameRequestEvent>(this, &MouseDownZone::DisableButton);
    Larkspan::EventCenter::RegisterEvent<OnRvGameRVCloseEvent>(this, &MouseDownZone::EnableButton);
}

void MouseDownZone::onDestroy() { Larkspan::EventCenter::UnregisterAll(this); }

void MouseDownZone::OnPointerDown(engine::PointerEventData& eventData) {
    (void)eventData;
    if (!interactable || isMouseDown) return;
    GameController* game = GameController::instance;
    PlayerController* ball = PlayerController::instance;
    if (!game || !ball) return;
    // A press before the rings exist rebuilds them and is dropped.
    if (!game->ArePlatformsReady()) {
        game->TryEnsurePlatformsReady();
        return;
    }
    if (game->IsGameStarted()) {
        ball->isPointDown = true;
        ball->MouseDown();
    } else {
        game->GameStart();
        if (!game->IsGameStarted()) return;
        ball->MouseDown();
        if (GameMenu* menu = GameMenu::instance()) menu->OnClickGameStart();
    }
    isMouseDown = true;
}

void MouseDownZone::OnPointerUp(engine::PointerEventData& eventData) {
    (void)eventData;
    GameController* game = GameController::instance;
    PlayerController* ball = PlayerController::instance;
    if (!game || !game->IsGameStarted() || !isMouseDown || !ball) return;
    ball->isPointDown = false;
    ball->MouseUp();
    isMouseDown = false;
}
