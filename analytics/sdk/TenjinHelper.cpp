/*
 * Forwards events and ad impressions to the attribution SDK, holding them back until the start is
 * done. Init applies consent and opt-out, sets the store type, connects, and then empties both
 * queues and raises isInit. From then on LogEvent and SendOrKeep send directly. The derived class
 * filters events by a flight table and turns ad records into JSON before they enter that path. One
 * non-recursive mutex guards the instance handle, the flag and the queues, so code running under
 * it must use the held handle and not call TenjinInstance.
 */
#include "analytics/sdk/TenjinHelper.h"

#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/text/Unicode.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/IConsentStatus.h"
#include "framework/core/IDeviceRegion.h"
#include "framework/core/Installed.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/flight/FlightTables.h"
#include "framework/privacy/PrivacyHelper.h"
#include "online/server/GeoHelper.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace Larkspan {

using engine::AttributionSdk;

namespace {

std::string OrDefault(const std::string& configured, const char* fallback) {
    return configured.empty() ? fallback : configured;
}

// Without an installed consent object the answer is no consent, which makes the DMA step opt out.
bool HasConsentToPurpose1() {
    IConsentStatus* consent = Installed<IConsentStatus>::Get();
    return consent && consent->HasUserConsentedToPurpose1();
}

// Takes the fields by value so that they can be moved into the JSON value without a copy.
std::string JsonText(engine::ValueMap fields) {
    return engine::Json::write(engine::Value(std::move(fields))).value();
}

}  // namespace

// ---- flight values ----

std::string TenjinHelperBase::EnableFeatureFlightTable() {
    return OrDefault(GlobalContext::Environment().enableFeatureFlightTable, FlightTables::GAME_CONFIG);
}
std::string TenjinHelperBase::EnableFeatureFlightColumn() {
    return OrDefault(GlobalContext::Environment().enableFeatureFlightColumn, FlightColumns::VALUE);
}
std::string TenjinHelperBase::EnableTenjinAdImpressionLoggingFlightKey() {
    return OrDefault(GlobalContext::Environment().enableTenjinAdImpressionLoggingFlightKey, "EnableTenjinAdImpressionLogging");
}
std::string TenjinHelperBase::EnableTenjinOptInOutUsingCmpFlightKey() {
    return OrDefault(GlobalContext::Environment().enableTenjinOptInOutUsingCmpFlightKey, "EnableTenjinOptInOutUsingCMP");
}
std::string TenjinHelperBase::EnableTenjinConsentDMAFlightKey() {
    return OrDefault(GlobalContext::Environment().enableTenjinConsentDMAFlightKey, "EnableTenjinConsentDMA");
}

// The default passed here is true, so impression logging is on unless the flight data says
// otherwise; the two consent features below default to false.
bool TenjinHelperBase::EnableTenjinAdImpressionLogging() {
    return FlightHelper::GetValue<bool>(EnableFeatureFlightTable(), EnableTenjinAdImpressionLoggingFlightKey(),
                                        EnableFeatureFlightColumn(), true, false);
}
// The environment flag is a hard gate: when it is off the flight table is not consulted, so remote
// data alone cannot enable the feature. EnableTenjinConsentDMA follows the same pattern.
bool TenjinHelperBase::EnableTenjinCmpOpt() {
    if (!GlobalContext::Environment().enableTenjinOptInOutUsingCmp) return false;
    return FlightHelper::GetValue<bool>(EnableFeatureFlightTable(), EnableTenjinOptInOutUsingCmpFlightKey(),
                                        EnableFeatureFlightColumn(), false, false);
}
bool TenjinHelperBase::EnableTenjinConsentDMA() {
    if (!GlobalContext::Environment().enableTenjinConsentDMA) return false;
    return FlightHelper::GetValue<bool>(EnableFeatureFlightTable(), EnableTenjinConsentDMAFlightKey(),
                                        EnableFeatureFlightColumn(), false, false);
}

// ---- the instance and the start ----

AttributionSdk::InstanceHandle TenjinHelperBase::TenjinInstance() {
    std::lock_guard<std::mutex> guard(lock);
    if (!tenjinInstance) tenjinInstance = AttributionSdk::getInstance(GlobalContext::Environment().tenjinApiKey);
    return tenjinInstance;
}

bool TenjinHelperBase::InstanceMade() const {
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<bool>(tenjinInstance);
}

bool TenjinHelperBase::IsInit() const {
    std::lock_guard<std::mutex> guard(lock);
    return isInit;
}

// The order matters. Consent and opt-out are set before Connect so that they are in place when the
// SDK first connects. The store type call makes sure the instance exists, which SendKeptAndStart
// relies on, as it uses the member directly.
void TenjinHelperBase::Init() {
    EventCenter::RegisterEvent<OnOptOutEvent>(this, &TenjinHelperBase::OptOut);
    SetTenjinOptInOut();
    SetTenjinConsentDMA();
    const bool amazon = GlobalContext::Environment().androidIapPlugin == AndroidIapPluginEnum::Amazon;
    TenjinInstance()->setAppStoreType(amazon ? AttributionSdk::AppStoreType::Amazon : AttributionSdk::AppStoreType::GooglePlay);
    Connect();
    focusConnection = engine::Application::addFocusListener([this](bool focused) { OnApplicationFocus(focused); });
    SendKeptAndStart();
}

// The CMP route needs the feature enabled, a consent object with its CMP helper on, and consent to
// purpose 1. If any of these is lacking, the player's own opt-out setting decides; with no
// opt-out, no call is made.
void TenjinHelperBase::SetTenjinOptInOut() {
    IConsentStatus* consent = Installed<IConsentStatus>::Get();
    if (EnableTenjinCmpOpt() && consent && consent->EnableCmpHelper() && consent->HasUserConsentedToPurpose1())
        TenjinInstance()->optInOutUsingCmp();
    else if (PrivacyHelper::Instance().IsOptOut())
        OptOut();
}

// With the feature off, neither DMA call is made and the SDK keeps its own default; with it on,
// exactly one of the two is made.
void TenjinHelperBase::SetTenjinConsentDMA() {
    if (!EnableTenjinConsentDMA()) return;
    if (HasConsentToPurpose1()) TenjinInstance()->optInGoogleDma();
    else TenjinInstance()->optOutGoogleDma();
}

void TenjinHelperBase::Connect() { TenjinInstance()->connect(); }

// Holds the lock across both drains and the flag. A thread logging meanwhile waits, then sees
// isInit set and sends directly, after the kept items. Raising the flag outside the lock would let
// an item enter a queue that has already been emptied and stay there.
void TenjinHelperBase::SendKeptAndStart() {
    std::lock_guard<std::mutex> guard(lock);
    while (!cacheEventQueue.empty()) {
        tenjinInstance->sendEvent(cacheEventQueue.front());
        cacheEventQueue.pop_front();
    }
    while (!cachedAdImpressionQueue.empty()) {
        SendAdImpressionFromJson(cachedAdImpressionQueue.front());
        cachedAdImpressionQueue.pop_front();
    }
    isInit = true;
}

void TenjinHelperBase::OnApplicationFocus(bool isFocus) {
    if (!isFocus) return;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The handle is replaced under the lock because ad SDK threads may be reading it through
        // SendOrKeep.
        tenjinInstance = AttributionSdk::getInstance(GlobalContext::Environment().tenjinApiKey);
    }
    // Must stay outside the block above: Connect calls TenjinInstance, which takes the same mutex.
    Connect();
}

void TenjinHelperBase::LogEvent(const std::string& eventName) {
    // Debug builds drop the event outright; it is not queued either.
    if (GlobalContext::Environment().IsDebugBuild()) return;
    std::lock_guard<std::mutex> guard(lock);
    if (isInit) tenjinInstance->sendEvent(eventName);
    else cacheEventQueue.push_back(eventName);
}

void TenjinHelperBase::OptIn() { TenjinInstance()->optIn(); }
void TenjinHelperBase::OptOut() { TenjinInstance()->optOut(); }

void TenjinHelperBase::SubscribeImpressions() {
    if (EnableTenjinAdImpressionLogging()) TenjinInstance()->subscribeMediationImpressions();
}

// Testing the flag and queueing happen under one lock, so an impression is either sent now or seen
// by the drain in SendKeptAndStart.
void TenjinHelperBase::SendOrKeep(CachedImpression impression) {
    std::lock_guard<std::mutex> guard(lock);
    if (isInit) SendAdImpressionFromJson(impression);
    else cachedAdImpressionQueue.push_back(std::move(impression));
}

// ---- the game's forwarder ----

void TenjinHelper::LogEvent(const std::string& eventName) {
    try {
        if (FlightHelper::GetValue<bool>(EVENTS_TABLE, eventName, FlightColumns::VALUE, false))
            TenjinHelperBase::LogEvent(eventName);
    } catch (const std::exception& e) {
        LsDebug::LogError(e);
    }
}

// Runs with the lock already held by SendOrKeep or SendKeptAndStart, hence HeldInstance; calling
// TenjinInstance here would lock the mutex a second time.
void TenjinHelper::SendAdImpressionFromJson(const CachedImpression& impression) {
    const AttributionSdk::InstanceHandle& sdk = HeldInstance();
    if (impression.mediationForm) sdk->eventAdImpressionFromMediationJson(impression.json);
    else sdk->eventAdImpressionFromJson(impression.json);
}

// Reads the ad record only during the call: what may wait in the queue is the finished JSON, not
// the pointer. A null record, an empty format or an instance not yet made drops the impression.
void TenjinHelper::SendAdmobImpression(const Ads::AdInfo* adInfo, const std::string& adFormat, Ads::Mediation mediation) {
    if (!adInfo || !InstanceMade() || adFormat.empty()) return;
    try {
        const bool mediationForm = mediation == Ads::Mediation::LevelPlay;
        // The JSON is built before SendOrKeep takes the lock, so the country lookup does not hold
        // up other threads. The flag travels with the text so that a kept impression still goes to
        // the matching SDK entry.
        SendOrKeep({mediationForm ? IronSourceAdImpressionData(*adInfo) : AdImpressionData(*adInfo, adFormat), mediationForm});
    } catch (const std::exception& e) {
        engine::Log::info(std::string("Error parsing ad impression: ") + e.what());
    }
}

std::string TenjinHelper::IronSourceAdImpressionData(const Ads::AdInfo& a) {
    return JsonText({{"ab", a.Ab},
                     {"ad_network", a.AdNetwork},
                     {"ad_unit", a.AdUnitId},
                     {"auction_id", a.AuctionId},
                     {"country", a.Country},
                     {"instance_id", a.InstanceId},
                     {"instance_name", a.InstanceName},
                     {"placement", a.PlacementName},
                     {"precision", a.Precision},
                     {"revenue", a.Revenue},
                     {"segment_name", a.SegmentName},
                     {"encrypted_cpm", a.EncryptedCpm}});
}

// The country comes from the geo lookup, then from the device region, and is sent in upper case,
// so "de" goes out as "DE". With neither known it throws, and SendAdmobImpression logs that and
// sends nothing.
std::string TenjinHelper::AdImpressionData(const Ads::AdInfo& a, const std::string& adFormat) {
    // An empty code from the country lookup is no country: the device's region stands in.
    std::string country = GeoHelper::Instance().CountryCode();
    if (country.empty()) {
        IDeviceRegion* region = Installed<IDeviceRegion>::Get();
        country = region ? region->GetRegion() : "";
    }
    if (country.empty()) throw std::runtime_error("no country code and no device region");
    return JsonText({{"revenue", a.Revenue},
                     {"ad_revenue_currency", a.CurrencyCode},
                     {"country", engine::toUpperInvariant(country)},
                     {"network_name", a.AdNetwork},
                     {"ad_unit_id", a.AdUnitId},
                     {"format", adFormat},
                     {"placement", a.PlacementName.empty() ? std::string("N/A") : a.PlacementName},
                     {"network_placement", "N/A"},
                     {"creative_id", a.CreativeId},
                     {"revenue_precision", a.Precision}});
}

}  // namespace Larkspan
