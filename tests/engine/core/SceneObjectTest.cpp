/*
 * Drives scene objects and components through a test application and checks callback order,
 * activation, destruction, lookup, parenting and copying. Probe components write their callbacks
 * into a journal, so a whole run compares as one list of strings. A step of 0.02 brings a fixed
 * update, a step of 0.0 brings none, which is why the expected lists differ between tests. For
 * copies, Fan builds template trees and ExpectSameTree walks copy and template side by side, while
 * small components hold handles or raw pointers that must end up inside the copy.
 */
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

using Journal = std::vector<std::string>;

// Writes "tag.callback" into a journal it does not own. Several probes can share one journal,
// which then shows the order across components and objects, not just within one.
class Probe : public Component {
public:
    explicit Probe(Journal* journal, std::string tag = "p") : m_Journal(journal), m_Tag(std::move(tag)) {}
    // Counted apart from the journal, so a test can clear the journal and still ask how many
    // updates ran in total.
    int updates = 0;

protected:
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onFixedUpdate() override { note("fixed"); }
    void onUpdate() override {
        ++updates;
        note("update");
    }
    void onLateUpdate() override { note("late"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

private:
    void note(const char* what) { m_Journal->push_back(m_Tag + "." + what); }
    Journal* m_Journal;
    std::string m_Tag;
};

// Same journal entries as Probe, but with a lower execution order, to show that the type's order
// wins over the order of adding.
class First : public Probe {
public:
    using Probe::Probe;
    int executionOrder() const override { return -100; }
};

TEST(SceneObject, LifecycleRunsCreateEnableInsideAddThenStartBeforeFirstUpdateAndDestroyLast) {
    testing::TestApp app;
    Journal j;
    SceneObject* o = SceneObject::create("o");
    o->addComponent<Probe>(&j);
    // Both callbacks have already run when addComponent returns; no frame was stepped yet.
    EXPECT_EQ(j, (Journal{"p.create", "p.enable"}));
    j.clear();
    app.step(0.02);
    EXPECT_EQ(j, (Journal{"p.start", "p.fixed", "p.update", "p.late"}));
    j.clear();
    Object::destroy(o);
    EXPECT_TRUE(o->alive()) << "destroy takes effect at the end of the frame";
    // The object was only marked, so it still gets its update and late update in this frame before
    // it is disabled and destroyed.
    app.step(0.0);
    EXPECT_EQ(j, (Journal{"p.update", "p.late", "p.disable", "p.destroy"}));
}

TEST(SceneObject, InactiveObjectsAndDisabledComponentsGetNoCallbacksUntilActivated) {
    testing::TestApp app;
    Journal j;
    SceneObject* parent = SceneObject::create("parent");
    SceneObject* child = SceneObject::create("child", parent);
    parent->setActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    // The component is returned although it has not been created yet: onCreate waits until the
    // whole chain of parents is active.
    Probe* p = child->addComponent<Probe>(&j);
    app.runFrames(3);
    EXPECT_TRUE(j.empty()) << "no creation or updates while the parent is inactive";
    parent->setActive(true);
    // Activating the parent reaches down to the child's component at once, inside the call and
    // without a step.
    EXPECT_EQ(j, (Journal{"p.create", "p.enable"}));
    app.step();
    EXPECT_EQ(p->updates, 1);
    j.clear();
    p->setEnabled(false);
    app.runFrames(2);
    // Two frames passed, yet the journal holds the disable alone: a disabled component gets no
    // updates.
    EXPECT_EQ(j, (Journal{"p.disable"}));
    EXPECT_EQ(p->updates, 1);
    p->setEnabled(true);
    parent->setActive(false);
    // The first entry is left from before. Enabling and then deactivating the parent each add
    // their callback immediately, and create does not come a second time.
    EXPECT_EQ(j, (Journal{"p.disable", "p.enable", "p.disable"}));
}

// Activates another object from its onEnable, as a pool handing out a copy does.
class Activator : public Probe {
public:
    // The other object has to be inactive when onEnable runs, or switching it on would show
    // nothing in the journal.
    Activator(Journal* journal, SceneObject* other) : Probe(journal, "a"), m_Other(other) {}

protected:
    void onEnable() override {
        // The entry goes in first, so that "a.enable" stands before whatever the other tree writes
        // during its activation.
        Probe::onEnable();
        m_Other->setActive(true);
    }

private:
    SceneObject* m_Other;
};

TEST(SceneObject, AnActivationInsideAnotherFinishesBothTreesInOrder) {
    testing::TestApp app;
    Journal j;
    SceneObject* other = SceneObject::create("other");
    // Both trees are switched off before their components are added, so building them writes
    // nothing and the journal starts with the activation itself.
    other->setActive(false);
    SceneObject::create("otherChild", other)->addComponent<Probe>(&j, "oc");
    other->addComponent<Probe>(&j, "o");
    SceneObject* root = SceneObject::create("root");
    root->setActive(false);
    root->addComponent<Activator>(&j, other);
    root->addComponent<Probe>(&j, "r");
    SceneObject::create("rootChild", root)->addComponent<Probe>(&j, "rc");
    ASSERT_TRUE(j.empty());
    root->setActive(true);
    // The other tree runs to its end, child included, in the middle of root's activation, between
    // "a.enable" and "r.create". Root then goes on with its second component and its child as if
    // nothing had come between.
    EXPECT_EQ(j, (Journal{"a.create", "a.enable", "o.create", "o.enable", "oc.create", "oc.enable", "r.create",
                          "r.enable", "rc.create", "rc.enable"}));
}

TEST(SceneObject, ExecutionOrderPutsEarlyTypesFirstInEveryPhase) {
    testing::TestApp app;
    Journal j;
    SceneObject* o = SceneObject::create("o");
    o->addComponent<Probe>(&j, "late");
    o->addComponent<First>(&j, "early");
    // Drops the create and enable entries, which were written while adding and so follow the order
    // of adding, not the execution order.
    j.clear();
    app.step(0.02);
    // A phase goes through both components before the next phase begins, so the entries pair up by
    // phase rather than by component.
    EXPECT_EQ(j, (Journal{"early.start", "late.start", "early.fixed", "late.fixed", "early.update", "late.update",
                          "early.late", "late.late"}));
}

// Throws from the callback named by `phase`, once.
class Thrower : public Component {
public:
    explicit Thrower(std::string phase) : m_Phase(std::move(phase)) {}

protected:
    void onCreate() override { maybeThrow("create"); }
    void onEnable() override { maybeThrow("enable"); }
    void onStart() override { maybeThrow("start"); }
    void onFixedUpdate() override { maybeThrow("fixed"); }
    void onUpdate() override { maybeThrow("update"); }
    void onLateUpdate() override { maybeThrow("late"); }
    void onPause(bool) override { maybeThrow("pause"); }
    void onDisable() override { maybeThrow("disable"); }
    void onDestroy() override { maybeThrow("destroy"); }

private:
    void maybeThrow(const std::string& phase) {
        // Throwing just once matters for callbacks that come back every frame: the test steps
        // twice, and a second throw from the update would spoil its count of one logged message.
        if (phase != m_Phase || m_Thrown) return;
        m_Thrown = true;
        throw std::runtime_error("boom in " + phase);
    }
    std::string m_Phase;
    bool m_Thrown = false;
};

TEST(SceneObject, AThrowingCallbackIsLoggedWithItsObjectAndTheNextComponentsStillRun) {
    for (const char* phase : {"create", "enable", "start", "fixed", "update", "late", "pause", "disable", "destroy"}) {
        SCOPED_TRACE(phase);
        testing::TestApp app;
        LogCapture log;
        Journal j;
        SceneObject* bad = SceneObject::create("bad");
        SceneObject* good = SceneObject::create("good");
        // Handles rather than the plain pointers, because the last check asks about the objects
        // after they were destroyed.
        Handle<SceneObject> hBad(bad), hGood(good);
        bad->addComponent<Thrower>(phase);
        // Added after the thrower on the same object, so it loses its callbacks if an exception
        // cuts short the walk over that object's components.
        bad->addComponent<Probe>(&j, "same object");
        good->addComponent<Probe>(&j, "other object");
        app.step(0.02);
        // Pausing comes before the destruction so that the "pause" round has a callback to throw
        // from; the other rounds merely pass through it.
        app.app().pause(true);
        Object::destroy(bad);
        Object::destroy(good);
        app.step(0.02);
        EXPECT_EQ(log.count(std::string("boom in ") + phase), 1);
        auto entries = log.entries();
        auto it = std::find_if(entries.begin(), entries.end(),
                               [](const LogEntry& e) { return e.message.find("boom") != std::string::npos; });
        ASSERT_NE(it, entries.end());
        EXPECT_EQ(it->level, LogLevel::Exception);
        EXPECT_EQ(it->context, "bad");
        // Pause is absent because Probe does not record it. The remaining eight callbacks must
        // have reached both probes, whichever one the thrower failed in.
        for (const char* tag : {"same object", "other object"})
            for (const char* step : {"create", "enable", "start", "fixed", "update", "late", "disable", "destroy"})
                EXPECT_NE(std::find(j.begin(), j.end(), std::string(tag) + "." + step), j.end()) << tag << "." << step;
        // An exception from disable or destroy must not keep its object alive either.
        EXPECT_FALSE(hBad || hGood);
    }
}

TEST(SceneObject, HandlesReadNoneAfterDestroyAndImmediateDestroyActsAtOnce) {
    testing::TestApp app;
    Journal j;
    SceneObject* root = SceneObject::create("root");
    SceneObject* child = SceneObject::create("child", root);
    Handle<SceneObject> hRoot(root), hChild(child);
    Handle<Probe> hProbe(child->addComponent<Probe>(&j));
    // A handle to a derived component converts to one of its base, and must go empty together with
    // it.
    Handle<Component> asBase = hProbe;
    EXPECT_TRUE(hProbe);
    EXPECT_EQ(SceneObject::find("child"), child);
    // Kept as a number, since the object itself may no longer be read once its memory is freed.
    const int childId = child->instanceId();
    EXPECT_EQ(hChild.instanceId(), childId);

    Object::destroyImmediate(root);
    EXPECT_FALSE(hRoot);
    EXPECT_FALSE(hChild);
    EXPECT_FALSE(hProbe);
    EXPECT_TRUE(asBase == nullptr);
    EXPECT_EQ(hProbe.get(), nullptr);
    // The child went with its root, so lookup by name misses it before any frame has ended.
    EXPECT_EQ(SceneObject::find("child"), nullptr);
    EXPECT_EQ(j.back(), "p.destroy");
    app.step();  // frees the memory; the handles stay safe
    EXPECT_FALSE(hChild.alive());
    EXPECT_EQ(hChild.instanceId(), childId) << "a handle remembers whose it was";
    EXPECT_EQ(Handle<SceneObject>().instanceId(), 0);
}

TEST(SceneObject, ComponentDestroyedDuringItsCreationIsNotReturned) {
    struct SelfDestruct : Component {
        // Destroys the component while addComponent is still running, so the caller has to be
        // given null instead of a pointer to something dead.
        void onCreate() override { Object::destroyImmediate(this); }
    };
    testing::TestApp app;
    SceneObject* o = SceneObject::create("o");
    EXPECT_EQ(o->addComponent<SelfDestruct>(), nullptr);
    EXPECT_TRUE(o->alive()) << "the object stays, without the component";
    EXPECT_EQ(o->getComponent<SelfDestruct>(), nullptr);
}

TEST(SceneObject, LookupsWalkOwnObjectParentsChildrenAndWholeScene) {
    struct A : Component {};
    struct B : Component {};
    testing::TestApp app;
    SceneObject* root = SceneObject::create("root");
    SceneObject* mid = SceneObject::create("mid", root);
    SceneObject* leaf = SceneObject::create("leaf", mid);
    // One type at the top and one at the bottom, with nothing in the middle, so a lookup has to go
    // further than one level to succeed.
    A* a = root->addComponent<A>();
    B* b = leaf->addComponent<B>();
    EXPECT_EQ(leaf->getComponentInParent<A>(), a);
    EXPECT_EQ(root->getComponentInChildren<B>(), b);
    EXPECT_EQ(b->getComponentInParent<A>(), a);
    EXPECT_EQ(mid->getComponent<A>(), nullptr);
    // A path given to findChild starts below the object, whereas the one given to find starts with
    // the root's own name.
    EXPECT_EQ(root->findChild("mid/leaf"), leaf);
    EXPECT_EQ(SceneObject::find("root/mid/leaf"), leaf);
    EXPECT_EQ(SceneObject::findObjectOfType<B>(), b);
    // Switching off the middle object makes the leaf inactive too, although the leaf's own flag is
    // untouched. Lookups then skip it unless asked, by passing true, to include inactive objects.
    mid->setActive(false);
    EXPECT_EQ(root->getComponentInChildren<B>(), nullptr);
    EXPECT_EQ(root->getComponentInChildren<B>(true), b);
    EXPECT_EQ(SceneObject::findObjectOfType<B>(), nullptr);
    EXPECT_EQ(SceneObject::findObjectsOfType<B>(true).size(), 1u);
    EXPECT_EQ(SceneObject::find("leaf"), nullptr) << "find sees active objects only";
}

TEST(SceneObject, WorldPlacementGoesThroughParentsAndSurvivesReparenting) {
    testing::TestApp app;
    SceneObject* parent = SceneObject::create("parent");
    parent->transform().setLocalPosition({10, 0, 0});
    parent->transform().setLocalRotation(Quaternion::euler(0, 90, 0));
    parent->transform().setLocalScale({2, 2, 2});
    SceneObject* child = SceneObject::create("child", parent);
    child->transform().setLocalPosition({0, 0, 1});
    // The local (0, 0, 1) is scaled to (0, 0, 2), turned by 90 about y to (2, 0, 0), then moved by
    // (10, 0, 0), which gives (12, 0, 0).
    Vector3 world = child->transform().position();
    EXPECT_NEAR(world.x, 12, 1e-4);
    EXPECT_NEAR(world.y, 0, 1e-4);
    EXPECT_NEAR(world.z, 0, 1e-4);

    // Without a second argument the world placement is kept, so what the parent contributed moves
    // into the child's local values: scale 2 and a turn of 90 about y.
    child->setParent(nullptr);
    Vector3 kept = child->transform().position();
    EXPECT_NEAR(kept.x, 12, 1e-4);
    EXPECT_NEAR(child->transform().localScale().x, 2, 1e-4);
    EXPECT_NEAR(child->transform().eulerAngles().y, 90, 1e-3);

    child->setParent(parent, false);
    EXPECT_NEAR(child->transform().localPosition().x, 12, 1e-4) << "local values kept when asked";
    LogCapture log;
    // The child already hangs under this parent, so accepting the call would make each the
    // ancestor of the other, and a walk up the parents would never end.
    parent->setParent(child);
    EXPECT_EQ(parent->parent(), nullptr) << "a cycle is refused";
    EXPECT_TRUE(log.contains("setParent refused"));
}

TEST(SceneObject, TheWorldTellsOfEachMoveToAnotherParentWithTheFormerOne) {
    testing::TestApp app;
    SceneObject* a = SceneObject::create("a");
    SceneObject* b = SceneObject::create("b");
    SceneObject* child = SceneObject::create("child", a);
    Journal moves;
    // The notice comes after the move: the object's parent already reads as the new one, so the
    // former has to be passed along. It is null for an object that had no parent.
    ScopedConnection told = World::get().parentChanged().connect([&](SceneObject& o, SceneObject* former) {
        moves.push_back(o.name() + ": " + (former ? former->name() : "root") + " to " +
                        (o.parent() ? o.parent()->name() : "root"));
    });
    child->setParent(b);
    // Staying under the same parent is no move, so this repeated call adds nothing to the list.
    child->setParent(b);
    child->setParent(nullptr, false);
    LogCapture log;
    a->setParent(a);
    EXPECT_TRUE(log.contains("setParent refused"));
    EXPECT_EQ(moves, (Journal{"child: a to b", "child: b to root"})) << "no notice for staying or a refusal";
}

// Holds one field of each kind a copy has to treat rightly: plain values, a string, a handle and a
// raw pointer.
struct Counter : Component {
    int value = 0;
    std::string label;
    Handle<SceneObject> target;
    // Raw pointers are the component's to remap; handles need nothing.
    Counter* peer = nullptr;
    // Deliberately not reset in onCreate, so a copy shows both that the field was carried over and
    // that its own creation ran.
    int creates = 0;
    void onCreate() override { ++creates; }
    // Turns a pointer to a component of the template into its counterpart in the copy; a null peer
    // stays null.
    void remapReferences(const ObjectRemap& remap) override { peer = remap.map(peer); }
};

TEST(SceneObject, InstantiateCopiesTreeComponentsAndFieldsAndRemapsInnerReferences) {
    testing::TestApp app;
    SceneObject* tmpl = SceneObject::create("Popup");
    SceneObject* button = SceneObject::create("Button", tmpl);
    SceneObject* outside = SceneObject::create("Outside");
    Counter* c = tmpl->addComponent<Counter>();
    Counter* inner = button->addComponent<Counter>();
    c->value = 7;
    c->label = "hello";
    // Target and peer point inside the template and must be redirected, while the button's own
    // target lies outside the tree and must stay as it is.
    c->target = button;
    c->peer = inner;
    inner->target = outside;
    inner->setEnabled(false);
    tmpl->transform().setLocalPosition({1, 2, 3});

    SceneObject* copy = SceneObject::instantiate(*tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, tmpl);
    EXPECT_EQ(copy->name(), "Popup");
    EXPECT_EQ(copy->transform().localPosition(), (Vector3{1, 2, 3}));
    Counter* cc = copy->getComponent<Counter>();
    ASSERT_NE(cc, nullptr);
    EXPECT_NE(cc, c);
    EXPECT_EQ(cc->value, 7);
    EXPECT_EQ(cc->label, "hello");
    // The template was created once, so its count of 1 was copied, and the copy's own onCreate
    // made it 2.
    EXPECT_EQ(cc->creates, 2) << "copied field plus its own creation";
    SceneObject* copiedButton = copy->findChild("Button");
    ASSERT_NE(copiedButton, nullptr);
    EXPECT_NE(copiedButton, button);
    EXPECT_EQ(cc->target.get(), copiedButton);
    EXPECT_EQ(cc->peer, copiedButton->getComponent<Counter>());
    EXPECT_EQ(copiedButton->getComponent<Counter>()->peer, nullptr);
    EXPECT_EQ(copiedButton->getComponent<Counter>()->target.get(), outside) << "outside references stay";
    EXPECT_FALSE(copiedButton->getComponent<Counter>()->enabled());
    EXPECT_NE(cc->instanceId(), c->instanceId());
    // With the template gone, the copy must still live: it shares no object or component with it.
    Object::destroyImmediate(tmpl);
    EXPECT_TRUE(cc->alive());
}

// Refers into its own tree without any remapping code of its own.
struct Linked : Component {
    Handle<SceneObject> child;
    Handle<Linked> peer;
    // Handles inside a container must be redirected as well, not just those that are direct
    // members.
    std::vector<Handle<Component>> more;
    Handle<SceneObject> outside;
    // Refers to a running routine, not to an object, so a copy must not take it over from its
    // template.
    RoutineHandle ticking;
    int ticks = 0;
    // Loops without end, so once started it runs until it is stopped or its owner goes, and the
    // checks can rely on it still running.
    Routine tick() {
        for (;;) {
            co_await nextFrame();
            ++ticks;
        }
    }
    void onStart() override { ticking = startRoutine(tick()); }
};

TEST(SceneObject, CopiesPointTheirHandlesIntoTheCopyAndStartWithoutTheTemplatesRoutines) {
    testing::TestApp app;
    SceneObject* tmpl = SceneObject::create("Template");
    SceneObject* child = SceneObject::create("Child", tmpl);
    SceneObject* outside = SceneObject::create("Outside");
    Linked* top = tmpl->addComponent<Linked>();
    Linked* inner = child->addComponent<Linked>();
    top->child = child;
    top->peer = inner;
    // The second entry refers to the component that holds the list, so in the copy it has to refer
    // to the copied component itself.
    top->more = {inner, top};
    top->outside = outside;
    // The step lets onStart run, so that the template has a live routine at the moment it is
    // copied.
    app.step();
    ASSERT_TRUE(top->ticking.running());

    SceneObject* copy = SceneObject::instantiate(*tmpl);
    Linked* copied = copy->getComponent<Linked>();
    SceneObject* copiedChild = copy->findChild("Child");
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copiedChild, nullptr);
    EXPECT_EQ(copied->child.get(), copiedChild);
    EXPECT_EQ(copied->peer.get(), copiedChild->getComponent<Linked>());
    ASSERT_EQ(copied->more.size(), 2u);
    EXPECT_EQ(copied->more[0].get(), copiedChild->getComponent<Linked>());
    EXPECT_EQ(copied->more[1].get(), copied);
    EXPECT_EQ(copied->outside.get(), outside) << "handles out of the tree stay";
    EXPECT_EQ(copied->runningRoutineCount(), 0);
    EXPECT_FALSE(copied->ticking.running()) << "the template's routine is not the copy's";
    // Stops nothing, as the copy has not started yet. Had the handle been copied, this would end
    // the template's routine and the check after the step would fail.
    copied->ticking.stop();
    app.step();
    EXPECT_TRUE(top->ticking.running());
    EXPECT_TRUE(copied->ticking.running()) << "its own start gave it its own routine";
    EXPECT_NE(copied->ticking, top->ticking);
    Object::destroyImmediate(tmpl);
    EXPECT_TRUE(copied->child) << "nothing of the copy dies with the template";
}

// A component type that cannot be copied would vanish from template copies: it is refused when
// the code is compiled.
struct HoldsAUniquePointer : Component {
    std::unique_ptr<int> owned;
};
// Answers whether the call is valid without making it. This needs addComponent to state its
// condition in its declaration: a failure inside its body would stop the build instead of giving
// false.
template <class T>
constexpr bool canAdd = requires(SceneObject& o) { o.addComponent<T>(); };
static_assert(!canAdd<HoldsAUniquePointer>);
static_assert(canAdd<Linked>);

// One that says it is never copied may be added; a copy of its tree is refused as a whole.
struct NeverCopied : HoldsAUniquePointer {
    // Lets the type past the check at compile time; the refusal then comes when a tree that holds
    // it is copied.
    static constexpr bool kCopyable = false;
};
static_assert(canAdd<NeverCopied>);

TEST(SceneObject, ACopyOfATreeHoldingAComponentThatCannotBeCopiedIsRefusedWhole) {
    testing::TestApp app;
    LogCapture log;
    SceneObject* tmpl = SceneObject::create("Host");
    // Placed on the child, so a look at the root's components alone would not find the obstacle.
    SceneObject::create("Child", tmpl)->addComponent<NeverCopied>();
    // A copy given up halfway would leave its finished objects in the world and raise this count.
    const int before = World::get().objectCount();
    EXPECT_EQ(SceneObject::instantiate(*tmpl), nullptr);
    EXPECT_EQ(World::get().objectCount(), before) << "no partial copy is left";
    EXPECT_TRUE(log.contains("NeverCopied"));
    EXPECT_TRUE(log.contains("cannot be copied"));
}

// Copies another template while its own copy is still being remapped.
struct CopiesWhileRemapped : Component {
    Handle<SceneObject> other;
    Handle<SceneObject> made;
    // Points into the outer tree, to show that the outer copy's own remapping still works after
    // the nested one.
    Handle<SceneObject> ownChild;
    void remapReferences(const ObjectRemap&) override {
        // Starts a second copy inside the remapping of the first, so the two must not share
        // working data. With an empty handle nothing is made.
        if (SceneObject* o = other.get()) made = SceneObject::instantiate(*o);
    }
};

// Copies whose every piece says where it came from, for comparing a copy with its template.
void ExpectSameTree(const SceneObject& copy, const SceneObject& tmpl) {
    EXPECT_EQ(copy.name(), tmpl.name());
    EXPECT_EQ(copy.transform().localPosition(), tmpl.transform().localPosition());
    EXPECT_EQ(copy.components().size(), tmpl.components().size()) << tmpl.name();
    // A fatal check, because the loop below uses the template's count to index the copy's
    // children. It leaves just this call; the levels above carry on.
    ASSERT_EQ(copy.childCount(), tmpl.childCount()) << tmpl.name();
    for (int i = 0; i < tmpl.childCount(); ++i) {
        EXPECT_EQ(copy.child(i)->parent(), &copy);
        ExpectSameTree(*copy.child(i), *tmpl.child(i));
    }
}

// Builds a root with the given number of children, each with its own position and a handle back to
// the root, and a further leaf under every third one. Fan("Inner", 40) makes 40 children and 14
// leaves, so 55 objects with the root.
SceneObject* Fan(const std::string& name, int children) {
    SceneObject* root = SceneObject::createTemplate(name);
    root->addComponent<Counter>()->value = children;
    for (int i = 0; i < children; ++i) {
        SceneObject* c = SceneObject::create(name + std::to_string(i), root);
        c->transform().setLocalPosition({static_cast<float>(i), 0, 0});
        c->addComponent<Counter>()->target = root;
        if (i % 3 == 0) SceneObject::create("Leaf", c)->addComponent<Counter>();
    }
    return root;
}

TEST(SceneObject, ACopyMadeWhileAnotherIsRemappedLeavesBothWhole) {
    testing::TestApp app;
    SceneObject* inner = Fan("Inner", 40);
    SceneObject* outer = Fan("Outer", 30);
    // Sits in the middle of the children, so there are pieces of the outer tree both before and
    // after the one that starts the nested copy.
    auto* copier = outer->child(5)->addComponent<CopiesWhileRemapped>();
    copier->other = inner;
    copier->ownChild = outer->child(7);

    SceneObject* copy = SceneObject::instantiate(*outer);
    ASSERT_NE(copy, nullptr);
    ExpectSameTree(*copy, *outer);
    auto* copiedCopier = copy->child(5)->getComponent<CopiesWhileRemapped>();
    ASSERT_NE(copiedCopier, nullptr);
    EXPECT_EQ(copiedCopier->ownChild.get(), copy->child(7)) << "the outer copy's handles still point into it";
    // A handle remapped with the wrong copy's data would lead to the template's root or into the
    // other tree.
    for (int i = 0; i < copy->childCount(); ++i)
        EXPECT_EQ(copy->child(i)->getComponent<Counter>()->target.get(), copy);
    SceneObject* made = copiedCopier->made.get();
    ASSERT_NE(made, nullptr);
    ExpectSameTree(*made, *inner);
    for (int i = 0; i < made->childCount(); ++i)
        EXPECT_EQ(made->child(i)->getComponent<Counter>()->target.get(), made);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_TRUE(made->activeInHierarchy());
}

TEST(SceneObject, CopiesAfterARefusedOneOrABigOneHoldNothingOfThem) {
    testing::TestApp app;
    LogCapture log;
    SceneObject* refused = Fan("Refused", 12);
    // The last of the twelve children, so there is a tree of some size around the piece that
    // causes the refusal.
    refused->child(11)->addComponent<NeverCopied>();
    // With its 234 leaves and the root this comes to 935 objects, far more than the small tree
    // copied before and after it.
    SceneObject* big = Fan("Big", 700);
    SceneObject* small = Fan("Small", 4);
    EXPECT_EQ(SceneObject::instantiate(*refused), nullptr);
    SceneObject* first = SceneObject::instantiate(*small);
    ASSERT_NE(first, nullptr);
    ExpectSameTree(*first, *small);
    SceneObject* bigCopy = SceneObject::instantiate(*big);
    ASSERT_NE(bigCopy, nullptr);
    ExpectSameTree(*bigCopy, *big);
    // Anything left over from the big copy would show here as a wrong shape or as a child whose
    // target is not its own root.
    for (int n = 0; n < 3; ++n) {
        SceneObject* again = SceneObject::instantiate(*small);
        ASSERT_NE(again, nullptr);
        ExpectSameTree(*again, *small);
        for (int i = 0; i < again->childCount(); ++i)
            EXPECT_EQ(again->child(i)->getComponent<Counter>()->target.get(), again);
    }
}

TEST(SceneObject, ACopyUnderAParentMarksTheParentsChainChanged) {
    testing::TestApp app;
    SceneObject* tmpl = Fan("Piece", 3);
    tmpl->transform().setLocalPosition({0, 2, 0});
    tmpl->transform().setLocalScale({2, 2, 2});
    SceneObject* top = SceneObject::create("Top");
    SceneObject* holder = SceneObject::create("Holder", top);
    holder->transform().setLocalPosition({5, 0, 0});
    // Taken after the setup, so a greater value further down can come only from making the copy.
    const uint64_t before = Transform::lastChange();
    SceneObject* copy = SceneObject::instantiate(*tmpl, holder);
    // Top itself did not move. The change has to be passed up from the new child through Holder,
    // or whoever checks Top alone would miss it.
    EXPECT_GT(top->transform().changeAtOrBelow(), before);
    EXPECT_GT(holder->transform().changeAtOrBelow(), before);
    EXPECT_TRUE(copy->transform().hasChanged());
    EXPECT_EQ(copy->transform().position(), (Vector3{5, 2, 0}));
    // The third child stands at 2 on x: doubled by the copy's scale that is 4, and with the
    // holder's 5 it is 9. The numbers are small and whole, so exact comparison holds.
    EXPECT_EQ(copy->child(2)->transform().position(), (Vector3{9, 2, 0})) << "scale and place come from the template";
    EXPECT_EQ(copy->transform().localScale(), (Vector3{2, 2, 2}));
}

TEST(SceneObject, ComponentsAddedDuringUpdateStartOnTheNextFrame) {
    struct Spawner : Component {
        Journal* j;
        explicit Spawner(Journal* journal) : j(journal) {}
        void onUpdate() override {
            // Adds a single probe, on the first update; without the check each later frame would
            // add another and the second journal would not match.
            if (!spawned) spawned = sceneObject().addComponent<Probe>(j, "spawned");
        }
        Probe* spawned = nullptr;
    };
    testing::TestApp app;
    Journal j;
    SceneObject* o = SceneObject::create("o");
    o->addComponent<Spawner>(&j);
    app.step(0.0);
    EXPECT_EQ(j, (Journal{"spawned.create", "spawned.enable"})) << "no start or late update on the adding frame";
    j.clear();
    app.step(0.0);
    EXPECT_EQ(j, (Journal{"spawned.start", "spawned.update", "spawned.late"}));
}

TEST(SceneObject, DestroyingObjectsFromInsideCallbacksLeavesTheRestOfTheFrameIntact) {
    struct Killer : Component {
        std::vector<Object*> targets;
        bool immediate = true;
        void onUpdate() override {
            for (Object* t : targets) immediate ? Object::destroyImmediate(t) : Object::destroy(t);
            // Emptied after use, so the next frames do not go through pointers to objects that are
            // already destroyed.
            targets.clear();
        }
    };
    struct SelfKiller : Component {
        // Destroys the object whose component is running at this moment, so the engine must
        // neither touch that component wrongly afterwards nor go on to the probe beside it.
        void onUpdate() override { Object::destroyImmediate(&sceneObject()); }
    };
    testing::TestApp app;
    Journal j;
    SceneObject* a = SceneObject::create("a");
    auto* killer = a->addComponent<Killer>();
    SceneObject* self = SceneObject::create("self");
    self->addComponent<SelfKiller>();
    self->addComponent<Probe>(&j, "self");
    SceneObject* b = SceneObject::create("b");
    Probe* later = b->addComponent<Probe>(&j, "b");
    SceneObject* c = SceneObject::create("c");
    c->addComponent<Probe>(&j, "c");
    // One target is a lone component whose object must live on, the other a whole object.
    killer->targets = {later, c};
    // Removes the create and enable entries, leaving the nine that the frame itself writes.
    j.clear();
    app.step(0.0);
    // The killer runs first: b's probe and c die before their update; "self" dies before its probe's.
    EXPECT_EQ(j, (Journal{"self.start", "b.start", "c.start", "b.disable", "b.destroy", "c.disable", "c.destroy",
                          "self.disable", "self.destroy"}));
    EXPECT_TRUE(b->alive());
    EXPECT_EQ(b->getComponent<Probe>(), nullptr);
    app.runFrames(2);
    EXPECT_EQ(j.size(), 9u) << "nothing destroyed runs again";
}

TEST(SceneObject, ObjectsMadeOrMovedUnderADyingParentDoNotOutliveItsTree) {
    struct Spawner : Component {
        SceneObject* made = nullptr;
        SceneObject* moved = nullptr;
        void onDestroy() override {
            // Runs while the parent is being torn down. The new object is still made, but as a
            // root, since a child added this late would hang under a dead parent.
            made = SceneObject::create("late child", &sceneObject());
            moved = SceneObject::create("adopted");
            moved->setParent(&sceneObject());
        }
    };
    testing::TestApp app;
    LogCapture log;
    SceneObject* o = SceneObject::create("dying");
    o->addComponent<Spawner>();
    Object::destroyImmediate(o);
    // Passes the end of the frame, where the destroyed object is cleared away, so the lookups
    // below show that the two others outlast it.
    app.step();
    SceneObject* late = SceneObject::find("late child");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->parent(), nullptr);
    EXPECT_EQ(SceneObject::find("adopted")->parent(), nullptr);
    // One message for the object created under the dying parent and one for the object moved
    // there.
    EXPECT_EQ(log.count("being destroyed"), 2);
}

TEST(SceneObjectTest, ASiblingMovesToItsPlaceAmongTheOthersClampedToTheEnds) {
    testing::TestApp app;
    SceneObject* parent = SceneObject::create("Parent");
    std::vector<SceneObject*> kids;
    for (const char* name : {"a", "b", "c", "d"}) kids.push_back(SceneObject::create(name, parent));
    // Joins the children's names in their current order, so an arrangement compares as one short
    // word.
    auto order = [&] {
        std::string names;
        for (SceneObject* child : parent->children()) names += child->name();
        return names;
    };
    EXPECT_EQ(kids[2]->siblingIndex(), 2);
    kids[3]->setSiblingIndex(0);
    EXPECT_EQ(order(), "dabc");
    kids[3]->setSiblingIndex(99);
    EXPECT_EQ(order(), "abcd");
    // The object is first already, and a negative index is clamped to 0, so nothing changes.
    kids[0]->setSiblingIndex(-5);
    EXPECT_EQ(order(), "abcd");
    // The index counts places after the object has been taken out: "abcd" without a is "bcd", and
    // place 2 lies between c and d, giving "bcad".
    kids[0]->setSiblingIndex(2);
    EXPECT_EQ(order(), "bcad");
    EXPECT_EQ(parent->siblingIndex(), 0) << "an object without a parent";
    parent->setSiblingIndex(3);
    EXPECT_EQ(parent->siblingIndex(), 0);
}

// Every copy of a template makes an object's lists anew: their buffers come from the block pool,
// as the object, its components and their liveness blocks do.
TEST(SceneObject, ListsOfChildrenAndComponentsTakeTheirBuffersFromThePool) {
    // Has no fields, so no member of its own can take a buffer and disturb the count.
    struct Part : Component {};
    testing::TestApp app;
    SceneObject* object = SceneObject::create("object");
    // Read before and after a call and compared as a difference, since the application and the
    // object have taken blocks of their own by then.
    auto handedOut = [] { return BlockPool::counts().handedOut; };
    long long before = handedOut();
    // Room for 40 children is asked for in one go and must cost one buffer, not a series of
    // growing ones.
    object->reserveChildren(40);
    EXPECT_EQ(handedOut() - before, 1) << "the buffer for the children";
    before = handedOut();
    object->addComponent<Part>();
    EXPECT_EQ(handedOut() - before, 3) << "the component, its liveness block and the buffer of the list";
}

}  // namespace
}  // namespace engine
