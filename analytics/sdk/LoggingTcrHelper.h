#pragma once

#include "ads/manager/AdsEvents.h"
#include "analytics/sdk/LoggingEventConfig.h"
#include "engine/time/DateTime.h"
#include "framework/core/Singleton.h"

#include <optional>
#include <string>

namespace Larkspan {

// The milestone forwarder: the app launch, level and tutorial milestones and the N-th completed
// rewarded video to the analytics SDK (and to the attribution SDK where a remote switch allows),
// ads without fill to the analytics client, and the date of the first launch.
class LoggingTcrHelperBase {
public:
    static constexpr const char* TAG = "LoggingTcr";
    static constexpr const char* HAD_LOG_FIRST_N_RV = "HadLogFirstNRv";

    virtual ~LoggingTcrHelperBase() = default;

    // Whole days since the first launch, plus 1: the first day is day 1.
    virtual int DayOfPlaying();
    // The stored first launch; else an older text form read invariantly (a text that does not
    // read is logged and ignored); else now, recorded.
    virtual engine::DateTime FirstLaunchDate();
    virtual void Initialize() {}
    virtual void Init();
    virtual engine::DateTime RecordFirstLaunchTime();
    virtual void OnAds(OnAdsEvent& eventData);
    virtual void OnAdsNoFill(OnAdsNoFillEvent& eventData);
    virtual void LogAppLaunch();
    virtual void LogTutorialComplete();
    virtual void LogLevelComplete(int completedLevel);
    virtual void LogBannerNoFill(const std::string& trigger);
    virtual void LogInterstitialNoFill(const std::string& trigger);
    virtual void LogRvNoFill(const std::string& trigger);

    int RvCount() const;
    // The older form "2021-03-04 10_20_30" as a date; none when it does not read.
    static std::optional<engine::DateTime> ParseLegacyFirstLaunch(const std::string& text);

private:
    bool Switch(const char* key);
    void LogNoFill(const char* switchKey, const char* type, const std::string& trigger);
};

class LoggingTcrHelper : public LoggingTcrHelperBase, public Singleton<LoggingTcrHelper> {
public:
    void Initialize() override {}
    void Init() override { LoggingTcrHelperBase::Init(); }
};

}  // namespace Larkspan
