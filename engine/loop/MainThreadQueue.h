#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work finished on another thread (HTTP, SDK callbacks) posts its completion here; the frame
// loop drains it at the start of the next frame, on the main thread. The only lock above the OS.
class MainThreadQueue {
public:
    using Task = std::function<void()>;

    static void post(Task task);
    // Runs what was queued before the call; tasks posted while draining wait for the next drain.
    // Returns how many ran.
    static int drain();
    static int pending();
    // Drops everything queued (test reset).
    static void clear();
};

}  // namespace engine
