/*
 * Runs the window from opening to teardown. Opening starts SDL, the OpenGL context, the renderer
 * and optionally sound, then registers a draw callback with the frame systems. During a frame, SDL
 * events become engine events, the callback renders into an off-screen framebuffer, and presenting
 * copies that to the window and swaps. Captures read the same framebuffer, which is why drawing,
 * presenting and reading each make the context current first. A start that fails part-way leaves
 * its cleanup to the destructor, which tests what was made.
 */
#include "engine/window/WindowPlatform.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "engine/audio/AudioOutput.h"
#include "engine/capture/ScreenCapture.h"
#include "engine/log/Log.h"
#include "engine/loop/Clock.h"
#include "engine/loop/FrameSystems.h"
#include "engine/window/WindowAudioOutput.h"
#include "engine/window/gl/Gl.h"
#include "engine/window/gl/GlRenderer.h"

namespace engine {

namespace {

// After the debug GUI's pass (0) and before the screen capture reads the frame (1000).
constexpr int kDrawOrder = 500;

// The keys the engine reads; the keypad's enter is enter too.
std::optional<Key> engineKey(SDL_Keycode code) {
    // These are key codes, so the mapping follows the keyboard's layout. A key without an entry
    // gives nullopt and is passed over by pollEvents; typed characters come as text events
    // instead.
    switch (code) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return Key::Back;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Enter;
        default: return std::nullopt;
    }
}

// The steady clock does not jump when the system time is set, so a measured span cannot turn
// negative.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The screen capture reads the window's frame while the window is open.
class WindowFrameSource final : public FrameSource {
public:
    // The weak pointer lets the capture keep this source without keeping the window alive.
    explicit WindowFrameSource(std::weak_ptr<WindowPlatform> window) : m_Window(std::move(window)) {}
    std::shared_ptr<Texture> readFrame() override {
        // Locking holds the window for the length of the read; once it is gone the result is null.
        auto window = m_Window.lock();
        return window ? window->readFrame() : nullptr;
    }

private:
    std::weak_ptr<WindowPlatform> m_Window;
};

}  // namespace

Outcome<std::shared_ptr<WindowPlatform>> WindowPlatform::open(const WindowSettings& settings) {
    // The constructor is private, so make_shared cannot reach it. If start fails, this pointer is
    // the only owner and its destructor undoes the steps already taken.
    std::shared_ptr<WindowPlatform> window(new WindowPlatform());
    if (auto started = window->start(settings); !started)
        return Outcome<std::shared_ptr<WindowPlatform>>::failure(started.error());
    // Set here and not in start, because the source needs a weak pointer and the window must
    // already have its shared owner for that.
    ScreenCapture::setFrameSource(std::make_shared<WindowFrameSource>(window));
    return window;
}

Outcome<bool> WindowPlatform::start(const WindowSettings& settings) {
    // SDL would turn Ctrl-C into a quit event; the process keeps its own handling.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Touches and the mouse are told apart here, so SDL makes neither out of the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Outcome<bool>::failure(std::string("no video: ") + SDL_GetError());
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The frame is drawn into a framebuffer of its own, with its own depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    // Width and height are at least 1. With high DPI allowed the drawable can hold more pixels
    // than the window has points, so sizes for drawing come from windowSize and not from the
    // settings.
    m_Window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(settings.width, 1), std::max(settings.height, 1),
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_Window) return Outcome<bool>::failure(std::string("no window: ") + SDL_GetError());
    m_Context = SDL_GL_CreateContext(m_Window);
    if (!m_Context) return Outcome<bool>::failure(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(m_Window, m_Context);
    SDL_GL_SetSwapInterval(0);
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // The version as one number: 3.2 gives 32 and fails, 3.3 gives 33 and 4.0 gives 40, which both
    // pass.
    if (major * 10 + minor < 33)
        return Outcome<bool>::failure("OpenGL " + std::to_string(major) + "." + std::to_string(minor) +
                                      " is below 3.3");
    auto renderer = GlRenderer::create();
    if (!renderer) return Outcome<bool>::failure(renderer.error());
    m_Renderer = std::move(*renderer);
    const WindowSize size = windowSize();
    // Makes the framebuffer before the first draw, so a capture taken earlier than that reads
    // black.
    resizeFrame(size.width, size.height);
    Log::info(std::string("Window open: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", OpenGL " +
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));

    if (settings.audio) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            // Noted only once the subsystem has started, so the destructor quits audio just when
            // there is a start to match.
            m_Audio = true;
            // A missing device costs only the sound: the reason is logged and the window still
            // opens.
            if (auto output = WindowAudioOutput::open()) {
                m_Output = *output;
                Audio::setOutput(m_Output);
            } else {
                Log::warning("The window plays no sound: " + output.error());
            }
        } else {
            Log::warning(std::string("The window plays no sound: ") + SDL_GetError());
        }
    }
    // Typed text comes only while a text field holds the keyboard.
    SDL_StopTextInput();
    // Registered after every step that can fail, so the callback does not meet a half-built
    // window. It captures this, which ties it to the window's lifetime.
    m_DrawSystem = FrameSystems::add(FramePoint::Draw, "window.draw", [this] { draw(); }, kDrawOrder);
    return true;
}

WindowPlatform::~WindowPlatform() {
    // The callback goes first, since it uses the renderer and the context freed below.
    m_DrawSystem.disconnect();
    if (m_Window) ScreenCapture::setFrameSource(nullptr);
    // Another output may have been installed since; only this window's own is taken out.
    if (m_Output && &Audio::output() == m_Output.get()) Audio::setOutput(nullptr);
    // The device closes with the output's last owner, so this reference is let go before the audio
    // subsystem quits.
    m_Output.reset();
    if (m_Audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (m_Context) {
        // OpenGL names can be deleted only while their context is current, so the renderer and the
        // buffers go before the context. Deleting name 0 does nothing, which covers a start that
        // failed before resizeFrame.
        SDL_GL_MakeCurrent(m_Window, m_Context);
        m_Renderer.reset();
        glDeleteFramebuffers(1, &m_Framebuffer);
        glDeleteRenderbuffers(1, &m_ColorBuffer);
        glDeleteRenderbuffers(1, &m_DepthBuffer);
        SDL_GL_DeleteContext(m_Context);
    }
    if (m_Window) SDL_DestroyWindow(m_Window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // SDL as a whole shuts down only when no subsystem is left running, so other users of SDL in
    // the process keep theirs.
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

void WindowPlatform::resizeFrame(int width, int height) {
    // An attachment with a zero side would make the framebuffer incomplete, so both sides are at
    // least 1.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The names are made once; later calls give the same buffers new storage, which discards the
    // old picture.
    if (!m_Framebuffer) {
        glGenFramebuffers(1, &m_Framebuffer);
        glGenRenderbuffers(1, &m_ColorBuffer);
        glGenRenderbuffers(1, &m_DepthBuffer);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, m_ColorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_DepthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ColorBuffer);
    // Depth and stencil share one buffer, so a single combined attachment serves both.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);
    // A new frame reads as black until something is drawn into it.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // draw compares these with the window's size to decide whether to come back here.
    m_FrameWidth = width;
    m_FrameHeight = height;
}

double WindowPlatform::waitForFrame(double targetSeconds) {
    // The negated comparison catches NaN as well as negative values. Those and infinity become 0,
    // a frame that is due at once.
    if (!(targetSeconds >= 0) || !std::isfinite(targetSeconds)) targetSeconds = 0;
    if (auto* v = dynamic_cast<VirtualClock*>(&Clock::current())) {
        v->advance(targetSeconds);
        return targetSeconds;
    }
    const Clock& clock = Clock::current();
    double now = clock.realSeconds();
    // On the first call both times are still negative and start at now, so the first frame waits
    // one whole target.
    if (m_LastFrame < 0) m_LastFrame = m_NextFrame = now;
    // The schedule moves from the last due time, not from the last waking, so small oversleeps do
    // not add up. With a target of 0.02 and a start at 10.00, frames are due at 10.02 and 10.04
    // even if the first woke at 10.023. Arriving at 10.07 instead sets the due time to 10.07 and
    // skips the sleep.
    m_NextFrame += targetSeconds;
    // A frame that ran late moves the schedule instead of rushing the next ones.
    if (m_NextFrame < now) m_NextFrame = now;
    // The engine's clock decides when the wait is over, so it is read again after each sleep and
    // any remainder is slept too.
    while (now < m_NextFrame) {
        std::this_thread::sleep_for(std::chrono::duration<double>(m_NextFrame - now));
        now = clock.realSeconds();
    }
    // Measured from one return to the next, so it holds the frame's work as well as the sleep.
    const double elapsed = now - m_LastFrame;
    m_LastFrame = now;
    return elapsed;
}

void WindowPlatform::pollEvents(PlatformEvents& events) {
    // Events come in window points; the engine counts drawable pixels from the lower left.
    int pointsWide = 1, pointsHigh = 1;
    SDL_GetWindowSize(m_Window, &pointsWide, &pointsHigh);
    const WindowSize pixels = windowSize();
    // Pixels per point. A window 540 by 960 points with a 1080 by 1920 drawable scales by 2, so a
    // click at (100, 50) becomes (200, 1820) once y is turned over.
    const float sx = pointsWide > 0 ? static_cast<float>(pixels.width) / static_cast<float>(pointsWide) : 1.0f;
    const float sy = pointsHigh > 0 ? static_cast<float>(pixels.height) / static_cast<float>(pointsHigh) : 1.0f;
    auto fromMouse = [&](PointerEvent::Phase phase, int x, int y) {
        return PointerEvent{phase, static_cast<float>(x) * sx, static_cast<float>(pixels.height) - static_cast<float>(y) * sy};
    };
    // SDL gives touches as fractions of the window from the upper left, so they scale by the
    // pixels directly and need no points.
    auto fromTouch = [&](PointerEvent::Phase phase, float x, float y) {
        return PointerEvent{phase, x * static_cast<float>(pixels.width), (1 - y) * static_cast<float>(pixels.height)};
    };

    SDL_Event e;
    // Empties the queue, so whatever has gathered since the last call is handled in this one.
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                events.quitRequested();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) events.focus(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) events.focus(false);
                // A minimised window is an app in the background.
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !m_Minimized) {
                    m_Minimized = true;
                    events.pause(true);
                }
                // SDL also reports a restore after a maximise. The flag lets only one that follows
                // a minimise resume the app, so pauses and resumes come in pairs.
                if (e.window.event == SDL_WINDOWEVENT_RESTORED && m_Minimized) {
                    m_Minimized = false;
                    events.pause(false);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // One pointer is held at a time: a press is dropped while the mouse or a finger
                // already has it.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || m_MouseDown || m_FingerDown)
                    break;
                m_MouseDown = true;
                events.pointer(fromMouse(PointerEvent::Phase::Down, e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                // A finger only moves while it touches; the mouse reports moves while held, alike.
                if (m_MouseDown && e.motion.which != SDL_TOUCH_MOUSEID)
                    events.pointer(fromMouse(PointerEvent::Phase::Move, e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                // A release counts only when its press was taken, so each Up follows a Down.
                if (!m_MouseDown || e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                m_MouseDown = false;
                events.pointer(fromMouse(PointerEvent::Phase::Up, e.button.x, e.button.y));
                break;
            case SDL_FINGERDOWN:
                if (m_MouseDown || m_FingerDown) break;
                m_FingerDown = true;
                // The id singles out the finger that holds the pointer; moves and lifts of a
                // second finger are passed over.
                m_Finger = e.tfinger.fingerId;
                events.pointer(fromTouch(PointerEvent::Phase::Down, e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                if (m_FingerDown && e.tfinger.fingerId == m_Finger)
                    events.pointer(fromTouch(PointerEvent::Phase::Move, e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                if (!m_FingerDown || e.tfinger.fingerId != m_Finger) break;
                m_FingerDown = false;
                events.pointer(fromTouch(PointerEvent::Phase::Up, e.tfinger.x, e.tfinger.y));
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (const std::optional<Key> key = engineKey(e.key.keysym.sym)) {
                    // Held edit keys repeat, as a keyboard's do; the back key acts once.
                    if (e.key.repeat && (*key == Key::Back || e.type != SDL_KEYDOWN)) break;
                    events.key(KeyEvent{*key, e.type == SDL_KEYDOWN, e.key.repeat != 0});
                }
                break;
            case SDL_TEXTINPUT:
                // The text is UTF-8, and one event may carry several characters.
                events.text(e.text.text);
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                // With reversed scrolling SDL gives the opposite sign and marks it flipped;
                // multiplying by -1 makes both settings read alike.
                const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                // Built only to convert the position; no pointer event is sent for it.
                const PointerEvent at = fromMouse(PointerEvent::Phase::Move, e.wheel.mouseX, e.wheel.mouseY);
                events.wheel(WheelEvent{at.x, at.y, e.wheel.preciseX * flip, e.wheel.preciseY * flip});
                break;
            }
            default:
                break;
        }
    }
}

WindowSize WindowPlatform::windowSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_Window, &w, &h);
    return {w, h};
}

void WindowPlatform::draw() {
    const auto start = std::chrono::steady_clock::now();
    SDL_GL_MakeCurrent(m_Window, m_Context);
    const WindowSize size = windowSize();
    // With nothing to draw on, the last frame stays in the framebuffer and can still be read.
    if (size.width <= 0 || size.height <= 0) return;
    // The size is checked at each draw, so a resize takes effect without an event for it.
    if (size.width != m_FrameWidth || size.height != m_FrameHeight) resizeFrame(size.width, size.height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    m_Renderer->drawFrame(m_FrameWidth, m_FrameHeight);
    m_Stats.drawSeconds += secondsSince(start);
}

void WindowPlatform::present() {
    const auto start = std::chrono::steady_clock::now();
    SDL_GL_MakeCurrent(m_Window, m_Context);
    const WindowSize size = windowSize();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Normally this copies pixel for pixel. If the window changed size after the draw, the old
    // frame is stretched to the new size. Only colour is copied.
    glBlitFramebuffer(0, 0, m_FrameWidth, m_FrameHeight, 0, 0, size.width, size.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    SDL_GL_SwapWindow(m_Window);
    // A swap leaves the window's back buffer undefined, so the frame's own buffer is bound again;
    // it still holds the picture.
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    ++m_Stats.frames;
    // Adds to what draw counted: 0.002 s there and 0.001 s here make 0.003 s for the frame.
    m_Stats.drawSeconds += secondsSince(start);
}

void WindowPlatform::setTextInput(bool on) {
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

std::shared_ptr<Texture> WindowPlatform::readFrame() {
    SDL_GL_MakeCurrent(m_Window, m_Context);
    // readPixels is given only a size, so this binding chooses what it reads.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer);
    return GlRenderer::readPixels(m_FrameWidth, m_FrameHeight);
}

}  // namespace engine
