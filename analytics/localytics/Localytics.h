#pragma once

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/time/DateTime.h"
#include "engine/value/EnumNames.h"

#include <deque>
#include <map>
#include <string>

struct OnAdsEventV2;

// The game's front door for analytics: each Log_ operation builds its text attributes, adds the
// player's basic attributes and hands the event to the analytics client's forwarder; a few also
// go to the analytics SDK by name. As a component on a kept object it also samples the frame
// rate for the end-of-game events.
class Localytics : public engine::Component {
public:
    static constexpr bool kCopyable = false;
    // At most this many frame-rate samples, one every six seconds.
    static constexpr std::size_t MAX_FPS_SAMPLES = 10;
    // Spelled so; the names are the dimension names ("Game_Count" becomes "game_count").
    enum class customDimesion { Flight_Number = 0, Game_Count = 1, LiveEvent_RemindMe = 2 };
    using Attributes = std::map<std::string, std::string>;

    // The component that samples the frame rate; none until one is created.
    static Localytics* Instance();
    // The mean of the samples; 0 without any (and without a component).
    float AverageFPS() const;
    // The last samples, oldest first.
    std::deque<float> fpsList;

    // Before the first scene: the dimensions every log carries.
    static void InitCustomDimensions();
    // Once per run: the ad-event logger and the popup-answer listener.
    static void RegisterEvents();

    static void TagEvent(const std::string& eventName, Attributes attributes);
    static Attributes& AddBasicAttributes(Attributes& attributes);

    static void Log_FirstLaunch();
    static void Log_AppLaunch(const std::string& type, float time_sec);
    static void Log_AppExit(const std::string& type, int time_sec);
    static void Log_GameStart();
    // Once per logged start: a second call after one start logs nothing.
    static void Log_GameComplete(bool isWin);
    // The live-event game's end, from Log_GameComplete in live-event mode.
    static void Log_Live_Ops_Game_Complete(bool isWin);
    // Nothing is logged without a current live event or with a task outside the event.
    static void Log_Live_Ops_Step(const std::string& stepState);
    static void Log_LiveEvent_TaskDone(int taskNum);
    static void Log_LiveEvent_RewardClaimed(int taskNum);
    // What the player did with a live-event screen (source: the screen, type: the action).
    static void Log_Live_Event_PopUp(const std::string& source, const std::string& type);
    static void Log_AllAds(OnAdsEventV2& data);
    static void Log_InteractWithPopup(const std::string& playerChoice, const std::string& type, const std::string& reward,
                                      int value, const std::string& source, const std::string& state);
    static void Log_InteractWithMenu(const std::string& buttonName);
    static void Log_UseBooster(bool speed, bool turbo, bool invincible);
    static void Log_BuyBooster(int i);
    static void Log_Share();
    static void Log_RateUs(int attempts, const std::string& isRewarded);
    static void Log_SkinChange(int skinId);
    // A daily mission (or an achievement) completed, and the rewards of some claimed at once.
    static void Log_AchievementComplete(const std::string& achieveName, int requirement, bool isAchievement);
    static void Log_OnClaimAchievement(int num, bool isAchievement);
    static void Log_SkinUnlocked(int skinId);
    static void Log_CurrencyPurchase(int id, const std::string& type, const std::string& state, int value);
    static void Log_SelectLevel(int level);
    static void Log_Cross_Promo(const std::string& state, const std::string& source);

    // When the last game started, and when the player pressed to start it (set by the game).
    static engine::DateTime& gameStartDateTime();
    static engine::DateTime& pressGameStartDateTime();

protected:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    engine::Routine SampleFrameRate();
};

LS_ENUM_NAMES(Localytics::customDimesion, {Localytics::customDimesion::Flight_Number, "Flight_Number"},
              {Localytics::customDimesion::Game_Count, "Game_Count"},
              {Localytics::customDimesion::LiveEvent_RemindMe, "LiveEvent_RemindMe"})
