/*
 * Keeps named counters, each a callback that yields a sample, and copies their readings into the
 * ring buffers of open recorders once a frame. A recorder handle holds its ring through shared
 * state while the profiler lists it weakly, so dropping the handle ends the recording. A frame
 * system registered for the end of drawing prunes the list and samples the running recorders.
 * Nothing here locks.
 */
#include "engine/profiler/Profiler.h"

#include <malloc.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/ProcessRegistry.h"
#include "engine/device/Device.h"
#include "engine/loop/FrameSystems.h"

namespace engine {

namespace detail {

// Valid samples start at `oldest` and run for `size` places, wrapping at the ring's end.
// `released` lives here rather than in the handle so that whoever else holds the state sees the
// recorder as closed.
struct RecorderState {
    std::string category;
    std::string counter;
    std::vector<ProfilerSample> ring;  // sized to the capacity
    size_t oldest = 0;
    size_t size = 0;
    bool running = false;
    bool released = false;

    // With capacity 3, oldest 0 and size 2, a sample goes to place 2 and fills the ring; the next
    // overwrites place 0 and moves oldest to 1.
    void push(ProfilerSample sample) {
        const size_t capacity = ring.size();
        if (size < capacity) {
            ring[(oldest + size) % capacity] = sample;
            ++size;
        } else {
            ring[oldest] = sample;
            oldest = (oldest + 1) % capacity;
        }
    }
};

}  // namespace detail

namespace {

using CounterKey = std::pair<std::string, std::string>;

// What the allocator holds from the system: the main arena and the blocks it maps on its own.
int64_t heapReservedBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.arena + info.hblkhd);
}

std::map<CounterKey, ProfilerCounterSource, std::less<>> builtInCounters() {
    std::map<CounterKey, ProfilerCounterSource, std::less<>> counters;
    counters[{Profiler::kMemoryCategory, Profiler::kSystemUsedMemory}] = [] {
        return ProfilerSample{Device::reservedMemoryBytes(), 1};
    };
    counters[{Profiler::kMemoryCategory, Profiler::kGcReservedMemory}] = [] {
        return ProfilerSample{heapReservedBytes(), 1};
    };
    // A constant zero reading keeps the name known, since open() gives an invalid recorder for an
    // unknown one.
    counters[{Profiler::kGcCategory, Profiler::kGcCollect}] = [] { return ProfilerSample{0, 0}; };
    return counters;
}

struct ProfilerState {
    std::map<CounterKey, ProfilerCounterSource, std::less<>> counters = builtInCounters();
    std::vector<std::weak_ptr<detail::RecorderState>> recorders;
};

// Built on first use, so static initialisers elsewhere can define counters in any order. The
// registered reset restores the built-in counters and empties the recorder list: handles from
// before it keep their samples but get no new ones.
ProfilerState& state() {
    static ProfilerState s;
    static ResetOnTestReset reset{"engine.Profiler", [] { s = ProfilerState{}; }};
    return s;
}

const ProfilerCounterSource* findCounter(std::string_view category, std::string_view counter) {
    auto& counters = state().counters;
    auto it = counters.find(CounterKey{std::string(category), std::string(counter)});
    return it == counters.end() ? nullptr : &it->second;
}

// Last of the frame's drawing: the frame's readings, once everything in it has run.
const FrameSystem s_Sampling{FramePoint::Draw, "Profiler.endFrame", [] { Profiler::endFrame(); }, 1'000'000};

}  // namespace

// A capacity of 0 or less, or an unknown counter, gives an invalid recorder. Otherwise it runs at
// once, with no samples until the next endFrame().
ProfilerRecorder ProfilerRecorder::open(std::string_view category, std::string_view counter, int capacity) {
    ProfilerRecorder recorder;
    if (capacity <= 0 || !findCounter(category, counter)) return recorder;
    auto made = std::make_shared<detail::RecorderState>();
    // The names are kept, not the source, so a counter redefined later is read through its new
    // source.
    made->category = std::string(category);
    made->counter = std::string(counter);
    made->ring.resize(static_cast<size_t>(capacity));
    made->running = true;
    state().recorders.push_back(made);
    recorder.m_State = std::move(made);
    return recorder;
}

bool ProfilerRecorder::valid() const { return m_State && !m_State->released; }

void ProfilerRecorder::start() {
    if (valid()) m_State->running = true;
}

void ProfilerRecorder::stop() {
    if (valid()) m_State->running = false;
}

bool ProfilerRecorder::isRunning() const { return valid() && m_State->running; }

// Only the indices are reset: the capacity stays, and a running recorder goes on recording.
void ProfilerRecorder::clear() {
    if (!valid()) return;
    m_State->oldest = 0;
    m_State->size = 0;
}

int ProfilerRecorder::capacity() const { return valid() ? static_cast<int>(m_State->ring.size()) : 0; }

int ProfilerRecorder::count() const { return valid() ? static_cast<int>(m_State->size) : 0; }

// Index 0 is the oldest sample. With capacity 3 and oldest 1, index 2 reads place (1 + 2) % 3 = 0.
// An invalid recorder has count 0, so it returns before the state is touched.
ProfilerSample ProfilerRecorder::sample(int index) const {
    if (index < 0 || index >= count()) return {};
    return m_State->ring[(m_State->oldest + static_cast<size_t>(index)) % m_State->ring.size()];
}

// Gives 0 for no samples as well as for a reading of 0; count() tells them apart.
int64_t ProfilerRecorder::lastValue() const {
    const int n = count();
    return n > 0 ? sample(n - 1).value : 0;
}

// Asks the source now, even while stopped, and stores nothing.
int64_t ProfilerRecorder::currentValue() const {
    return valid() ? Profiler::read(m_State->category, m_State->counter).value : 0;
}

// The flag is set before the handle lets go because endFrame() may hold the same state. The list
// entry stays until the next endFrame() removes it.
void ProfilerRecorder::release() {
    if (!m_State) return;
    m_State->released = true;
    m_State->running = false;
    m_State->ring.clear();
    m_State->size = 0;
    m_State.reset();
}

int64_t Profiler::totalReservedMemory() { return Device::reservedMemoryBytes(); }

void Profiler::defineCounter(std::string category, std::string counter, ProfilerCounterSource source) {
    state().counters[CounterKey{std::move(category), std::move(counter)}] = std::move(source);
}

bool Profiler::hasCounter(std::string_view category, std::string_view counter) {
    return findCounter(category, counter) != nullptr;
}

ProfilerSample Profiler::read(std::string_view category, std::string_view counter) {
    const ProfilerCounterSource* source = findCounter(category, counter);
    return source && *source ? (*source)() : ProfilerSample{};
}

void Profiler::endFrame() {
    auto& recorders = state().recorders;
    if (recorders.empty()) return;
    // A source may open or release recorders; sample the ones open at the start of this pass.
    std::vector<std::shared_ptr<detail::RecorderState>> live;
    live.reserve(recorders.size());
    // Pruning and locking finish before a source is called, as a source that opens a recorder
    // grows this very list.
    std::erase_if(recorders, [&](const std::weak_ptr<detail::RecorderState>& weak) {
        auto recorder = weak.lock();
        if (!recorder || recorder->released) return true;
        live.push_back(std::move(recorder));
        return false;
    });
    for (const auto& recorder : live)
        if (recorder->running && !recorder->released) recorder->push(read(recorder->category, recorder->counter));
}

// Counts by testing each entry, since expired and released ones stay listed until the next
// endFrame().
int Profiler::openRecorderCount() {
    auto& recorders = state().recorders;
    return static_cast<int>(std::count_if(recorders.begin(), recorders.end(), [](const auto& weak) {
        auto recorder = weak.lock();
        return recorder && !recorder->released;
    }));
}

}  // namespace engine
