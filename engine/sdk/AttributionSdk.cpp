/*
 * Stands in for an attribution SDK by logging each call as text in one list shared by all
 * instances, guarded by a mutex so that calls may come from any thread. getInstance hands out one
 * shared object per key, and that object holds nothing but the key. Ad impressions are the one
 * input that gets checked: their JSON is parsed first, and only an object is kept with its fields.
 * Tests read calls, impressions and instances back as copies.
 */
#include "engine/sdk/AttributionSdk.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"

#include <utility>

namespace engine {

namespace {

struct State {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<AttributionSdk::Impression> impressions;
    std::vector<AttributionSdk::InstanceHandle> instances;
};

// Created on first use, so it is ready for the reset hook and for early callers alike.
State& state() {
    static State s;
    return s;
}

ResetOnTestReset s_Reset{"AttributionSdk", [] {
                             State& s = state();
                             std::lock_guard<std::mutex> lock(s.mutex);
                             s.calls.clear();
                             s.impressions.clear();
                             // This drops only the list's own references. A handle a caller still
                             // holds stays valid, but the next getInstance for its key makes a new
                             // object.
                             s.instances.clear();
                         }};

// Takes the lock itself, so it must not be called where the mutex is already held; such places
// push to calls directly. The entry does not say which instance made the call.
void record(std::string call) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().calls.push_back(std::move(call));
}

void takeImpression(AttributionSdk::ImpressionForm form, const std::string& json) {
    const char* formName = form == AttributionSdk::ImpressionForm::Mediation ? "Mediation" : "Generic";
    // Parsing happens before the lock is taken, so a long text does not hold up other threads.
    // Both text that fails to parse and valid JSON of another kind, such as an array, are refused:
    // they leave a warning and a "refused" entry but no impression.
    Outcome<Value> parsed = Json::parse(json);
    if (!parsed || !parsed->isMap()) {
        Log::warning(std::string("AttributionSdk: an impression that is no JSON object was refused (") + formName + ")");
        record(std::string("impression(") + formName + ",refused)");
        return;
    }
    // One lock spans both lists, so the logged call and the stored impression appear together. The
    // original text is kept beside the parsed fields.
    std::lock_guard<std::mutex> lock(state().mutex);
    state().calls.push_back(std::string("impression(") + formName + ")");
    state().impressions.push_back(AttributionSdk::Impression{form, json, std::move(*parsed)});
}

}  // namespace

const char* AttributionSdk::storeName(AppStoreType type) {
    switch (type) {
        case AppStoreType::GooglePlay: return "googleplay";
        case AppStoreType::Amazon: return "amazon";
        case AppStoreType::Unspecified: return "unspecified";
    }
    // Covers a value outside the enumerators, which reads the same as Unspecified.
    return "unspecified";
}

void AttributionSdk::Instance::connect() { record("connect"); }
void AttributionSdk::Instance::optIn() { record("optIn"); }
void AttributionSdk::Instance::optOut() { record("optOut"); }
void AttributionSdk::Instance::optInOutUsingCmp() { record("optInOutUsingCmp"); }
void AttributionSdk::Instance::optInGoogleDma() { record("optInGoogleDma"); }
void AttributionSdk::Instance::optOutGoogleDma() { record("optOutGoogleDma"); }
void AttributionSdk::Instance::setAppStoreType(AppStoreType type) {
    record(std::string("setAppStoreType(") + storeName(type) + ")");
}
void AttributionSdk::Instance::sendEvent(const std::string& eventName) { record("sendEvent(" + eventName + ")"); }
void AttributionSdk::Instance::eventAdImpressionFromMediationJson(const std::string& json) {
    takeImpression(ImpressionForm::Mediation, json);
}
void AttributionSdk::Instance::eventAdImpressionFromJson(const std::string& json) {
    takeImpression(ImpressionForm::Generic, json);
}
void AttributionSdk::Instance::subscribeMediationImpressions() { record("subscribeMediationImpressions"); }

AttributionSdk::InstanceHandle AttributionSdk::getInstance(const std::string& apiKey) {
    // The search and the insertion share one lock, so two threads asking for the same new key at
    // once get the same instance. The call is logged whether or not the instance already existed,
    // and without its key.
    std::lock_guard<std::mutex> lock(state().mutex);
    state().calls.push_back("getInstance");
    for (const auto& instance : state().instances)
        if (instance->apiKey() == apiKey) return instance;
    state().instances.push_back(std::make_shared<Instance>(apiKey));
    return state().instances.back();
}

std::vector<std::string> AttributionSdk::calls() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().calls;
}

std::vector<AttributionSdk::Impression> AttributionSdk::impressions() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().impressions;
}

std::vector<AttributionSdk::InstanceHandle> AttributionSdk::instances() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().instances;
}

}  // namespace engine
