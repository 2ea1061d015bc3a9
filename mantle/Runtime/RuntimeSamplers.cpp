/*
 * Measures a running program in three ways: named timers on the UTC clock, a rolling per-second
 * count of frames and slow frames, and samplers that read profiler counters in batches. All three
 * keep their data in one static state behind S(), while the live singleton supplies the settings
 * and the samplers. OnEnable subscribes to focus, update and late update: focus changes feed the
 * timers, updates count frames and late updates step the samplers. OnDisable undoes this, but only
 * for the live instance. The frame count takes its seconds from a timer of its own, so that timer
 * has to exist first.
 */
#include "mantle/Runtime/RuntimeSamplers.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/ProcessRegistry.h"
#include "engine/device/Device.h"
#include "engine/event/Signal.h"
#include "engine/gui/Gui.h"
#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "engine/text/Number.h"
#include "mantle/Objects/ActiveScene.h"
#include "mantle/Runtime/HashMap.h"
#include "mantle/Runtime/RecycledStringBuilder.h"
#include "mantle/Static/DeviceSpy.h"
#include "mantle/Static/MAssert.h"
#include "mantle/Static/MeGUI.h"
#include "mantle/Types/CollectionExceptions.h"

namespace Larkspan::Mantle {

namespace {

constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr double kBytesPerMiB = 1048576.0;

// The wait pointer comes from the sampler's Current() and is not owned here; the shared_ptr beside
// it keeps the sampler alive meanwhile. A null wait means the sampler is stepped on the next pass.
struct RunningSampler {
    IntervalWait* wait = nullptr;
    std::shared_ptr<CoarseSampler> sampler;
};

// The two frame totals are the sums over s_RecentSeconds and must change together with it.
// s_Samplers holds the samplers by stat name, s_RunningSamplers just those whose setup succeeded.
// A callback id of 0 means not subscribed.
struct SamplerState {
    HashMap<std::string, RuntimeSamplers::MTTimer> s_Timers;
    std::int32_t s_RecentStatsSeconds = 30;
    std::vector<RuntimeSamplers::RecentSecond> s_RecentSeconds;
    std::int32_t s_RecentFrameCount = 0;
    std::int32_t s_RecentSlowFrames = 0;
    HashMap<std::string, std::shared_ptr<CoarseSampler>> s_Samplers;
    std::vector<RunningSampler> s_RunningSamplers;
    engine::ScopedConnection focus;
    ActiveScene::CallbackId update = 0;
    ActiveScene::CallbackId lateUpdate = 0;
};

SamplerState& S() {
    static SamplerState s;
    static engine::ResetOnTestReset reset{"Mantle.RuntimeSamplers", [] { s = SamplerState{}; }};
    return s;
}

// The system clock's UTC time in 100 ns ticks.
std::int64_t NowTicks() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(engine::Time::utcNow().time_since_epoch()).count();
}

// The result points into the map, so callers use it at once and do not keep it. FindRef returns a
// reference even for an unknown name, which is why the flag decides.
RuntimeSamplers::MTTimer* FindTimer(const std::string& identifier) {
    bool found = false;
    RuntimeSamplers::MTTimer& timer = S().s_Timers.FindRef(identifier, found);
    return found ? &timer : nullptr;
}

bool IsSamplerValid(const std::shared_ptr<CoarseSampler>& sampler) {
    return sampler && !sampler->Category.empty() && !sampler->Stat.empty() && sampler->BatchSize > 0;
}

// Halves away from zero.
std::int64_t WholeBytes(double v) { return static_cast<std::int64_t>(v >= 0 ? v + 0.5 : v - 0.5); }

// Without a sampler the reading is 0 and the result false. The result, not the number, tells
// whether there is a real sample, since 0 can be a proper reading.
bool SampleOf(const std::shared_ptr<CoarseSampler>& sampler, double& last) {
    last = 0;
    if (!sampler) return false;
    last = sampler->LastSample();
    return sampler->HasSamples();
}

// One of the live instance's samplers; none without an instance.
std::shared_ptr<CoarseSampler> LiveSampler(std::shared_ptr<CoarseSampler> RuntimeSamplers::*which) {
    const RuntimeSamplers* live = RuntimeSamplers::Instance();
    return live ? live->*which : nullptr;
}

// The ids are set to 0 as they are removed, so calling this twice is harmless. OnEnable relies on
// that when it clears old subscriptions before making new ones.
void Unsubscribe(SamplerState& s) {
    s.focus.disconnect();
    if (s.update != 0) ActiveScene::RemoveOnUpdate(std::exchange(s.update, 0));
    if (s.lateUpdate != 0) ActiveScene::RemoveOnLateUpdate(std::exchange(s.lateUpdate, 0));
}

}  // namespace

// --- CoarseSampler ------------------------------------------------------------------------------

CoarseSampler::CoarseSampler(std::string category, std::string stat)
    : Category(std::move(category)), Stat(std::move(stat)) {}

std::shared_ptr<CoarseSampler> CoarseSampler::SystemRAM() {
    auto sampler = std::make_shared<CoarseSampler>(engine::Profiler::kMemoryCategory, engine::Profiler::kSystemUsedMemory);
    sampler->EnabledIn = EnableLevel::ReleaseBuild;
    return sampler;
}

std::shared_ptr<CoarseSampler> CoarseSampler::ManagedRAM() {
    auto sampler = std::make_shared<CoarseSampler>(engine::Profiler::kMemoryCategory, engine::Profiler::kGcReservedMemory);
    sampler->EnabledIn = EnableLevel::DebugBuild;
    return sampler;
}

std::shared_ptr<CoarseSampler> CoarseSampler::ManagedGCTime() {
    auto sampler = std::make_shared<CoarseSampler>(engine::Profiler::kGcCategory, engine::Profiler::kGcCollect);
    // Averages over 60 samples, which takes the batch path in ProcessSamples.
    sampler->BatchSize = 60;
    sampler->EnabledIn = EnableLevel::DebugBuild;
    return sampler;
}

// Works out the lowest level this build admits and skips whatever ranks below it in the enum's
// order. Being in the editor takes precedence over the development flag. Disabled is tested by
// name, so its place in the order does not matter.
bool CoarseSampler::ShouldSkip(EnableLevel level) {
    const engine::AppIdentity& identity = engine::Application::identity();
    EnableLevel lowest = EnableLevel::ReleaseBuild;
    if (identity.platform == engine::Platform::Editor) lowest = EnableLevel::Editor;
    else if (identity.developmentBuild) lowest = EnableLevel::DebugBuild;
    return level == EnableLevel::Disabled || level < lowest;
}

bool CoarseSampler::Setup() {
    if (Category.empty() || Stat.empty() || BatchSize <= 0 || ShouldSkip(EnabledIn)) return false;
    // The old recorder is let go before a new one is opened, so Setup can be called again on the
    // same sampler.
    m_Recorder.release();
    m_Recorder = engine::ProfilerRecorder::open(Category, Stat, BatchSize);
    m_Count = 0;
    m_Deviations = 0;
    m_Sum = 0;
    m_Last = 0;
    // The extremes start at the opposite ends of the range, so the first sample replaces both.
    m_Max = -kMaxDouble;
    m_Min = kMaxDouble;
    const IntervalWait wait = RestInterval.Yield(false);
    // A rest of one frame is kept as no wait at all, because stepping once per late update already
    // gives that pace.
    if (wait.kind() == IntervalWait::Kind::OneFrame) m_WaitForRest.reset();
    else m_WaitForRest = wait;
    return MoveNext();
}

// Alternates between recording and resting. With a BatchSize of 60, one step starts the recorder,
// later steps leave it running until it holds 60 samples, and the step that finds them stops it,
// folds them into the statistics and resets the wait. The first step after the rest starts the
// next batch. False means the sampler is not ready, and UpdateSamplers then drops it.
bool CoarseSampler::MoveNext() {
    if (!IsReady()) return false;
    if (m_Recorder.isRunning()) {
        if (m_Recorder.count() >= BatchSize) {
            m_Recorder.stop();
            ProcessSamples();
            // Emptied after processing, so the next batch does not count these samples again.
            m_Recorder.clear();
            if (m_WaitForRest) m_WaitForRest->Reset();
        }
    } else {
        m_Recorder.start();
    }
    return true;
}

// Starting over goes through Setup, which reopens the recorder and clears the statistics.
void CoarseSampler::Reset() { throw NotSupportedException("CoarseSampler.Reset()"); }

void CoarseSampler::ProcessSamples() {
    double value = 0;
    // A single sample takes the larger of the last finished value and the one still being
    // gathered.
    if (BatchSize == 1) {
        value = static_cast<double>(std::max(m_Recorder.lastValue(), m_Recorder.currentValue()));
    } else {
        m_Last = 0;
        const int n = m_Recorder.count();
        if (n <= 0) return;
        std::int64_t total = 0;
        for (int i = n - 1; i >= 0; --i) {
            const engine::ProfilerSample sample = m_Recorder.sample(i);
            m_Last += static_cast<double>(sample.value);
            total += sample.count;
        }
        // A batch that counted nothing has no average. Returning here avoids dividing by zero and
        // leaves the running statistics as they were.
        if (total == 0) return;
        // The average is per counted event, not per sample: values 6, 0 and 4 with counts 2, 0 and
        // 3 give 10 / 5 = 2.
        value = m_Last / static_cast<double>(total);
    }
    m_Last = value;
    if (value < m_Min) m_Min = value;
    if (value > m_Max) m_Max = value;
    // Taken before m_Count and m_Sum include this value, so it is the distance from the mean of
    // the earlier samples. After a first sample of 10, a second of 14 gives -4; the first one
    // itself gives 0.
    const double dev = m_Count > 0 ? m_Sum / static_cast<double>(m_Count) - value : 0.0;
    m_Count += 1;
    m_Sum += value;
    m_Deviations += dev * std::fabs(dev);
}

// The results are divided by div to change their unit. Samples of 2097152 and 4194304 bytes with a
// div of 1048576 give a mean of 3.
void CoarseSampler::Report(double& max, double& min, double& mean, double& stdev, double div) const {
    if (m_Count > 0) {
        mean = m_Sum / static_cast<double>(m_Count) / div;
        stdev = std::sqrt(std::fabs(m_Deviations / static_cast<double>(m_Count))) / div;
    } else {
        mean = 0;
        stdev = 0;
    }
    // Before any sample m_Max is still the huge negative starting value, so the mean, which is 0
    // then, is reported in place of the extremes.
    if (m_Max > 0) {
        max = m_Max / div;
        min = m_Min / div;
    } else {
        max = min = mean;
    }
}

void CoarseSampler::Dispose() {
    m_Recorder.release();
    // The extremes become plain zeros here; Setup puts their starting values back before the
    // sampler is used again.
    m_Sum = m_Last = m_Deviations = m_Max = m_Min = 0;
    m_Count = 0;
}

// --- MTTimer ------------------------------------------------------------------------------------

void RuntimeSamplers::MTTimer::Start(std::int64_t now) {
    m_Start = now;
    // A stop time of 0 marks the timer as running, so a restart also ends a stop.
    m_Stopt = 0;
    m_Taskt = 0;
}

void RuntimeSamplers::MTTimer::Resume(std::int64_t now) {
    if (IsRunning()) return;
    // Moves the start forward by the length of the pause, so the pause does not count. Started at
    // 100, stopped at 150 and resumed at 400, the start becomes 350, and at 410 the elapsed time
    // is 60: the 50 from before and 10 since.
    m_Start += now - m_Stopt;
    m_Stopt = 0;
}

TimeInterval RuntimeSamplers::MTTimer::GetElapsed(DurationPolicy policy, std::int64_t now) const {
    // A stopped timer is measured to its stop time, so its result no longer depends on now. With
    // IgnoreMultitask the time spent away is taken off: from 1000 to 5000 with 1500 away gives
    // 2500.
    const std::int64_t end = IsRunning() ? now : m_Stopt;
    std::int64_t elapsed = end - m_Start;
    if (policy == DurationPolicy::IgnoreMultitask) elapsed -= m_Taskt;
    return TimeInterval(elapsed);
}

void RuntimeSamplers::MTTimer::OnTaskOut(std::int64_t now) {
    // A stopped timer notes no departure, since its elapsed time is not growing.
    if (IsRunning()) m_TasktOut = now;
}

void RuntimeSamplers::MTTimer::OnTaskIn(std::int64_t now) {
    // Without a recorded departure there is nothing to add. Clearing the mark below keeps a second
    // return from adding the same absence twice.
    if (m_TasktOut <= 0) return;
    m_Taskt += now - m_TasktOut;
    m_TasktOut = 0;
}

// --- timers -------------------------------------------------------------------------------------

void RuntimeSamplers::CreateTimer(const std::string& identifier) {
    // An existing timer keeps its time; StartTimer is the call that restarts one.
    if (FindTimer(identifier)) return;
    MTTimer timer;
    timer.Start(NowTicks());
    S().s_Timers.Map(identifier, timer);
}

void RuntimeSamplers::StartTimer(const std::string& identifier) {
    if (MTTimer* timer = FindTimer(identifier)) timer->Start(NowTicks());
    else CreateTimer(identifier);
}

TimeInterval RuntimeSamplers::GetDuration(const std::string& identifier) {
    return GetDuration(identifier, DefaultDurationPolicy());
}

TimeInterval RuntimeSamplers::GetDuration(const std::string& identifier, DurationPolicy policy) {
    const MTTimer* timer = FindTimer(identifier);
    // An unknown name reads as zero, the same as a timer that has just been started.
    return timer ? timer->GetElapsed(policy, NowTicks()) : TimeInterval::Zero;
}

TimeInterval RuntimeSamplers::StopTimer(const std::string& identifier) {
    return StopTimer(identifier, DefaultDurationPolicy());
}

TimeInterval RuntimeSamplers::StopTimer(const std::string& identifier, DurationPolicy policy) {
    MTTimer* timer = FindTimer(identifier);
    if (!timer) return TimeInterval::Zero;
    // One clock reading serves both the stop and the result, so the duration returned matches the
    // stop time just set.
    const std::int64_t now = NowTicks();
    timer->Stop(now);
    return timer->GetElapsed(policy, now);
}

void RuntimeSamplers::ResumeTimer(const std::string& identifier) {
    if (MTTimer* timer = FindTimer(identifier)) timer->Resume(NowTicks());
}

bool RuntimeSamplers::IsTimerRunning(const std::string& identifier) {
    const MTTimer* timer = FindTimer(identifier);
    return timer && timer->IsRunning();
}

void RuntimeSamplers::DeleteTimer(const std::string& identifier) { S().s_Timers.Unmap(identifier); }

void RuntimeSamplers::ClearAllTimers() { S().s_Timers.Clear(); }

DurationPolicy RuntimeSamplers::DefaultDurationPolicy() {
    const RuntimeSamplers* live = Instance();
    // The policy belongs to the live instance. Without one, reading gives IgnoreMultitask and the
    // setter below has no effect.
    return live ? live->m_DefaultDurationPolicy : DurationPolicy::IgnoreMultitask;
}

void RuntimeSamplers::DefaultDurationPolicy(DurationPolicy policy) {
    if (RuntimeSamplers* live = Instance()) live->m_DefaultDurationPolicy = policy;
}

void RuntimeSamplers::OnTaskInOut(bool taskedIn) {
    auto& timers = S().s_Timers;
    if (timers.Count() == 0) return;
    // The clock is read once, so all timers see the same moment of leaving or returning.
    const std::int64_t now = NowTicks();
    std::vector<std::string> names;
    // Names are gathered first and each timer is then looked up again, so the change lands on the
    // timer stored in the map.
    for (auto [name, timer] : timers) names.push_back(name);
    for (const std::string& name : names) {
        MTTimer* timer = FindTimer(name);
        if (!timer) continue;
        if (taskedIn) timer->OnTaskIn(now);
        else timer->OnTaskOut(now);
    }
}

// --- the recent frames --------------------------------------------------------------------------

std::int32_t RuntimeSamplers::CountRecentSlowFrames() { return S().s_RecentSlowFrames; }

std::int32_t RuntimeSamplers::CountRecentFrames() { return S().s_RecentFrameCount; }

float RuntimeSamplers::PercentRecentSlowFrames() {
    const auto& s = S();
    if (s.s_RecentFrameCount <= 0) return 0;
    // A fraction from 0 to 1 despite the name: 3 slow frames out of 120 give 0.025.
    return static_cast<float>(s.s_RecentSlowFrames) / static_cast<float>(s.s_RecentFrameCount);
}

const std::vector<RuntimeSamplers::RecentSecond>& RuntimeSamplers::RecentSeconds() { return S().s_RecentSeconds; }

void RuntimeSamplers::UpdateRecentStats() {
    auto& s = S();
    // Whole seconds on the module's own timer with time away left out, so a spell in the
    // background does not age the buckets.
    const auto now = static_cast<std::int32_t>(GetDuration(RECENT_STATS_TIMER, DurationPolicy::IgnoreMultitask).Seconds());
    auto& buckets = s.s_RecentSeconds;
    // Buckets are in order of time, so the search runs from the newest back to the first one that
    // is too old, and that one goes together with all before it. With a window of 30 and now at
    // 42, the bucket of second 12 is dropped and that of second 13 stays.
    for (std::size_t k = buckets.size(); k-- > 0;) {
        if (now - buckets[k].second < s.s_RecentStatsSeconds) continue;
        for (std::size_t old = 0; old <= k; ++old) {
            // Taken off the totals before the erase, while the bucket counts can still be read.
            s.s_RecentFrameCount -= buckets[old].frames;
            s.s_RecentSlowFrames -= buckets[old].slowFrames;
        }
        buckets.erase(buckets.begin(), buckets.begin() + static_cast<std::ptrdiff_t>(k + 1));
        break;
    }
    const std::uint16_t slow = DeviceSpy::IsSlowFrame(engine::Time::unscaledDeltaTime()) ? 1 : 0;
    if (!buckets.empty() && buckets.back().second == now) {
        RecentSecond& newest = buckets.back();
        // A second of more frames than a 16-bit count holds (frames run unpaced) counts no more, so
        // the totals stay the sums of the buckets.
        if (newest.frames == std::numeric_limits<std::uint16_t>::max()) return;
        newest.frames += 1;
        newest.slowFrames = static_cast<std::uint16_t>(newest.slowFrames + slow);
    } else {
        // The first frame of a new second opens its own bucket. Seconds without frames get none,
        // so neighbouring buckets may be more than one second apart.
        buckets.push_back({now, 1, slow});
    }
    s.s_RecentFrameCount += 1;
    s.s_RecentSlowFrames += slow;
}

// --- samplers -----------------------------------------------------------------------------------

bool RuntimeSamplers::SampleSystemRAM(float& mebibytes) {
    double last = 0;
    const bool has = SampleOf(LiveSampler(&RuntimeSamplers::m_RAMSampler), last);
    // Converted from bytes to MiB; 0 when there is no live instance or no sampler.
    mebibytes = static_cast<float>(last / kBytesPerMiB);
    return has;
}

bool RuntimeSamplers::SampleSystemRAM(std::int64_t& bytes) {
    double last = 0;
    const bool has = SampleOf(LiveSampler(&RuntimeSamplers::m_RAMSampler), last);
    // Rounded, since the sampler's value may be a batch average with a fraction.
    bytes = WholeBytes(last);
    return has;
}

bool RuntimeSamplers::SampleManagedRAM(float& mebibytes) {
    double last = 0;
    const bool has = SampleOf(LiveSampler(&RuntimeSamplers::m_ManagedRAMSampler), last);
    mebibytes = static_cast<float>(last / kBytesPerMiB);
    return has;
}

bool RuntimeSamplers::SampleManagedRAM(std::int64_t& bytes) {
    double last = 0;
    const bool has = SampleOf(LiveSampler(&RuntimeSamplers::m_ManagedRAMSampler), last);
    bytes = WholeBytes(last);
    return has;
}

bool RuntimeSamplers::SampleOther(std::string_view stat, double& sample) {
    std::shared_ptr<CoarseSampler> sampler;
    // Looks in the map filled by SetupSamplers, so a sampler whose setup was refused is still
    // found here. The result then depends on whether it has samples.
    if (!S().s_Samplers.Find(std::string(stat), sampler)) {
        sample = 0;
        return false;
    }
    return SampleOf(sampler, sample);
}

// The order decides who wins when two samplers share a stat in SetupSamplers, and also the order
// of the lines drawn on screen. Samplers without a category, a stat or a positive batch size are
// left out.
std::vector<std::shared_ptr<CoarseSampler>> RuntimeSamplers::AllSamplers() const {
    std::vector<std::shared_ptr<CoarseSampler>> all;
    if (IsSamplerValid(m_RAMSampler)) all.push_back(m_RAMSampler);
    if (IsSamplerValid(m_ManagedRAMSampler)) all.push_back(m_ManagedRAMSampler);
    for (const auto& sampler : m_AdditionalSamplers)
        if (IsSamplerValid(sampler)) all.push_back(sampler);
    return all;
}

bool RuntimeSamplers::SetupSamplers() {
    auto& s = S();
    s.s_Samplers.Clear();
    s.s_RunningSamplers.clear();
    for (const auto& sampler : AllSamplers()) {
        // A stat can be mapped once: if Map turns the sampler down, it is not set up either, which
        // avoids recording the same stat twice.
        if (!s.s_Samplers.Map(sampler->Stat, sampler, false)) continue;
        if (sampler->Setup()) s.s_RunningSamplers.push_back({sampler->Current(), sampler});
    }
    // Tells OnEnable whether a late-update callback is worth adding.
    return !s.s_RunningSamplers.empty();
}

void RuntimeSamplers::UpdateSamplers() {
    auto& running = S().s_RunningSamplers;
    // Runs backwards so that erasing an entry does not shift those still to be visited.
    for (std::size_t k = running.size(); k-- > 0;) {
        RunningSampler& pair = running[k];
        if (pair.wait && pair.wait->keepWaiting()) continue;
        if (pair.sampler->MoveNext()) {
            // Fetched again after each step, so the next pass waits on what the sampler now asks
            // for.
            pair.wait = pair.sampler->Current();
        } else {
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
}

std::int32_t RuntimeSamplers::RunningSamplerCount() { return static_cast<std::int32_t>(S().s_RunningSamplers.size()); }

void RuntimeSamplers::DebugDrawOnGUI() {
    std::int32_t line = 1;
    // The line number is passed along, so a sampler that is not ready takes up no line.
    for (const auto& sampler : AllSamplers()) line = DoGUILine(*sampler, line);
}

std::int32_t RuntimeSamplers::DoGUILine(CoarseSampler& sampler, std::int32_t line) {
    if (!sampler.IsReady()) return line;
    double max = 0, min = 0, mean = 0, stdev = 0;
    sampler.Report(max, min, mean, stdev, kBytesPerMiB);
    std::string* text = nullptr;
    {
        // The builder starts out holding the stat name. The text is copied to the scratch string
        // before the closing brace, where the handle returns the builder to the pool and the
        // pointer must no longer be used.
        RecycledStringBuilder hired(sampler.Stat, text);
        *text += ": max=";
        *text += engine::formatNumber(max, "F1");
        *text += ", min=";
        *text += engine::formatNumber(min, "F1");
        *text += ", mean=";
        *text += engine::formatNumber(mean, "F1");
        *text += ", stdev=";
        *text += engine::formatNumber(stdev, "F1");
        MeGUI::Scratch() = *text;
    }
    const std::string& content = MeGUI::Scratch();
    const engine::ScreenInfo screen = engine::Device::screen();
    const float width = static_cast<float>(screen.width);
    const float height = static_cast<float>(screen.height);
    // The first line drawn sets the scale for those after it, measured from its own text. The
    // matrix is set to identity first, so the scale does not build up from one draw to the next.
    if (line == 1) {
        const engine::Vector2 scale = MeGUI::CalcContentScale(content, &MeGUI::TextStyle(), 0.85f);
        engine::Gui::setMatrix(engine::GuiMatrix::identity());
        engine::Gui::scaleAroundPivot(scale, {5, height - 5});
    }
    engine::Gui::label({5, height - 5 - 24.0f * static_cast<float>(line), width - 10, 22}, content, MeGUI::TextStyle());
    return line + 1;
}

// --- the instance's life ------------------------------------------------------------------------

void RuntimeSamplers::OnEnable() {
    // An instance that cannot become the singleton stops here and subscribes to nothing.
    if (MAssert::Fails(TryInitialize(this), "bad singleton init")) return;
    auto& s = S();
    // Removes subscriptions left from an earlier enable, so that frames are not counted twice.
    Unsubscribe(s);
    s.focus = engine::Application::addFocusListener([](bool focused) { OnTaskInOut(focused); });
    // Must exist before UpdateRecentStats runs, as that method reads its seconds from this timer.
    CreateTimer(RECENT_STATS_TIMER);
    // At least one second: with a window of 0, the bucket of the current second would be dropped
    // at every frame. An interval of 0.4 becomes 1.
    s.s_RecentStatsSeconds = static_cast<std::int32_t>(std::max(1.0, m_RecentStatsInterval.Seconds()));
    s.update = ActiveScene::AddOnUpdate([] { UpdateRecentStats(); });
    if (SetupSamplers()) s.lateUpdate = ActiveScene::AddOnLateUpdate([] { UpdateSamplers(); });
}

void RuntimeSamplers::OnDisable() {
    // A second instance turned away at its enable must not switch off the live one's work.
    const bool wasLive = Instance() == this;
    AssetSingleton<RuntimeSamplers>::OnDisable();
    if (!wasLive || ActiveScene::IsQuitting()) return;
    auto& s = S();
    Unsubscribe(s);
    DeleteTimer(RECENT_STATS_TIMER);
    s.s_RecentSeconds.clear();
    s.s_RecentSeconds.shrink_to_fit();
    // The totals go to zero along with the buckets they sum, so the next enable starts from a
    // matching pair.
    s.s_RecentFrameCount = 0;
    s.s_RecentSlowFrames = 0;
    // Releases the recorders; SetupSamplers opens new ones at the next enable.
    for (const auto& sampler : AllSamplers()) sampler->Dispose();
}

}  // namespace Larkspan::Mantle
