#pragma once

#include "analytics/localytics/Localytics.h"
#include "engine/ui/CanvasGroup.h"
#include "game/meta/LiveEvent.h"
#include "game/widgets/AniamtionManager.h"
#include "plugins/localization/LocalizationHelper.h"

#include <functional>
#include <string>
#include <utility>

// What the live-event screens share.
namespace LiveEventScreenParts {

// A fade with the popups' fader; without the fader or the group the step after it runs at once,
// so that a screen never waits for a fade that cannot happen.
inline void Fade(engine::CanvasGroup* group, float seconds, bool isFadeOut, std::function<void()> then) {
    if (!AniamtionManager::instance() || !group) {
        if (then) then();
        return;
    }
    AniamtionManager::FadeCanvasGroup(group, seconds, isFadeOut, std::move(then));
}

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
