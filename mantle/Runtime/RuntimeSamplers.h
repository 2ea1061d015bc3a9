#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/profiler/Profiler.h"
#include "mantle/Abstract/AssetSingleton.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Mantle {

enum class DurationPolicy : std::int32_t {
    // Durations leave out the time the app spent in the background.
    IgnoreMultitask = 0,
    // Plain wall-clock durations.
    IncludeMultitask = 1,
    Default = 0,
};

// Reads one profiler counter in short batches separated by rests: a batch of BatchSize frame
// samples becomes one value (their count-weighted mean), and the values are summed up into a
// mean, extremes and a spread. The shared runner steps it: MoveNext answers whether it goes on,
// Current is the rest to wait out before the next step.
class CoarseSampler {
public:
    enum class EnableLevel : std::int32_t { Disabled = 0, Editor = 1, DebugBuild = 2, ReleaseBuild = 3 };

    static constexpr std::int32_t DEFAULT_BATCH_SIZE = 3;
    static constexpr double DEFAULT_REST_SECONDS = 5.0;
    static constexpr EnableLevel DEFAULT_ENABLE_LVL = EnableLevel::DebugBuild;

    std::string Category;
    // The profiler's counter name, and the sampler's key.
    std::string Stat;
    // Samples per batch, and the recorder's capacity.
    std::int32_t BatchSize = DEFAULT_BATCH_SIZE;
    TimeInterval RestInterval = TimeInterval::OfSeconds(DEFAULT_REST_SECONDS);
    // The lowest kind of build that runs it.
    EnableLevel EnabledIn = DEFAULT_ENABLE_LVL;

    CoarseSampler() = default;
    CoarseSampler(std::string category, std::string stat);
    CoarseSampler(const CoarseSampler&) = delete;
    CoarseSampler& operator=(const CoarseSampler&) = delete;
    ~CoarseSampler() { Dispose(); }

    // A new sampler on every call. Values in bytes, but GC.Collect's in its own unit.
    static std::shared_ptr<CoarseSampler> SystemRAM();
    static std::shared_ptr<CoarseSampler> ManagedRAM();
    static std::shared_ptr<CoarseSampler> ManagedGCTime();

    // Opens the recorder (running) and takes the first step; false when the sampler cannot run
    // in this build or its settings are unusable.
    bool Setup();
    bool MoveNext();
    // The rest wait, none without one.
    IntervalWait* Current() { return m_WaitForRest ? &*m_WaitForRest : nullptr; }
    // Unsupported: raises NotSupportedException.
    [[noreturn]] void Reset();
    void ProcessSamples();
    // Each result divided by `div` (1048576 gives MiB).
    void Report(double& max, double& min, double& mean, double& stdev, double div) const;
    void Dispose();
    static bool ShouldSkip(EnableLevel level);

    bool IsReady() const { return m_Min != 0 && m_Max != 0; }
    bool IsSampling() const { return m_Recorder.isRunning(); }
    bool IsResting() const { return IsReady() && m_WaitForRest.has_value(); }
    bool HasSamples() const { return m_Count > 0; }
    double LastSample() const { return m_Last; }
    double Mean() const { return m_Count > 0 ? m_Sum / static_cast<double>(m_Count) : 0; }
    std::int64_t BatchCount() const { return m_Count; }

private:
    engine::ProfilerRecorder m_Recorder;
    double m_Sum = 0;
    // The latest batch value (the running sum while a batch is read).
    double m_Last = 0;
    double m_Deviations = 0;
    double m_Max = 0;
    double m_Min = 0;
    std::int64_t m_Count = 0;
    std::optional<IntervalWait> m_WaitForRest;
};

// Watches the running app from inside: the slow frames of the recent 30 seconds, named timers
// that can leave out background time, and the coarse samplers of memory in use. Everything it
// measures is shared state read through static calls; the one live instance carries the settings
// and switches the per-frame work on (enabled) and off (disabled). Main thread only.
class RuntimeSamplers final : public AssetSingleton<RuntimeSamplers> {
public:
    // A named stopwatch in 100 ns ticks of the system clock's UTC time.
    class MTTimer {
    public:
        void Start(std::int64_t now);
        void Stop(std::int64_t now) { m_Stopt = now; }
        void Resume(std::int64_t now);
        bool IsRunning() const { return m_Stopt < m_Start; }
        TimeInterval GetElapsed(DurationPolicy policy, std::int64_t now) const;
        void OnTaskOut(std::int64_t now);
        void OnTaskIn(std::int64_t now);
        friend bool operator==(const MTTimer&, const MTTimer&) = default;

    private:
        std::int64_t m_Start = 0;
        std::int64_t m_Stopt = 0;
        std::int64_t m_TasktOut = 0;
        std::int64_t m_Taskt = 0;
    };

    static constexpr const char* RECENT_STATS_TIMER = "UpdateRecentStats";

    // --- the asset's settings (read when it is enabled) -------------------------------------
    DurationPolicy m_DefaultDurationPolicy = DurationPolicy::IgnoreMultitask;
    TimeInterval m_RecentStatsInterval = TimeInterval::OfSeconds(30);
    std::shared_ptr<CoarseSampler> m_RAMSampler = CoarseSampler::SystemRAM();
    std::shared_ptr<CoarseSampler> m_ManagedRAMSampler = CoarseSampler::ManagedRAM();
    std::vector<std::shared_ptr<CoarseSampler>> m_AdditionalSamplers;

    // --- timers -----------------------------------------------------------------------------
    // Made and started unless one of that name exists.
    static void CreateTimer(const std::string& identifier);
    // Restarts, making it first when missing.
    static void StartTimer(const std::string& identifier);
    static TimeInterval GetDuration(const std::string& identifier);
    static TimeInterval GetDuration(const std::string& identifier, DurationPolicy policy);
    static TimeInterval StopTimer(const std::string& identifier);
    static TimeInterval StopTimer(const std::string& identifier, DurationPolicy policy);
    // The stopped span does not count.
    static void ResumeTimer(const std::string& identifier);
    static bool IsTimerRunning(const std::string& identifier);
    static void DeleteTimer(const std::string& identifier);
    static void ClearAllTimers();
    static DurationPolicy DefaultDurationPolicy();
    static void DefaultDurationPolicy(DurationPolicy policy);

    // --- the recent frames ------------------------------------------------------------------
    static std::int32_t CountRecentSlowFrames();
    // A fraction from 0 to 1; 0 before any frame was counted.
    static float PercentRecentSlowFrames();
    static std::int32_t CountRecentFrames();
    // (second, frames, slow frames), oldest first.
    struct RecentSecond {
        std::int32_t second = 0;
        std::uint16_t frames = 0;
        std::uint16_t slowFrames = 0;
    };
    static const std::vector<RecentSecond>& RecentSeconds();

    // --- memory samples: whether the sampler has a processed batch ----------------------------
    static bool SampleSystemRAM(float& mebibytes);
    static bool SampleSystemRAM(std::int64_t& bytes);
    static bool SampleManagedRAM(float& mebibytes);
    static bool SampleManagedRAM(std::int64_t& bytes);
    static bool SampleOther(std::string_view stat, double& sample);

    // --- per frame (subscribed while enabled) -------------------------------------------------
    static void UpdateRecentStats();
    static void UpdateSamplers();
    static void OnTaskInOut(bool taskedIn);

    // --- the instance -------------------------------------------------------------------------
    std::vector<std::shared_ptr<CoarseSampler>> AllSamplers() const;
    bool SetupSamplers();
    // One line per ready sampler, stacked up from the bottom of the screen; GUI pass only.
    void DebugDrawOnGUI();
    std::int32_t DoGUILine(CoarseSampler& sampler, std::int32_t line);
    static std::int32_t RunningSamplerCount();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Larkspan::Mantle
