#pragma once

#include "framework/core/IEvent.h"

#include <string>

// A game event that only the analytics facade hears: a player's answer to a popup. It lives with
// its listener so the facade needs nothing of the game; the game's events include it.
struct OnInteractPopupEvent : Larkspan::IEventWithData {
    std::string player_choice;
    std::string type;
    std::string reward;
    std::string source;
    std::string value;
    std::string state;
};
