#pragma once

#include <string>

// The builders of the live-event screen templates. An event's screens are catalogue keys
// "<event>_<TYPE>" naming these builders; the cage view's key is the builder's own name.
namespace LiveEventScreenLayouts {

inline constexpr const char* POP_UP = "LiveEventPopup";
inline constexpr const char* PANEL = "LiveEventPanel";
inline constexpr const char* BANNER = "LiveEventBanner";
inline constexpr const char* GAME_OVER = "LiveEventGameOverPanel";
inline constexpr const char* CLAIM_REWARD = "LiveEventAutoClaimRewardPanel";
inline constexpr const char* SKIN_UNLOCK_VIEW = "LiveEventSkinUnlockView";

// Makes sure the builders and the screens' button methods are registered (they register with
// this file's statics, which a program keeps only when it calls into the file).
void Register();
// The builder of a screen type ("PANEL").
const char* BuilderOf(const std::string& type);
// The catalogue entries of one event's five screens (JSON members, each ending in ",\n").
std::string CatalogueEntries(const std::string& eventName);

}  // namespace LiveEventScreenLayouts
