/*
 * Joins the settings of one configuration object with static functions that can be called without
 * holding it. LogQueue relies on several of them: it asks CurrentEndpoints and IsReadyToUpload for
 * a direct post, reads the lookup interval from Advanced, ends its routines when
 * IsCollectionDisabled turns true and reports successful uploads through NotifyLogsSent.
 * Application code can log events by name or through an EventBuilder, and the nested class
 * Advanced offers the finer controls.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analytics/vireo/Endpoints.h"
#include "analytics/vireo/EventBuilder.h"
#include "analytics/vireo/Schema.h"
#include "analytics/vireo/SessionMan.h"
#include "analytics/vireo/VireoMap.h"
#include "engine/event/Signal.h"
#include "mantle/Abstract/AssetSingleton.h"
#include "mantle/Runtime/VoidEvent.h"
#include "mantle/Types/SerialVersion.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Vireo {

// Named only as pointers and references here, so declarations are enough; code that uses a member
// of either class must include its header.
class DimensionMap;
class LogQueue;
// The fixed underlying type lets the enum be passed by value without its enumerators, and it must
// match the type in the full definition.
enum class EgressFailurePolicy : int32_t;

// The analytics client: its configuration asset (one instance among the preloaded assets) and
// its class-wide state and entry points. It turns events into logs, keeps sessions, queues the
// logs and uploads them to the analytics service.
class HalcyonCloud final : public Mantle::AssetSingleton<HalcyonCloud> {
public:
    // The numbers are written out, so adding an enumerator does not shift the others;
    // m_EndpointsEditorPolicy stores one of them in the asset.
    enum class EditorPolicy : int32_t { None = 0, Pass = 1, Override = 2 };

    static constexpr PushDeliveryStyle DEFAULT_PN_STYLE = PushDeliveryStyle::Prominently;
    // The four intervals are only declared here and initialise the fields below, so their
    // definitions must be initialised before the first instance is built; otherwise its fields
    // could start from zeroed intervals.
    static const Mantle::TimeInterval DEFAULT_UPLOAD_INTERVAL;
    static const Mantle::TimeInterval DEFAULT_MULTITASK_GRACE;
    static const Mantle::TimeInterval DEFAULT_GEOIP_GRACE;
    static const Mantle::TimeInterval DEFAULT_PERF_INTERVAL;
    static constexpr int32_t DEFAULT_WWW_TIMEOUT = 30;

    // --- the asset's configuration ----------------------------------------------------------
    Mantle::SerialVersion m_ClientVersion;
    std::string m_AppBundleID;
    std::string m_APIKey;
    bool m_AutoInitialize = true;
    bool m_AutoLoadLogsFromDisk = true;
    bool m_AutoStartRuntimeUploading = true;
    bool m_OverrideApplicationEvents = false;
    Mantle::TimeInterval m_RuntimeUploadInterval = DEFAULT_UPLOAD_INTERVAL;
    Mantle::TimeInterval m_MultitaskGraceInterval = DEFAULT_MULTITASK_GRACE;
    Mantle::TimeInterval m_GeoIPRequestInterval = DEFAULT_GEOIP_GRACE;
    Mantle::TimeInterval m_BatchedPerfEventInterval = DEFAULT_PERF_INTERVAL;
    int32_t m_LogQueueCapacity = 7;
    Endpoints m_Endpoints = Endpoints::ForService("");
    EditorPolicy m_EndpointsEditorPolicy = EditorPolicy::Pass;
    Endpoints m_EndpointsInEditor = Endpoints::ForEditor("");
    Mantle::VoidEvent m_OnLogsSent;

    // --- class-wide read-only state ---------------------------------------------------------
    static const std::string& AppBundleID();
    static const std::string& APIKey();
    static std::string DataDirectory();
    static Mantle::SerialVersion ClientVersion();
    // When false, a direct post is not attempted and LogQueue applies the caller's failure policy
    // to the queued logs instead.
    static bool IsReadyToUpload();
    static PushDeliveryStyle PushStyle();
    static Endpoints GetEndpoints();
    // The endpoints in use, without a copy.
    static const Endpoints& CurrentEndpoints();
    // The queue's waiting logs; empty while collection is disabled or no queue exists.
    static std::vector<Dict> LogQueueLogs();
    // A null pointer means that no queue exists, so check the result before use.
    static LogQueue* Queue();
    // The return type is qualified because the method has the same name as the class and hides it
    // within this scope.
    static Vireo::SessionMan& SessionMan();
    static Mantle::TimeInterval RuntimeUploadInterval();
    static DimensionMap& Dimensions();
    // LogQueue checks this before each file it loads and each round of its posting routine, so
    // disabling ends both routines at their next check, not at once.
    static bool IsCollectionDisabled();

    // --- lifecycle -------------------------------------------------------------------------
    // Once at load, before the first scene.
    static void SetupStaticEvents();
    static void UpdateMetaData();
    static void SetupAPIRequirements(bool squelch);
    static void RefreshLogQueueConfig();
    // Any text that is not empty passes; the format is not checked. ValidateAPIKey works the same
    // way.
    static bool ValidateAppBundleID(const std::string& id) { return !id.empty(); }
    static bool ValidateAPIKey(const std::string& key) { return !key.empty(); }
    static void OnFocusChanged(bool isFocused);
    static void AfterMultitaskIn();
    static void BeforeMultitaskOut();
    static void OnLowMemory();
    static void OnQuitting();
    // The player's opt-out: background work stops and local collection is disabled for good.
    static void OnOptOut();
    // In LogQueue, bit 1 of the policy writes unsent logs to disk and bit 2 releases them from
    // memory.
    static void SendLogsNow(EgressFailurePolicy policy);
    static void NotifyPushPreference(PushDeliveryStyle style);
    // LogQueue calls this once per upload that succeeded, whether it carried one log or a whole
    // batch, so the calls do not count logs.
    static void NotifyLogsSent();
    static void BackFillSchemaValue(const std::string& key, const JsonValue& value, bool isRetry);
    static void ReceiveAdBrokerEvent(const Dict&) {}
    static void LogVerbose(const std::string&, const engine::Object*) {}

    // --- events ----------------------------------------------------------------------------
    static void LogEvent(const std::string& eventName);
    static void LogEvent(const std::string& eventName, const Dict& attributes);
    static EventBuilder BuildEvent(const std::string& eventName, const std::optional<std::string>& basedOn);
    static EventBuilder BuildEvent(const std::string& eventName, const EventBuilder& basedOn);
    static EventBuilder GetEventTemplate(const std::string& eventName);
    static bool DeleteEventTemplate(const std::string& eventName);
    static bool HasEventTemplate(const std::string& eventName);
    static void ReceiveEventTemplate(const EventBuilder& builder);
    static void ReceiveLogEvent(EventBuilder builder, bool isRetry);

    // The operations that let an app take over what the client does by itself.
    class Advanced {
    public:
        static Mantle::SerialVersion ClientVersion();
        static bool IsInitialized();
        static bool IsCollectionDisabled();
        static bool IsAutoInitialized();
        static bool IsManualInitialized();
        static Session ThisSession();
        static Session LastSession();
        static engine::DateTime BirthDay();
        static bool BornToday();

        static Mantle::TimeInterval MultitaskGraceInterval();
        static void MultitaskGraceInterval(Mantle::TimeInterval value);
        // LogQueue asks for this anew when a check before a post reaches the country lookup, and
        // does not keep a copy.
        static Mantle::TimeInterval GeoIPRequestInterval();
        static void GeoIPRequestInterval(Mantle::TimeInterval value);
        static Mantle::TimeInterval BatchedPerfEventInterval();
        static void BatchedPerfEventInterval(Mantle::TimeInterval value);

        // Listeners of successful uploads; ignored when no instance is alive (id 0).
        static Mantle::VoidEvent::ListenerId AddOnLogsSent(Mantle::VoidEvent::Listener listener);
        static void RemoveOnLogsSent(Mantle::VoidEvent::ListenerId id);

        static void ManualInitialize(const std::string& appBundleID, const std::string& apiKey);
        static void SendLogsToDisk(bool turnover);
        static void LoadLogsOnDisk();
        static void StartPeriodicUploading();
        static void StartPeriodicUploading(Mantle::TimeInterval period);
        static void OverrideSchemaValue(Schema::Base key, const JsonValue& value, bool backfill);
        static void OverrideSchemaValue(Schema::Base key, Getter getter, bool backfill);
        static void LogEvent(const std::string& eventName, const Dict& attributes);
        static void TurnoverSession();
        static void HaltBackgroundProcesses();
        static void DisableLocalCollection();
        static void ClearDataOnDisk();
        // Throws VireoClientException("PANIC!") when `throws`.
        static void Panic(bool throws);
    };

    // The running performance batcher's routine key; none when none runs.
    static const std::optional<std::string>& PerfEventBatcherKey();

    void OnValidate() override;

protected:
    void OnEnable() override;

private:
    static void StartPerfEventBatcher(Mantle::TimeInterval interval);
    // Takes the client's own map type, not any Dict: such maps can go back to the pool after
    // upload.
    static void QueueLog(const MapPtr& log);
};

}  // namespace Larkspan::Vireo
