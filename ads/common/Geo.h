#pragma once

#include "ads/library/AdsConfiguration.h"
#include "engine/routine/Routine.h"

#include <functional>
#include <string>
#include <vector>

namespace Larkspan::Ads {

// The process-wide source of the player's country, and the country gate every ad unit applies
// before it loads.
class Geo {
public:
    using Getter = std::function<std::string()>;

    // "" while the country has not been fetched; set by each ads client that is built.
    static Getter GeoGetter;

    // The country lower-cased (ASCII only), "" when not fetched yet.
    static std::string Country();
    static bool IsEnabled(const AdUnitConfig& config, const std::string& country);

    enum class Gate { Load, LoadAndWait, Refuse };
    // What a unit does when asked to load, by its behaviour and the country now.
    static Gate Check(const AdUnitConfig& config);

    // Applies the gate to a unit's load request: `load` when the unit may load (with a wait
    // routine beside it, kept in `waits`, while a soft-dependent unit has no country yet),
    // `refuse` when it may not.
    static void LoadBehindGate(const AdUnitConfig& config, std::vector<engine::RoutineHandle>& waits,
                               bool waitAFrameBeforeRefusing, const std::function<void()>& load,
                               const std::function<void()>& refuse);

    // The soft-dependent unit's wait for the country, counted in unscaled frame time: calls
    // `refuse` when a country that is not enabled arrives within the timeout, one frame later
    // when `waitAFrameBeforeRefusing`.
    static engine::Routine WaitForGeoFetchCompletion(AdUnitConfig config, bool waitAFrameBeforeRefusing,
                                                     std::function<void()> refuse);
};

}  // namespace Larkspan::Ads
