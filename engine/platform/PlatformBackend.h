#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/http/WebRequest.h"
#include "engine/loop/Clock.h"

namespace engine {

// One pointer (finger or mouse) event, in window pixels from the lower-left corner.
struct PointerEvent {
    enum class Phase { Down, Move, Up };
    Phase phase = Phase::Down;
    float x = 0;
    float y = 0;
};

// The keys the engine reads: the back key is Android's (Escape on a desktop); the others are the
// edit keys of a text field (a device's on-screen keyboard, a desktop's keys).
enum class Key { Back, Backspace, Delete, Left, Right, Home, End, Enter };
inline constexpr int kKeyCount = 8;

struct KeyEvent {
    Key key = Key::Back;
    bool down = true;
    // A held key's automatic repeat (a down after a down); only edit keys repeat.
    bool repeat = false;
};

// The mouse wheel (or a touchpad's two-finger scroll) over the window: where the pointer stands,
// in window pixels from the lower-left corner, and the steps turned; y > 0 is away from the user
// (the content moves down, as a finger dragging down), x > 0 to the right.
struct WheelEvent {
    float x = 0;
    float y = 0;
    float deltaX = 0;
    float deltaY = 0;
};

struct WindowSize {
    int width = 0;
    int height = 0;
};

// What a backend reports when the application polls it. The application implements it.
class PlatformEvents {
public:
    virtual void pause(bool paused) = 0;
    virtual void focus(bool focused) = 0;
    virtual void lowMemory() = 0;
    // The user closed the window or the system asked the app to end: quits after this frame.
    virtual void quitRequested() = 0;
    virtual void pointer(const PointerEvent& event) = 0;
    virtual void key(const KeyEvent& event) = 0;
    // Text typed on the keyboard, in UTF-8: a character or a composed piece, never a control.
    virtual void text(std::string_view utf8) = 0;
    virtual void wheel(const WheelEvent& event) = 0;
    // The network came, went or changed between the carrier's data and a local network.
    virtual void reachability(Reachability reachability) = 0;

protected:
    ~PlatformEvents() = default;
};

// The seam between the application and what it runs on: the window, input, the clock and the
// lifecycle notifications. Headless is one backend (NullPlatform), a window another; each
// backend lives in its own folder under engine/platform and nothing above the engine sees one.
// Per frame the application asks, in order: waitForFrame (when it paces the loop itself),
// pollEvents at the start of the frame, present after the after-update callbacks.
class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;

    // For logs: "null", "sdl2".
    virtual std::string_view name() const = 0;

    // The clock the application installs for the process; null keeps the installed one.
    virtual std::shared_ptr<Clock> clock() = 0;

    // Waits until the next frame is due and gives its real length in seconds. `targetSeconds`
    // is the frame length the application asks for (the nominal one or 1 / target frame rate).
    virtual double waitForFrame(double targetSeconds) = 0;

    // Lifecycle and input that arrived since the last poll, in the order they happened.
    virtual void pollEvents(PlatformEvents& events) = 0;

    // The drawable size; zero when there is no window.
    virtual WindowSize windowSize() const = 0;

    // Shows the frame just run.
    virtual void present() = 0;

    // A text field took the keyboard (true) or let it go: a device shows or hides its on-screen
    // keyboard, a desktop starts or stops passing typed text. Typed text arrives only while on.
    virtual void setTextInput(bool on) = 0;
};

}  // namespace engine
