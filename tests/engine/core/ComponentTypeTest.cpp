/*
 * Exercises how components are known by their C++ type: which callbacks a type overrides, lookups
 * that also find derived types, walks over enabled components, and creation and messages by
 * registered name. Most tests build a TestApp first and then create scene objects in its world,
 * reading results from the objects, the World or the captured log. Type ids and registered names
 * belong to the program rather than to one app, so some component types are kept for a single test
 * that depends on when the type is first met. The longest test runs random operations against a
 * simple model and compares the two after each round.
 */
#include "engine/core/ComponentType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

struct Plain : Component {};
// The override is protected here and private in Listens, so detection cannot depend on the
// callback being accessible from outside.
struct Ticks : Component {
    int updates = 0;

protected:
    void onUpdate() override { ++updates; }
};
// Overrides only the late callback itself; the update bit has to come from its base.
struct TicksLate : Ticks {
    void onLateUpdate() override {}
};
struct Listens : Component {
private:
    void onPause(bool) override {}
    void onQuit() override {}
};

TEST(ComponentType, KnowsWhichCallbacksATypeOverridesWhereverTheOverrideIsDeclared) {
    struct Case {
        const char* name;
        uint16_t callbacks;
        uint16_t expected;
    };
    for (const Case& c : std::vector<Case>{
             {"none", componentType<Plain>().callbacks(), 0},
             {"a protected override", componentType<Ticks>().callbacks(), kCallsUpdate},
             {"inherited and public", componentType<TicksLate>().callbacks(), kCallsUpdate | kCallsLateUpdate},
             {"private notices", componentType<Listens>().callbacks(), kCallsPause | kCallsQuit},
         })
        EXPECT_EQ(c.callbacks, c.expected) << c.name;
}

// The update list holds one entry per component and overridden callback, so its size shows that
// components without per-frame callbacks cost nothing there.
TEST(ComponentType, ComponentsAreListedOnlyForTheCallbacksTheyOverride) {
    testing::TestApp app;
    SceneObject* o = SceneObject::create("o");
    for (int i = 0; i < 5; ++i) o->addComponent<Plain>();
    o->addComponent<Listens>();
    app.step();
    EXPECT_EQ(World::get().updateListSize(), 0) << "nothing to call per frame";
    Ticks* ticks = o->addComponent<Ticks>();
    o->addComponent<TicksLate>();
    app.step();
    // Ticks gives one entry and TicksLate two, as it inherits the update. Plain and Listens still
    // give none, since pause and quit are not per-frame calls.
    EXPECT_EQ(World::get().updateListSize(), 3) << "update for both, late update for one";
    EXPECT_EQ(ticks->updates, 1);
    // Disabling takes out the single entry of Ticks and leaves the two of TicksLate.
    ticks->setEnabled(false);
    app.step();
    EXPECT_EQ(World::get().updateListSize(), 2);
}

struct Shape : Component {};
struct Circle : Shape {};
struct Square : Shape {};
// Not a component: asked through the C++ type.
struct Clickable {
    virtual ~Clickable() = default;
};
// Reaches Clickable through a second base that does not derive from Component, so a lookup by
// Clickable must convert the pointer and not just reinterpret it.
struct Button : Component, Clickable {};

TEST(ComponentType, LookupsByTypeFindDerivedTypesWithoutScanningAndInCreationOrder) {
    testing::TestApp app;
    SceneObject* a = SceneObject::create("a");
    SceneObject* b = SceneObject::create("b");
    // Components are added to b before a, so that the order expected below can only come from the
    // order in which the objects were created.
    Square* square = b->addComponent<Square>();
    Circle* circle = a->addComponent<Circle>();
    Shape* shape = a->addComponent<Shape>();
    Button* button = b->addComponent<Button>();
    a->addComponent<Plain>();
    EXPECT_EQ(a->getComponent<Shape>(), circle);
    EXPECT_EQ(a->getComponent<Circle>(), circle);
    EXPECT_EQ(a->getComponent<Square>(), nullptr);
    EXPECT_EQ(a->getComponents<Shape>(), (std::vector<Shape*>{circle, shape}));
    EXPECT_EQ(b->getComponent<Clickable>(), button);
    EXPECT_EQ(SceneObject::findObjectsOfType<Shape>(), (std::vector<Shape*>{circle, shape, square}))
        << "objects in creation order, then their components in the order added";
    EXPECT_EQ(SceneObject::findObjectOfType<Square>(), square);
    // The square on b now counts only when the lookup is told to include inactive objects, hence 2
    // and then 3.
    b->setActive(false);
    EXPECT_EQ(SceneObject::findObjectsOfType<Shape>().size(), 2u);
    EXPECT_EQ(SceneObject::findObjectsOfType<Shape>(true).size(), 3u);
    Object::destroyImmediate(circle);
    EXPECT_EQ(SceneObject::findObjectsOfType<Shape>(true), (std::vector<Shape*>{shape, square}));
}

TEST(ComponentType, EnabledComponentsOfATypeJoinOnEnableAndLeaveOnDisable) {
    testing::TestApp app;
    // Sorted by address, because this test is about membership only; the order of a walk has its
    // own test below.
    auto enabledShapes = [] {
        std::vector<Shape*> out;
        World::get().enabledOfType(out);
        std::sort(out.begin(), out.end());
        return out;
    };
    SceneObject* holder = SceneObject::create("holder");
    Circle* circle = holder->addComponent<Circle>();
    Square* square = SceneObject::create("other")->addComponent<Square>();
    // A component added to an inactive object is not enabled in effect, so this shape must appear
    // in none of the lists below.
    SceneObject* parked = SceneObject::create("parked");
    parked->setActive(false);
    parked->addComponent<Shape>();
    std::vector<Shape*> both{circle, square};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(enabledShapes(), both);
    circle->setEnabled(false);
    EXPECT_EQ(enabledShapes(), (std::vector<Shape*>{square}));
    circle->setEnabled(true);
    // The circle's own flag stays on, yet switching its object off takes it out of the walk, and
    // switching the object on brings it back.
    holder->setActive(false);
    EXPECT_EQ(enabledShapes(), (std::vector<Shape*>{square}));
    holder->setActive(true);
    Object::destroyImmediate(square);
    EXPECT_EQ(enabledShapes(), (std::vector<Shape*>{circle}));
    int visited = 0;
    World::get().forEachEnabled<Circle>([&](Circle& c) {
        EXPECT_EQ(&c, circle);
        ++visited;
    });
    EXPECT_EQ(visited, 1);
}

// Each N makes a distinct component type, a cheap way to get many types that have not been used
// before.
template <int N>
struct FirstOfItsKind : Component {};

// The fold over the comma operator adds one component per number, in rising order.
template <int... N>
void addFirstsOfTheirKind(SceneObject& o, std::integer_sequence<int, N...>) {
    (o.addComponent<FirstOfItsKind<N>>(), ...);
}

TEST(ComponentType, AWalkOverEnabledComponentsMayAddComponentsOfTypesNotMetBefore) {
    testing::TestApp app;
    SceneObject* o = SceneObject::create("o");
    o->addComponent<Circle>();
    int visited = 0;
    World::get().forEachEnabled<Shape>([&](Shape&) {
        ++visited;
        // Enough new types to make the per-type table grow under the walk.
        addFirstsOfTheirKind(*o, std::make_integer_sequence<int, 40>());
    });
    // None of the added types is a Shape, so the walk must end after the one circle, even though
    // the callback changed the world under it.
    EXPECT_EQ(visited, 1);
    EXPECT_NE(o->getComponent<FirstOfItsKind<39>>(), nullptr);
}

struct MetLate : Shape {};
struct Ring : Circle {};

// Used by one test only, which needs the type's first component to be gone before any walk over
// Shape could have seen it.
struct GoneBeforeAsked : Shape {};

TEST(ComponentType, ATypeWhoseComponentsDiedBeforeAWalkAskedJoinsOnceOneLivesAgain) {
    testing::TestApp app;
    SceneObject* o = SceneObject::create("o");
    // This makes the type known while leaving no live component of it, so the first walk below has
    // nothing of this type to look at.
    Object::destroyImmediate(o->addComponent<GoneBeforeAsked>());
    auto shapes = [] {
        std::vector<Shape*> out;
        World::get().enabledOfType(out);
        return out;
    };
    EXPECT_TRUE(shapes().empty());
    // Walks that find nothing new to test, while other types come and go.
    Circle* circle = o->addComponent<Circle>();
    EXPECT_EQ(shapes(), (std::vector<Shape*>{circle}));
    Object::destroyImmediate(circle);
    EXPECT_TRUE(shapes().empty());
    // The walks above must not have settled that this type is no Shape: a new component of it has
    // to show up at once.
    auto* late = o->addComponent<GoneBeforeAsked>();
    EXPECT_EQ(shapes(), (std::vector<Shape*>{late}));
}


TEST(ComponentType, WalksOverEnabledComponentsGoByExactTypeIdThenEachTypesOwnList) {
    // The order a frame system meets its components in can decide results, so it is fixed: exact
    // types by id, and within one type the order of enabling, a disabled one's place taken by the
    // last. Modelled here as lists per exact type.
    testing::TestApp app;
    const uint32_t metLateId = componentType<MetLate>().id();  // an id before the types made below
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 rng(7);
    // The distribution includes its upper bound, hence n - 1. n must not be 0, as the subtraction
    // would wrap; an empty `all` is caught before it is picked from.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    std::vector<SceneObject*> holders;
    for (int i = 0; i < 4; ++i) holders.push_back(SceneObject::create("h" + std::to_string(i)));
    // The map iterates by rising key, which gives the model the id order that the walks must
    // follow.
    std::map<uint32_t, std::vector<Component*>> model;  // enabled ones by exact type id
    std::vector<Component*> all;
    // Derived types are tested before their bases: a Ring also casts to Circle and to Shape, so a
    // base tested first would claim it. What matches none is a Plain.
    auto exactId = [](Component* c) -> uint32_t {
        if (dynamic_cast<Ring*>(c)) return componentType<Ring>().id();
        if (dynamic_cast<Circle*>(c)) return componentType<Circle>().id();
        if (dynamic_cast<Square*>(c)) return componentType<Square>().id();
        if (dynamic_cast<MetLate*>(c)) return componentType<MetLate>().id();
        if (dynamic_cast<Shape*>(c)) return componentType<Shape>().id();
        return componentType<Plain>().id();
    };
    auto join = [&](Component* c) { model[exactId(c)].push_back(c); };
    // The last entry fills the gap: taking A out of [A, B, C] leaves [C, B]. The component must be
    // in its list, so callers check that it is enabled first.
    auto leave = [&](Component* c) {
        std::vector<Component*>& list = model[exactId(c)];
        auto at = std::find(list.begin(), list.end(), c);
        *at = list.back();
        list.pop_back();
    };
    auto add = [&](int kind) -> Component* {
        SceneObject* o = holders[pick(holders.size())];
        switch (kind) {
            case 0: return o->addComponent<Shape>();
            case 1: return o->addComponent<Circle>();
            case 2: return o->addComponent<Square>();
            case 3: return o->addComponent<Ring>();
            case 4: return o->addComponent<Plain>();
            default: return o->addComponent<MetLate>();
        }
    };
    // Flattens the lists in id order and keeps what passes `wants`, so one model serves walks over
    // any base type.
    auto expected = [&](auto wants) {
        std::vector<Component*> out;
        for (auto& [id, list] : model)
            for (Component* c : list)
                if (wants(c)) out.push_back(c);
        return out;
    };
    // The type is a template parameter of the lambda and cannot be deduced, which is why the calls
    // below spell out operator().
    auto walked = [&]<class T>() {
        std::vector<Component*> out;
        World::get().forEachEnabled<T>([&](T& c) { out.push_back(&c); });
        return out;
    };
    for (int round = 0; round < 400; ++round) {
        // Of the six values, 0 and 1 add, 2 and 3 toggle, 4 destroys, and 5 changes nothing, so
        // that walks are also compared with no change in between. With no components left, the
        // round adds one.
        const size_t op = pick(6);
        if (op <= 1 || all.empty()) {
            // The late type is met only in the second half, after types with higher ids.
            Component* c = add(static_cast<int>(pick(round < 200 ? 5 : 6)));
            all.push_back(c);
            join(c);
        } else if (op <= 3) {
            Component* c = all[pick(all.size())];
            // Reads the flag before it is flipped: an enabled component is about to leave, a
            // disabled one to join at the end. The holders stay active throughout, so the flag
            // alone decides membership.
            if (c->enabled())
                leave(c);
            else
                join(c);
            c->setEnabled(!c->enabled());
        } else if (op == 4) {
            Component* c = all[pick(all.size())];
            // A disabled component has already left its list. The model lets go before the
            // component is destroyed, because finding its exact type needs a live object.
            if (c->enabled()) leave(c);
            all.erase(std::find(all.begin(), all.end(), c));
            Object::destroyImmediate(c);
        }
        // Fatal, since after one mismatch the later rounds would only repeat it.
        ASSERT_EQ(walked.operator()<Shape>(), expected([](Component* c) { return dynamic_cast<Shape*>(c) != nullptr; }))
            << "round " << round;
        ASSERT_EQ(walked.operator()<Circle>(), expected([](Component* c) { return dynamic_cast<Circle*>(c) != nullptr; }))
            << "round " << round;
        // Only this walk takes in the Plain components, which the two above must pass over.
        ASSERT_EQ(walked.operator()<Component>(), expected([](Component*) { return true; })) << "round " << round;
        // Filling a buffer has to give the same components in the same order as the callback walk.
        std::vector<Shape*> buffer;
        World::get().enabledOfType(buffer);
        ASSERT_EQ(std::vector<Component*>(buffer.begin(), buffer.end()), walked.operator()<Shape>());
    }
    // Guards against a run in which the late type never mattered and the comparisons passed
    // without it.
    EXPECT_FALSE(model[metLateId].empty()) << "the late type took part";
}

TEST(ComponentType, AComponentGivenAsOneOfItsBaseTypesIsRefused) {
    testing::TestApp app;
    LogCapture log;
    SceneObject* o = SceneObject::create("o");
    // The pointer says Shape while the object is a Circle. Adding goes by the static type, so
    // accepting it would file the circle under the wrong type; it is refused with a null result
    // and a log entry.
    std::unique_ptr<Shape> circle = std::make_unique<Circle>();
    EXPECT_EQ(o->addComponent(std::move(circle)), nullptr);
    EXPECT_TRUE(log.contains("was given as"));
    EXPECT_EQ(o->getComponent<Shape>(), nullptr);
    // The same kind of object is accepted once the pointer's type matches it.
    EXPECT_NE(o->addComponent(std::make_unique<Circle>()), nullptr);
}

// The methods cover three signatures a message can call: a string view, no argument, and a string
// reference. `got` records the calls in order.
struct Receiver : Component {
    std::vector<std::string> got;
    void onMessage(std::string_view text) { got.push_back("text:" + std::string(text)); }
    void refresh() { got.push_back("refresh"); }
    void fail(const std::string& why) { throw std::runtime_error(why); }
};
// Has no methods registered for itself, so it can only answer through those of Receiver.
struct LoudReceiver : Receiver {};
struct Bystander : Component {};

TEST(ComponentTypes, MakeRegisteredTypesByNameAndCallNamedMethodsOnEveryComponentThatHasThem) {
    // Adding the type lets it be created by name, and each method call ties a message name to a
    // member function. The message name need not match the C++ name.
    ComponentTypes::add<Receiver>("Receiver");
    ComponentTypes::method<Receiver>("OnMessage", &Receiver::onMessage);
    ComponentTypes::method<Receiver>("Refresh", &Receiver::refresh);
    ComponentTypes::method<Receiver>("Fail", &Receiver::fail);
    testing::TestApp app;
    LogCapture log;
    SceneObject* o = SceneObject::create("TrellisReceiver");
    auto* made = dynamic_cast<Receiver*>(o->addComponent("Receiver"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ComponentTypes::find("Receiver")->name(), "Receiver");
    o->addComponent<Bystander>();
    auto* derived = o->addComponent<LoudReceiver>();
    derived->setEnabled(false);
    EXPECT_EQ(o->addComponent("NoSuchType"), nullptr);
    EXPECT_TRUE(log.contains("NoSuchType"));

    // The result counts the components that answered; the bystander has no such method and adds
    // nothing.
    EXPECT_EQ(o->sendMessage("OnMessage", "ad loaded"), 2) << "the derived type answers through its base";
    EXPECT_EQ(made->got, (std::vector<std::string>{"text:ad loaded"}));
    EXPECT_EQ(derived->got, (std::vector<std::string>{"text:ad loaded"})) << "disabled components receive too";
    // Sent through one component, the message still reaches the whole object. The argument is
    // dropped because refresh takes none.
    EXPECT_EQ(made->sendMessage("Refresh", "ignored"), 2);
    EXPECT_EQ(made->got.back(), "refresh");
    EXPECT_EQ(o->sendMessage("Unknown"), 0);
    // Both receivers throw and both still count as having answered; each exception ends up in the
    // log.
    EXPECT_EQ(o->sendMessage("Fail", "broken"), 2) << "a throwing method does not stop the others";
    EXPECT_EQ(log.count("broken"), 2);
    o->setActive(false);
    EXPECT_EQ(o->sendMessage("Refresh"), 0) << "an inactive object gets no messages";
}

TEST(ComponentTypes, AMessageReachesEveryAnsweringComponentHoweverManyThereAre) {
    // Registered here as well, so that this test also works when run alone.
    ComponentTypes::method<Receiver>("Refresh", &Receiver::refresh);
    testing::TestApp app;
    SceneObject* o = SceneObject::create("Crowd");
    std::vector<Receiver*> all;
    for (int i = 0; i < 11; ++i) {
        all.push_back(o->addComponent<Receiver>());
        // Bystanders sit between the receivers, so those that answer are not next to each other:
        // 11 of 22 components.
        o->addComponent<Bystander>();
    }
    EXPECT_EQ(o->sendMessage("Refresh"), 11);
    // The total alone could hide one receiver called twice and another missed.
    for (Receiver* r : all) EXPECT_EQ(r->got.size(), 1u);
}

// Both methods write to one list, so a single comparison covers the values and the order of the
// calls.
struct Effects : Component {
    std::vector<float> played;
    void playFX(int index) { played.push_back(static_cast<float>(index)); }
    void setLevel(float level) { played.push_back(level); }
};

TEST(ComponentTypes, NumberArgumentsAreReadFromTheText) {
    ComponentTypes::method<Effects>("playFX", &Effects::playFX);
    ComponentTypes::method<Effects>("setLevel", &Effects::setLevel);
    testing::TestApp app;
    LogCapture log;
    auto* fx = SceneObject::create("Model")->addComponent<Effects>();
    EXPECT_EQ(fx->sendMessage("playFX", "2"), 1);
    EXPECT_EQ(fx->sendMessage("playFX"), 1) << "no argument is 0";
    EXPECT_EQ(fx->sendMessage("setLevel", "0.5"), 1);
    // The whole text must be a number: "2x" is not read as 2. Both calls are logged and never
    // reach the method, so `played` keeps its three entries.
    fx->sendMessage("playFX", "two");
    fx->sendMessage("playFX", "2x");
    EXPECT_EQ(fx->played, (std::vector<float>{2, 0, 0.5f}));
    EXPECT_EQ(log.count("wants a number"), 2);
}

}  // namespace
}  // namespace engine
