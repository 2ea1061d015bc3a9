/*
 * Turns per-frame timings and memory readings into one periodic analytics event. Run calls
 * MoveNext once a frame, which feeds two histograms and a frozen-frame count; when the elapsed
 * time passes the interval, SendEvent aggregates the histograms into plain members. The event's
 * attributes are getters over those members, so the aggregation has to come before the logging.
 */
#include "analytics/vireo/PerfEventBatcher.h"

#include <cmath>
#include <optional>

#include "analytics/vireo/HalcyonCloud.h"
#include "engine/loop/Time.h"
#include "mantle/Runtime/RuntimeSamplers.h"
#include "mantle/Static/DeviceSpy.h"

namespace Larkspan::Vireo {

namespace {

// A count of zero or less cannot divide the interval, so the whole interval becomes one period. An
// interval of 600,000,000 ticks (60 s) with 30 periods gives 20,000,000 ticks, or 2 s.
Mantle::TimeInterval SamplePeriod(Mantle::TimeInterval interval, int32_t periods) {
    return Mantle::TimeInterval(periods > 0 ? interval.SystemTicks() / periods : interval.SystemTicks());
}

}  // namespace

PerfEventBatcher::PerfEventBatcher(Mantle::TimeInterval interval, int32_t periodsPerInterval)
    : m_Interval(interval),
      m_FPSSamples(SamplePeriod(interval, periodsPerInterval), periodsPerInterval + 1),
      m_RAMSamples(SamplePeriod(interval, periodsPerInterval), periodsPerInterval + 1) {}

std::shared_ptr<PerfEventBatcher> PerfEventBatcher::Make(Mantle::TimeInterval interval, int32_t periodsPerInterval) {
    std::shared_ptr<PerfEventBatcher> batcher(new PerfEventBatcher(interval, periodsPerInterval));
    // BuildEvent takes weak_from_this, which is empty until a shared_ptr owns the object, so it
    // runs here and not in the constructor.
    batcher->BuildEvent();
    return batcher;
}

void PerfEventBatcher::BuildEvent() {
    // The template outlives the batcher: its values read a batcher that is gone as none.
    std::weak_ptr<PerfEventBatcher> weak = weak_from_this();
    auto of = [weak](auto read) {
        return Getter([weak, read]() -> JsonValue {
            auto self = weak.lock();
            return self ? JsonValue(read(*self)) : JsonValue();
        });
    };
    // A getter that gives none leaves its key out of the log, since Schema::Evaluate refuses none,
    // while one that gives false is written as false.
    auto none = [] { return Getter([] { return JsonValue(); }); };
    auto no = [] { return Getter([] { return JsonValue(false); }); };
    m_Event = HalcyonCloud::BuildEvent(EventName, std::nullopt)
                  .Attribute("recent_average_fps", of([](const PerfEventBatcher& b) { return b.RecentAverageFPS(); }))
                  .Attribute("recent_average_ram", of([](const PerfEventBatcher& b) { return b.RecentAverageRAM(); }))
                  .Attribute("recent_min_fps", of([](const PerfEventBatcher& b) { return b.RecentMinFPS(); }))
                  .Attribute("recent_max_ram", of([](const PerfEventBatcher& b) { return b.RecentMaxRAM(); }))
                  .Attribute("recent_slow_frames", of([](const PerfEventBatcher& b) { return b.RecentSlowFrames(); }))
                  .Attribute("recent_frozen_frames", of([](const PerfEventBatcher& b) { return b.RecentFrozenFrames(); }))
                  .Attribute("current_menu", none())
                  .Attribute("flights_download_time", none())
                  .Attribute("ads_init_time", none())
                  .Attribute("liveops_download_time", none())
                  .Attribute("int_ready", none())
                  .Attribute("rv_ready", none())
                  .Attribute("recent_int_ad", no())
                  .Attribute("recent_rv_ad", no());
    m_Event.SetAsTemplate();
}

int32_t PerfEventBatcher::RecentSlowFrames() const { return Mantle::RuntimeSamplers::CountRecentSlowFrames(); }

engine::Routine PerfEventBatcher::Run(std::shared_ptr<PerfEventBatcher> batcher) {
    while (batcher->MoveNext()) co_await engine::nextFrame();
}

bool PerfEventBatcher::MoveNext() {
    if (engine::Time::frameCount() > 1) {
        CollectFrame();
        // Both counters restart even when SendEvent had no samples and logged nothing. Time past
        // the interval is not carried over: with 60 s, an elapsed 60.01 s restarts at zero.
        if (m_Elapsed > m_Interval) {
            SendEvent();
            m_FrozenFrames = 0;
            m_Elapsed = Mantle::TimeInterval::Zero;
        }
    }
    // Read after the work, so the frame in which the client turns inactive is still sampled.
    return HalcyonCloud::IsActive();
}

void PerfEventBatcher::Reset() {
    m_Elapsed = Mantle::TimeInterval::Zero;
    m_FrozenFrames = 0;
}

void PerfEventBatcher::CollectFrame() { CollectFrame(engine::Time::unscaledDeltaTime()); }

void PerfEventBatcher::CollectFrame(float dt) {
    if (dt > FROZEN_FRAME_SECONDS) ++m_FrozenFrames;
    const float seconds = static_cast<float>(m_Elapsed.WithSystemTicks().Seconds()) + dt;
    // Elapsed time is kept in ticks of 100 ns: 0.016 s becomes 160,000. A value that is not finite
    // or is close to the int64 limit restarts the count at zero, because casting it would be
    // undefined.
    const double ticks = std::round(static_cast<double>(seconds) / 1e-7);
    m_Elapsed = Mantle::TimeInterval(std::isfinite(ticks) && std::fabs(ticks) < 9.2e18 ? static_cast<int64_t>(ticks) : 0);
    // A frame of no length has no rate.
    if (dt > 0) m_FPSSamples.SampleValue(1.0f / dt);
    m_RAMSamples.SampleValue(Mantle::DeviceSpy::CurrentRAM());
}

void PerfEventBatcher::SendEvent() {
    // Aggregating fills the members that the event's getters read, so LogNow comes last.
    if (m_FPSSamples.AggregateSamples(m_FPSMean, m_FPSStdev, m_FPSMin, m_FPSMax) < 1) return;
    if (m_RAMSamples.AggregateSamples(m_RAMMean, m_RAMStdev, m_RAMMin, m_RAMMax) < 1) return;
    m_Event.LogNow();
}

}  // namespace Larkspan::Vireo
