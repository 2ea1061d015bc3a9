#pragma once

#include "ads/common/AdUnitsLoader.h"
#include "ads/library/AdsConfiguration.h"
#include "ads/library/IAdsClient.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Larkspan::Ads {

// The manager of one full-screen format over its units, which the client hands over sorted by
// priority: loads through its unit loader, answers readiness, picks the unit to show (highest
// revenue among the ready ones with granular choice, else the first ready one) and relays the
// units' events.
template <class Unit, class ContextType, class ConfigType>
class FullScreenAdsManager {
public:
    using Context = ContextType;
    using Units = std::vector<std::shared_ptr<Unit>>;

    static constexpr const char* NO_READY_UNIT_MESSAGE =
        "Passed the initial IsReady() check but no ads units were suddenly ready when we were about to show one.";

    FullScreenAdsManager(Context& context, ConfigType config, Units adUnits)
        : _context(context), _config(std::move(config)), _adUnits(std::move(adUnits)) {
        _loadables.assign(_adUnits.begin(), _adUnits.end());
        _adUnitsLoader = AdUnitsLoader::For(_config.AdUnitsLoaderType, _loadables);
    }
    virtual ~FullScreenAdsManager() = default;
    FullScreenAdsManager(const FullScreenAdsManager&) = delete;
    FullScreenAdsManager& operator=(const FullScreenAdsManager&) = delete;

    // Sets up each unit and listens to it; a second call listens twice.
    void SetUp() {
        for (const auto& unit : _adUnits) {
            SetUpUnit(*unit);
            Relay(unit->OnAdShowAttempt(), _onAdShowAttempt);
            Relay(unit->OnAdLoaded(), _onAdLoaded);
            Relay(unit->OnAdLoadFailed(), _onAdLoadFailed);
            Relay(unit->OnAdDownloaded(), _onAdDownloaded);
            Relay(unit->OnAdDownloadFailed(), _onAdDownloadFailed);
            if constexpr (requires { unit->OnAdUnavailable(); }) Relay(unit->OnAdUnavailable(), _onAdUnavailable);
            Relay(unit->OnAdDisplayed(), _onAdDisplayed);
            Relay(unit->OnAdDisplayFailed(), _onAdDisplayFailed);
            if constexpr (requires { unit->OnAdRewarded(); }) Relay(unit->OnAdRewarded(), _onAdRewarded);
            Relay(unit->OnAdClicked(), _onAdClicked);
            Relay(unit->OnAdClosed(), _onAdClosed);
            Relay(unit->OnAdInfoChanged(), _onAdInfoChanged);
            Relay(unit->OnAdPaid(), _onAdPaid);
            Relay(unit->OnAdPaidAsync(), _onAdPaidAsync);
            _connections.push_back(unit->OnAdDisposed().connect([this] {
                _adUnitsLoader->Refresh();
                _onAdDisposed.emit();
            }));
        }
    }

    void LoadAd() { _adUnitsLoader->Start(); }
    AdUnitsLoader& Loader() { return *_adUnitsLoader; }

    // Stops at the first ready unit; asking may make a unit Ready.
    bool IsAdReady() {
        for (const auto& unit : _adUnits)
            if (unit->IsReady()) return true;
        return false;
    }

    void ShowAd() {
        std::shared_ptr<Unit> unit = IsGranular() ? GetHighestRevenueAdUnit() : GetFirstReadyAdUnit();
        if (unit) {
            unit->ShowAd();
            return;
        }
        if (!_onAdDisplayFailed.empty())
            _onAdDisplayFailed.emit(AdDisplayError(AdError("", "", 0, NO_READY_UNIT_MESSAGE), AdInfo::Empty()));
    }

    void DisposeAd() {
        for (const auto& unit : _adUnits) unit->Dispose();
    }

    // Granular choice is on with GranularEnabled, unless a listed unreliable network has loaded
    // ads (nothing counts them yet, so the list never switches it off).
    bool IsGranular() const {
        if (!_config.GranularEnabled) return false;
        const auto& unreliable = _config.UnreliableECPMNetworks;
        if (unreliable.empty() || unreliable.front() == "none") return true;
        for (const auto& network : unreliable) {
            auto it = _loadedAdNetworksCounter.find(network);
            if (it != _loadedAdNetworksCounter.end() && it->second > 0) return false;
        }
        return true;
    }

    // Among the ready units, the one of the highest revenue; the lower priority among equals.
    std::shared_ptr<Unit> GetHighestRevenueAdUnit() {
        Units ready;
        for (const auto& unit : _adUnits)
            if (unit->IsReady()) ready.push_back(unit);
        std::stable_sort(ready.begin(), ready.end(),
                         [](const auto& a, const auto& b) { return a->Revenue() > b->Revenue(); });
        return ready.empty() ? nullptr : ready.front();
    }

    std::shared_ptr<Unit> GetFirstReadyAdUnit() {
        for (const auto& unit : _adUnits)
            if (unit->IsReady()) return unit;
        return nullptr;
    }

    const Units& AdUnits() const { return _adUnits; }
    Context& GetContext() { return _context; }

    AdsEventSink<const AdInfo&> OnAdShowAttempt() { return _onAdShowAttempt; }
    AdsEventSink<const AdInfo&> OnAdLoaded() { return _onAdLoaded; }
    AdsEventSink<const AdError&> OnAdLoadFailed() { return _onAdLoadFailed; }
    AdsEventSink<const AdInfo&> OnAdDownloaded() { return _onAdDownloaded; }
    AdsEventSink<const AdError&> OnAdDownloadFailed() { return _onAdDownloadFailed; }
    AdsEventSink<const AdInfo&> OnAdDisplayed() { return _onAdDisplayed; }
    AdsEventSink<const AdDisplayError&> OnAdDisplayFailed() { return _onAdDisplayFailed; }
    AdsEventSink<const AdInfo&> OnAdClicked() { return _onAdClicked; }
    AdsEventSink<const AdInfo&> OnAdClosed() { return _onAdClosed; }
    AdsEventSink<const AdInfo&> OnAdInfoChanged() { return _onAdInfoChanged; }
    AdsEventSink<const AdInfo&> OnAdPaid() { return _onAdPaid; }
    AdsEventSink<const AdInfo&> OnAdPaidAsync() { return _onAdPaidAsync; }
    AdsEventSink<> OnAdDisposed() { return _onAdDisposed; }

protected:
    virtual void SetUpUnit(Unit& unit) { unit.SetUp(); }

    // Relayed on the thread the unit raised on, only when the manager's event has listeners.
    template <class... Args>
    void Relay(AdsEventSink<Args...> from, AdsEvent<Args...>& to) {
        _connections.push_back(from.connect([&to](Args... args) {
            if (!to.empty()) to.emit(args...);
        }));
    }

    Context& _context;
    ConfigType _config;
    Units _adUnits;
    AdUnitsLoader::Loadables _loadables;
    std::shared_ptr<AdUnitsLoader> _adUnitsLoader;
    std::map<std::string, int32_t> _loadedAdNetworksCounter;
    std::vector<engine::ScopedConnection> _connections;

    AdsEvent<const AdInfo&> _onAdShowAttempt;
    AdsEvent<const AdInfo&> _onAdLoaded;
    AdsEvent<const AdError&> _onAdLoadFailed;
    AdsEvent<const AdInfo&> _onAdDownloaded;
    AdsEvent<const AdError&> _onAdDownloadFailed;
    AdsEvent<> _onAdUnavailable;
    AdsEvent<const AdInfo&> _onAdDisplayed;
    AdsEvent<const AdDisplayError&> _onAdDisplayFailed;
    AdsEvent<const AdInfo&> _onAdRewarded;
    AdsEvent<const AdInfo&> _onAdClicked;
    AdsEvent<const AdInfo&> _onAdClosed;
    AdsEvent<const AdInfo&> _onAdInfoChanged;
    AdsEvent<const AdInfo&> _onAdPaid;
    AdsEvent<const AdInfo&> _onAdPaidAsync;
    AdsEvent<> _onAdDisposed;
};

}  // namespace Larkspan::Ads
