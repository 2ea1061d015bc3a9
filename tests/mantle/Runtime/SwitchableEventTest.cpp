/*
 * Checks the on/off switch of VoidEvent and SceneEvent and how the two ways of firing them differ.
 * An event built in code ignores Invoke until it is enabled, while one made by the static Add on
 * an empty pointer starts enabled. TryInvoke reports false both for a disabled event and for a
 * listener that threw, and Invoke lets the exception out. Listener lambdas write to locals of the
 * test, which are then compared.
 */
#include "mantle/Runtime/ThingEvent.h"
#include "mantle/Runtime/VoidEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

class SwitchableEventTest : public Testing::RuntimeFixture {};

TEST_F(SwitchableEventTest, CodeMadeEventsStartDisabled) {
    int calls = 0;
    VoidEvent event;
    event.AddListener([&] { ++calls; });
    event.Invoke();
    EXPECT_FALSE(event.TryInvoke());
    EXPECT_EQ(calls, 0);
    event.SetEnabled(true);
    event.Invoke();
    EXPECT_TRUE(event.TryInvoke());
    EXPECT_EQ(calls, 2);

    // The count stays at 2 because a fresh SceneEvent is disabled too, even though a scene is
    // passed.
    SceneEvent scenes;
    scenes.AddListener([&](const engine::Scene&) { ++calls; });
    scenes.Invoke(engine::SceneManager::activeScene());
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(VoidEvent(true).IsEnabled());
    EXPECT_TRUE(SceneEvent(true).IsEnabled());
}

TEST_F(SwitchableEventTest, AddingToAnAbsentEventMakesAnEnabledOne) {
    int calls = 0;
    std::unique_ptr<VoidEvent> event;
    const auto id = VoidEvent::Add(event, [&] { ++calls; });
    ASSERT_NE(event, nullptr);
    event->Invoke();
    EXPECT_EQ(calls, 1);
    // Removal goes by the id that Add returned; the event itself lives on and can still be
    // invoked.
    VoidEvent::Remove(event.get(), id);
    event->Invoke();
    EXPECT_EQ(calls, 1);

    std::unique_ptr<SceneEvent> scenes;
    SceneEvent::Add(scenes, SceneEvent::VoidListener([&] { ++calls; }));
    ASSERT_NE(scenes, nullptr);
    EXPECT_TRUE(scenes->TryInvoke());
    EXPECT_EQ(calls, 2);
}

TEST_F(SwitchableEventTest, TryInvokePassesTheEmptySceneAndLogsFailures) {
    SceneEvent event(true);
    std::vector<int> handles;
    event.AddListener([&](const engine::Scene& s) { handles.push_back(s.handle); });
    EXPECT_TRUE(event.TryInvoke());
    // TryInvoke takes no scene here, so the typed listener receives one whose handle is 0.
    EXPECT_EQ(handles, std::vector<int>{0});

    VoidEvent failing(true);
    failing.AddListener([] { throw std::runtime_error("listener broke"); });
    EXPECT_FALSE(failing.TryInvoke());
    EXPECT_TRUE(capture->contains("runtime_error: listener broke"));
    EXPECT_THROW(failing.Invoke(), std::runtime_error);
}

TEST_F(SwitchableEventTest, ParameterlessListenersOfADestroyedOwnerAreSkipped) {
    auto* owner = engine::SceneObject::create("Owner");
    SceneEvent event(true);
    std::vector<std::string> ran;
    event.AddListener([&](const engine::Scene&) { ran.push_back("typed"); });
    // The owner handle ties this listener to the object's life; the typed listener above has no
    // owner and outlives it.
    event.AddVoidListener([&] { ran.push_back("void"); }, engine::Handle<engine::Object>(owner));
    event.Invoke({});
    EXPECT_EQ(ran, (std::vector<std::string>{"typed", "void"}));
    engine::Object::destroyImmediate(owner);
    ran.clear();
    event.Invoke({});
    EXPECT_EQ(ran, std::vector<std::string>{"typed"});
}

}  // namespace
}  // namespace Larkspan::Mantle
