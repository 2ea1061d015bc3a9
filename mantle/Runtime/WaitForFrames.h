#pragma once

namespace Larkspan::Mantle {

// Waits a number of frames; reusable: once it ends it refills, so waiting on the same object
// again waits as long again. Awaitable in engine routines (`co_await wait;`).
class WaitForFrames {
public:
    explicit WaitForFrames(int nFrames) : m_Start(nFrames), m_Remaining(nFrames) {}

    // One step: true while frames remain to wait.
    bool MoveNext() {
        const int count = m_Remaining--;
        if (count > 0) return true;
        m_Remaining = m_Start;
        return false;
    }
    void Reset() { m_Remaining = m_Start; }
    bool keepWaiting() { return MoveNext(); }

    int m_Start;
    int m_Remaining;
};

}  // namespace Larkspan::Mantle
