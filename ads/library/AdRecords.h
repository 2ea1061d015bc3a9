#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Larkspan::Ads {

enum class AdFormat : int32_t { None = 0, Rewarded = 1, Interstitial = 2, Banner = 3, AppOpen = 4 };

// Which mediation SDK a run talks to. MAX has no implementation: it gets the empty one, as None.
enum class Mediation : int32_t { None = 0, AdMob = 1, LevelPlay = 2, MAX = 3 };

struct AdFormatExtensions {
    // The name analytics reads: "rewarded", "app_open", ...; "unknown" outside the enumeration.
    static const char* ToLoggingString(AdFormat adFormat);
};

// What the first ad SDK tells of a load: only the fields the records read.
struct AdapterResponseInfo {
    std::string AdapterClassName;
    std::string AdSourceInstanceName;
    std::map<std::string, std::string> AdUnitMapping;
};

struct ResponseInfo {
    std::string ResponseId;
    std::optional<AdapterResponseInfo> LoadedAdapterResponseInfo;
    std::optional<std::map<std::string, std::string>> ResponseExtras;
};

// A paid impression of the first ad SDK: the amount in micro-units of the currency.
struct AdValue {
    enum class PrecisionType : int32_t { Unknown = 0, Estimated = 1, PublisherProvided = 2, Precise = 3 };
    PrecisionType Precision = PrecisionType::Unknown;
    int64_t Value = 0;
    std::string CurrencyCode;
    static const char* PrecisionName(PrecisionType precision);
};

// An error of the first ad SDK; a load error carries the response of the failed load.
struct SdkAdError {
    int32_t Code = 0;
    std::string Message;
    bool IsLoadError = false;
    std::optional<ResponseInfo> Response;
};

// An ad and an error as the second mediation SDK reports them.
struct LevelPlayAdInfo {
    std::string AdUnitId, AdFormat, PlacementName, AdUnitName, AuctionId, CreativeId, Country, Ab, SegmentName,
        AdNetwork, InstanceName, InstanceId, Precision, EncryptedCpm;
    std::optional<std::string> AdSizeDescription;
    std::optional<double> Revenue;
};

struct LevelPlayAdError {
    int32_t ErrorCode = 0;
    std::string ErrorMessage;
};

// One loaded, shown or paid ad. Listeners may keep a copy; units keep the record of the ad they
// hold and write its fill and wait times just before they report a show attempt.
struct AdInfo {
    double LifetimeRevenue = 0;
    std::string AdId;
    std::string AdUnitId;
    std::string AdFormat;
    std::string PlacementName;
    std::string BannerAdSize;
    std::string AdUnitName;
    std::string AuctionId;
    std::string CreativeId;
    std::string Country;
    std::string Ab;
    std::string SegmentName;
    std::string AdNetwork;
    std::string InstanceName;
    std::string InstanceId;
    double Revenue = 0;
    std::string Precision;
    std::string EncryptedCpm;
    std::string CurrencyCode;
    std::string MediationGroup;
    float FillTime = 0;
    float WaitTime = 0;

    // The absence of an ad: one shared record, never changed.
    static const AdInfo& Empty();

    static AdInfo For(const std::string& adUnitId, const ResponseInfo* responseInfo,
                      const AdapterResponseInfo* adapterResponseInfo, const std::string& adFormat);
    // A loaded full-screen ad of the first SDK, from its response (absent when the ad is).
    static AdInfo For(const ResponseInfo* loadedAdResponse, const std::string& adUnitId, Larkspan::Ads::AdFormat format);
    static std::string ExtractValueFromExtras(const ResponseInfo* responseInfo, const std::string& key,
                                              const std::string& defaultValue);
    // The record of a paid impression; the original is left as it was.
    static AdInfo FromWithValue(const AdInfo& originalAdInfo, const AdValue& adValue);
    static AdInfo For(const LevelPlayAdInfo& levelPlayAdInfo);
};

struct AdError {
    AdError() = default;
    AdError(std::string adUnitId, std::string adNetwork, int32_t code, std::string message)
        : AdUnitId(std::move(adUnitId)), AdNetwork(std::move(adNetwork)), Code(code), Message(std::move(message)) {}

    std::string AdUnitId;
    std::string AdNetwork;
    int32_t Code = 0;
    std::string Message;

    static const AdError& Empty();
    static AdError For(const std::string& adUnitId, const SdkAdError& error);
    static AdError For(const std::string& adUnitId, const LevelPlayAdError& error);
    // "{Code} - {Message}".
    std::string ToString() const;
};

// A show that did not happen: why, and the ad it was about.
struct AdDisplayError {
    AdDisplayError() = default;
    AdDisplayError(AdError adError, AdInfo adInfo) : Error(std::move(adError)), Info(std::move(adInfo)) {}

    AdError Error;
    AdInfo Info;
};

}  // namespace Larkspan::Ads
