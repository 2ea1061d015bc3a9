/*
 * Drives the session analytics from the engine's lifecycle callbacks. onCreate takes the time
 * marks, onStart reports a first launch and counts the session, and a short routine then sends the
 * launch event and sets isMultiTask. That flag opens the resume branch of onPause, where each
 * return restarts startTime and counts a further session.
 */
#include "analytics/lifecycle/ApplicationUserDetect.h"

#include "analytics/halcyon/HalcyonHelper.h"
#include "analytics/localytics/Localytics.h"
#include "engine/loop/Time.h"
#include "engine/text/Number.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "online/cloudsave/GoogleCloudSaveManager.h"

#include <cmath>
#include <limits>

using Larkspan::SaveDataHelper;

namespace {

// The game's save model counts sessions under this key.
void CountSession() {
    SaveDataHelper& store = SaveDataHelper::Instance();
    // A count saved at the int maximum stays there rather than wrapping.
    store.SetInt("Session_Count", engine::checkedAdd(store.GetInt("Session_Count", 0), 1).value_or(std::numeric_limits<int>::max()));
}

}  // namespace

void ApplicationUserDetect::onCreate() {
    // The object must outlive scene changes, or the later pause and quit callbacks would be lost
    // with its scene.
    engine::Object::dontDestroyOnLoad(&sceneObject());
    startDateTime = engine::DateTime::now();
    startTime = static_cast<float>(engine::Time::time());
}

void ApplicationUserDetect::onStart() {
    SaveDataHelper& store = SaveDataHelper::Instance();
    Larkspan::HalcyonHelper::Instance().SetCustomDimension(
        engine::enumText(Localytics::customDimesion::Game_Count), engine::Value(std::to_string(store.GetInt("Game_Count", 0))));
    if (Larkspan::GlobalContext::IsFirstLaunch()) {
        Localytics::Log_FirstLaunch();
        // The end-of-game events work out day_of_playing from this saved time; without it they
        // take the present moment and report day 1.
        store.SetDateTime("First_Launch_Time", engine::DateTime::now());
    }
    // Counted before the delayed launch event, so App_Launch already includes this session, while
    // First_Launch above still carries the count from before it.
    CountSession();
    startRoutine(DelayProcess(LAUNCH_EVENT_DELAY));
    if (!store.GetBool("AskNotificationPermission", false)) store.SetBool("AskNotificationPermission", true);
}

engine::Routine ApplicationUserDetect::DelayProcess(float time) {
    float timer = 0;
    // Ends on the first frame at or past the limit: with a limit of 0.2 and frames of 0.08 s it
    // sends after three frames, at 0.24 s.
    while (timer < time) {
        co_await engine::nextFrame();
        timer += engine::Time::deltaTime();
    }
    SendEvent();
}

void ApplicationUserDetect::SendEvent() {
    isMultiTask = true;
    // Measured from onCreate, so the routine's own wait is part of the reported launch time.
    double since = (engine::DateTime::now() - startDateTime).totalSeconds();
    Localytics::Log_AppLaunch("App Launch", static_cast<float>(since));
}

void ApplicationUserDetect::onPause(bool paused) {
    if (paused) {
        sessionTime = static_cast<float>(engine::Time::time());
        // Whole seconds, cut rather than rounded: a start at 12.3 and a pause at 75.9 give 63.
        Localytics::Log_AppExit("Multitask", static_cast<int>(std::trunc(sessionTime - startTime)));
        return;
    }
    // A pause before the launch event went out is not a session of its own.
    if (!isMultiTask) return;
    // Restarted so that the next pause reports only the time since this return, not since the
    // launch.
    startTime = static_cast<float>(engine::Time::time());
    CountSession();
    Localytics::Log_AppLaunch("Multitask", 0);
}

void ApplicationUserDetect::onQuit() {
    Localytics::Log_AppExit("Quit", static_cast<int>(std::trunc(sessionTime - startTime)));
    Larkspan::GoogleCloudSaveManager::Instance().UploadCloudSave(0);
}
