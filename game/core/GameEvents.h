#pragma once

// The game's event types on the framework's bus (EventCenter): the types without data are the
// event themselves and are never instantiated for delivery; the others carry one posted value.

#include "analytics/localytics/AnalyticsEvents.h"
#include "engine/core/Math.h"
#include "framework/core/IEvent.h"

#include <string>

class Platform;

using Larkspan::IEvent;
using Larkspan::IEventWithData;

enum class DailyMissionType : int {
    CompleteLevels = 0,
    DestroyStacks = 1,
    ComboBoostTimes = 2,
    ReviveTimes = 3,
    PlayLiveEvent = 4,
    PlayDailyChallenge = 5,
};

struct OnGameStartEvent : IEvent {};
struct OnGameEndEvent : IEvent {};
struct OnPopupShowEvent : IEvent {};
struct OnPopupCloseEvent : IEvent {};
struct OnRvGameRequestEvent : IEvent {};
struct OnRvGameRVCloseEvent : IEvent {};
struct OnModelHitGround : IEvent {};
struct OnLiveEventTableUpdated : IEvent {};
struct OnShowWarning : IEvent {};
struct OnCloseWarning : IEvent {};
struct OnSceneLoaderFadeEnd : IEvent {};
struct OnCheckMissionRedDot : IEvent {};
struct OnSkinChangeEvent : IEvent {};
struct LiveEventAddCountEvent : IEvent {};
struct LiveEventEntranceUpdateEvent : IEvent {};
struct OnCheckAchievementandDailyRedDot : IEvent {};
struct CheckWinStreakQuestEvent : IEvent {};
struct CheckComboPassLevelQuestEvent : IEvent {};
struct OnLevelInitializedEvent : IEvent {};
struct OnLevelDestroyedEvent : IEvent {};
struct OnLiveEventInitialize : IEvent {};
struct OnLiveEventPopupUseButtonClicked : IEvent {};
struct OnLoadCloudProgressEvent : IEvent {};
struct OnProgressionSettingsUpdatedEvent : IEvent {};

// The ring the ball has just broken; alive while the post is delivered.
struct OnPlayerDestructPlatform : IEventWithData {
    explicit OnPlayerDestructPlatform(::Platform* platform) : Platform(platform) {}
    ::Platform* Platform;
};

struct OnRingShatter : IEventWithData {
    explicit OnRingShatter(engine::Color color) : ringColor(color) {}
    engine::Color ringColor;
};

struct OnEventItemCollected : IEventWithData {
    explicit OnEventItemCollected(bool canCollect = false) : CanCollect(canCollect) {}
    bool CanCollect;
};

struct DailyMissionProgressUpdatedEvent : IEventWithData {
    explicit DailyMissionProgressUpdatedEvent(DailyMissionType missionType, int missionValue = 1)
        : type(missionType), value(missionValue) {}
    DailyMissionType type;
    int value;
};

struct DailyMissionProgressSetEvent : IEventWithData {
    explicit DailyMissionProgressSetEvent(DailyMissionType missionType, int missionValue = 1)
        : type(missionType), value(missionValue) {}
    DailyMissionType type;
    int value;
};

struct DailyMissionRequirementCheckEvent : IEventWithData {
    explicit DailyMissionRequirementCheckEvent(DailyMissionType missionType, int missionValue = 0)
        : type(missionType), value(missionValue) {}
    DailyMissionType type;
    int value;
};

// Value records: a listener that wants its own copy takes the event by value.
struct CurrencyAmountChangeEvent : IEventWithData {
    int Amount = 0;
    int DeltaAmount = 0;
};

struct CurrencyChangeInGameEvent : IEventWithData {
    int Amount = 0;
};
