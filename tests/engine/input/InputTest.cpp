/*
 * Scripts input for coming frames, steps a test application and checks what game code sees of it.
 * One part reads the polled state frame by frame, another follows events through listeners and
 * records where in the frame they arrive, and the last follows the back key to the handler that is
 * meant to take it. Input has to be scripted for the next frame before the step that runs it.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/input/BackKey.h"
#include "engine/loop/FrameSystems.h"
#include "engine/loop/MainThreadQueue.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

TEST(Input, PressAndReleaseHoldForTheFrameTheyHappenedIn) {
    testing::TestApp app;
    EXPECT_EQ(ScriptedInput::current(), &app.input());
    Input::attach();
    int64_t f = app.input().nextFrame();
    // Held for two frames: pressed in f, still held in f + 1, released in f + 2. The steps below
    // walk through these and one quiet frame after them.
    app.input().hold({10, 20}, f, 2);
    app.step();
    EXPECT_TRUE(Input::pointerPressed());
    EXPECT_TRUE(Input::pointerHeld());
    EXPECT_EQ(Input::pointerPosition(), (Vector2{10, 20}));
    app.step();
    EXPECT_FALSE(Input::pointerPressed());
    EXPECT_TRUE(Input::pointerHeld());
    app.step();
    EXPECT_TRUE(Input::pointerReleased());
    EXPECT_FALSE(Input::pointerHeld());
    app.step();
    EXPECT_FALSE(Input::pointerReleased());

    // One pointer: a second press while one is held is not a new press.
    app.platform().queuePointer({PointerEvent::Phase::Down, 1, 1});
    app.platform().queuePointer({PointerEvent::Phase::Down, 5, 5});
    app.step();
    EXPECT_EQ(Input::pointerPosition(), (Vector2{1, 1}));

    // Press and release fall into the same frame, so both are reported while the key never counts
    // as held.
    app.input().back(app.input().nextFrame());
    app.step();
    EXPECT_TRUE(Input::keyPressed(Key::Back));
    EXPECT_TRUE(Input::keyReleased(Key::Back));
    EXPECT_FALSE(Input::keyHeld(Key::Back));
    app.step();
    EXPECT_FALSE(Input::keyReleased(Key::Back));
}

// Marks the update point in the journal. The pointer must be set before the first step, as
// onUpdate uses it unchecked.
struct UpdateNote : Component {
    std::vector<std::string>* journal = nullptr;
    void onUpdate() override { journal->push_back("update"); }
};

TEST(Input, EventsReachListenersAtTheFramesInputPointInTheOrderTheyCame) {
    testing::TestApp app;
    std::vector<std::string> journal;
    ScopedConnection pointer = Input::addPointerListener([&](const PointerEvent& e) {
        journal.push_back(e.phase == PointerEvent::Phase::Down ? "down" : "up");
    });
    ScopedConnection key = Input::addKeyListener([&](const KeyEvent& e) { journal.push_back(e.down ? "back down" : "back up"); });
    // The order of -10 puts this ahead of the event dispatch at the same frame point.
    FrameSystem early(FramePoint::Input, "early", [&] { journal.push_back("input point"); }, -10);
    SceneObject::create("updates")->addComponent<UpdateNote>()->journal = &journal;
    app.step();
    // Drops the entries of the warm-up frame, so the journal holds only the frame under test.
    journal.clear();

    const int64_t f = app.input().nextFrame();
    app.input().press({5, 5}, f);
    // Gives two events, key down and key up, which keep their place between the press and the
    // release.
    app.input().back(f);
    app.input().release(f);
    // Posted before the step, yet it runs after all input and before the updates.
    MainThreadQueue::post([&] { journal.push_back("queue"); });
    app.step();
    EXPECT_EQ(journal, (std::vector<std::string>{"input point", "down", "back down", "back up", "up", "queue", "update"}));
    journal.clear();
    app.step();
    EXPECT_EQ(journal, (std::vector<std::string>{"input point", "update"})) << "each event is passed on once";
}

// Logs its object's name on each back key release it is given. The log is assigned after
// addComponent returns, which works because the lambda reads it only when called.
struct BackScreen : Component {
    std::vector<std::string>* log = nullptr;
    void onCreate() override {
        auto* handler = sceneObject().addComponent<BackKeyHandler>();
        handler->pressed().connect(this, [this] { log->push_back(name()); });
    }
};

TEST(BackKey, TheNewestEnabledHandlerTakesEachReleaseAndAThrowIsLogged) {
    testing::TestApp app;
    std::vector<std::string> log;
    SceneObject* menu = SceneObject::create("menu");
    menu->addComponent<BackScreen>()->log = &log;
    SceneObject* popup = SceneObject::create("popup");
    popup->addComponent<BackScreen>()->log = &log;
    EXPECT_EQ(BackKey::handlerCount(), 2u);

    app.input().back(app.input().nextFrame());
    app.step();
    EXPECT_EQ(log, (std::vector<std::string>{"popup"}));

    // An inactive object's handler is passed over, and the next newest takes the key.
    popup->setActive(false);
    app.input().back(app.input().nextFrame());
    app.step();
    EXPECT_EQ(log, (std::vector<std::string>{"popup", "menu"}));

    // Enabled again, it is the newest once more.
    popup->setActive(true);
    EXPECT_EQ(BackKey::newest()->name(), "popup");
    Object::destroyImmediate(popup);
    EXPECT_EQ(BackKey::newest()->name(), "menu");

    LogCapture capture;
    // Added beside the menu's own listener, which was connected first and still logs before this
    // one throws.
    menu->getComponent<BackKeyHandler>()->pressed().connect([] { throw std::runtime_error("boom"); });
    app.input().back(app.input().nextFrame());
    app.step();
    EXPECT_EQ(capture.count("Back key handler failed: boom"), 1);
    app.input().back(app.input().nextFrame());
    app.step();
    // Popup and menu from before, then menu once for each of the last two releases: the throw did
    // not disconnect the handler.
    EXPECT_EQ(log.size(), 4u);
}

}  // namespace
}  // namespace engine
