/*
 * Times the repeated loading of an ad source and builds sources from configuration. On each update
 * a provider passes the elapsed time to its reload handler and calls Load when the handler agrees;
 * the outcome then moves the handler's step. The factory finds a maker by class name in one shared
 * registry and copies the configuration into what it makes.
 */
#include "ads/larkads/AdProvider.h"

#include "framework/core/LsDebug.h"

#include <algorithm>

namespace Larkspan::Larkads {
namespace {

// A function-local static is built on first use, so a Register call made during static
// initialisation already finds the map.
std::map<std::string, AdProviderFactory::Make>& Registry() {
    static std::map<std::string, AdProviderFactory::Make> registry;
    return registry;
}

}  // namespace

void AdReloadHandler::UpdateWithDeltaTime(float dt) {
    if (_IsReloadingAds) _ElapsedTime += dt;
}

bool AdReloadHandler::ShouldReloadAds() {
    if (!_IsReloadingAds) return false;
    // A forced reload works once: the flag is cleared as it is read. One requested before
    // StartReloadingAds stays pending until then.
    if (_ShouldForceReload) {
        _ShouldForceReload = false;
        return true;
    }
    if (_IntervalArray.empty()) return false;
    // With the intervals {0, 30}, step 0 is due on the next update and step 1 once 30 seconds have
    // built up.
    return _ElapsedTime >= static_cast<float>(_IntervalArray[static_cast<size_t>(_CurrentArrayIndex)]);
}

void AdReloadHandler::OnAdRequestFailed() {
    // The floor of 0 keeps the index valid for an empty array; with two intervals, repeated
    // failures go 0, 1, 1.
    int last = std::max(0, static_cast<int>(_IntervalArray.size()) - 1);
    _CurrentArrayIndex = std::min(_CurrentArrayIndex + 1, last);
}

void AdProvider::UpdateWithDeltaTime(float dt) {
    ReloadHandler.UpdateWithDeltaTime(dt);
    if (!ReloadHandler.ShouldReloadAds()) return;
    // Weak, so that a pending load does not keep the provider alive; an answer arriving after its
    // end is ignored.
    std::weak_ptr<AdProvider> self = weak_from_this();
    Load(
        [self](const AdEventResult&) {
            if (auto provider = self.lock()) provider->ReloadHandler.OnAdRequestSuccess();
        },
        [self](const AdEventResult&) {
            if (auto provider = self.lock()) provider->ReloadHandler.OnAdRequestFailed();
        });
    ReloadHandler.ResetTimeElapsed();
}

void AdProvider::SetConfigValues(const LarkadsProviderConfig& config) {
    Identifier = config.Identifier;
    Name = config.Name;
    Priority = config.Priority;
    DailyViewLimit = config.DailyViewLimit;
    EventValue = config.EventValue;
    ConfigurationValue1 = config.ConfigurationValue1;
    ConfigurationValue2 = config.ConfigurationValue2;
    AvailabilityDelaySecondsInitial = config.AvailabilityDelaySecondsInitial;
    NoFillRetryDelaySeconds = config.NoFillRetryDelaySeconds;
    ShouldConsumeBeforeRequestingAgain = config.ShouldConsumeBeforeRequestingAgain;
    ShowAdRefillDelaySeconds = config.ShowAdRefillDelaySeconds;
    legacyAdUnitId = config.legacyAdUnitId;
    mainWaterfallMinOS = config.mainWaterfallMinOS;
}

// Registering a name again replaces its earlier maker.
void AdProviderFactory::Register(const std::string& className, Make make) { Registry()[className] = std::move(make); }

void AdProviderFactory::Unregister(const std::string& className) { Registry().erase(className); }

std::shared_ptr<AdProvider> AdProviderFactory::CreateAdProvider(const LarkadsProviderConfig& config) {
    if (config.ClassName.empty()) return nullptr;
    auto found = Registry().find(config.ClassName);
    if (found == Registry().end()) {
        LsDebug::LogWarningFormat("Larkads", "No ad provider class named {0} in this build: {1} skipped",
                                  config.ClassName, config.Identifier);
        return nullptr;
    }
    std::shared_ptr<AdProvider> provider = found->second();
    if (provider) provider->SetConfigValues(config);
    return provider;
}

}  // namespace Larkspan::Larkads
