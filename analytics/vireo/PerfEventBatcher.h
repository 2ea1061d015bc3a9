#pragma once

#include <cstdint>
#include <memory>

#include "analytics/vireo/EventBuilder.h"
#include "engine/routine/Routine.h"
#include "mantle/Runtime/Histogram.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Vireo {

// Samples the frame rate and the memory in use every frame and logs "Batched_Perf" once per
// interval with the recent averages, extremes and the counts of slow and frozen frames.
class PerfEventBatcher : public std::enable_shared_from_this<PerfEventBatcher> {
public:
    static constexpr const char* EventName = "Batched_Perf";
    static constexpr float FROZEN_FRAME_SECONDS = 0.69f;

    static std::shared_ptr<PerfEventBatcher> Make(Mantle::TimeInterval interval, int32_t periodsPerInterval);
    // The routine the shared runner steps once per frame while the client's asset is active.
    static engine::Routine Run(std::shared_ptr<PerfEventBatcher> batcher);

    // One frame's step: true while it should go on.
    bool MoveNext();
    void Reset();
    void CollectFrame();
    void CollectFrame(float dt);
    void SendEvent();

    float RecentAverageFPS() const { return m_FPSMean; }
    float RecentAverageRAM() const { return m_RAMMean; }
    float RecentMinFPS() const { return m_FPSMin; }
    float RecentMaxRAM() const { return m_RAMMax; }
    int32_t RecentSlowFrames() const;
    int32_t RecentFrozenFrames() const { return m_FrozenFrames; }
    Mantle::TimeInterval Elapsed() const { return m_Elapsed; }
    Mantle::TimeInterval Interval() const { return m_Interval; }
    const EventBuilder& Event() const { return m_Event; }

private:
    PerfEventBatcher(Mantle::TimeInterval interval, int32_t periodsPerInterval);
    void BuildEvent();

    EventBuilder m_Event;
    Mantle::TimeInterval m_Interval;
    Mantle::TimeInterval m_Elapsed;
    Mantle::Histogram m_FPSSamples;
    Mantle::Histogram m_RAMSamples;
    float m_FPSMean = 0, m_FPSStdev = 0, m_FPSMin = 0, m_FPSMax = 0;
    float m_RAMMean = 0, m_RAMStdev = 0, m_RAMMin = 0, m_RAMMax = 0;
    int32_t m_FrozenFrames = 0;
};

}  // namespace Larkspan::Vireo
