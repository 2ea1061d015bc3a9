/*
 * Keeps the daily mark and the completed flag in the save store and runs the challenge itself.
 * Creation settles which challenge day it is, and start-up then loads the remote tuning.
 * StartDailyChallenge asks for a video, whose success picks a level and one of two modes. In the
 * timed mode startTimer and onUpdate hand the countdown back and forth: each raised flag becomes
 * one routine that waits a second, lowers timer, applies flips and speed, and raises the flag
 * again. StopDailyChallenge ends either mode and hands the result to the game.
 */
#include "game/meta/DailyChallengeManager.h"

#include "ads/manager/AdsManager.h"
#include "analytics/localytics/Localytics.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/random/Random.h"
#include "framework/core/EventCenter.h"
#include "framework/flight/FlightHelper.h"
#include "framework/core/LsDebug.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/GameEvents.h"
#include "game/widgets/ScreenParts.h"
#include "online/server/ServerTimeHelper.h"
#include "plugins/localization/LocalizationHelper.h"

#include <algorithm>
#include <cmath>
#include <exception>

using Larkspan::FlightHelper;
using Larkspan::LsDebug;
using Larkspan::SaveDataHelper;
using Larkspan::ServerTimeHelper;

namespace {

DailyChallengeManager* s_Instance = nullptr;
engine::ResetOnTestReset s_Reset{"DailyChallengeManager", [] { s_Instance = nullptr; }};

constexpr const char* CONFIG_TABLE = "GameConfig";

// The daily mark is both set and compared through this one clock, so the two sides cannot drift
// apart.
engine::DateTime Now() { return ServerTimeHelper::Instance().LocalDateTime(); }

using ScreenParts::SetText;

std::string TwoDigits(int value) { return (value <= 9 ? "0" : "") + std::to_string(value); }

// A remote value that divides the clock: below 1 it would divide by zero or never match.
int AtLeastOne(const char* key, int value) {
    if (value >= 1) return value;
    LsDebug::LogWarningFormat(DailyChallengeManager::TAG, "{0} = {1} is below 1; 1 is used", key, value);
    return 1;
}

}  // namespace

// A missing flag reads as not completed, so a fresh save has its challenge open.
bool DailyChallengeManager::IsDailyChallengeCompleted() {
    return SaveDataHelper::Instance().GetBool(COMPLETED_KEY, false);
}

void DailyChallengeManager::SetIsDailyChallengeCompleted(bool value) {
    SaveDataHelper::Instance().SetBool(COMPLETED_KEY, value);
}

engine::DateTime DailyChallengeManager::NextDailyChallengeStart() {
    const std::string text = SaveDataHelper::Instance().GetString(NEXT_CHALLENGE_START_KEY, "");
    auto parsed = engine::DateTime::parse(text);
    if (parsed) return parsed.value();
    // The earliest date opens a new challenge day; a damaged text says so rather than passing as one.
    if (!text.empty()) LsDebug::LogWarning(TAG, "NextChallengeStart '" + text.substr(0, 64) + "' is no date; a new day opens");
    return engine::DateTime();
}

// The text must stay readable for DateTime::parse in NextDailyChallengeStart; a form it rejects
// would count as the earliest date and open a new day at each check.
void DailyChallengeManager::SetNextDailyChallengeStart(const engine::DateTime& value) {
    SaveDataHelper::Instance().SetString(NEXT_CHALLENGE_START_KEY, value.toString());
}

bool DailyChallengeManager::CheckChallengeEnable() {
    // The remote value must be exactly 1. A missing entry gives 0 and keeps the challenge off.
    if (FlightHelper::GetValue<int>("EnableFeatures", "enableDailyChallenge", "value", 0) != 1) return false;
    try {
        // Once the mark has passed, the completed flag belongs to an earlier day and is ignored.
        // Before the mark, the flag alone decides.
        if (Now() >= NextDailyChallengeStart()) return true;
        return !IsDailyChallengeCompleted();
    } catch (const std::exception&) {
        return false;
    }
}

// Challenge days change at 05:00. At 04:59 the mark becomes 05:00 of the same date; from 05:00 on,
// hour() is above 4 and the mark becomes 05:00 of the next date. If the date arithmetic fails, the
// plain day is used instead.
void DailyChallengeManager::CheckNextChallenge() {
    engine::DateTime day = Now().date();
    if (Now().hour() > 4) day = day.plusDays(1).value_or(day);
    SetNextDailyChallengeStart(day.plus(engine::TimeSpan::fromTicks(5 * engine::TimeSpan::TicksPerHour)).value_or(day));
    SetIsDailyChallengeCompleted(false);
}

// A challenge completed before the mark makes the check false, which keeps its completed flag. In
// the other enabled cases the flag is cleared and the mark set anew, which changes nothing for a
// day still open.
void DailyChallengeManager::RollOverCheck() {
    if (CheckChallengeEnable()) CheckNextChallenge();
}

// Minutes are not carried into hours: 75 gives "01:15" and 3600 gives "60:00".
std::string DailyChallengeManager::TimerMinuteConverter(int seconds) {
    return TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60);
}

DailyChallengeManager* DailyChallengeManager::instance() { return s_Instance; }

void DailyChallengeManager::onCreate() {
    s_Instance = this;
    // The check reads only saved and remote state, so it may run after this scene is gone.
    if (!ServerTimeHelper::Instance().IsServerTimeSynced())
        ServerTimeHelper::Instance().GetServerTime(&DailyChallengeManager::RollOverCheck);
    else
        RollOverCheck();
}

void DailyChallengeManager::onDestroy() {
    // Nothing may reach a destroyed manager; the next scene's one takes the place.
    if (s_Instance == this) s_Instance = nullptr;
}

void DailyChallengeManager::onStart() { ReadRemoteSettings(); }

void DailyChallengeManager::ReadRemoteSettings() {
    try {
        randomRotateThreshold = FlightHelper::GetValue<int>(CONFIG_TABLE, "challengeRotateThreshold", "value", 100);
        speedMultiplier = FlightHelper::GetValue<float>(CONFIG_TABLE, "challengeSpeedMultiplier", "value", 2.0f);
        // NaN fails every comparison, so the range tests alone would let it through; isfinite has
        // to catch it.
        if (!std::isfinite(speedMultiplier) || speedMultiplier <= 0 || speedMultiplier > MAX_SPEED_MULTIPLIER) {
            LsDebug::LogWarningFormat(TAG, "challengeSpeedMultiplier {0} is not a number in (0, {1}]; 2 is used", speedMultiplier,
                                      MAX_SPEED_MULTIPLIER);
            speedMultiplier = 2.0f;
        }
        timeLimit = AtLeastOne("challengeTimeLimit",
                               FlightHelper::GetValue<int>(CONFIG_TABLE, "challengeTimeLimit", "value", 60));
        randomRotateStartTimer = FlightHelper::GetValue<int>(CONFIG_TABLE, "challengeRotateStartTimer", "value", 20);
        randomRotateTimeInterval = AtLeastOne(
            "challengeRotateTimeInterval", FlightHelper::GetValue<int>(CONFIG_TABLE, "challengeRotateTimeInterval", "value", 5));
        DailyChallengeMode = FlightHelper::GetValue<int>(CONFIG_TABLE, "DailyChallengeMode", "value", 0);
        rotateWarningText = Larkspan::LocalizationHelper::GetText("RotateWarning");
    } catch (const std::exception&) {
        // Values read so far stay; the rest keep their initial ones.
    }
}

void DailyChallengeManager::StartDailyChallenge() {
    // Posted before the video is requested, so the mission counts the attempt whatever the video's
    // outcome.
    Larkspan::EventCenter::PostEvent(DailyMissionProgressUpdatedEvent(DailyMissionType::PlayDailyChallenge, 1));
    if (game) game->ClearArmedInvincibility();
    Larkspan::EventCenter::PostEvent<OnRvGameRequestEvent>();
    AdsManager* ads = AdsManager::instance();
    if (!ads) {
        LsDebug::LogWarningFormat(TAG, "no ads manager; the challenge does not start");
        return Larkspan::EventCenter::PostEvent<OnRvGameRVCloseEvent>();
    }
    DailyChallengeManager* self = this;
    ads->ShowRV(
        "daily_challenge",
        [self](bool success) {
            // The video can outlast the scene. The captured pointer is only compared with the
            // current instance before use, never followed when the manager is gone.
            if (success && s_Instance == self) self->StartCurrentDailyChallengeMode();
        },
        [] { Larkspan::EventCenter::PostEvent<OnRvGameRVCloseEvent>(); });
}

void DailyChallengeManager::StartCurrentDailyChallengeMode() {
    if (!game) return;
    const int count = game->ChallengeLevelCount();
    int challengeId = 0;
    // Without levels the id stays 0, and GetChallengeLevel may then return none, which
    // SetChallengeLevel is passed as it is.
    if (count > 0) {
        challengeId = engine::Random::range(0, count);
    }
    Level* level = game->GetChallengeLevel(challengeId);
    SaveDataHelper::Instance().SetInt(LAST_CHALLENGE_LEVEL_KEY, challengeId);
    if (DailyChallengeMode == 1)
        StartColorChallenge(level, challengeId);
    else
        StartDefaultChallenge(level, challengeId);
}

// Needs game to be set, which StartCurrentDailyChallengeMode checks. The flags, clock and base
// speed are set before SetChallengeLevel because that call starts the game at once.
void DailyChallengeManager::StartDefaultChallenge(Level* level, int challengeId) {
    startTimer = true;
    runEnded = false;
    game->SetIsDailyChallenge(true);
    timer = timeLimit;
    SetTimerText(TimerMinuteConverter(timer));
    SetText(ProgressText, "0%");
    game->SetSpeedMultiplier(1.0f);
    game->SetChallengeLevel(level, challengeId);
    ScreenParts::SetShownOf(ProgressText, true);
    ScreenParts::SetShownOf(TimerText, true);
    game->HideWarningPanel();
}

// Without startTimer no countdown routine begins, so neither timed flips nor speed-ups happen;
// onUpdate still refreshes the progress because the mode is 1. Like the timed start, it needs game
// to be set.
void DailyChallengeManager::StartColorChallenge(Level* level, int challengeId) {
    startTimer = false;
    runEnded = false;
    game->SetIsDailyChallenge(true);
    SetText(ProgressText, "0%");
    game->SetChallengeLevel(level, challengeId);
    ScreenParts::SetShownOf(ProgressText, true);
    ScreenParts::SetShownOf(TimerText, false);
    game->HideWarningPanel();
}

void DailyChallengeManager::SetTimerText(const std::string& text) {
    timerInMinute = text;
    SetText(TimerText, text);
}

void DailyChallengeManager::onUpdate() {
    if (startTimer) {
        // Lowered before the routine starts, so one request gives one routine; the routine raises
        // it again only after its second has passed.
        startTimer = false;
        startRoutine(ChallengeTimer());
    }
    if (!game || !game->CurrentPlatformIndex()) return;
    if (timer > 0) RandomRotateChecker();
    if (timer > 0 || DailyChallengeMode == 1) SetText(ProgressText, ProgressUpdater());
}

engine::Routine DailyChallengeManager::ChallengeTimer() {
    co_await engine::waitSeconds(1.0);
    // Tested after the wait, since the run may have been won or lost during that second.
    if (runEnded) co_return;
    // Lowered first, so that the flip and speed steps below judge the new second.
    timer -= 1;
    RandomRotate();
    SpeedMultiplierIncrease();
    if (timer <= 0) {
        timer = 0;
        startTimer = false;
        SetText(TimerText, "0");
        if (game) game->DisableControl();
        StopDailyChallenge(false);
    } else {
        startTimer = true;
    }
    SetTimerText(TimerMinuteConverter(timer));
}

// The index falls as the ball advances. With 40 rings and index 10 the result is (40 - 10) / 40,
// or "75%"; fractions are cut off, so 2 of 3 rings give "66%".
std::string DailyChallengeManager::ProgressUpdater() {
    const int count = game ? game->TotalPlatformsCount() : 0;
    const std::optional<int> index = game ? game->CurrentPlatformIndex() : std::nullopt;
    if (count <= 0 || !index) return "0%";
    const float p = static_cast<float>(count - *index) / static_cast<float>(count) * 100.0f;
    return std::to_string(static_cast<int>(p)) + "%";
}

void DailyChallengeManager::ShowRotateWarning() {
    if (game) game->ShowWarningText(rotateWarningText, engine::Color{1, 0, 0, 1}, 0.085f, 4);
}

// Makes the first flip, then latches startRandomRotate so that RandomRotate takes over. With a
// limit of 60 and a start at 20, the warning comes at timer 42 (elapsed 18) and the flip at timer
// 40. Enough rings passed can bring the flip earlier, without that warning.
void DailyChallengeManager::RandomRotateChecker() {
    if (startRandomRotate || !game) return;
    const int elapsed = timeLimit - timer;
    if (elapsed == randomRotateStartTimer - WARNING_TIME_BEFORE_ROTATE) ShowRotateWarning();
    const std::optional<int> index = game->CurrentPlatformIndex();
    const float climbed = static_cast<float>(game->TotalPlatformsCount() - index.value_or(0));
    if (climbed >= static_cast<float>(randomRotateThreshold) || elapsed >= randomRotateStartTimer) {
        startRandomRotate = true;
        game->ChangeRotateDirection();
    }
}

// With an interval of 5, timer 37 leaves 2 and warns, and timer 35 leaves 0 and flips. Timer 2 is
// left out because its flip would fall on 0, when the run is over. Intervals of 1 or 2 never leave
// 2, so those flips come unannounced.
void DailyChallengeManager::RandomRotate() {
    if (!startRandomRotate || timer <= 0 || !game) return;
    const int interval = std::max(1, randomRotateTimeInterval);
    if (timer != WARNING_TIME_BEFORE_ROTATE && timer % interval == WARNING_TIME_BEFORE_ROTATE) ShowRotateWarning();
    if (timer > 0 && timer % interval == 0) game->ChangeRotateDirection();
}

// Grows with the elapsed share of the limit and is capped at speedMultiplier. With 2 and a limit
// of 60, timer 45 gives 1 + 2 * 15 / 60 = 1.5, and timer 30 reaches the cap of 2, which then holds
// to the end.
void DailyChallengeManager::SpeedMultiplierIncrease() {
    const int interval = std::max(1, randomRotateTimeInterval);
    if (timer <= 0 || timer % interval != 0 || timeLimit <= 0 || !game) return;
    const float factor = 1.0f + speedMultiplier * static_cast<float>(timeLimit - timer) / static_cast<float>(timeLimit);
    game->SetSpeedMultiplier(std::min(speedMultiplier, factor));
}

void DailyChallengeManager::StopDailyChallenge(bool isWin) {
    Localytics::Log_GameComplete(isWin);
    runEnded = true;
    startTimer = false;
    startRandomRotate = false;
    if (game) game->HideWarningText();
    ScreenParts::SetShownOf(TimerText, false);
    ScreenParts::SetShownOf(ProgressText, false);
    std::string progress = "100%";
    // A lost run reports the percentage last shown to the player; it is computed afresh only when
    // the label is gone.
    if (!isWin) progress = ProgressText.get() ? ProgressText.get()->text() : ProgressUpdater();
    if (game) game->ShowChallengeResult(TimerMinuteConverter(timer), progress);
}
