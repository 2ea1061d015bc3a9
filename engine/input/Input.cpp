/*
 * Takes events from the platform, updates the held flags and frame stamps at once, and queues the
 * accepted events for the frame's input point. There passOn walks the queue: text and keys go to
 * the keyboard holder if there is one, otherwise to the listeners, while pointer and wheel events
 * go to their listeners either way. The pointer and key queries and the calls that add a listener
 * attach to the platform on first use. A query therefore shows the state after the events received
 * so far, even while a listener is still hearing an earlier one.
 */
#include "engine/input/Input.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Application.h"
#include "engine/loop/FrameSystems.h"
#include "engine/loop/Time.h"

namespace engine {

namespace {

constexpr int kKeys = kKeyCount;

struct InputState {
    bool attached = false;
    ScopedConnection pointerConnection;
    ScopedConnection keyConnection;
    ScopedConnection textConnection;
    ScopedConnection wheelConnection;
    bool pointerHeld = false;
    Vector2 pointerPosition;
    // -1 stands for no frame yet. The pressed and released queries compare a stamp with the
    // current frame count, so stamp 41 answers true in frame 41 and false in 42 with nothing to
    // clear.
    int64_t pointerPressedFrame = -1;
    int64_t pointerReleasedFrame = -1;
    bool keyHeld[kKeys] = {};
    // One -1 for each key: an entry past the eight listed would start at 0 and read as pressed in
    // frame 0.
    int64_t keyPressedFrame[kKeys] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int64_t keyReleasedFrame[kKeys] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool multiTouch = true;
    Signal<const PointerEvent&> pointer;
    Signal<const KeyEvent&> key;
    Signal<std::string_view> text;
    Signal<const WheelEvent&> wheel;
    // Borrowed, not owned: a holder must close the keyboard before it is destroyed, or the next
    // key or text would go to a dead object.
    Input::KeyboardHolder* keyboard = nullptr;
    // The back key's press went to the keyboard: so does its release.
    bool backToKeyboard = false;
    // The frame's events in the order they came, passed on at the frame's input point.
    struct Event {
        enum class Kind { Pointer, Key, Text, Wheel };
        Kind kind;
        PointerEvent pointer;
        KeyEvent key;
        std::string text;
        WheelEvent wheel;
    };
    std::vector<Event> queued;
    std::vector<Event> passing;
};

void passOn();

void passKey(InputState& s, const KeyEvent& e) {
    // Tested before the holder, because the press may have made the holder close the keyboard. The
    // release then finds no holder, and without this flag it would reach the key listeners and act
    // as a back press on the screen behind.
    if (e.key == Key::Back && !e.down && s.backToKeyboard) {
        s.backToKeyboard = false;
        return;
    }
    if (!s.keyboard) {
        s.key.emit(e);
        return;
    }
    if (e.key == Key::Back && e.down) s.backToKeyboard = true;
    s.keyboard->keyboardKey(e);
}

InputState& state() {
    static InputState s;
    static ResetOnTestReset reset{"Input", [] { s = InputState{}; }};
    // Registered on the first use of the state, so nothing can be queued before the step that
    // passes it on exists.
    static FrameSystem system{FramePoint::Input, "input", passOn};
    return s;
}

void passOn() {
    InputState& s = state();
    if (s.queued.empty()) return;
    // Swapped out first, so the walk holds whatever a listener does.
    s.passing.swap(s.queued);
    for (const InputState::Event& e : s.passing) {
        using Kind = InputState::Event::Kind;
        switch (e.kind) {
            case Kind::Pointer: s.pointer.emit(e.pointer); break;
            case Kind::Key: passKey(s, e.key); break;
            case Kind::Text:
                if (s.keyboard)
                    s.keyboard->keyboardText(e.text);
                else
                    s.text.emit(e.text);
                break;
            case Kind::Wheel: s.wheel.emit(e.wheel); break;
        }
    }
    s.passing.clear();
}

int keyIndex(Key key) {
    int i = static_cast<int>(key);
    // A key outside the arrays falls back to slot 0, which keeps the index in bounds; it then
    // shares the stamps of the key numbered 0.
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
            // A release without a press is dropped whole: no stamp, no position, no event. A press
            // and release polled in one frame leave the pointer not held, yet both pointerPressed
            // and pointerReleased are true for that frame.
            if (!s.pointerHeld) return;
            s.pointerHeld = false;
            s.pointerReleasedFrame = Time::frameCount();
            break;
    }
    s.pointerPosition = p;
    s.queued.push_back({InputState::Event::Kind::Pointer, e, {}, {}, {}});
}

void onKey(const KeyEvent& e) {
    InputState& s = state();
    int i = keyIndex(e.key);
    // Repeats reach the listeners, which text editing can use, but leave the stamps alone, so
    // keyPressed is true just in the frame of the first press.
    if (e.repeat) {
        s.queued.push_back({InputState::Event::Kind::Key, {}, e, {}, {}});
        return;
    }
    if (e.down) {
        if (!s.keyHeld[i]) s.keyPressedFrame[i] = Time::frameCount();
        s.keyHeld[i] = true;
    } else {
        s.keyHeld[i] = false;
        s.keyReleasedFrame[i] = Time::frameCount();
    }
    s.queued.push_back({InputState::Event::Kind::Key, {}, e, {}, {}});
}

void onText(std::string_view utf8) {
    if (utf8.empty()) return;
    state().queued.push_back({InputState::Event::Kind::Text, {}, {}, std::string(utf8), {}});
}

void onWheel(const WheelEvent& e) {
    // A wheel step of no size, or of none at all, moves nothing.
    if (!std::isfinite(e.deltaX) || !std::isfinite(e.deltaY) || (e.deltaX == 0 && e.deltaY == 0)) return;
    state().queued.push_back({InputState::Event::Kind::Wheel, {}, {}, {}, e});
}

void askPlatform(bool textInput) {
    if (Application* app = Application::current()) app->platform().setTextInput(textInput);
}

InputState& attached() {
    Input::attach();
    return state();
}

}  // namespace

void Input::attach() {
    InputState& s = state();
    if (s.attached) return;
    // Lives in the same state as the connections, so a test reset clears both and the next call
    // attaches afresh.
    s.attached = true;
    s.pointerConnection = Application::addPointerListener(onPointer);
    s.keyConnection = Application::addKeyListener(onKey);
    s.textConnection = Application::addTextListener(onText);
    s.wheelConnection = Application::addWheelListener(onWheel);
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

Connection Input::addTextListener(std::function<void(std::string_view)> listener) {
    return attached().text.connect(std::move(listener));
}

Connection Input::addWheelListener(std::function<void(const WheelEvent&)> listener) {
    return attached().wheel.connect(std::move(listener));
}

void Input::openKeyboard(KeyboardHolder* holder) {
    InputState& s = attached();
    if (!holder || s.keyboard == holder) return;
    // When one field takes over from another, text input is already on and the platform is not
    // asked again. The old holder's later closeKeyboard finds the new holder and does nothing, so
    // the order of the two calls does not matter.
    const bool wasOpen = s.keyboard != nullptr;
    s.keyboard = holder;
    if (!wasOpen) askPlatform(true);
}

void Input::closeKeyboard(KeyboardHolder* holder) {
    InputState& s = state();
    if (!holder || s.keyboard != holder) return;
    s.keyboard = nullptr;
    askPlatform(false);
}

Input::KeyboardHolder* Input::keyboardHolder() { return state().keyboard; }

}  // namespace engine
