#pragma once

#include <string_view>

#include "engine/core/Math.h"
#include "engine/event/Signal.h"
#include "engine/platform/PlatformBackend.h"

namespace engine {

// The state of the one pointer and of the keys, as the platform reported it at the start of
// this frame. "Pressed" and "released" hold for the whole frame in which it happened.
class Input {
public:
    // Starts listening to the platform (idempotent; the event system and the back key do it).
    static void attach();

    static bool pointerHeld();
    static bool pointerPressed();
    static bool pointerReleased();
    // Screen pixels from the lower-left corner, where the pointer was last seen.
    static Vector2 pointerPosition();

    static bool keyHeld(Key key);
    static bool keyPressed(Key key);
    static bool keyReleased(Key key);

    // Only one pointer is tracked whatever this says; the game switches it off at start-up and
    // a second press while one is held is ignored.
    static bool multiTouchEnabled();
    static void setMultiTouchEnabled(bool enabled);

    // The frame's pointer and key events in the order they came, at the frame's input point
    // (FramePoint::Input), after the state above took them in: the event system and the back key
    // listen here, before the main-thread queue drains and before any component's update.
    static Connection addPointerListener(std::function<void(const PointerEvent&)> listener);
    static Connection addKeyListener(std::function<void(const KeyEvent&)> listener);
    // Typed text and the wheel, at the same point and in the same order as the rest.
    static Connection addTextListener(std::function<void(std::string_view)> listener);
    static Connection addWheelListener(std::function<void(const WheelEvent&)> listener);

    // The keyboard, held by one text field at a time. Its holder gets the typed text and the
    // edit keys (back and enter included) in the frame's order, instead of the listeners above.
    // The back key that reaches the holder closes
    // a device's keyboard: neither its press nor its release reaches the key listeners. The
    // platform is asked for text input (a device's on-screen keyboard) while someone holds it.
    class KeyboardHolder {
    public:
        virtual void keyboardText(std::string_view utf8) = 0;
        virtual void keyboardKey(const KeyEvent& event) = 0;

    protected:
        ~KeyboardHolder() = default;
    };
    // Takes the keyboard from whoever held it.
    static void openKeyboard(KeyboardHolder* holder);
    // Lets it go when `holder` holds it.
    static void closeKeyboard(KeyboardHolder* holder);
    static KeyboardHolder* keyboardHolder();
};

}  // namespace engine
