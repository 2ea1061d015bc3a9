#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/PlatformBackend.h"

namespace engine {

// The headless backend: no window, frames back to back, and whatever lifecycle notifications
// and input a test or tool queues, delivered at the next poll as a device would deliver them.
class NullPlatform final : public PlatformBackend {
public:
    // A null clock keeps the one installed for the process.
    explicit NullPlatform(std::shared_ptr<Clock> clock = nullptr, WindowSize windowSize = {});

    std::string_view name() const override { return "null"; }
    std::shared_ptr<Clock> clock() override { return m_Clock; }
    // Never waits: a virtual clock moves by the target and the frame is that long.
    double waitForFrame(double targetSeconds) override;
    void pollEvents(PlatformEvents& events) override;
    WindowSize windowSize() const override { return m_WindowSize; }
    void present() override { ++m_PresentedFrames; }
    void setTextInput(bool on) override { m_TextInput = on; }

    void queuePause(bool paused);
    void queueFocus(bool focused);
    void queueLowMemory();
    void queueQuit();
    void queuePointer(PointerEvent event);
    void queueKey(KeyEvent event);
    // Delivered whether or not text input is on, as a test means it.
    void queueText(std::string utf8);
    void queueWheel(WheelEvent event);
    void queueReachability(Reachability reachability);

    void setWindowSize(WindowSize size) { m_WindowSize = size; }
    int64_t presentedFrames() const { return m_PresentedFrames; }
    bool textInput() const { return m_TextInput; }

private:
    std::shared_ptr<Clock> m_Clock;
    WindowSize m_WindowSize;
    std::vector<std::function<void(PlatformEvents&)>> m_Queued;
    int64_t m_PresentedFrames = 0;
    bool m_TextInput = false;
};

}  // namespace engine
