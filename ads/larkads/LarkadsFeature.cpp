/*
 * Keeps one handler each for rewarded video, interstitial and banner ads, fills them with
 * providers built from configuration, and passes lifecycle calls, queries and show requests to
 * them. Handlers are made on demand and kept when their type is disabled; the enabled flags decide
 * whether updates and show requests get through. UpdateProviderConfigs registers providers and
 * remembers the list, which Init and EnableAds replay into a handler they make. Offerwall has no
 * handler of its own.
 */
#include "ads/larkads/LarkadsFeature.h"

#include "ads/larkads/DebugLog.h"
#include "engine/log/Log.h"

#include <climits>

namespace Larkspan::Larkads {
namespace {

void DebugLine(const std::string& text) {
    if (BuildInfo::IsDebugBuild()) engine::Log::info(text);
}

}  // namespace

LarkadsFeature& LarkadsFeature::Init() {
    // Init may be called again: a type that already has its handler is left as it is.
    for (AdType type : {AdType::RewardedVideo, AdType::Interstitial, AdType::Banner})
        if (TypeEnabled(type)) InstantiateAdHandler(type);
    return *this;
}

bool LarkadsFeature::TypeEnabled(AdType type) const {
    switch (type) {
        case AdType::RewardedVideo: return isRewardedVideoEnabled;
        case AdType::Interstitial: return isInterstitialEnabled;
        case AdType::Banner: return isBannerEnabled;
        case AdType::Offerwall: return false;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when an enumerator is added without a case.
    return false;
}

// Gives null until the handler of that type has been made, so callers test the result before using
// it.
LarkadsHandler* LarkadsFeature::HandlerOf(AdType type) const {
    switch (type) {
        case AdType::RewardedVideo: return _RewardedVideoHandler.get();
        case AdType::Interstitial: return _InterstitialHandler.get();
        case AdType::Banner: return _BannerHandler.get();
        case AdType::Offerwall: return nullptr;
    }
    return nullptr;
}

LarkadsHandler& LarkadsFeature::CreateHandler(AdType type) {
    if (type == AdType::Interstitial) {
        if (!_InterstitialHandler) _InterstitialHandler = std::make_unique<InterstitialAdHandler>();
        return *_InterstitialHandler;
    }
    if (type == AdType::RewardedVideo) {
        if (!_RewardedVideoHandler) _RewardedVideoHandler = std::make_unique<RewardedVideoAdHandler>();
        return *_RewardedVideoHandler;
    }
    if (!_BannerHandler) _BannerHandler = std::make_unique<BannerAdHandler>();
    return *_BannerHandler;
}

void LarkadsFeature::InstantiateAdHandler(AdType type) {
    if (HandlerOf(type)) return;
    LarkadsHandler& handler = CreateHandler(type);
    RegisterCachedConfigs(type);
    // Sorted once, after the whole list is registered, because RegisterAdProvider does not sort.
    handler.SortAdProviders();
}

void LarkadsFeature::RegisterCachedConfigs(AdType type) {
    for (const LarkadsProviderConfig& config : _CachedProviderConfigs) {
        std::shared_ptr<AdProvider> provider = AdProviderFactory::CreateAdProvider(config);
        // The type is known only from a made provider, so one is built for each cached
        // configuration and passed over if it is of another type. Null covers an empty or
        // unregistered class name.
        if (!provider || provider->GetAdType() != type) continue;
        DebugLine("-=-=-=-=-=-=-=->>> REGISTERED AD PROVIDER FROM CACHED CONFIGS -> " + config.Identifier);
        RegisterAdProvider(provider);
    }
}

void LarkadsFeature::SortAll() {
    // The three pointers have different types, and a braced list in a range-for needs a single
    // one, hence the casts to the base.
    for (LarkadsHandler* handler : {static_cast<LarkadsHandler*>(_RewardedVideoHandler.get()),
                                    static_cast<LarkadsHandler*>(_InterstitialHandler.get()),
                                    static_cast<LarkadsHandler*>(_BannerHandler.get())})
        if (handler) handler->SortAdProviders();
}

void LarkadsFeature::UpdateProviderConfigs(const std::vector<LarkadsProviderConfig>& providerConfigs) {
    for (const LarkadsProviderConfig& config : providerConfigs) {
        DebugLine("-=-=-=-=->>> Creating Ad Provider for: " + config.Identifier);
        std::shared_ptr<AdProvider> provider = AdProviderFactory::CreateAdProvider(config);
        if (!provider) {
            DebugLine("-=-=-=-=->>> AD PROVIDER IS NULL!!");
            // A configuration without a provider skips only itself; the rest of the list is still
            // registered.
            continue;
        }
        RegisterAdProvider(provider);
    }
    SortAll();
    // The new list replaces the remembered one whole rather than being merged into it, so a
    // handler made later by Init or EnableAds sees only the latest list.
    _CachedProviderConfigs = providerConfigs;
}

// Ignores a null provider and an Offerwall one. Sorting is left to the caller, which can then
// register many and sort once.
void LarkadsFeature::RegisterAdProvider(const std::shared_ptr<AdProvider>& provider) {
    if (!provider) return;
    AdType type = provider->GetAdType();
    if (type == AdType::Offerwall) return;
    LarkadsHandler& handler = CreateHandler(type);
    if (TypeEnabled(type)) handler.RegisterAdProvider(provider);
}

void LarkadsFeature::EnableAds(AdType type) {
    if (type == AdType::RewardedVideo) isRewardedVideoEnabled = true;
    if (type == AdType::Interstitial) isInterstitialEnabled = true;
    if (type == AdType::Banner) isBannerEnabled = true;
    // Comes after the flags, because RegisterAdProvider passes a provider on only while its type
    // is enabled; in the other order the cached configurations would add nothing.
    InstantiateAdHandler(type);
}

void LarkadsFeature::DisableAds(AdType type) {
    if (type == AdType::RewardedVideo) isRewardedVideoEnabled = false;
    if (type == AdType::Interstitial) isInterstitialEnabled = false;
    if (type == AdType::Banner) {
        isBannerEnabled = false;
        // A banner may be on screen at this moment, and a disabled type gets no further updates,
        // so it is stopped here explicitly. The other two types need only the flag, which blocks
        // new requests.
        if (_BannerHandler) _BannerHandler->StopShowingBannerAds();
    }
}

void LarkadsFeature::OnPause() {
    for (AdType type : {AdType::RewardedVideo, AdType::Interstitial, AdType::Banner})
        if (LarkadsHandler* handler = HandlerOf(type); handler && TypeEnabled(type)) handler->Pause();
}

void LarkadsFeature::OnResume() {
    for (AdType type : {AdType::RewardedVideo, AdType::Interstitial, AdType::Banner})
        if (LarkadsHandler* handler = HandlerOf(type); handler && TypeEnabled(type)) handler->Resume();
}

// A disabled type receives no time at all while it is off, just as it receives no pause or resume.
void LarkadsFeature::OnUpdate(float deltaTime) {
    for (AdType type : {AdType::RewardedVideo, AdType::Interstitial, AdType::Banner})
        if (LarkadsHandler* handler = HandlerOf(type); handler && TypeEnabled(type)) handler->Update(deltaTime);
}

// Does nothing while the type is disabled or has no handler, so call it after Init or EnableAds;
// the request is not remembered for later.
void LarkadsFeature::StartLoadingRewardedVideoAds() {
    if (isRewardedVideoEnabled && _RewardedVideoHandler) _RewardedVideoHandler->StartLoadingAds();
}

void LarkadsFeature::StartLoadingInterstitialAds() {
    if (isInterstitialEnabled && _InterstitialHandler) _InterstitialHandler->StartLoadingAds();
}

bool LarkadsFeature::IsRewardedVideoAdAvailable() const {
    // The flag and the pointer are tested before the handler is used, so a disabled type or a
    // missing handler simply answers false. The queries below follow the same pattern.
    return isRewardedVideoEnabled && _RewardedVideoHandler && _RewardedVideoHandler->IsAdAvailable();
}

bool LarkadsFeature::IsInterstitialAdAvailable() const {
    return isInterstitialEnabled && _InterstitialHandler && _InterstitialHandler->IsAdAvailable();
}

bool LarkadsFeature::IsRewardedVideoAvailable(int priority, bool includeLowerPriority) const {
    return isRewardedVideoEnabled && _RewardedVideoHandler &&
           _RewardedVideoHandler->IsAdForPlacementReady(priority, includeLowerPriority);
}

bool LarkadsFeature::IsInterstitialAvailable(int priority, bool includeLowerPriority) const {
    return isInterstitialEnabled && _InterstitialHandler &&
           _InterstitialHandler->IsAdForPlacementReady(priority, includeLowerPriority);
}

namespace {

// Common path of both full-screen types. Either a provider takes over all four callbacks, or fail
// is called before this returns, with no provider in its result; attempt, success and impression
// are then not called.
void ShowFrom(bool enabled, FullScreenAdHandler* handler, const char* disabledInfo, AdEventDelegate attempt,
              AdEventDelegate success, AdEventDelegate fail, AdImpressionDelegate impression) {
    std::shared_ptr<AdProvider> provider = enabled && handler ? handler->GetAvailableAd() : nullptr;
    if (provider) {
        provider->Show(std::move(attempt), std::move(success), std::move(fail), std::move(impression));
        return;
    }
    // The callbacks are moved only on the branch that returned above, so fail is still intact
    // here. With rewarded video off the text is "RV not enabled"; when it is on, a missing handler
    // and a lack of available ads both give "No available AdProviders".
    if (fail) fail(AdEventResult(nullptr, enabled ? "No available AdProviders" : disabledInfo));
}

}  // namespace

void LarkadsFeature::ShowRewardedVideoAd(AdEventDelegate attempt, AdEventDelegate success, AdEventDelegate fail,
                                         AdImpressionDelegate impression) {
    ShowFrom(isRewardedVideoEnabled, _RewardedVideoHandler.get(), "RV not enabled", std::move(attempt),
             std::move(success), std::move(fail), std::move(impression));
}

void LarkadsFeature::ShowInterstitialAd(AdEventDelegate attempt, AdEventDelegate success, AdEventDelegate fail,
                                        AdImpressionDelegate impression) {
    ShowFrom(isInterstitialEnabled, _InterstitialHandler.get(), "Interstitial not enabled", std::move(attempt),
             std::move(success), std::move(fail), std::move(impression));
}

void LarkadsFeature::BannerAdRefereshInterval(int value) {
    // DontRefreshBannerAds becomes INT_MAX, an interval so long that it is not reached in
    // practice; other values go through unchanged. Without a banner handler the value is lost, so
    // the handler has to be made first.
    if (_BannerHandler) _BannerHandler->BannerAdsRefreshInterval = value == DontRefreshBannerAds ? INT_MAX : value;
}

// Asks the handler alone and ignores the enabled flag, so it reports what the handler is showing
// rather than what is allowed.
bool LarkadsFeature::IsBannerAdActive() const { return _BannerHandler && _BannerHandler->IsShowingBannerAd(); }

void LarkadsFeature::StartShowingBannerAds() {
    if (isBannerEnabled && _BannerHandler) _BannerHandler->StartShowingBannerAds();
}

// Unlike starting, stopping does not ask for the enabled flag, so a banner can still be taken down
// after its type was disabled.
void LarkadsFeature::StopShowingBannerAds() {
    if (_BannerHandler) _BannerHandler->StopShowingBannerAds();
}

void LarkadsFeature::ToggleBannerAdVisiblity(bool isVisible) {
    if (_BannerHandler) _BannerHandler->ToggleBannerAdVisiblity(isVisible);
}

}  // namespace Larkspan::Larkads
