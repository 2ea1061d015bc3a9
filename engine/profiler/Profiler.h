#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// One frame's reading of a counter: its value and how many times it was hit in that frame (1
// for a level such as memory in use; the number of calls for a timed marker).
struct ProfilerSample {
    int64_t value = 0;
    int64_t count = 0;
    friend bool operator==(const ProfilerSample&, const ProfilerSample&) = default;
};

// What a counter reads right now.
using ProfilerCounterSource = std::function<ProfilerSample()>;

namespace detail {
struct RecorderState;
}

// Records one counter once per frame, at the end of the frame, while it runs. It keeps the newest
// `capacity` samples: when full, the oldest is overwritten.
//   ProfilerRecorder r = ProfilerRecorder::open("Memory", "System Used Memory", 3);
//   ... frames ...
//   if (r.count() >= 3) { r.stop(); use(r.sample(0)); r.clear(); }
// A recorder on a counter the profiler does not know is not valid: it never runs and holds
// nothing. Copies share one recorder; release() closes it for all of them.
class ProfilerRecorder {
public:
    ProfilerRecorder() = default;

    // Opened running.
    static ProfilerRecorder open(std::string_view category, std::string_view counter, int capacity);

    bool valid() const;
    void start();
    void stop();
    bool isRunning() const;
    // Drops the samples; a running recorder goes on recording.
    void clear();

    int capacity() const;
    int count() const;
    // Oldest first; {0, 0} out of range.
    ProfilerSample sample(int index) const;
    // The newest sample's value; 0 when there is none.
    int64_t lastValue() const;
    // What the counter reads now, recorded or not; 0 when not valid.
    int64_t currentValue() const;

    // Safe to call again.
    void release();

private:
    std::shared_ptr<detail::RecorderState> m_State;
};

// The process's counters, by category and name. The built-in ones read the process's own figures:
//   "Memory" / "System Used Memory"  bytes the process holds (Device::reservedMemoryBytes)
//   "Memory" / "GC Reserved Memory"  bytes the heap allocator holds from the system
//   "GC" / "GC.Collect"              time in garbage collection this frame; nothing collects
//                                    garbage here, so every frame reads (0, 0 calls)
class Profiler {
public:
    static constexpr const char* kMemoryCategory = "Memory";
    static constexpr const char* kGcCategory = "GC";
    static constexpr const char* kSystemUsedMemory = "System Used Memory";
    static constexpr const char* kGcReservedMemory = "GC Reserved Memory";
    static constexpr const char* kGcCollect = "GC.Collect";

    // Bytes the process holds.
    static int64_t totalReservedMemory();

    // Adds or replaces a counter (tests script counters this way; a test reset brings back the
    // built-in ones). Recorders already open on it read the new source from the next frame.
    static void defineCounter(std::string category, std::string counter, ProfilerCounterSource source);
    static bool hasCounter(std::string_view category, std::string_view counter);
    // The counter's reading now; {0, 0} for one that does not exist.
    static ProfilerSample read(std::string_view category, std::string_view counter);

    // Takes one sample for every running recorder; runs once per frame, last of the frame's
    // drawing systems.
    static void endFrame();
    static int openRecorderCount();
};

}  // namespace engine
