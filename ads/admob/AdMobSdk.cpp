/*
 * Copies the ad SDK's records field by field into the library's own types, without keeping state.
 * Nested records go through the same functions: an error converts its response, and a response
 * converts its loaded adapter. Optional parts that are absent are left at the target's default, so
 * a reader can still tell that they were missing.
 */
#include "ads/admob/AdMobSdk.h"

namespace Larkspan::Ads {

// The values are matched by position, so a change in the order of the target's fields has to be
// repeated here.
AdapterResponseInfo AdMobSdk::ToAdapterResponseInfo(const engine::AdSdk::AdapterResponseInfo& adapter) {
    return AdapterResponseInfo{adapter.adapterClassName, adapter.adSourceInstanceName, adapter.adUnitMapping};
}

ResponseInfo AdMobSdk::ToResponseInfo(const engine::AdSdk::ResponseInfo& response) {
    ResponseInfo info;
    info.ResponseId = response.responseId;
    if (response.loadedAdapterResponseInfo) info.LoadedAdapterResponseInfo = ToAdapterResponseInfo(*response.loadedAdapterResponseInfo);
    info.ResponseExtras = response.extras;
    return info;
}

SdkAdError AdMobSdk::ToSdkAdError(const engine::AdSdk::AdError& error) {
    SdkAdError converted;
    converted.Code = error.code;
    converted.Message = error.message;
    converted.IsLoadError = error.isLoadError;
    if (error.response) converted.Response = ToResponseInfo(*error.response);
    return converted;
}

// The amount stays in micros, a millionth of the currency unit: 2500 with "USD" is 0.0025 dollars.
// Dividing here would make readers of Value wrong by a factor of a million.
AdValue AdMobSdk::ToAdValue(const engine::AdSdk::AdValue& value) {
    AdValue converted;
    // There is no default branch, so a precision outside these four leaves the one a new AdValue
    // starts with.
    switch (value.precision) {
        case engine::AdSdk::AdValue::Precision::Unknown: converted.Precision = AdValue::PrecisionType::Unknown; break;
        case engine::AdSdk::AdValue::Precision::Estimated: converted.Precision = AdValue::PrecisionType::Estimated; break;
        case engine::AdSdk::AdValue::Precision::PublisherProvided:
            converted.Precision = AdValue::PrecisionType::PublisherProvided;
            break;
        case engine::AdSdk::AdValue::Precision::Precise: converted.Precision = AdValue::PrecisionType::Precise; break;
    }
    converted.Value = value.valueMicros;
    converted.CurrencyCode = value.currencyCode;
    return converted;
}

std::optional<engine::AdSdk::Format> AdMobSdk::FormatOf(AdFormat format) {
    switch (format) {
        case AdFormat::Rewarded: return engine::AdSdk::Format::Rewarded;
        case AdFormat::Interstitial: return engine::AdSdk::Format::Interstitial;
        case AdFormat::AppOpen: return engine::AdSdk::Format::AppOpen;
        default: return std::nullopt;
    }
}

}  // namespace Larkspan::Ads
