#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/event/Signal.h"
#include "engine/platform/PlatformBackend.h"
#include "engine/render/Texture.h"
#include "engine/value/Outcome.h"

struct SDL_Window;

namespace engine {

class GlRenderer;
class WindowAudioOutput;

struct WindowSettings {
    std::string title = "Larkspan";
    // The drawable's size at the start; a phone held upright, at half its pixels.
    int width = 540;
    int height = 960;
    // Sound through the window's audio device (the null output stays when none opens).
    bool audio = true;
};

// The desktop backend: an SDL2 window with an OpenGL 3.3 core context. At the frame's draw point
// it draws what the render model and the UI canvases hold into a frame of its own, which
// present() puts on the window and the screen capture reads. The left mouse button and touches
// are the one pointer, the wheel scrolls under it, Escape (or a device's back key) is the back key,
// typed text and the edit keys go to the text field that holds the keyboard, closing the window
// quits, and the canvases follow the window's size as it is resized. Nothing here waits on the
// window: events are polled, and frames are paced by the clock alone (no vertical sync).
class WindowPlatform final : public PlatformBackend {
public:
    // Fails (with why) where no window opens: no display, no OpenGL 3.3 core.
    static Outcome<std::shared_ptr<WindowPlatform>> open(const WindowSettings& settings = {});
    ~WindowPlatform() override;
    WindowPlatform(const WindowPlatform&) = delete;
    WindowPlatform& operator=(const WindowPlatform&) = delete;

    std::string_view name() const override { return "sdl2"; }
    // The installed clock: the system's, or a test's virtual one.
    std::shared_ptr<Clock> clock() override { return nullptr; }
    // Sleeps until the frame is due on the system clock, never catching up on frames missed;
    // a virtual clock is moved by the target instead, so frames run back to back.
    double waitForFrame(double targetSeconds) override;
    void pollEvents(PlatformEvents& events) override;
    WindowSize windowSize() const override;
    void present() override;
    // Starts or stops SDL's text input (an input method's window where one runs).
    void setTextInput(bool on) override;

    SDL_Window* window() const { return m_Window; }
    // The frame drawn last, the lower-left pixel first.
    std::shared_ptr<Texture> readFrame();

    struct Stats {
        int64_t frames = 0;
        // Wall seconds spent drawing and presenting.
        double drawSeconds = 0;
    };
    const Stats& stats() const { return m_Stats; }

private:
    WindowPlatform() = default;
    Outcome<bool> start(const WindowSettings& settings);
    void draw();
    void resizeFrame(int width, int height);

    SDL_Window* m_Window = nullptr;
    void* m_Context = nullptr;
    bool m_Audio = false;
    std::unique_ptr<GlRenderer> m_Renderer;
    std::shared_ptr<WindowAudioOutput> m_Output;
    ScopedConnection m_DrawSystem;
    // The frame drawn into, then shown.
    unsigned m_Framebuffer = 0;
    unsigned m_ColorBuffer = 0;
    unsigned m_DepthBuffer = 0;
    int m_FrameWidth = 0;
    int m_FrameHeight = 0;
    // Pacing on the clock's real seconds.
    double m_NextFrame = -1;
    double m_LastFrame = -1;
    // The pointer: held by the mouse, or by the finger of that id.
    bool m_MouseDown = false;
    bool m_FingerDown = false;
    int64_t m_Finger = 0;
    bool m_Minimized = false;
    Stats m_Stats;
};

}  // namespace engine
