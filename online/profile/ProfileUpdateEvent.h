#pragma once

#include "framework/core/IEvent.h"

// Posted when the player's profile name changes, so every row that shows it redraws.
struct ProfileUpdateEvent : Larkspan::IEvent {};
