/*
 * Turns calls from the game into named analytics events whose attributes are all text. The logging
 * methods build their attributes and hand them to TagEvent, which adds the basics from the save
 * and passes the event to HalcyonHelper; some also notify FirebaseHelper. Log_GameStart leaves a
 * time mark, a loading time and a flag that the end-of-game events depend on, and ad and popup
 * events arrive through EventCenter once RegisterEvents has run. As a component, the class also
 * samples the frame rate that those end events report as fps.
 */
#include "analytics/localytics/Localytics.h"

#include "ads/library/Ads.h"
#include "ads/manager/AdsEvents.h"
#include "ads/manager/AdsManager.h"
#include "ads/manager/AppOpenAdsManager.h"
#include "analytics/halcyon/HalcyonHelper.h"
#include "analytics/localytics/AnalyticsEvents.h"
#include "analytics/localytics/IGameAnalyticsFacts.h"
#include "analytics/sdk/FirebaseHelper.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "engine/settings/Settings.h"
#include "engine/text/Number.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/Installed.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/ParseApi.h"
#include "framework/util/SceneObjectApi.h"
#include "mantle/Static/DeviceSpy.h"

#include <cmath>
#include <initializer_list>
#include <optional>

using Larkspan::SaveDataHelper;

namespace {

// State shared by the static logging methods. The member order matters: the press mark is
// initialised from the start mark, which must therefore be declared first.
struct Statics {
    engine::DateTime gameStartDateTime = engine::DateTime::now();
    engine::DateTime pressGameStartDateTime = gameStartDateTime;
    int loadingTime = 0;
    double rewardedFillTime = 0, rewardedWaitTime = 0;
    double interstitialFillTime = 0, interstitialWaitTime = 0;
    bool registered = false;
    Localytics* instance = nullptr;
};

Statics& statics() {
    static Statics s;
    // A test reset puts back a fresh Statics, which also clears the registered flag and the
    // instance pointer and moves both time marks to the moment of the reset.
    static engine::ResetOnTestReset reset{"Localytics statics", [] { s = Statics(); }};
    return s;
}

// The game's save model keeps these facts; analytics reads them by their keys.
int SavedInt(const std::string& key, int defaultValue) { return SaveDataHelper::Instance().GetInt(key, defaultValue); }

std::string Text(int value) { return std::to_string(value); }
// Booleans need their own overload to go out as words from formatBool. A string literal would also
// convert to bool and land here, so text attributes are passed without Text.
std::string Text(bool value) { return engine::formatBool(value); }
std::string Text(double value) { return engine::formatGeneral(value); }
std::string Text(float value) { return engine::formatGeneral(value); }

using Larkspan::IGameAnalyticsFacts;

// Can be null when no game is installed, so each caller tests the result before using it.
IGameAnalyticsFacts* Game() { return Larkspan::Installed<IGameAnalyticsFacts>::Get(); }

// Cuts toward zero: 2.9 s gives 2 and -0.5 s gives 0.
int WholeSeconds(engine::TimeSpan span) { return static_cast<int>(std::trunc(span.totalSeconds())); }

std::string ReadyWord(bool ready) {
    // Takes precedence over the other two checks: an LED device reports "not met" even when an ad
    // is loaded. Elsewhere "ready" needs both an initialised mediation and a loaded ad; if either
    // is lacking the word is "no fill".
    if (AdsManager::IsLED()) return "not met";
    return AdsManager::IsMediationInitialized() && ready ? "ready" : "no fill";
}

void AddAdStates(Localytics::Attributes& a) {
    // The manager may not exist yet or any more; then only the two error texts become "N/A", since
    // the readiness words come from static calls.
    AdsManager* ads = AdsManager::instance();
    a["ad_ready"] = ReadyWord(Larkspan::Ads::Ads::IsInterstitialAdReady());
    a["ad_load_error"] = ads ? ads->_lastInterstitialAdError : "N/A";
    a["rv_ready"] = ReadyWord(Larkspan::Ads::Ads::IsRewardedVideoAdReady());
    a["rv_load_error"] = ads ? ads->_lastRewardedVideoAdError : "N/A";
}

void AddGameFacts(Localytics::Attributes& a) {
    if (IGameAnalyticsFacts* game = Game()) {
        a["level_id"] = Text(game->CurrentLevelId());
        a["game_mode"] = game->GameMode();
    }
}

// Every value the end-of-game events report; each event takes the keys it names.
Localytics::Attributes GameEndValues(bool isWin) {
    auto& s = statics();
    engine::DateTime now = engine::DateTime::now();
    // A save without the first launch time falls back to the same now, which makes the difference
    // zero and the day of playing 1.
    engine::DateTime firstLaunch = SaveDataHelper::Instance().GetDateTime("First_Launch_Time", now);
    Localytics::Attributes a;
    AddGameFacts(a);
    a["time_sec"] = Text(WholeSeconds(now - s.gameStartDateTime));
    a["victory"] = Text(isWin);
    // The level progress values and the score come from the save, not from the facts interface, so
    // they are reported even when no game is installed, as 0 if they were never saved.
    a["level_progress"] = Text(SavedInt("lastLevelProgress", 0));
    a["level_piece_index"] = Text(SavedInt("lastPlatformIndex", 0));
    a["max_pieces"] = Text(SavedInt("lastTotalPlatforms", 0));
    AddAdStates(a);
    // Counts started 24-hour periods from 1, not calendar days: half a day after the first launch
    // is day 1, and 1.2 days after it is day 2. A clock set back by half a day gives floor(-0.5) +
    // 1 = 0.
    a["day_of_playing"] = Text(static_cast<int>(std::floor((now - firstLaunch).totalDays())) + 1);
    // The value Log_GameStart stored, so the start and end events of one game agree.
    a["loading_time"] = Text(s.loadingTime);
    Localytics* sampler = Localytics::Instance();
    // Without a live component there are no samples, and fps is reported as 0 rather than left
    // out.
    a["fps"] = Text(sampler ? sampler->AverageFPS() : 0.0f);
    a["ram"] = Text(Larkspan::Mantle::DeviceSpy::CurrentRAM());
    a["score"] = Text(SavedInt("playerScore", 0));
    if (IGameAnalyticsFacts* game = Game()) {
        // Fetched once, so that the five counters below describe the same moment.
        const IGameAnalyticsFacts::GameCounters counters = game->RunningGame();
        a["tap_count"] = Text(counters.tapCount);
        a["boost_count"] = Text(counters.boostCount);
        a["revive"] = Text(counters.revived);
        a["boost_item_count"] = Text(counters.boostItemCount);
        a["diamond_gained"] = Text(counters.diamondGained);
    }
    a["aoa_fill"] = AppOpenAdsManager::Instance().GetAdFillState();
    return a;
}

// Keys absent from the source are skipped, not sent empty. This is how an event goes out without
// its game facts when no game is installed.
Localytics::Attributes Pick(const Localytics::Attributes& from, std::initializer_list<const char*> keys) {
    Localytics::Attributes picked;
    for (const char* key : keys)
        if (auto it = from.find(key); it != from.end()) picked.insert(*it);
    return picked;
}

// Builds a save key, so its form must match the keys the counts were saved under: the prefix
// "LiveEventTaskGameCount" with task 2 of event 7 gives "LiveEventTaskGameCount_2_7".
std::string TaskKey(const char* prefix, int taskNum, int eventId) {
    return std::string(prefix) + "_" + Text(taskNum) + "_" + Text(eventId);
}

// The current live event's step, only when its task is one of the event's tasks.
std::optional<IGameAnalyticsFacts::LiveEventStep> CurrentStep() {
    IGameAnalyticsFacts* game = Game();
    std::optional<IGameAnalyticsFacts::LiveEventStep> step = game ? game->CurrentLiveEventStep() : std::nullopt;
    // With three targets, tasks 0 to 2 pass and 3 is refused; an empty target list refuses every
    // task. AddStep indexes the list without a check of its own and relies on this.
    if (!step || step->taskNum < 0 || step->taskNum >= static_cast<int>(step->taskTargets.size())) return std::nullopt;
    return step;
}

// Needs a step that came from CurrentStep. Event 7 named "Rush", at task 2 with a target of 30,
// gives the details text "7_Rush_Step2_30Keys".
void AddStep(Localytics::Attributes& a, const IGameAnalyticsFacts::LiveEventStep& step) {
    a["current_step"] = Text(step.taskNum);
    a["details"] = Text(step.eventId) + "_" + step.eventName + "_Step" + Text(step.taskNum) + "_" +
                   Text(step.taskTargets[static_cast<std::size_t>(step.taskNum)]) + "Keys";
}

void OnInteractPopup(OnInteractPopupEvent& e) {
    // Stays 0 when the text cannot be parsed; the failure is logged and the popup event is still
    // sent.
    int value = 0;
    try {
        value = Larkspan::ParseApi::ParseObject<int>(engine::Value(e.value));
    } catch (const Larkspan::ParseException& failure) {
        Larkspan::LsDebug::LogError("Localytics", "Popup value '" + e.value + "' is no number: " + failure.what());
    }
    Localytics::Log_InteractWithPopup(e.player_choice, e.type, e.reward, value, e.source, e.state);
}

}  // namespace

Localytics* Localytics::Instance() { return statics().instance; }

void Localytics::onCreate() {
    // The component created last takes over as the sampler that Instance returns.
    statics().instance = this;
    engine::Object::dontDestroyOnLoad(&sceneObject());
}

void Localytics::onStart() { Larkspan::SceneObjectApi::LsStartCoroutine(Larkspan::HostHandle(this), SampleFrameRate()); }

void Localytics::onDestroy() {
    // Only the current instance clears the pointer, so that destroying an older component does not
    // unhook a newer one.
    if (statics().instance == this) statics().instance = nullptr;
}

float Localytics::AverageFPS() const {
    // Before the first sample the average is 0; dividing by the empty list's size would give no
    // number at all.
    if (fpsList.empty()) return 0;
    float sum = 0;
    for (float sample : fpsList) sum += sample;
    return sum / static_cast<float>(fpsList.size());
}

// Runs as an endless loop of one-second waits and keeps one reading from every sixth pass. Each
// sample is therefore the rate of a single second, not an average over the passes between.
engine::Routine Localytics::SampleFrameRate() {
    // The rate is that of the last whole second, as the device's frame-rate meter publishes it:
    // 0 until the first second has passed.
    float currentFps = 0;
    double windowStart = engine::Time::time();
    int64_t windowFrames = engine::Time::frameCount();
    int rounds = 0;
    while (true) {
        // Taken before the wait, so a stored sample is the rate computed in the pass before: the
        // first sample, stored in the sixth pass, is the rate measured in the fifth.
        const float read = currentFps;
        co_await engine::waitSeconds(1.0);
        const double now = engine::Time::time();
        const int64_t frames = engine::Time::frameCount();
        // Divides by the time that really passed, since a wait can overrun: 60 frames in 1.25 s
        // give 48. If the clock has not moved, the rate is 0 instead of a division by zero.
        currentFps = now > windowStart ? static_cast<float>(static_cast<double>(frames - windowFrames) / (now - windowStart)) : 0.0f;
        windowStart = now;
        windowFrames = frames;
        // The counter is compared before it is raised, so values 0 to 4 pass by and 5 stores a
        // sample and starts again.
        if (rounds++ > 4) {
            rounds = 0;
            // Drops the oldest sample at the limit, so the average follows the latest stretch of
            // play and the list stays bounded.
            if (fpsList.size() >= MAX_FPS_SAMPLES) fpsList.pop_front();
            fpsList.push_back(read);
        }
    }
}

engine::DateTime& Localytics::gameStartDateTime() { return statics().gameStartDateTime; }
// A reference, so that the caller can set the mark. It has to be set before Log_GameStart, which
// subtracts it to get the loading time.
engine::DateTime& Localytics::pressGameStartDateTime() { return statics().pressGameStartDateTime; }

// The values are read once, at the call; a later change of the LED state or the flight reaches the
// dimensions only when this runs again.
void Localytics::InitCustomDimensions() {
    Larkspan::FlightHelper& flight = Larkspan::GlobalContext::Flight();
    flight.FlightData();
    Larkspan::HalcyonHelper& halcyon = Larkspan::HalcyonHelper::Instance();
    halcyon.SetCustomDimension("flight_number", engine::Value(std::to_string(flight.FlightNumber())));
    halcyon.SetCustomDimension("is_led", engine::Value(AdsManager::IsLED()));
    halcyon.SetCustomDimension("total_ram", engine::Value(engine::Application::identity().systemMemoryMegabytes));
}

void Localytics::RegisterEvents() {
    auto& s = statics();
    // A second registration would have every ad and popup event logged twice.
    if (s.registered) return;
    s.registered = true;
    Larkspan::EventCenter::RegisterEvent<OnAdsEventV2>(Larkspan::EventCallbackWithData<OnAdsEventV2>(&Log_AllAds));
    Larkspan::EventCenter::RegisterEvent<OnInteractPopupEvent>(
        Larkspan::EventCallbackWithData<OnInteractPopupEvent>(&OnInteractPopup));
}

// Changes the caller's map in place and overwrites entries of the same names. A new save reports
// level 1 and 0 for the other saved values.
Localytics::Attributes& Localytics::AddBasicAttributes(Attributes& attributes) {
    attributes["game_count"] = Text(SavedInt("Game_Count", 0));
    attributes["user_level"] = Text(SavedInt("User_Level", 1));
    attributes["session_count"] = Text(SavedInt("Session_Count", 0));
    attributes["flight"] = Text(Larkspan::GlobalContext::Flight().FlightNumber());
    attributes["coin_bal"] = Text(SavedInt("Currency_Amount", 0));
    return attributes;
}

// Takes its own copy, so the basics never show up in the caller's map. They are read here, at the
// time of logging, so an event that has to wait in HalcyonHelper's queue keeps the values it had
// when it happened.
void Localytics::TagEvent(const std::string& eventName, Attributes attributes) {
    AddBasicAttributes(attributes);
    Larkspan::HalcyonHelper::Instance().LogEvent(eventName, attributes);
}

void Localytics::Log_FirstLaunch() { TagEvent("First_Launch", {}); }
void Localytics::Log_AppLaunch(const std::string& type, float time_sec) {
    TagEvent("App_Launch", {{"type", type}, {"time_sec", engine::formatGeneral(time_sec)}});
}
void Localytics::Log_AppExit(const std::string& type, int time_sec) {
    TagEvent("App_Exit", {{"type", type}, {"time_sec", Text(time_sec)}});
}

void Localytics::Log_GameStart() {
    auto& s = statics();
    // Arms Log_GameComplete, which logs only while this is 1 and sets it back to 0; each start
    // thus permits one completion.
    engine::Settings::setInt("loggamestart", 1);
    s.gameStartDateTime = engine::DateTime::now();
    // From the press to this moment in whole seconds: 3.7 s is stored as 3. The start mark must be
    // renewed first, as it is the end of this span.
    s.loadingTime = WholeSeconds(s.gameStartDateTime - s.pressGameStartDateTime);
    Attributes a;
    AddGameFacts(a);
    a["loading_time"] = Text(s.loadingTime);
    if (IGameAnalyticsFacts* game = Game()) a["skin_id"] = Text(game->CurrentUsedSkinIndex());
    AddAdStates(a);
    a["aoa_fill"] = AppOpenAdsManager::Instance().GetAdFillState();
    TagEvent("Game_Start", a);
    // Firebase receives the bare name here; the attributes go only to the other client.
    Larkspan::FirebaseHelper::Instance().LogEvent("Game_Start");
}

void Localytics::Log_GameComplete(bool isWin) {
    // An end without a logged start, or a second end of the same game, is ignored.
    if (engine::Settings::getInt("loggamestart", 0) != 1) return;
    engine::Settings::setInt("loggamestart", 0);
    // A live-event game sends both events, this one first. Each gathers its own values, so their
    // times can differ slightly.
    if (IGameAnalyticsFacts* game = Game(); game && game->GameMode() == "live_event") Log_Live_Ops_Game_Complete(isWin);
    // The list decides what is sent: a value added to GameEndValues stays out of this event until
    // its key is named here too.
    TagEvent("Game_Complete", Pick(GameEndValues(isWin), {"level_id", "game_mode", "time_sec", "victory", "level_progress",
                                                          "level_piece_index", "max_pieces", "ad_ready", "ad_load_error", "rv_ready",
                                                          "rv_load_error", "day_of_playing", "loading_time", "fps", "ram", "score",
                                                          "tap_count", "boost_count", "revive", "boost_item_count", "diamond_gained",
                                                          "aoa_fill"}));
    Larkspan::FirebaseHelper::Instance().LogEvent("Game_Complete");
}

void Localytics::Log_Live_Ops_Game_Complete(bool isWin) {
    const std::optional<IGameAnalyticsFacts::LiveEventStep> step = CurrentStep();
    if (!step) return;
    Attributes all = GameEndValues(isWin);
    // Overwrites the mode from the game facts, so the event reads the same even if it is logged
    // from outside Log_GameComplete.
    all["game_mode"] = "live_event";
    AddStep(all, *step);
    all["keys_collected"] = Text(step->keysCollected);
    all["keys_spawned"] = Text(step->keysSpawned);
    // The saved total for the whole task, unlike keys_collected above, which covers only the
    // running level.
    all["total_keys_collected_this_step"] = Text(SavedInt(TaskKey("LiveEventCollectedCountForTask", step->taskNum, step->eventId), 0));
    // Leaves out the two ad load errors, ram, score and aoa_fill, which Game_Complete does carry.
    TagEvent("Live_Ops_Game_Complete",
             Pick(all, {"level_id", "game_mode", "time_sec", "victory", "level_progress", "level_piece_index", "max_pieces", "ad_ready",
                        "rv_ready", "day_of_playing", "loading_time", "fps", "tap_count", "boost_count", "revive", "boost_item_count",
                        "diamond_gained", "current_step", "details", "keys_collected", "keys_spawned", "total_keys_collected_this_step"}));
    // A smaller selection: the loading time, tap and boost counts, boost items and gems are left
    // out as well. It also lacks the basic attributes, because TagEvent added those to its own
    // copy.
    Larkspan::FirebaseHelper::Instance().LogFirebaseEventWithAttributes(
        "Live_Ops_Game_Complete",
        Pick(all, {"level_id", "game_mode", "time_sec", "victory", "level_progress", "level_piece_index", "max_pieces", "ad_ready",
                   "rv_ready", "day_of_playing", "fps", "revive", "current_step", "details", "keys_collected", "keys_spawned",
                   "total_keys_collected_this_step"}));
}

void Localytics::Log_Live_Ops_Step(const std::string& stepState) {
    const std::optional<IGameAnalyticsFacts::LiveEventStep> step = CurrentStep();
    if (!step) return;
    Attributes a;
    AddStep(a, *step);
    a["state"] = stepState;
    // Sums the saved games of every task of the event: counts of 3, 5 and 0 give 8 in total, while
    // total_step_games is 5 when task 1 is current.
    int eventGames = 0;
    for (int task = 0; task < static_cast<int>(step->taskTargets.size()); ++task)
        eventGames += SavedInt(TaskKey("LiveEventTaskGameCount", task, step->eventId), 0);
    a["total_event_games"] = Text(eventGames);
    a["total_step_games"] = Text(SavedInt(TaskKey("LiveEventTaskGameCount", step->taskNum, step->eventId), 0));
    // The SDK's copy carries the basic attributes too.
    AddBasicAttributes(a);
    // Writes the basic attributes a second time under the same keys, so nothing is doubled.
    TagEvent("Live_Ops_Step", a);
    Larkspan::FirebaseHelper::Instance().LogFirebaseEventWithAttributes("Live_Ops_Step", a);
}

void Localytics::Log_LiveEvent_TaskDone(int taskNum) { TagEvent("LiveEvent_TaskDone", {{"tasknum", Text(taskNum)}}); }
void Localytics::Log_LiveEvent_RewardClaimed(int taskNum) {
    TagEvent("LiveEvent_RewardClaimed", {{"tasknum", Text(taskNum)}});
}
void Localytics::Log_Live_Event_PopUp(const std::string& source, const std::string& type) {
    TagEvent("Live_Event_PopUp", {{"source", source}, {"type", type}});
}

// Builds the attributes common to all formats, then lets the format's branch update its saved
// success counter, add its own values and send its event.
void Localytics::Log_AllAds(OnAdsEventV2& data) {
    static const char* const kStates[] = {"attempt", "success", "fail"};
    auto& s = statics();
    // The number picks the word, so kStates has to keep the order of the AdsState values. A number
    // outside 0 to 2 gives an empty state, and the event is still sent.
    int state = static_cast<int>(data.state);
    // The ad's value is multiplied by 1000 for the report: 0.5 goes out as 500.
    Attributes a{{"error_string", data.error},
                 {"source", data.source},
                 {"network", data.network},
                 {"state", state >= 0 && state < 3 ? kStates[state] : ""},
                 {"value", Text(data.value * 1000)},
                 {"mediation_group", data.mediationGroup}};
    Larkspan::FirebaseHelper& firebase = Larkspan::FirebaseHelper::Instance();
    SaveDataHelper& store = SaveDataHelper::Instance();
    // Shared by rewarded and interstitial ads. The fill and wait arguments are references into
    // Statics, one pair for each format, so the times of one format never appear in the other's
    // events.
    auto fullScreen = [&](const char* counter, const char* prefix, double& fill, double& wait, const char* event) {
        if (data.state == AdsState::Fail) firebase.LogEvent(std::string(prefix) + "_fail");
        if (data.state == AdsState::Success) {
            // Raised before count is read below, so a success includes itself: with 6 saved, its
            // event reports 7. Attempts and failures report the count unchanged.
            store.SetInt(counter, store.GetInt(counter, 0) + 1);
            firebase.LogEvent(std::string(prefix) + "_success");
        }
        // Only an attempt updates the times. A following success or failure reports those of the
        // last attempt and ignores its own, so an attempt with a fill time of 4 makes the success
        // report 4 too.
        if (data.state == AdsState::Attempt) {
            fill = data.fillTime;
            wait = data.waitTime;
            firebase.LogEvent(std::string(prefix) + "_attempt");
        }
        a["count"] = Text(store.GetInt(counter, 0));
        a["ad_fill_time"] = Text(fill);
        a["ad_wait_time"] = Text(wait);
        TagEvent(event, a);
    };
    switch (data.adFormat) {
        case AdFormat::Rewarded:
            fullScreen("Success_Video_Count", "LTV_Ad_Video", s.rewardedFillTime, s.rewardedWaitTime, "LTV_Ad_Video");
            break;
        case AdFormat::Interstitial:
            fullScreen("Success_Interstitial_Count", "LTV_Ad_Interstitial", s.interstitialFillTime,
                       s.interstitialWaitTime, "LTV_Ad_Interstitial");
            break;
        case AdFormat::Banner:
            // For banners only a success is counted and sent to Firebase, yet every state sends
            // the event below; it has no fill or wait time.
            if (data.state == AdsState::Success) {
                store.SetInt("Success_Banner_Count", store.GetInt("Success_Banner_Count", 0) + 1);
                firebase.LogEvent("LTV_Ad_Banner_success");
            }
            a["count"] = Text(store.GetInt("Success_Banner_Count", 0));
            TagEvent("LTV_Ad_Banner", a);
            break;
        case AdFormat::AppOpen: {
            // The game's save model keeps these under its own keys.
            engine::DateTime now = engine::DateTime::now();
            if (data.state == AdsState::Success) {
                store.SetInt("AppOpenAdCount", store.GetInt("AppOpenAdCount", 0) + 1);
                engine::DateTime last = store.GetDateTime("LastAppOpenAdTime", now).toLocalTime();
                bool today = last.date() == now.date();
                store.SetInt("AppOpenAdCountToday", today ? store.GetInt("AppOpenAdCountToday", 0) + 1 : 1);
            }
            a["count"] = Text(store.GetInt("AppOpenAdCount", 0));
            a["count_today"] = Text(store.GetInt("AppOpenAdCountToday", 0));
            store.SetDateTime("LastAppOpenAdTime", now);
            TagEvent("LTV_AppOpen", a);
            // Unlike the banner branch, this tells Firebase about every state, with the word as
            // the suffix, such as "LTV_AppOpen_success".
            firebase.LogEvent(std::string("LTV_AppOpen_") + a["state"]);
            break;
        }
        // Any other format is dropped without an event.
        default: break;
    }
}

void Localytics::Log_InteractWithPopup(const std::string& playerChoice, const std::string& type,
                                       const std::string& reward, int value, const std::string& source,
                                       const std::string& state) {
    Larkspan::LsDebug::Debug("Localytics", "IDFA: Popup event");
    TagEvent("Interact_With_Popup", {{"player_choice", playerChoice},
                                     {"type", type},
                                     {"reward", reward},
                                     {"source", source},
                                     {"value", Text(value)},
                                     {"state", state}});
}

void Localytics::Log_Cross_Promo(const std::string& state, const std::string& source) {
    TagEvent("Cross_Promo", {{"state", state}, {"source", source}});
}

void Localytics::Log_InteractWithMenu(const std::string& buttonName) {
    TagEvent("InteractWithButton", {{"button_name", buttonName}});
}

void Localytics::Log_UseBooster(bool speed, bool turbo, bool invincible) {
    // The level is the saved value that the basics also send as user_level, with the same default
    // of 1.
    TagEvent("Use_Booster", {{"level", Text(SavedInt("User_Level", 1))},
                             {"use_speed_up", Text(speed)},
                             {"use_longer_turbo", Text(turbo)},
                             {"use_invincible", Text(invincible)}});
}

void Localytics::Log_BuyBooster(int i) {
    static const char* const kNames[] = {"speed up", "longer turbo", "invincible"};
    // Indexes 0 to 2 have names; any other sends the event with an empty booster name instead of
    // reading past the table.
    TagEvent("Buy booster", {{"buy_booster", i >= 0 && i < 3 ? kNames[i] : ""}, {"state", "success"}});
}

void Localytics::Log_Share() {
    TagEvent("Share", {{"current_score", Text(SavedInt("playerScore", 0))}, {"state", "success"}});
}

void Localytics::Log_RateUs(int attempts, const std::string& isRewarded) {
    TagEvent("Rate_Us", {{"attempts", Text(attempts)}, {"is_rewarded", isRewarded}});
}

void Localytics::Log_SkinChange(int skinId) { TagEvent("Skin_Changed", {{"skin_id", Text(skinId)}}); }

// Achievements and daily quests share one event and are told apart only by the type attribute;
// Log_OnClaimAchievement uses the same two words.
void Localytics::Log_AchievementComplete(const std::string& achieveName, int requirement, bool isAchievement) {
    TagEvent("Complete_Achievement", {{"achieve_name", achieveName},
                                      {"requirement", Text(requirement)},
                                      {"type", isAchievement ? "Achievement" : "Daily quest"}});
}

// "calim" is the event's own spelling.
void Localytics::Log_OnClaimAchievement(int num, bool isAchievement) {
    TagEvent("Claim_Achievement", {{"calim_reward_num", Text(num)}, {"type", isAchievement ? "Achievement" : "Daily quest"}});
}

void Localytics::Log_SkinUnlocked(int skinId) {
    // Skin 0 is never reported as unlocked, though Log_SkinChange does report a change to it.
    if (skinId == 0) return;
    TagEvent("Skin_Unlocked", {{"skin_id", Text(skinId)}});
}

void Localytics::Log_CurrencyPurchase(int id, const std::string& type, const std::string& state, int value) {
    TagEvent("Soft_Currency_Purchase", {{"item_id", Text(id)}, {"type", type}, {"state", state}, {"value", Text(value)}});
}

void Localytics::Log_SelectLevel(int level) {
    // The current level is read from the save at the call, so a level saved just before would be
    // reported as the current one.
    TagEvent("Select_Level", {{"current_level", Text(SavedInt("User_Level", 1))}, {"selected_level", Text(level)}});
}
