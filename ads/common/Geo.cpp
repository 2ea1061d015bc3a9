/*
 * Decides whether an ad unit may load in the player's country and carries out the decision. Check
 * compares the current country with the unit's enabled ones, and LoadBehindGate turns the verdict
 * into a load, a load with a wait beside it, or a refusal. The wait polls once per frame until a
 * country arrives or time runs out. GeoGetter is shared by the whole process and asked anew on
 * every query, so a verdict can change between calls.
 */
#include "ads/common/Geo.h"

#include "ads/common/AdsCoroutineManager.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/log/Log.h"
#include "engine/loop/Time.h"

#include <cmath>

namespace Larkspan::Ads {

Geo::Getter Geo::GeoGetter = [] { return std::string(); };

namespace {
constexpr double kDefaultGeoFetchWait = 5;
// A day: any longer wait for the country is no wait the table can mean.
constexpr double kLongestGeoFetchWait = 86400;
engine::ResetOnTestReset s_GeoReset{"Ads Geo", [] { Geo::GeoGetter = [] { return std::string(); }; }};
}  // namespace

std::string Geo::Country() {
    // An unset getter reads as a country not fetched yet, not as an error.
    std::string country = GeoGetter ? GeoGetter() : std::string();
    // Folded by hand, so the locale has no say: "US" becomes "us", and other bytes stay as they
    // are.
    for (char& c : country)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return country;
}

bool Geo::IsEnabled(const AdUnitConfig& config, const std::string& country) {
    return config.EnabledGeosHashSet().contains(country);
}

Geo::Gate Geo::Check(const AdUnitConfig& config) {
    switch (config.GeoCheckBehaviour) {
        // The two behaviours differ only while the country is unknown: the soft one loads now and
        // may be refused later, the hard one is refused at once. With a known country both simply
        // follow the enabled set.
        case GeoCheckBehaviour::GeoSoftDependent: {
            std::string country = Country();
            if (country.empty()) return Gate::LoadAndWait;
            return IsEnabled(config, country) ? Gate::Load : Gate::Refuse;
        }
        case GeoCheckBehaviour::GeoHardDependent: {
            std::string country = Country();
            return !country.empty() && IsEnabled(config, country) ? Gate::Load : Gate::Refuse;
        }
        default: return Gate::Load;
    }
}

void Geo::LoadBehindGate(const AdUnitConfig& config, std::vector<engine::RoutineHandle>& waits,
                         bool waitAFrameBeforeRefusing, const std::function<void()>& load,
                         const std::function<void()>& refuse) {
    switch (Check(config)) {
        case Gate::Load: load(); break;
        case Gate::LoadAndWait:
            load();
            // Finished waits are dropped first, so repeated requests do not grow the list without
            // end.
            std::erase_if(waits, [](const engine::RoutineHandle& h) { return h.done(); });
            waits.push_back(
                AdsCoroutineManager::StartCoroutine(WaitForGeoFetchCompletion(config, waitAFrameBeforeRefusing, refuse)));
            break;
        case Gate::Refuse: refuse(); break;
    }
}

// The configuration and the callback are taken by value because the routine outlives the call that
// started it; references could dangle after the first suspension.
engine::Routine Geo::WaitForGeoFetchCompletion(AdUnitConfig config, bool waitAFrameBeforeRefusing,
                                               std::function<void()> refuse) {
    // The first step runs inside StartCoroutine, so this suspension ensures that `refuse` is never
    // called from within LoadBehindGate.
    co_await engine::nextFrame();
    double elapsed = 0;
    double timeout = config.GeoFetchWaitTimeout;
    // The timeout comes from the remote table: one that never ends would keep a routine per
    // request alive for good.
    if (!std::isfinite(timeout) || timeout < 0 || timeout > kLongestGeoFetchWait) {
        engine::Log::warning("Ads: the country wait of " + config.AdUnitId + " is not a usable time; " +
                                 std::to_string(static_cast<int>(kDefaultGeoFetchWait)) + " s instead",
                             "Ads");
        timeout = kDefaultGeoFetchWait;
    }
    // Running out of time is not a refusal: the routine ends silently and the load stands. With a
    // timeout of 5 and frames of 0.5 s, ten empty polls end the wait. A timeout of 0 skips the
    // loop, so the country is not looked at.
    while (timeout > elapsed) {
        std::string country = Country();
        if (country.empty()) {
            elapsed += engine::Time::unscaledDeltaTime();
            co_await engine::nextFrame();
            continue;
        }
        if (IsEnabled(config, country)) co_return;
        if (waitAFrameBeforeRefusing) co_await engine::nextFrame();
        if (refuse) refuse();
        co_return;
    }
}

}  // namespace Larkspan::Ads
