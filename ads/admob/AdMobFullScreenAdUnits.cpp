#include "ads/admob/AdMobFullScreenAdUnits.h"

#include "ads/admob/AdMobSdk.h"

namespace Larkspan::Ads {

namespace {
constexpr const char* FIRST_IMPRESSION = "FIRST_IMPRESSION";
}

template <class Base>
void AdMobFullScreenAdUnit<Base>::Post(std::function<void()> action) {
    engine::AdSdk::runOnMainThread([alive = std::weak_ptr<int>(_alive), action = std::move(action)] {
        if (alive.lock()) action();
    });
}

template <class Base>
void AdMobFullScreenAdUnit<Base>::SetUpLoader() {
    _loader = AdMobAdLoader::For(this->_config, _adMobConfig, this->_config.AdFormat);
    _loaderConnections.clear();
    _loaderConnections.emplace_back(_loader->OnAdLoaded().connect([this](const AdInfo& info) { OnLoaderAdLoaded(info); }));
    _loaderConnections.emplace_back(
        _loader->OnAdLoadFailed().connect([this](const AdError& error) { OnLoaderAdLoadFailed(error); }));
    // An emptied buffer changes nothing here.
    _loaderConnections.emplace_back(_loader->OnAdExhausted().connect([](const std::string&) {}));
}

template <class Base>
void AdMobFullScreenAdUnit<Base>::LoadAdInternal() {
    engine::AdSdk::AdRequest request;
    for (const auto& [key, value] : _adMobConfig.StaticKVsDictionaryDictionary()) request.customTargeting[key] = value;
    _loader->Load(request);
}

template <class Base>
void AdMobFullScreenAdUnit<Base>::OnLoaderAdLoaded(const AdInfo& info) {
    // The first ad makes the unit ready. The SDK may have buffered more before this runs, so the
    // test is the unit's state, not a count of exactly one.
    if (this->GetState() != FullScreenAdUnit::State::Ready && _loader->NumAdsAvailable() >= 1)
        this->RaiseOnAdLoaded(std::make_shared<AdInfo>(info));
    this->RaiseOnAdDownloaded(this->LoadedAdInfo());
}

template <class Base>
void AdMobFullScreenAdUnit<Base>::OnLoaderAdLoadFailed(const AdError& error) {
    // A buffer still holding ads keeps the unit ready.
    if (!_loader->IsLoaded()) this->RaiseOnAdLoadFailed(error);
    this->RaiseOnAdDownloadFailed(error);
}

template <class Base>
void AdMobFullScreenAdUnit<Base>::ShowAdInternal() {
    _shownAd = _loader->Dequeue();
    ResponseInfo response;
    if (_shownAd) response = AdMobSdk::ToResponseInfo(_shownAd->responseInfo());
    auto record = std::make_shared<AdInfo>(AdInfo::For(_shownAd ? &response : nullptr, this->_config.AdUnitId, this->_config.AdFormat));
    this->SetLoadedAdInfo(record);
    this->RaiseOnAdShowAttempt(record);
    if (!_shownAd) {
        // Every buffered ad went stale since the ready check: a failed show keeps the states sound.
        this->RaiseOnAdDisplayFailed(AdDisplayError(AdError::Empty(), this->LoadedAdInfo()));
        return;
    }
    engine::AdSdk::FullScreenAd::Callbacks callbacks;
    callbacks.onPaid = [this](const engine::AdSdk::AdValue& value) { OnPaid(value); };
    callbacks.onClicked = [this] { Post([this] { this->RaiseOnAdClicked(this->LoadedAdInfo()); }); };
    callbacks.onImpression = [] {};
    callbacks.onOpened = [this] { Post([this] { this->RaiseOnAdDisplayed(this->LoadedAdInfo()); }); };
    callbacks.onClosed = [this] { Post([this] { OnClosed(); }); };
    callbacks.onFailedToShow = [this](std::optional<engine::AdSdk::AdError> error) { OnFailedToShow(error); };
    _shownAd->setCallbacks(std::move(callbacks));
    _shownAd->show(RewardHandler());
}

// On the SDK's thread: the count and the record change there, OnAdPaidAsync is raised there.
template <class Base>
void AdMobFullScreenAdUnit<Base>::OnPaid(const engine::AdSdk::AdValue& value) {
    this->_managerContext.ImpressionCount.fetch_add(1);
    AdInfoRef previous = this->LoadedAdInfoRef();
    auto paid = std::make_shared<AdInfo>(AdInfo::FromWithValue(previous ? *previous : AdInfo::Empty(), AdMobSdk::ToAdValue(value)));
    this->SetLoadedAdInfo(paid);
    // Raised before the posting, so that it always comes before the posted event.
    this->RaiseOnAdPaidAsync(*paid);
    Post([this] { this->RaiseOnAdPaid(this->LoadedAdInfo()); });
}

template <class Base>
void AdMobFullScreenAdUnit<Base>::OnClosed() {
    this->RaiseOnAdClosed(this->LoadedAdInfo());
    const auto& conditions = _adMobConfig.ConditionalKVsDictionary();
    auto condition = conditions.find(FIRST_IMPRESSION);
    if (condition == conditions.end()) return;
    if (!IsConditionSatisfied(FIRST_IMPRESSION, condition->second)) Dispose();
}

template <class Base>
void AdMobFullScreenAdUnit<Base>::OnFailedToShow(const std::optional<engine::AdSdk::AdError>& error) {
    AdError adError = error ? AdError::For(this->_config.AdUnitId, AdMobSdk::ToSdkAdError(*error)) : AdError::Empty();
    AdDisplayError displayError(std::move(adError), this->LoadedAdInfo());
    Post([this, displayError] { this->RaiseOnAdDisplayFailed(displayError); });
}

template <class Base>
bool AdMobFullScreenAdUnit<Base>::IsConditionSatisfied(const std::string& key, const std::string& value) {
    auto it = _conditionKvMap.find(key);
    if (it == _conditionKvMap.end()) {
        if (key != FIRST_IMPRESSION) return false;
        auto* context = &this->_managerContext;
        std::shared_ptr<IConditionKv> made =
            FirstImpressionConditionKv::Create([context] { return context->ImpressionCount.load(); }, value);
        // Settings that do not read hold no threshold: the condition does not hold.
        if (!made) return false;
        it = _conditionKvMap.emplace(key, std::move(made)).first;
    }
    return it->second->IsSatisfied();
}

template <class Base>
void AdMobFullScreenAdUnit<Base>::ReleaseShownAd() {
    if (!_shownAd) return;
    // Waits for a callback of the ad running on the SDK's thread: none runs after this.
    _shownAd->clearCallbacks();
    _shownAd->destroy();
    _shownAd = nullptr;
}

template <class Base>
void AdMobFullScreenAdUnit<Base>::Dispose() {
    Destroy();
    _loaderConnections.clear();
    _loader->Dispose();
    _loader = AdMobAdLoader::Empty();
    this->RaiseOnAdDisposed();
}

std::function<void()> AdMobRewardedVideoAdUnit::RewardHandler() {
    return [this] { Post([this] { RaiseOnAdRewarded(LoadedAdInfo()); }); };
}

template class AdMobFullScreenAdUnit<RewardedVideoAdUnit>;
template class AdMobFullScreenAdUnit<InterstitialAdUnit>;
template class AdMobFullScreenAdUnit<AppOpenAdUnit>;

}  // namespace Larkspan::Ads
