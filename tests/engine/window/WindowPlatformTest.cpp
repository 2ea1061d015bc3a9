/*
 * Drives a real SDL window through the engine's application loop. Tests push synthetic SDL events
 * into the queue, run a frame with step(), and then look at the engine's input state, UI
 * components or the drawn frame. Nothing pushed is visible to the engine before that step, so each
 * step marks a frame boundary, and events that must fall in different frames have a step between
 * them. SDL counts y downwards from the top of the window while the engine's pointer and frames
 * count upwards from the bottom, which is why many expected values subtract from kHeight.
 */
#include "engine/window/WindowPlatform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/capture/ScreenCapture.h"
#include "engine/device/Device.h"
#include "engine/gui/Gui.h"
#include "engine/input/BackKey.h"
#include "engine/input/Input.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/render/Png.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/window/support/WindowFixture.h"

namespace engine::testing {
namespace {

// Events as SDL hands them over, in window points from the top-left corner.
void push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}
void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, and motion and button events keep their coordinates in different
    // members, so the type decides which one to fill.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
    }
    push(e);
}
// x and y are fractions of the window from 0 to 1, not points, and the id tells one finger from
// another.
void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    push(e);
}
// A nonzero repeat marks the key-down events that the system sends while a key is held.
void key(Uint32 type, SDL_Keycode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    e.key.repeat = repeat;
    push(e);
}

using WindowPlatformTest = WindowTest;

TEST_F(WindowPlatformTest, TheWindowIsTheScreenTheCanvasesCover) {
    EXPECT_EQ(app->backend().name(), "sdl2");
    EXPECT_EQ(Device::screen().width, kWidth);
    EXPECT_EQ(Device::screen().height, kHeight);
    auto* c = canvas()->getComponent<Canvas>();
    // The canvas is laid out 1080 units wide, so a window 540 wide must give a scale of 0.5.
    EXPECT_FLOAT_EQ(c->scaleFactor(), kWidth / 1080.0f);

    // Resized, the canvases and the frame follow at the next frame.
    SDL_SetWindowSize(window->window(), 540, kHeight);
    auto frame = drawn();
    EXPECT_EQ(Device::screen().width, 540);
    EXPECT_FLOAT_EQ(c->scaleFactor(), 0.5f);
    EXPECT_EQ(frame->width(), 540);
    EXPECT_EQ(frame->height(), kHeight);
}

TEST_F(WindowPlatformTest, TheMouseAndTouchesAreTheOnePointerFromTheLowerLeft) {
    Input::attach();
    mouse(SDL_MOUSEBUTTONDOWN, 27, 48);
    app->step();
    EXPECT_TRUE(Input::pointerPressed());
    EXPECT_EQ(Input::pointerPosition(), Vector2(27, kHeight - 48));
    // The left button is still down and owns the pointer. Its motion counts, while the right
    // button and the finger that arrive in the same frame must leave the position at (30, 60).
    mouse(SDL_MOUSEMOTION, 30, 60);
    mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT);
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    app->step();
    EXPECT_TRUE(Input::pointerHeld());
    EXPECT_EQ(Input::pointerPosition(), Vector2(30, kHeight - 60)) << "a second button or a finger is no new pointer";
    mouse(SDL_MOUSEBUTTONUP, 31, 61);
    app->step();
    EXPECT_TRUE(Input::pointerReleased());
    mouse(SDL_MOUSEMOTION, 100, 100);
    app->step();
    EXPECT_EQ(Input::pointerPosition(), Vector2(31, kHeight - 61)) << "a mouse that is not held does not move the pointer";

    // Touches give their place as fractions of the window.
    finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f);
    app->step();
    EXPECT_TRUE(Input::pointerPressed());
    EXPECT_EQ(Input::pointerPosition(), Vector2(kWidth * 0.5f, kHeight * 0.75f));
    finger(SDL_FINGERMOTION, 4, 0.1f, 0.1f);
    finger(SDL_FINGERUP, 4, 0.1f, 0.1f);
    app->step();
    EXPECT_TRUE(Input::pointerHeld()) << "another finger does not lift this one";
    // (1, 1) is the lower right corner for SDL, which is (kWidth, 0) for the engine. The release
    // carries the pointer there without a motion event.
    finger(SDL_FINGERUP, 3, 1, 1);
    app->step();
    EXPECT_TRUE(Input::pointerReleased());
    EXPECT_EQ(Input::pointerPosition(), Vector2(kWidth, 0));
}

TEST_F(WindowPlatformTest, EscapeIsTheBackKey) {
    auto* handler = SceneObject::create("Screen")->addComponent<BackKeyHandler>();
    int presses = 0;
    ScopedConnection c = handler->pressed().connect([&] { ++presses; });
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    // Neither the repeat nor the space key may add to the count, which has to end at exactly 1.
    key(SDL_KEYDOWN, SDLK_ESCAPE, 1);
    key(SDL_KEYDOWN, SDLK_SPACE);
    app->step();
    EXPECT_TRUE(Input::keyHeld(Key::Back));
    EXPECT_EQ(presses, 0) << "the back key acts on its release";
    key(SDL_KEYUP, SDLK_ESCAPE);
    key(SDL_KEYUP, SDLK_SPACE);
    app->step();
    EXPECT_EQ(presses, 1);
}

void typed(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event holds its text in a fixed array. SDL_strlcpy cuts longer input to fit and always
    // terminates it, so keep the typed pieces short.
    SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
    push(e);
}

TEST_F(WindowPlatformTest, TypedTextAndTheEditKeysReachTheFieldThatHoldsTheKeyboard) {
    SceneObject* c = canvas();
    SceneObject* box = panel(c, {540, 960}, {800, 200}, "Name");
    box->addComponent<Image>();
    auto* field = box->addComponent<InputField>();
    std::vector<std::string> ended;
    ScopedConnection endEdit = field->onEndEdit().connect([&](const std::string& s) { ended.push_back(s); });
    auto* screen = SceneObject::create("Screen")->addComponent<BackKeyHandler>();
    int backs = 0;
    ScopedConnection back = screen->pressed().connect([&] { ++backs; });
    app->step();
    EXPECT_FALSE(SDL_IsTextInputActive()) << "no text comes while no field wants it";

    // A click on the field (window points from the top left) gives it the keyboard.
    mouse(SDL_MOUSEBUTTONDOWN, kWidth / 2, kHeight / 2);
    app->step();
    mouse(SDL_MOUSEBUTTONUP, kWidth / 2, kHeight / 2);
    app->step();
    ASSERT_TRUE(field->isFocused());
    EXPECT_TRUE(SDL_IsTextInputActive());

    // The text becomes "Zoë" with the caret at the end. Left puts it before the ë, the two
    // backspaces remove "o" and "Z", End moves it behind the ë, and the last "e" gives "ëe". This
    // only works if the caret steps over the two bytes of ë as one character.
    typed("Zo");
    typed("\xC3\xAB");  // ë, composed by the input method
    key(SDL_KEYDOWN, SDLK_LEFT);
    key(SDL_KEYUP, SDLK_LEFT);
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    key(SDL_KEYDOWN, SDLK_BACKSPACE, 1);  // held: it repeats
    key(SDL_KEYUP, SDLK_BACKSPACE);
    key(SDL_KEYDOWN, SDLK_END);
    typed("e");
    app->step();
    // The literal is split in two because "e" is a hexadecimal digit and would otherwise be read
    // as part of the \xAB escape.
    EXPECT_EQ(field->text(), "\xC3\xAB" "e");

    // Escape closes the keyboard; no screen hears it, and the next one goes to the screen.
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYUP, SDLK_ESCAPE);
    app->step();
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(SDL_IsTextInputActive());
    // Closing with Escape ends the edit exactly once and keeps the text that was typed.
    EXPECT_EQ(ended, (std::vector<std::string>{"\xC3\xAB" "e"}));
    EXPECT_EQ(backs, 0);
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYUP, SDLK_ESCAPE);
    app->step();
    EXPECT_EQ(backs, 1);
}

TEST_F(WindowPlatformTest, TheWheelScrollsTheListUnderThePointer) {
    SceneObject* c = canvas();
    SceneObject* view = panel(c, {540, 960}, {800, 800}, "View");
    view->addComponent<Image>();
    auto* scroll = view->addComponent<ScrollRect>();
    scroll->setHorizontal(false);
    scroll->setMovementType(ScrollRect::MovementType::Clamped);
    SceneObject* content = SceneObject::create("Content", view);
    auto* rect = content->addComponent<RectTransform>();
    // Anchors and pivot are at the top left, so a y of 0 shows the top of the list and y grows as
    // the content moves up. With 2400 units of content in a view of 800 there are 1600 to scroll,
    // more than the test uses.
    rect->setAnchorMin({0, 1});
    rect->setAnchorMax({0, 1});
    rect->setPivot({0, 1});
    rect->setSizeDelta({800, 2400});
    scroll->setContent(rect);
    app->step();
    auto wheel = [](int x, int y, float steps, bool flipped) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        // SDL reports whole notches in y and the exact amount in preciseY, so both are filled in.
        e.wheel.y = static_cast<Sint32>(steps);
        e.wheel.preciseY = steps;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        push(e);
    };
    // Two notches move the list by 200 units, which is 100 a notch. The flipped -1 below counts as
    // +1 and brings it back from 200 to 100.
    wheel(kWidth / 2, kHeight / 2, -2, false);
    app->step();
    EXPECT_NEAR(rect->anchoredPosition().y, 200, 1e-2) << "toward the user: what lies below comes up";
    wheel(kWidth / 2, kHeight / 2, -1, true);
    app->step();
    EXPECT_NEAR(rect->anchoredPosition().y, 100, 1e-2) << "a flipped wheel turns the other way";
    // The point lies in the window's top left corner, while the view starts 140 canvas units in
    // from the left.
    wheel(2, 2, -3, false);
    app->step();
    EXPECT_NEAR(rect->anchoredPosition().y, 100, 1e-2) << "nothing scrolls outside the list";
}

TEST_F(WindowPlatformTest, ClosingTheWindowQuitsAfterTheFrame) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
    app->step();
    // The quit request only sets a flag: step() finishes its frame and returns.
    EXPECT_TRUE(app->app().quitting());
}

TEST_F(WindowPlatformTest, TheScreenCaptureWritesTheWindowsFrame) {
    camera({0.2f, 0.4f, 0.6f, 1});
    // The call takes the request, and the file is read only after the next step. A plain file name
    // ends up in the persistent data folder.
    ASSERT_TRUE(ScreenCapture::captureToFile("shot.png"));
    app->step();
    auto bytes = Files::readBytes(Files::join(DataFolder::persistent(), "shot.png"));
    ASSERT_TRUE(bytes) << bytes.message;
    // The string view only points at the bytes, so the read result has to stay alive during the
    // decoding.
    auto png = Png::decode(std::string_view(reinterpret_cast<const char*>(bytes.value.data()), bytes.value.size()));
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ((*png)->width(), kWidth);
    EXPECT_EQ((*png)->height(), kHeight);
    EXPECT_TRUE(near((*png)->getPixel32(kWidth / 2, kHeight / 2), {0.2f, 0.4f, 0.6f, 1}, 1));
}

TEST_F(WindowPlatformTest, TheDebugGuiDrawsOverTheFrameFromTheTopLeft) {
    camera({0, 0, 1, 1});
    ScopedConnection drawer = Gui::addDrawer([] {
        // A red square of 40 pixels, 20 from the left and 30 from the top.
        Gui::beginPrimitives(GuiPrimitiveMode::Triangles, {"Overlay"});
        Gui::primitiveColor(Color::red());
        // Two triangles share the diagonal from (20, 30) to (60, 70) and make up the square.
        for (Vector2 v : {Vector2(20, 30), Vector2(60, 30), Vector2(60, 70), Vector2(20, 30), Vector2(60, 70), Vector2(20, 70)})
            Gui::vertex(v.x, v.y);
        Gui::endPrimitives();
        GuiStyle style = Gui::skin().label;
        style.fontSize = 26;
        Gui::label({20, 100, 200, 40}, "FPS 60", style);
    });
    app->step();  // the renderer makes the GUI's font texture at its first pass
    auto frame = drawn();
    // 40 from the left and 50 from the top is the middle of the square; frame rows count from the
    // bottom, hence kHeight - 50.
    EXPECT_TRUE(near(at(*frame, {40, kHeight - 50}), Color::red(), 2));
    EXPECT_TRUE(near(at(*frame, {80, kHeight - 50}), Color::blue(), 2)) << "nothing beside it";
    int lit = 0;
    // The label covers 100 to 140 from the top. The background is pure blue, so a strong red
    // component can only come from the letters.
    for (int y = kHeight - 140; y < kHeight - 100; ++y)
        for (int x = 20; x < 220; ++x) lit += at(*frame, {float(x), float(y)}).r > 150;
    EXPECT_GT(lit, 40) << "the label's letters show";

    drawer.disconnect();
    EXPECT_TRUE(near(at(*drawn(), {40, kHeight - 50}), Color::blue(), 2)) << "gone with its drawer";
}

TEST_F(WindowPlatformTest, AVirtualClockRunsFramesBackToBack) {
    const double before = app->clock().realSeconds();
    // The wait returns the seconds it took, and the engine's clock moves on by that same amount.
    EXPECT_DOUBLE_EQ(window->waitForFrame(0.02), 0.02);
    EXPECT_DOUBLE_EQ(app->clock().realSeconds() - before, 0.02);
    EXPECT_DOUBLE_EQ(window->waitForFrame(-1), 0) << "a nonsense target waits for nothing";
}

}  // namespace
}  // namespace engine::testing
