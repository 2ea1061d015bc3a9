#pragma once

#include "analytics/localytics/Localytics.h"
#include "game/meta/LiveEvent.h"
#include "plugins/localization/LocalizationHelper.h"

#include <string>

// What the live-event screens share.
namespace LiveEventScreenParts {

// "[03/01 - 03/07]": month and day of the event's start and end.
inline std::string DateRange(const LiveEvent& event) {
    return "[" + event.startDate.toString().substr(0, 5) + " - " + event.endDate.toString().substr(0, 5) + "]";
}

// The source under which the event's video buttons may fall back to an interstitial.
inline const std::string& RvSource() {
    static const std::string source = "live_event";
    return source;
}

inline std::string Text(const std::string& key) { return Larkspan::LocalizationHelper::GetText(key); }

// What the player did with an event screen.
inline void Log(const std::string& source, const std::string& type) { Localytics::Log_Live_Event_PopUp(source, type); }

}  // namespace LiveEventScreenParts
