#pragma once

#include "engine/value/Value.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// The outside attribution SDK as the game's forwarder calls it: an instance per API key that
// connects, opts in and out (also from the consent platform's strings and the digital-markets
// consent), sends named events and takes ad-revenue impressions as JSON, one entry per
// impression form. Impressions may come from the ad SDKs' callback threads, so every call may
// come from any thread. Every call is recorded (calls()).
//   auto sdk = engine::AttributionSdk::getInstance(key);
//   sdk->connect();
//   sdk->sendEvent("level_complete_7");
class AttributionSdk {
public:
    enum class AppStoreType { Unspecified, GooglePlay, Amazon };
    // "googleplay", "amazon", "unspecified".
    static const char* storeName(AppStoreType type);

    // Which impression entry took it: the mediation SDK's form or the generic one.
    enum class ImpressionForm { Mediation, Generic };
    struct Impression {
        ImpressionForm form = ImpressionForm::Generic;
        std::string json;
        // The JSON as read; absent when it did not read as an object.
        Value fields;
    };

    class Instance {
    public:
        explicit Instance(std::string apiKey) : m_ApiKey(std::move(apiKey)) {}
        const std::string& apiKey() const { return m_ApiKey; }

        void connect();
        void optIn();
        void optOut();
        // Opts in or out from the consent platform's strings.
        void optInOutUsingCmp();
        void optInGoogleDma();
        void optOutGoogleDma();
        void setAppStoreType(AppStoreType type);
        void sendEvent(const std::string& eventName);
        // An impression as JSON text; one that does not read as an object is refused with a log line.
        void eventAdImpressionFromMediationJson(const std::string& json);
        void eventAdImpressionFromJson(const std::string& json);
        void subscribeMediationImpressions();

    private:
        const std::string m_ApiKey;
    };
    using InstanceHandle = std::shared_ptr<Instance>;

    // The one instance of the key, made on its first request.
    static InstanceHandle getInstance(const std::string& apiKey);

    // ---- the stand-in's side: inspection ----

    // Every call in order: "getInstance", "connect", "optOut", "optInOutUsingCmp",
    // "setAppStoreType(googleplay)", "sendEvent(level_complete_7)", "impression(Generic)", ...
    // (the key itself is never recorded).
    static std::vector<std::string> calls();
    // The impressions taken so far, oldest first.
    static std::vector<Impression> impressions();
    // The instances made so far, oldest first.
    static std::vector<InstanceHandle> instances();
};

}  // namespace engine
