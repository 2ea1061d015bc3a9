/*
 * Builds the common ad and error records from what the two mediation SDKs report. The first SDK's
 * path goes from a response and its adapter to an AdInfo, with the network name read by
 * AdMobHelper, and a paid impression later derives a second record with the revenue. The second
 * SDK's path copies its fields and fills the absent ones with defaults. Missing input gives
 * placeholder values, not an error.
 */
#include "ads/library/AdRecords.h"

#include "ads/library/AdNetworks.h"

namespace Larkspan::Ads {

const char* AdFormatExtensions::ToLoggingString(AdFormat adFormat) {
    switch (adFormat) {
        case AdFormat::None: return "none";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Banner: return "banner";
        case AdFormat::AppOpen: return "app_open";
    }
    // Reached only by a value cast from outside the enumeration. With no default case, a compiler
    // can warn when a new format is left out of the switch.
    return "unknown";
}

const char* AdValue::PrecisionName(PrecisionType precision) {
    switch (precision) {
        case PrecisionType::Unknown: return "Unknown";
        case PrecisionType::Estimated: return "Estimated";
        case PrecisionType::PublisherProvided: return "PublisherProvided";
        case PrecisionType::Precise: return "Precise";
    }
    return "Unknown";
}

const AdInfo& AdInfo::Empty() {
    // Built on first use and shared by reference from then on; initialization of a local static is
    // thread-safe.
    static const AdInfo empty;
    return empty;
}

AdInfo AdInfo::For(const std::string& adUnitId, const ResponseInfo* responseInfo,
                   const AdapterResponseInfo* adapterResponseInfo, const std::string& adFormat) {
    AdInfo info;
    info.AdUnitId = adUnitId;
    info.AdFormat = adFormat;
    // The placeholders differ by field: a null adapter gives placement "n/a" and network
    // "undefined", a null response gives creative "n/a" and group "unset".
    info.PlacementName = adapterResponseInfo ? adapterResponseInfo->AdSourceInstanceName : "n/a";
    info.CreativeId = responseInfo ? responseInfo->ResponseId : "n/a";
    info.AdNetwork = AdMobHelper::AdNetworkFromClassName(adapterResponseInfo);
    info.MediationGroup = ExtractValueFromExtras(responseInfo, "mediation_group_name", "unset");
    return info;
}

AdInfo AdInfo::For(const ResponseInfo* loadedAdResponse, const std::string& adUnitId, Larkspan::Ads::AdFormat format) {
    // Points into the caller's response without copying it, so it is valid only while that
    // response lives; it is used just for the call below.
    const AdapterResponseInfo* adapter =
        loadedAdResponse && loadedAdResponse->LoadedAdapterResponseInfo ? &*loadedAdResponse->LoadedAdapterResponseInfo
                                                                        : nullptr;
    return For(adUnitId, loadedAdResponse, adapter, AdFormatExtensions::ToLoggingString(format));
}

std::string AdInfo::ExtractValueFromExtras(const ResponseInfo* responseInfo, const std::string& key,
                                           const std::string& defaultValue) {
    if (!responseInfo || !responseInfo->ResponseExtras) return defaultValue;
    auto it = responseInfo->ResponseExtras->find(key);
    // The default replaces an absent key only; a key present with an empty text returns that empty
    // text.
    return it == responseInfo->ResponseExtras->end() ? defaultValue : it->second;
}

AdInfo AdInfo::FromWithValue(const AdInfo& originalAdInfo, const AdValue& adValue) {
    // Starts from a blank record and copies chosen fields, so those not listed, such as AuctionId
    // or Country, are left at their defaults. A field added to AdInfo must be added here to
    // survive into the paid record.
    AdInfo info;
    info.AdUnitId = originalAdInfo.AdUnitId;
    info.AdFormat = originalAdInfo.AdFormat;
    info.MediationGroup = originalAdInfo.MediationGroup;
    info.PlacementName = originalAdInfo.PlacementName;
    info.CreativeId = originalAdInfo.CreativeId;
    info.AdNetwork = originalAdInfo.AdNetwork;
    info.FillTime = originalAdInfo.FillTime;
    info.WaitTime = originalAdInfo.WaitTime;
    info.Precision = AdValue::PrecisionName(adValue.Precision);
    info.CurrencyCode = adValue.CurrencyCode;
    // Micro-units become whole currency units: a Value of 2500 gives 0.0025. The cast comes first,
    // since integer division would cut that to 0.
    info.Revenue = static_cast<double>(adValue.Value) / 1'000'000.0;
    return info;
}

AdInfo AdInfo::For(const LevelPlayAdInfo& ad) {
    AdInfo info;
    info.AdUnitId = ad.AdUnitId;
    info.AdFormat = ad.AdFormat;
    info.PlacementName = ad.PlacementName;
    info.BannerAdSize = ad.AdSizeDescription ? *ad.AdSizeDescription : "UNKNOWN";
    info.AdUnitName = ad.AdUnitName;
    info.AuctionId = ad.AuctionId;
    info.CreativeId = ad.CreativeId;
    info.Country = ad.Country;
    info.Ab = ad.Ab;
    info.SegmentName = ad.SegmentName;
    info.AdNetwork = ad.AdNetwork;
    info.InstanceName = ad.InstanceName;
    info.InstanceId = ad.InstanceId;
    // An absent revenue becomes 0, so it can no longer be told from a reported zero.
    info.Revenue = ad.Revenue.value_or(0.0);
    info.Precision = ad.Precision;
    info.EncryptedCpm = ad.EncryptedCpm;
    return info;
}

const AdError& AdError::Empty() {
    static const AdError empty;
    return empty;
}

AdError AdError::For(const std::string& adUnitId, const SdkAdError& error) {
    // Stays empty unless the error is a load error. A load error without a loaded adapter gives
    // "undefined" instead, so the two cases remain distinguishable.
    std::string network;
    if (error.IsLoadError) {
        const AdapterResponseInfo* adapter =
            error.Response && error.Response->LoadedAdapterResponseInfo ? &*error.Response->LoadedAdapterResponseInfo
                                                                        : nullptr;
        network = AdMobHelper::AdNetworkFromClassName(adapter);
    }
    return AdError(adUnitId, network, error.Code, error.Message);
}

AdError AdError::For(const std::string& adUnitId, const LevelPlayAdError& error) {
    return AdError(adUnitId, "", error.ErrorCode, error.ErrorMessage);
}

std::string AdError::ToString() const { return std::to_string(Code) + " - " + Message; }

}  // namespace Larkspan::Ads
