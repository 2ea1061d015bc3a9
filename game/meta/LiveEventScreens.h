#pragma once

#include "engine/core/Component.h"
#include "game/tower/LevelMode.h"

// The end panel of a live-event game, made from the event's own template.
class LiveEventGameOverPanel : public engine::Component {
public:
    // Shows the panel for a won or lost event game.
    void Init(LevelMode levelMode, bool isWin);

    LevelMode levelMode = LevelMode::LiveEvent;
    bool isWin = false;
};

// A live-event popup made from the event's template; its type picks the content.
class LiveEventPopup : public engine::Component {
public:
    enum class PopupType : int { PreEvent = 0, OngoingEvent = 1, FreeGame = 2 };

    void SetupUI();

    PopupType popupType = PopupType::PreEvent;
};
