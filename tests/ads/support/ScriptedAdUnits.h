#pragma once

#include "ads/mediation/MediationInitializer.h"
#include "ads/units/AppOpenAdUnit.h"
#include "ads/units/BannerAdUnit.h"
#include "ads/units/InterstitialAdUnit.h"
#include "ads/units/RewardedVideoAdUnit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Units, an initializer and a consent utility of a mediation SDK that the test plays: each call
// the library makes into the "SDK" goes into a journal as "<ad unit id>:<call>", and the test
// answers through the same raise operations a real SDK unit uses.
//   ads_testing::Journal journal;
//   auto unit = ads_testing::ScriptedRewardedVideoAdUnit::Make(context, Row("rv-1"), journal);
//   unit->LoadAd();                        // journal: "rv-1:LoadAdInternal"
//   unit->SdkLoads(Info("rv-1", 0.02));   // Ready
namespace ads_testing {

using Journal = std::vector<std::string>;
using Larkspan::Ads::AdDisplayError;
using Larkspan::Ads::AdError;
using Larkspan::Ads::AdInfo;
using Larkspan::Ads::AdUnitConfig;

inline AdUnitConfig Row(const std::string& adUnitId, Larkspan::Ads::AdFormat format = Larkspan::Ads::AdFormat::Rewarded,
                        int priority = 1, Larkspan::Ads::Mediation mediation = Larkspan::Ads::Mediation::AdMob) {
    AdUnitConfig row;
    row.AdUnitId = adUnitId;
    row.AdFormat = format;
    row.Priority = priority;
    row.Mediation = mediation;
    row.Enabled = true;
    return row;
}

inline AdInfo Info(const std::string& adUnitId, double revenue = 0, const std::string& network = "admob") {
    AdInfo info;
    info.AdUnitId = adUnitId;
    info.Revenue = revenue;
    info.AdNetwork = network;
    return info;
}

// The SDK side of one full-screen unit, over the format's base.
template <class Base>
class ScriptedFullScreenUnit : public Base {
public:
    template <class Context>
    ScriptedFullScreenUnit(Context& context, AdUnitConfig config, Journal& journal)
        : Base(context, std::move(config)), m_Journal(&journal) {}

    // What the SDK answers to IsReadyInternal: it holds a further ad.
    bool sdkHoldsAd = false;
    // Run inside the SDK's load call, after it is noted (an SDK that answers at once).
    std::function<void()> onLoad;

    // The SDK's reports.
    void SdkLoads(const AdInfo& info) {
        m_Record = std::make_shared<AdInfo>(info);
        this->RaiseOnAdLoaded(m_Record);
    }
    void SdkFailsLoad(int code = 3, const std::string& message = "no fill") {
        this->RaiseOnAdLoadFailed(AdError(this->Config().AdUnitId, "admob", code, message));
    }
    void SdkDisplays() { this->RaiseOnAdDisplayed(Record()); }
    void SdkCloses() { this->RaiseOnAdClosed(Record()); }
    void SdkFailsDisplay(const std::string& message = "display failed") {
        this->RaiseOnAdDisplayFailed(AdDisplayError(AdError(this->Config().AdUnitId, "admob", 4, message), Record()));
    }
    void SdkPays(const AdInfo& paid) { this->RaiseOnAdPaid(paid); }
    void SdkPaysAsync(const AdInfo& paid) { this->RaiseOnAdPaidAsync(paid); }
    void SdkClicks() { this->RaiseOnAdClicked(Record()); }
    void SdkDownloads(const AdInfo& info) { this->RaiseOnAdDownloaded(info); }
    void SdkFailsDownload() { this->RaiseOnAdDownloadFailed(AdError(this->Config().AdUnitId, "", 5, "download")); }
    // A show attempt reported by the SDK on its own (without ShowAd).
    void SdkReportsShowAttempt() { this->RaiseOnAdShowAttempt(RecordRef()); }
    // The record the last show attempt was reported with (its fill and wait times written).
    const AdInfo& Record() const { return m_Record ? *m_Record : AdInfo::Empty(); }

    void Dispose() override {
        Note("Dispose");
        this->RaiseOnAdDisposed();
    }

protected:
    void Note(const std::string& call) { m_Journal->push_back(this->Config().AdUnitId + ":" + call); }
    const std::shared_ptr<AdInfo>& RecordRef() {
        if (!m_Record) m_Record = std::make_shared<AdInfo>();
        return m_Record;
    }
    void ShowAdInternal() override {
        // As a real unit does: the attempt with the ad about to show, then the SDK's show.
        this->RaiseOnAdShowAttempt(RecordRef());
        Note("ShowAdInternal");
    }
    void LoadAdInternal() override {
        Note("LoadAdInternal");
        if (onLoad) onLoad();
    }
    bool IsReadyInternal() override { return sdkHoldsAd; }
    void Destroy() override { Note("Destroy"); }

    Journal* m_Journal;
    std::shared_ptr<AdInfo> m_Record;
};

class ScriptedRewardedVideoAdUnit final : public ScriptedFullScreenUnit<Larkspan::Ads::RewardedVideoAdUnit> {
public:
    using ScriptedFullScreenUnit::ScriptedFullScreenUnit;
    void SetUp() override { Note("SetUp"); }
    void SdkRewards() { RaiseOnAdRewarded(Record()); }
};

class ScriptedInterstitialAdUnit final : public ScriptedFullScreenUnit<Larkspan::Ads::InterstitialAdUnit> {
public:
    using ScriptedFullScreenUnit::ScriptedFullScreenUnit;
    void SetUp() override { Note("SetUp"); }
};

class ScriptedAppOpenAdUnit final : public ScriptedFullScreenUnit<Larkspan::Ads::AppOpenAdUnit> {
public:
    using ScriptedFullScreenUnit::ScriptedFullScreenUnit;
    void SetUpInternal() override { Note("SetUpInternal"); }
};

class ScriptedBannerAdUnit final : public Larkspan::Ads::BannerAdUnit {
public:
    ScriptedBannerAdUnit(Larkspan::Ads::BannerAdsManagerContext& context, AdUnitConfig config, Journal& journal)
        : BannerAdUnit(context, std::move(config)), m_Journal(&journal) {}

    void SetUp() override { Note("SetUp"); }
    void SdkLoads(const AdInfo& info) {
        SetLoadedAdInfo(info);
        RaiseOnAdLoaded(info);
    }
    void SdkFailsLoad() { RaiseOnAdLoadFailed(AdError(Config().AdUnitId, "", 3, "no fill")); }
    void SdkPays(const AdInfo& paid) { RaiseOnAdPaid(paid); }
    void SdkPaysAsync(const AdInfo& paid) { RaiseOnAdPaidAsync(paid); }
    void SdkClicks() { RaiseOnAdClicked(LoadedAdInfo()); }

protected:
    void ShowAdInternal() override { Note("ShowAdInternal"); }
    void HideAdInternal() override { Note("HideAdInternal"); }
    void LoadAdInternal() override { Note("LoadAdInternal"); }
    void DisposeInternal() override { Note("DisposeInternal"); }

private:
    void Note(const std::string& call) { m_Journal->push_back(Config().AdUnitId + ":" + call); }
    Journal* m_Journal;
};

// The SDK's start: each attempt is noted with its key; the test ends it with Succeed or Fail.
class ScriptedMediationInitializer final : public Larkspan::Ads::MediationInitializer {
public:
    ScriptedMediationInitializer(Larkspan::Ads::ExponentialBackoff backoff, Journal& journal)
        : MediationInitializer(backoff), m_Journal(&journal) {}

    void Succeed() {
        RaiseOnSuccess(Larkspan::Ads::MediationInitializationSuccessResult("scripted", _isReinit, 2, 2, "", "", "", ""));
    }
    void Fail(int code = 1, const std::string& message = "no network") {
        RaiseOnFail(Larkspan::Ads::MediationInitializationFailedResult("scripted", _isReinit, code, message));
    }
    int Attempts() const { return m_Attempts; }

protected:
    void StartInternal(const std::string& sdkKey) override {
        ++m_Attempts;
        m_Journal->push_back("StartInternal(" + sdkKey + ")");
    }

private:
    Journal* m_Journal;
    int m_Attempts = 0;
};

class ScriptedMediationUtility final : public Larkspan::Ads::MediationUtility {
public:
    explicit ScriptedMediationUtility(Journal& journal) : m_Journal(&journal) {}
    void SetConsent(bool consent, const std::string& consentString) override {
        m_Journal->push_back(std::string("SetConsent(") + (consent ? "true" : "false") + "," + consentString + ")");
    }
    void SetDoNotSell(const std::string& doNotSellString) override {
        m_Journal->push_back("SetDoNotSell(" + doNotSellString + ")");
    }

private:
    Journal* m_Journal;
};

// Installs the scripted classes as one mediation's SDK classes for the life of a test, and keeps
// every unit and initializer they build (a test reset uninstalls them).
struct ScriptedMediation {
    explicit ScriptedMediation(Larkspan::Ads::Mediation mediation = Larkspan::Ads::Mediation::AdMob);
    ~ScriptedMediation();
    ScriptedMediation(const ScriptedMediation&) = delete;
    ScriptedMediation& operator=(const ScriptedMediation&) = delete;

    Larkspan::Ads::Mediation mediation;
    Journal journal;
    std::vector<std::shared_ptr<ScriptedRewardedVideoAdUnit>> rewarded;
    std::vector<std::shared_ptr<ScriptedInterstitialAdUnit>> interstitials;
    std::vector<std::shared_ptr<ScriptedAppOpenAdUnit>> appOpen;
    std::vector<std::shared_ptr<ScriptedBannerAdUnit>> banners;
    std::shared_ptr<ScriptedMediationInitializer> initializer;
    std::shared_ptr<ScriptedMediationUtility> utility;
};

inline ScriptedMediation::ScriptedMediation(Larkspan::Ads::Mediation m) : mediation(m) {
    using namespace Larkspan::Ads;
    RewardedVideoAdUnit::Factory::Install(m, [this](RewardedVideoAdsManagerContext& c, const AdUnitConfig& row) {
        rewarded.push_back(std::make_shared<ScriptedRewardedVideoAdUnit>(c, row, journal));
        return rewarded.back();
    });
    InterstitialAdUnit::Factory::Install(m, [this](InterstitialAdsManagerContext& c, const AdUnitConfig& row) {
        interstitials.push_back(std::make_shared<ScriptedInterstitialAdUnit>(c, row, journal));
        return interstitials.back();
    });
    AppOpenAdUnit::Factory::Install(m, [this](AppOpenAdsManagerContext& c, const AdUnitConfig& row) {
        appOpen.push_back(std::make_shared<ScriptedAppOpenAdUnit>(c, row, journal));
        return appOpen.back();
    });
    BannerAdUnit::Factory::Install(
        m, [this](BannerAdsManagerContext& c, const AdUnitConfig& row, const BannerAdUnit::RefreshRates&) {
            banners.push_back(std::make_shared<ScriptedBannerAdUnit>(c, row, journal));
            return banners.back();
        });
    MediationInitializer::Factory::Install(m, [this](ExponentialBackoff backoff) {
        initializer = std::make_shared<ScriptedMediationInitializer>(backoff, journal);
        return initializer;
    });
    MediationUtility::Factory::Install(m, [this] {
        utility = std::make_shared<ScriptedMediationUtility>(journal);
        return utility;
    });
}

inline ScriptedMediation::~ScriptedMediation() {
    using namespace Larkspan::Ads;
    RewardedVideoAdUnit::Factory::Uninstall(mediation);
    InterstitialAdUnit::Factory::Uninstall(mediation);
    AppOpenAdUnit::Factory::Uninstall(mediation);
    BannerAdUnit::Factory::Uninstall(mediation);
    MediationInitializer::Factory::Uninstall(mediation);
    MediationUtility::Factory::Uninstall(mediation);
}

}  // namespace ads_testing
