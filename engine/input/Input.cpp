#include "engine/input/Input.h"

#include <cstdint>
#include <vector>

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Application.h"
#include "engine/loop/FrameSystems.h"
#include "engine/loop/Time.h"

namespace engine {

namespace {

constexpr int kKeys = 1;

struct InputState {
    bool attached = false;
    ScopedConnection pointerConnection;
    ScopedConnection keyConnection;
    bool pointerHeld = false;
    Vector2 pointerPosition;
    int64_t pointerPressedFrame = -1;
    int64_t pointerReleasedFrame = -1;
    bool keyHeld[kKeys] = {};
    int64_t keyPressedFrame[kKeys] = {-1};
    int64_t keyReleasedFrame[kKeys] = {-1};
    bool multiTouch = true;
    Signal<const PointerEvent&> pointer;
    Signal<const KeyEvent&> key;
    // The frame's events in the order they came, passed on at the frame's input point.
    struct Event {
        bool isKey;
        PointerEvent pointer;
        KeyEvent key;
    };
    std::vector<Event> queued;
    std::vector<Event> passing;
};

void passOn();

InputState& state() {
    static InputState s;
    static ResetOnTestReset reset{"Input", [] { s = InputState{}; }};
    static FrameSystem system{FramePoint::Input, "input", passOn};
    return s;
}

void passOn() {
    InputState& s = state();
    if (s.queued.empty()) return;
    // Swapped out first, so the walk holds whatever a listener does.
    s.passing.swap(s.queued);
    for (const InputState::Event& e : s.passing) {
        if (e.isKey)
            s.key.emit(e.key);
        else
            s.pointer.emit(e.pointer);
    }
    s.passing.clear();
}

int keyIndex(Key key) {
    int i = static_cast<int>(key);
    return i >= 0 && i < kKeys ? i : 0;
}

void onPointer(const PointerEvent& e) {
    InputState& s = state();
    Vector2 p{e.x, e.y};
    switch (e.phase) {
        case PointerEvent::Phase::Down:
            // One pointer: a second finger while one is down is not a new press.
            if (s.pointerHeld) return;
            s.pointerHeld = true;
            s.pointerPressedFrame = Time::frameCount();
            break;
        case PointerEvent::Phase::Move:
            break;
        case PointerEvent::Phase::Up:
            if (!s.pointerHeld) return;
            s.pointerHeld = false;
            s.pointerReleasedFrame = Time::frameCount();
            break;
    }
    s.pointerPosition = p;
    s.queued.push_back({false, e, {}});
}

void onKey(const KeyEvent& e) {
    InputState& s = state();
    int i = keyIndex(e.key);
    if (e.down) {
        if (!s.keyHeld[i]) s.keyPressedFrame[i] = Time::frameCount();
        s.keyHeld[i] = true;
    } else {
        s.keyHeld[i] = false;
        s.keyReleasedFrame[i] = Time::frameCount();
    }
    s.queued.push_back({true, {}, e});
}

InputState& attached() {
    Input::attach();
    return state();
}

}  // namespace

void Input::attach() {
    InputState& s = state();
    if (s.attached) return;
    s.attached = true;
    s.pointerConnection = Application::addPointerListener(onPointer);
    s.keyConnection = Application::addKeyListener(onKey);
}

bool Input::pointerHeld() { return attached().pointerHeld; }
bool Input::pointerPressed() { return attached().pointerPressedFrame == Time::frameCount(); }
bool Input::pointerReleased() { return attached().pointerReleasedFrame == Time::frameCount(); }
Vector2 Input::pointerPosition() { return attached().pointerPosition; }

bool Input::keyHeld(Key key) { return attached().keyHeld[keyIndex(key)]; }
bool Input::keyPressed(Key key) { return attached().keyPressedFrame[keyIndex(key)] == Time::frameCount(); }
bool Input::keyReleased(Key key) { return attached().keyReleasedFrame[keyIndex(key)] == Time::frameCount(); }

bool Input::multiTouchEnabled() { return state().multiTouch; }
void Input::setMultiTouchEnabled(bool enabled) { state().multiTouch = enabled; }

Connection Input::addPointerListener(std::function<void(const PointerEvent&)> listener) {
    return attached().pointer.connect(std::move(listener));
}

Connection Input::addKeyListener(std::function<void(const KeyEvent&)> listener) {
    return attached().key.connect(std::move(listener));
}

}  // namespace engine
