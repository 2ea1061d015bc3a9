/*
 * Runs the analytics client around one process-wide state, turning events and session changes into
 * logs for a LogQueue that uploads them or writes them to disk. The load hook checks for an
 * opt-out, then connects the application listeners and prepares the upload settings. Gaining focus
 * starts a session, losing it pauses the session and saves the queue, and quitting closes both.
 * Events come in through LogEvent or an EventBuilder and end in ReceiveLogEvent. Once quitting or
 * an opt-out has set disableLocalCollection, only the test reset clears it again.
 */
#include "analytics/vireo/HalcyonCloud.h"

#include "analytics/vireo/DimensionMap.h"
#include "analytics/vireo/InternalPools.h"
#include "analytics/vireo/LogQueue.h"
#include "analytics/vireo/PerfEventBatcher.h"
#include "analytics/vireo/VireoClientException.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/io/DataFolder.h"
#include "engine/loop/Application.h"
#include "framework/core/EventCenter.h"
#include "framework/privacy/PrivacyHelper.h"
#include "mantle/Objects/ActiveScene.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Runtime/MInvoke.h"
#include "mantle/Static/DeviceSpy.h"
#include "mantle/Static/Filesystem.h"

namespace Larkspan::Vireo {

using Mantle::MConsole;
using Mantle::TimeInterval;

const TimeInterval HalcyonCloud::DEFAULT_UPLOAD_INTERVAL = TimeInterval::Second * 45;
const TimeInterval HalcyonCloud::DEFAULT_MULTITASK_GRACE = TimeInterval::Second * 60;
const TimeInterval HalcyonCloud::DEFAULT_GEOIP_GRACE = TimeInterval::Day * 30;
const TimeInterval HalcyonCloud::DEFAULT_PERF_INTERVAL = TimeInterval::Second * 30;

namespace {

// The queue is null until RefreshLogQueueConfig makes it, and again after quitting or disabling,
// so its users test it first. readyToUpload concerns sending alone: logs are collected without it.
// perfEventBatcherKey has a value from the start of a batcher until it is halted.
struct ClientState {
    bool disableLocalCollection = false;
    bool readyToUpload = false;
    std::string apiKey;
    std::string appID;
    PushDeliveryStyle pushStyle = HalcyonCloud::DEFAULT_PN_STYLE;
    SessionMan sessionMan;
    Endpoints endpoints;
    std::shared_ptr<LogQueue> logQueue;
    std::optional<std::string> perfEventBatcherKey;
    Mantle::HashMap<std::string, EventBuilder> templateEvents;
    engine::ScopedConnection focus, lowMemory, quitting;
};

// The state is built on first use, so static objects in other files can reach it whatever order
// they are initialised in.
ClientState& C() {
    static ClientState s_State;
    static engine::ResetOnTestReset s_Reset{"Vireo.HalcyonCloud", [] { s_State = ClientState{}; }};
    return s_State;
}

// The load hook runs for the asset among the preloaded ones; without one the client stays out of
// the way of the rest of the program.
// The client's logs carry the advertising and device ids, so a player who opted out is never
// collected: an opt-out at launch keeps collection from starting, one during the run ends it.
engine::StartupHook s_LoadHook{engine::StartupPhase::BeforeFirstScene, "Vireo.HalcyonCloud", [] {
                                   if (!HalcyonCloud::IsActive()) return;
                                   // Leaving here means that no listener is connected and no queue
                                   // is made for a player who had already opted out.
                                   if (PrivacyHelper::Instance().IsOptOut()) {
                                       HalcyonCloud::OnOptOut();
                                       return;
                                   }
                                   // Only the address of this static matters, as an identity for
                                   // the callback that stays the same for the whole run.
                                   static const char s_OptOutTag = 0;
                                   EventCenter::RegisterEvent<OnOptOutEvent>(
                                       EventCallback(&s_OptOutTag, &s_OptOutTag, [] { HalcyonCloud::OnOptOut(); }));
                                   HalcyonCloud::SetupStaticEvents();
                               }};

}  // namespace

// --- class-wide state ------------------------------------------------------------------------

const std::string& HalcyonCloud::AppBundleID() { return C().appID; }
const std::string& HalcyonCloud::APIKey() { return C().apiKey; }
std::string HalcyonCloud::DataDirectory() { return engine::DataFolder::persistent() + "/vireo"; }
Mantle::SerialVersion HalcyonCloud::ClientVersion() {
    HalcyonCloud* agent = Instance();
    return agent ? agent->m_ClientVersion : Mantle::SerialVersion::None;
}
bool HalcyonCloud::IsReadyToUpload() { return C().readyToUpload; }
PushDeliveryStyle HalcyonCloud::PushStyle() { return C().pushStyle; }
Endpoints HalcyonCloud::GetEndpoints() { return C().endpoints; }
const Endpoints& HalcyonCloud::CurrentEndpoints() { return C().endpoints; }
std::vector<Dict> HalcyonCloud::LogQueueLogs() {
    // An empty list can mean that collection is off, that there is no queue yet, or that the queue
    // holds nothing.
    if (C().disableLocalCollection || !C().logQueue) return {};
    return C().logQueue->Logs();
}
LogQueue* HalcyonCloud::Queue() { return C().logQueue.get(); }
SessionMan& HalcyonCloud::SessionMan() { return C().sessionMan; }
TimeInterval HalcyonCloud::RuntimeUploadInterval() {
    HalcyonCloud* agent = Instance();
    return agent ? agent->m_RuntimeUploadInterval : DEFAULT_UPLOAD_INTERVAL;
}
DimensionMap& HalcyonCloud::Dimensions() { return Schema::Dimensions(); }
bool HalcyonCloud::IsCollectionDisabled() { return C().disableLocalCollection; }
const std::optional<std::string>& HalcyonCloud::PerfEventBatcherKey() { return C().perfEventBatcherKey; }

// --- the asset -------------------------------------------------------------------------------

void HalcyonCloud::OnEnable() {
    // False lets a repeated setup warn. The load hook and the focus handler pass true, since they
    // may well find the setup already done.
    if (TryInitialize(this) && m_AutoInitialize && engine::Application::isPlaying()) SetupAPIRequirements(false);
}

void HalcyonCloud::OnValidate() {
    SetRequiredOnLaunch(m_AutoInitialize);
    if (m_AppBundleID.empty()) m_AppBundleID = engine::Application::identity().bundleId;
    // A suspended app draws no frames, so a grace counted in frames could not tell how long the
    // player was away.
    if (m_MultitaskGraceInterval.TicksAreFrames()) {
        MConsole::Warn("Field \"Multitask Grace Interval\" should not use \"Frames\" as the interval unit.", this);
        m_MultitaskGraceInterval = m_MultitaskGraceInterval.WithSystemTicks();
    }
    UpdateMetaData();
}

// Works on the live instance, which need not be the asset being validated. A valid version is left
// alone; an invalid one becomes None and is reported.
void HalcyonCloud::UpdateMetaData() {
    HalcyonCloud* agent = Instance();
    if (!agent || agent->m_ClientVersion.IsValid()) return;
    agent->m_ClientVersion = Mantle::SerialVersion::None;
    ReportNonFatal(VireoClientException::About(*agent, "m_ClientVersion"), agent);
}

// --- lifecycle -------------------------------------------------------------------------------

void HalcyonCloud::SetupStaticEvents() {
    // The default serves when no asset is alive, as the location request at the end is made either
    // way.
    TimeInterval interval = DEFAULT_GEOIP_GRACE;
    if (HalcyonCloud* agent = Instance()) {
        ClientState& c = C();
        // With the override set, none of the three handlers is connected, and nothing else here
        // calls them.
        if (!agent->m_OverrideApplicationEvents) {
            c.focus = engine::Application::addFocusListener([](bool focused) { OnFocusChanged(focused); });
            c.lowMemory = engine::Application::addLowMemoryListener([] { OnLowMemory(); });
            c.quitting = engine::Application::addQuittingListener([] { OnQuitting(); });
        }
        Schema::SetupDeviceSpyListener();
        // Both branches make the queue, so events are collected even when uploading waits for
        // ManualInitialize.
        if (agent->m_AutoInitialize) SetupAPIRequirements(true);
        else RefreshLogQueueConfig();
        interval = agent->m_GeoIPRequestInterval;
    }
    Schema::RequestGeoIP(interval);
}

// Makes the client ready to upload once the bundle ID and key pass their checks. The queue is
// configured before those checks, so a bad ID or key bars free sending but the queue still takes
// in logs.
void HalcyonCloud::SetupAPIRequirements(bool squelch) {
    ClientState& c = C();
    if (c.disableLocalCollection) {
        c.readyToUpload = false;
        return;
    }
    RefreshLogQueueConfig();
    HalcyonCloud* agent = Instance();
    if (!agent) return;
    if (c.readyToUpload) {
        if (!squelch) MConsole::Warn("SDK is already initialized.", agent);
        return;
    }
    const std::string& configured = agent->m_AppBundleID;
    // A configured ID that starts with '-' counts as unset: "-com.game" falls back to the
    // application's own ID, "com.game" is used as given. The test for empty must come first, as it
    // guards the look at the first character.
    c.appID = !configured.empty() && configured[0] != '-' ? configured : engine::Application::identity().bundleId;
    if (!ValidateAppBundleID(c.appID)) {
        MConsole::Error("App bundle ID \"" + c.appID + "\" is invalid!", agent);
        if (c.logQueue) c.logQueue->CanSendFreely(false);
        return;
    }
    if (!ValidateAPIKey(agent->m_APIKey)) {
        // The key is empty here, so the line shows nothing secret.
        MConsole::Error("API key \"\" is invalid!", agent);
        if (c.logQueue) c.logQueue->CanSendFreely(false);
        return;
    }
    // The key goes into the client's copy of the endpoints, leaving those of the asset unchanged.
    c.endpoints = agent->m_Endpoints;
    c.endpoints.SetKey(agent->m_APIKey);
    c.apiKey = agent->m_APIKey;
    // One log address is enough: with PostLog empty and PostLogBatch set, the client is still
    // ready.
    c.readyToUpload = c.endpoints.CanSend();
}

// Makes the queue once, then on each call writes the asset's settings over those of the queue. An
// interval given to StartPeriodicUploading therefore lasts only until the next refresh, such as a
// return to focus with auto-initialise on.
void HalcyonCloud::RefreshLogQueueConfig() {
    ClientState& c = C();
    if (!c.logQueue) c.logQueue = std::make_shared<LogQueue>(DataDirectory() + "/logs");
    HalcyonCloud* agent = Instance();
    if (!agent) return;
    c.logQueue->PostInterval(agent->m_RuntimeUploadInterval);
    c.logQueue->QueueCap(agent->m_LogQueueCapacity);
    c.logQueue->CanSendFreely(agent->m_AutoStartRuntimeUploading);
}

// Without a queue the log is dropped; unlike ReceiveLogEvent, this makes no second try on the next
// frame.
void HalcyonCloud::QueueLog(const MapPtr& log) {
    if (LogQueue* queue = C().logQueue.get()) queue->Receive(log);
}

// The key filled in by RunWithGuid is the only hold on the coroutine. Callers must make sure that
// none is running, since a second start would overwrite the key and the first could no longer be
// halted.
void HalcyonCloud::StartPerfEventBatcher(TimeInterval interval) {
    std::string key;
    Mantle::ActiveScene::Coroutines().RunWithGuid(PerfEventBatcher::Run(PerfEventBatcher::Make(interval, 30)), key);
    C().perfEventBatcherKey = key;
}

void HalcyonCloud::OnFocusChanged(bool isFocused) {
    if (isFocused) AfterMultitaskIn();
    else BeforeMultitaskOut();
}

// Starts or resumes a session, then restarts the background work and queues the session logs. The
// session is started even when no asset is alive, but then nothing is logged for it.
void HalcyonCloud::AfterMultitaskIn() {
    ClientState& c = C();
    if (c.disableLocalCollection) return;
    // Read before Start changes the record: if Start ends a session, its close log also needs the
    // session that came before it.
    const Session noted = c.sessionMan.Previous();
    Session started, previous;
    c.sessionMan.Start(started, previous);
    HalcyonCloud* agent = Instance();
    if (!agent) {
        MConsole::Warn("No HalcyonCloud.asset instance! Was it removed from preloaded assets?");
        return;
    }
    // The stored key keeps each return to focus from starting another batcher. An interval of zero
    // or less means no batching.
    if (!c.perfEventBatcherKey && agent->m_BatchedPerfEventInterval.SystemTicks() > 0)
        StartPerfEventBatcher(agent->m_BatchedPerfEventInterval);
    if (Schema::HasBeaverIssues()) Schema::InitBaseLog(false);
    // Comes before the readiness test below, because this call may be what makes the client ready.
    if (agent->m_AutoInitialize) SetupAPIRequirements(true);
    if (c.readyToUpload && c.logQueue) {
        if (agent->m_AutoLoadLogsFromDisk) c.logQueue->StartLoadingFromDisk();
        if (agent->m_AutoStartRuntimeUploading) c.logQueue->StartPostingQueue(c.endpoints);
    }
    // Equal sessions mean that the earlier one carries on, so neither a close nor a start is
    // logged.
    if (started == previous) return;
    // A previous session whose Closed is 0 has no ending to report, so only the start is queued.
    if (previous.Closed > 0) QueueLog(Schema::MakeSessionClose(previous, noted));
    QueueLog(Schema::MakeSessionStart(started, previous));
}

// Mobile systems may end a suspended app without notice, so the queue is written out now rather
// than on quitting. The load state is reset afterwards, and the next return to focus can start
// loading from disk again.
void HalcyonCloud::BeforeMultitaskOut() {
    ClientState& c = C();
    if (c.disableLocalCollection) return;
    c.sessionMan.Pause(true);
    if (c.logQueue) {
        c.logQueue->BlitToDisk(false);
        c.logQueue->ResetLoadFromDisk();
    }
}

void HalcyonCloud::OnLowMemory() {
    // The signal alone is not enough: memory must really be low. While quitting nothing is done
    // here, as OnQuitting deals with the queue.
    if (Mantle::ActiveScene::IsQuitting() || engine::Application::isQuitting() || !Mantle::DeviceSpy::IsRAMLow()) return;
    if (LogQueue* queue = C().logQueue.get()) queue->OnLowMemory();
    InternalPools::Clear();
}

// Loading and posting stop before the queue is written, so neither is still moving logs during the
// write. No close log is queued here; AfterMultitaskIn queues one when it meets a previous session
// with Closed above 0.
void HalcyonCloud::OnQuitting() {
    ClientState& c = C();
    if (c.disableLocalCollection) return;
    Session closed, previous;
    c.sessionMan.Close(closed, previous);
    if (c.logQueue) {
        c.logQueue->StopLoadingFromDisk(true);
        c.logQueue->StopPostingQueue();
        c.logQueue->BlitToDisk(false);
        c.logQueue.reset();
    }
    // Set last, this turns later calls, including a second quit signal, into early returns.
    c.disableLocalCollection = true;
}

// Ends collection for the rest of the run. The guard makes a repeated opt-out do nothing.
void HalcyonCloud::OnOptOut() {
    ClientState& c = C();
    if (c.disableLocalCollection) return;
    MConsole::Log("HalcyonCloud: the player opted out; local collection is disabled.");
    // Must come before DisableLocalCollection, which drops the queue that is to be stopped here.
    Advanced::HaltBackgroundProcesses();
    if (c.perfEventBatcherKey) Mantle::ActiveScene::Coroutines().Halt(Mantle::CoroutineKey(*c.perfEventBatcherKey));
    c.perfEventBatcherKey.reset();
    c.readyToUpload = false;
    // Without the listeners, later focus, memory and quit signals no longer reach the client.
    c.focus.disconnect();
    c.lowMemory.disconnect();
    c.quitting.disconnect();
    Advanced::DisableLocalCollection();
}

// Failures are reported here and do not reach the caller.
void HalcyonCloud::SendLogsNow(EgressFailurePolicy policy) {
    ClientState& c = C();
    if (c.disableLocalCollection || !c.logQueue) return;
    try {
        c.logQueue->PostQueueNow(c.endpoints, policy);
    } catch (...) {
        ReportCurrent(Instance());
    }
}

void HalcyonCloud::NotifyPushPreference(PushDeliveryStyle style) { C().pushStyle = style; }

void HalcyonCloud::NotifyLogsSent() {
    if (HalcyonCloud* agent = Instance()) agent->m_OnLogsSent.Invoke();
}

// Writes a base value that became known late into logs already queued. If there is no queue yet,
// it tries once more on the next frame; isRetry keeps that second try from scheduling a third. The
// lambda copies key and value, since the caller's references may be gone by then.
void HalcyonCloud::BackFillSchemaValue(const std::string& key, const JsonValue& value, bool isRetry) {
    ClientState& c = C();
    if (c.disableLocalCollection) return;
    if (c.logQueue) c.logQueue->RemapBaseValue(key, value);
    else if (!isRetry) Mantle::MInvoke::NextFrame([key, value] { BackFillSchemaValue(key, value, true); }, Instance());
}

// --- events ----------------------------------------------------------------------------------

bool HalcyonCloud::HasEventTemplate(const std::string& eventName) { return C().templateEvents.ContainsKey(eventName); }

void HalcyonCloud::LogEvent(const std::string& eventName) {
    if (C().disableLocalCollection) return;
    EventBuilder found;
    // A builder found here is a copy of the template with IsTemplate set, so ReceiveLogEvent
    // leaves the shared maps out of the pool.
    EventBuilder builder = C().templateEvents.Find(eventName, found) ? found : EventBuilder(eventName);
    builder.LogNow();
}

void HalcyonCloud::LogEvent(const std::string& eventName, const Dict& attributes) {
    if (C().disableLocalCollection) return;
    EventBuilder builder;
    if (!C().templateEvents.Find(eventName, builder)) {
        // Without a template the caller's dictionary itself becomes the event's, and
        // ReceiveLogEvent offers it to the pool after logging. The caller should not go on using
        // it.
        builder = EventBuilder(eventName, attributes);
    } else if (attributes && attributes->Count() > 0) {
        // Two pooled maps are merged in one step. Otherwise the caller's dictionary stands in when
        // the template has no attributes, or is added entry by entry when it has some.
        VireoMap* own = AsPooledMap(builder.Attributes);
        VireoMap* theirs = AsPooledMap(attributes);
        if (own && theirs) own->Entries().Union(theirs->Entries(), true);
        else if (!builder.Attributes || builder.Attributes->Count() == 0) builder.Attributes = attributes;
        else attributes->Each([&](const std::string& key, const JsonValue& value) { builder.Attribute(key, value); });
    }
    builder.LogNow();
}

EventBuilder HalcyonCloud::BuildEvent(const std::string& eventName, const std::optional<std::string>& basedOn) {
    EventBuilder found;
    // Cloning under a new name gives the event its own maps, so changing it leaves the template as
    // it was. An unknown template name gives a plain event.
    if (basedOn && C().templateEvents.Find(*basedOn, found)) return found.MakeClone(eventName);
    return EventBuilder(eventName);
}

EventBuilder HalcyonCloud::BuildEvent(const std::string& eventName, const EventBuilder& basedOn) {
    if (!basedOn.EventName.empty()) return basedOn.MakeClone(eventName);
    return EventBuilder(eventName);
}

// A missing template is made and registered on the spot. With an empty name, or with collection
// disabled, the builder is still returned but nothing is stored.
EventBuilder HalcyonCloud::GetEventTemplate(const std::string& eventName) {
    EventBuilder found;
    if (C().templateEvents.Find(eventName, found)) return found;
    EventBuilder made(eventName);
    made.SetAsTemplate();
    return made;
}

bool HalcyonCloud::DeleteEventTemplate(const std::string& eventName) {
    EventBuilder removed;
    if (!C().templateEvents.Pop(eventName, removed)) return false;
    // The entry is already out of the table, so later lookups cannot find a template whose maps
    // have been given back.
    InternalPools::MaybeReturn(removed.Attributes);
    InternalPools::MaybeReturn(removed.Dimensions);
    return true;
}

void HalcyonCloud::ReceiveEventTemplate(const EventBuilder& builder) {
    ClientState& c = C();
    if (c.disableLocalCollection) return;
    EventBuilder previous;
    // An empty result is a failure and is reported. True means that the name was new; false means
    // that previous now holds the template already stored under it.
    const std::optional<bool> inserted = c.templateEvents.Map(builder.EventName, builder, previous);
    if (!inserted) {
        ReportNonFatal(VireoClientException::About(builder, "ReceiveEventTemplate"));
        return;
    }
    if (*inserted) return;
    // Calling SetAsTemplate again on a copy of the stored template ends here: the maps are the
    // same ones, so returning them to the pool would empty the template in use.
    if (previous.Attributes == builder.Attributes && previous.Dimensions == builder.Dimensions) return;
    const auto count = [](const Dict& d) { return d ? d->Count() : std::size_t{0}; };
    MConsole::Warn("Clobbering previous \"" + builder.EventName + "\" event template containing " +
                   std::to_string(count(previous.Attributes)) + " attributes and " +
                   std::to_string(count(previous.Dimensions)) + " dimension values.");
    // A map the new template shares stays with it.
    if (previous.Attributes != builder.Attributes) InternalPools::MaybeReturn(previous.Attributes);
    if (previous.Dimensions != builder.Dimensions) InternalPools::MaybeReturn(previous.Dimensions);
    c.templateEvents.Set(builder.EventName, builder);
}

// Turns a builder into a queued log. The builder is taken by value because it may have to wait a
// frame, and a retry that still finds no queue drops the event.
void HalcyonCloud::ReceiveLogEvent(EventBuilder builder, bool isRetry) {
    ClientState& c = C();
    if (c.disableLocalCollection) return;
    if (c.logQueue) {
        // Counted only when a log is made, so an event that waits for the next frame does not use
        // up a number twice.
        const int32_t nth = c.sessionMan.IncrementEventCounter();
        MapPtr log = Schema::MakeEvent(builder, nth);
        // MakeEvent has read the maps by now, so they can go back to the pool. A template keeps
        // its maps for the next event of that name.
        if (!builder.IsTemplate) {
            InternalPools::MaybeReturn(builder.Attributes);
            InternalPools::MaybeReturn(builder.Dimensions);
        }
        c.logQueue->Receive(log);
    } else if (!isRetry) {
        Mantle::MInvoke::NextFrame([builder] { ReceiveLogEvent(builder, true); }, Instance());
    }
}

// --- advanced operations ---------------------------------------------------------------------

Mantle::SerialVersion HalcyonCloud::Advanced::ClientVersion() {
    HalcyonCloud* agent = Instance();
    return agent ? Mantle::SerialVersion(agent->m_ClientVersion.ToString()) : Mantle::SerialVersion::None;
}
bool HalcyonCloud::Advanced::IsInitialized() { return C().readyToUpload; }
bool HalcyonCloud::Advanced::IsCollectionDisabled() { return C().disableLocalCollection; }
bool HalcyonCloud::Advanced::IsAutoInitialized() {
    HalcyonCloud* agent = Instance();
    // No asset counts as auto-initialised, which makes IsManualInitialized false in that case.
    return agent ? agent->m_AutoInitialize : true;
}
bool HalcyonCloud::Advanced::IsManualInitialized() { return C().readyToUpload && !IsAutoInitialized(); }
Session HalcyonCloud::Advanced::ThisSession() { return C().sessionMan.Current(); }
Session HalcyonCloud::Advanced::LastSession() { return C().sessionMan.Previous(); }
engine::DateTime HalcyonCloud::Advanced::BirthDay() { return C().sessionMan.BirthDay(); }
bool HalcyonCloud::Advanced::BornToday() { return C().sessionMan.BornToday(); }

namespace {

// The member pointer lets one helper serve all three getters, each with its own default for when
// no asset is alive.
TimeInterval SettingOf(TimeInterval HalcyonCloud::*field, TimeInterval classDefault) {
    HalcyonCloud* agent = HalcyonCloud::Instance();
    return agent ? agent->*field : classDefault;
}

// The live asset whose setting is set; none, after the warning, when no instance is alive.
HalcyonCloud* AgentToSet(const char* setting) {
    HalcyonCloud* agent = HalcyonCloud::Instance();
    if (!agent) MConsole::Warn<HalcyonCloud>(std::string("Could not set ") + setting + " - No Instance is alive!");
    return agent;
}

}  // namespace

TimeInterval HalcyonCloud::Advanced::MultitaskGraceInterval() {
    return SettingOf(&HalcyonCloud::m_MultitaskGraceInterval, DEFAULT_MULTITASK_GRACE);
}
void HalcyonCloud::Advanced::MultitaskGraceInterval(TimeInterval value) {
    if (HalcyonCloud* agent = AgentToSet("MultitaskGraceInterval")) agent->m_MultitaskGraceInterval = value;
}
TimeInterval HalcyonCloud::Advanced::GeoIPRequestInterval() {
    return SettingOf(&HalcyonCloud::m_GeoIPRequestInterval, DEFAULT_GEOIP_GRACE);
}
void HalcyonCloud::Advanced::GeoIPRequestInterval(TimeInterval value) {
    if (HalcyonCloud* agent = AgentToSet("GeoIPRequestInterval")) agent->m_GeoIPRequestInterval = value;
}
TimeInterval HalcyonCloud::Advanced::BatchedPerfEventInterval() {
    return SettingOf(&HalcyonCloud::m_BatchedPerfEventInterval, DEFAULT_PERF_INTERVAL);
}
// A running batcher got its interval when it was made, so a change means halting it and starting
// another. An equal value returns early and leaves it undisturbed; zero or less leaves batching
// stopped.
void HalcyonCloud::Advanced::BatchedPerfEventInterval(TimeInterval value) {
    HalcyonCloud* agent = AgentToSet("BatchedPerfEventInterval");
    if (!agent || agent->m_BatchedPerfEventInterval == value) return;
    agent->m_BatchedPerfEventInterval = value;
    ClientState& c = C();
    if (c.perfEventBatcherKey) Mantle::ActiveScene::Coroutines().Halt(Mantle::CoroutineKey(*c.perfEventBatcherKey));
    c.perfEventBatcherKey.reset();
    if (value.SystemTicks() > 0) StartPerfEventBatcher(value);
}

Mantle::VoidEvent::ListenerId HalcyonCloud::Advanced::AddOnLogsSent(Mantle::VoidEvent::Listener listener) {
    HalcyonCloud* agent = Instance();
    // An id of 0 tells the caller that no asset was alive and nothing was added.
    return agent ? agent->m_OnLogsSent.AddListener(std::move(listener)) : 0;
}
void HalcyonCloud::Advanced::RemoveOnLogsSent(Mantle::VoidEvent::ListenerId id) {
    if (HalcyonCloud* agent = Instance()) agent->m_OnLogsSent.RemoveListener(id);
}

// Takes the ID and key at run time and writes them into the live asset. An empty argument keeps
// the value the asset has.
void HalcyonCloud::Advanced::ManualInitialize(const std::string& appBundleID, const std::string& apiKey) {
    try {
        ClientState& c = C();
        // Cleared first, or SetupAPIRequirements would stop at its "already initialized" warning
        // and never take up the new ID and key.
        c.readyToUpload = false;
        if (c.disableLocalCollection) {
            MConsole::Warn("HalcyonCloud: You're trying to manually initialize even though local collection is disabled.");
            return;
        }
        HalcyonCloud* agent = Instance();
        if (!agent) {
            MConsole::Error("HalcyonCloud.Instance failed to make itself!");
            return;
        }
        if (!appBundleID.empty()) agent->m_AppBundleID = appBundleID;
        if (!apiKey.empty()) agent->m_APIKey = apiKey;
        SetupAPIRequirements(false);
    } catch (...) {
        ReportCurrent(Instance());
    }
}

// Writes the queue to disk, with or without a change of session. Without turnover the session is
// only paused and started again, and no session logs are made.
void HalcyonCloud::Advanced::SendLogsToDisk(bool turnover) {
    try {
        ClientState& c = C();
        if (c.disableLocalCollection) return;
        Session started, previous;
        if (!turnover) {
            c.sessionMan.Pause(true);
            c.sessionMan.Start(started, previous);
            if (c.logQueue) c.logQueue->BlitToDisk(true);
            return;
        }
        Session closed;
        c.sessionMan.Close(closed, previous);
        if (c.logQueue) {
            // Queued before the write so that the close reaches disk with its own session, while
            // the start log below stays in memory with the new one. It must also come before
            // Start, which overwrites previous.
            QueueLog(Schema::MakeSessionClose(closed, previous));
            c.sessionMan.Start(started, previous);
            c.logQueue->BlitToDisk(true);
            QueueLog(Schema::MakeSessionStart(started, previous));
        } else {
            c.sessionMan.Start(started, previous);
        }
    } catch (...) {
        ReportCurrent(Instance());
    }
}

void HalcyonCloud::Advanced::LoadLogsOnDisk() {
    try {
        // Readiness is not needed here, as loading sends nothing.
        if (!C().disableLocalCollection && C().logQueue) C().logQueue->StartLoadingFromDisk();
    } catch (...) {
        ReportCurrent(Instance());
    }
}

void HalcyonCloud::Advanced::StartPeriodicUploading() {
    try {
        ClientState& c = C();
        // Does nothing until setup has succeeded, so a call made before ManualInitialize must be
        // repeated after it.
        if (c.disableLocalCollection || !c.readyToUpload || !c.logQueue) return;
        c.logQueue->CanSendFreely(true);
        c.logQueue->StartPostingQueue(c.endpoints);
    } catch (...) {
        ReportCurrent(Instance());
    }
}

void HalcyonCloud::Advanced::StartPeriodicUploading(TimeInterval period) {
    try {
        ClientState& c = C();
        if (c.disableLocalCollection || !c.readyToUpload || !c.logQueue) return;
        // The period is set before posting starts, so that posting begins with it.
        c.logQueue->PostInterval(period);
        c.logQueue->CanSendFreely(true);
        c.logQueue->StartPostingQueue(c.endpoints);
    } catch (...) {
        ReportCurrent(Instance());
    }
}

// The override itself serves logs made from now on; backfill also changes those already queued.
void HalcyonCloud::Advanced::OverrideSchemaValue(Schema::Base key, const JsonValue& value, bool backfill) {
    const std::string name(Schema::NameOf(key));
    Schema::OverrideBase(name, value);
    if (backfill) BackFillSchemaValue(name, value, false);
}

void HalcyonCloud::Advanced::OverrideSchemaValue(Schema::Base key, Getter getter, bool backfill) {
    const std::string name(Schema::NameOf(key));
    Schema::OverrideBase(name, getter);
    // An empty function is still handed to the schema, but there is nothing to call for the queued
    // logs.
    if (!backfill || !getter) return;
    try {
        // Queued logs get the one value the function returns now. If it throws, the error is
        // reported and the override stays.
        BackFillSchemaValue(name, getter(), false);
    } catch (...) {
        ReportCurrent(Instance());
    }
}

void HalcyonCloud::Advanced::LogEvent(const std::string& eventName, const Dict& attributes) {
    HalcyonCloud::LogEvent(eventName, attributes);
}

void HalcyonCloud::Advanced::TurnoverSession() {
    try {
        ClientState& c = C();
        if (c.disableLocalCollection) return;
        Session closed, previous, started;
        // When Close finds nothing to close, no new session is started and nothing is logged.
        if (!c.sessionMan.Close(closed, previous)) return;
        if (c.logQueue) {
            // Made before Start, which writes over previous while the close log still needs the
            // old value.
            QueueLog(Schema::MakeSessionClose(closed, previous));
            c.sessionMan.Start(started, previous);
            QueueLog(Schema::MakeSessionStart(started, previous));
        } else {
            c.sessionMan.Start(started, previous);
        }
    } catch (...) {
        ReportCurrent(Instance());
    }
}

// Stops loading and posting but keeps the queue and its logs, so StartPeriodicUploading can take
// up the work again.
void HalcyonCloud::Advanced::HaltBackgroundProcesses() {
    try {
        if (LogQueue* queue = C().logQueue.get()) {
            queue->CanSendFreely(false);
            queue->StopLoadingFromDisk(false);
            queue->StopPostingQueue();
        }
    } catch (...) {
        ReportCurrent(Instance());
    }
}

// The flag goes first, so calls arriving during the clean-up already find collection off. After
// that the stored dimensions, templates, queue and pooled maps are let go.
void HalcyonCloud::Advanced::DisableLocalCollection() {
    ClientState& c = C();
    c.disableLocalCollection = true;
    Schema::Dimensions().Clear();
    Schema::Dimensions().TrimExcess();
    Schema::StrikeDeviceSpyListener();
    c.templateEvents.Clear();
    c.templateEvents.TrimExcess();
    c.logQueue.reset();
    InternalPools::Clear();
}

// Removes the whole data folder, including the "logs" folder that the queue is given to write in.
void HalcyonCloud::Advanced::ClearDataOnDisk() { Mantle::Filesystem::TryDeletePath(DataDirectory()); }

// The queue is stopped and its logs dropped while it can still be reached, since
// DisableLocalCollection lets go of it. The exception comes last, so everything is shut down even
// when the caller asks for a throw.
void HalcyonCloud::Advanced::Panic(bool throws) {
    if (LogQueue* queue = C().logQueue.get()) {
        queue->StopLoadingFromDisk(true);
        queue->StopPostingQueue();
        queue->Drop();
    }
    DisableLocalCollection();
    if (throws) throw VireoClientException("PANIC!");
}

}  // namespace Larkspan::Vireo
