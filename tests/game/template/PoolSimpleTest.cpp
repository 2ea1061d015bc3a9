/*
 * Checks a pool that clones a template object in advance and hands out copies that are not in use,
 * where "in use" is read from a copy's active state. The tests name a copy by its index in the
 * pool's list, which tells a reused copy from a newly made one. They go through growth, giving
 * copies back, inactive parents, a missing template and destroyed copies. The last test covers the
 * typed pool, whose component list has to stay in step with its object list.
 */
#include "game/template/PoolSimple.h"

#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

namespace {

using game_testing::GameTestApp;
using Orchard::PoolSimple;
using Orchard::PoolSimpleComponent;

// Gives the typed pool a component type to find on the copies.
class Marker : public engine::Component {
public:
    int serial = 0;
};

struct PoolFixture {
    // Declared first, so the app exists before the constructor creates scene objects and is
    // destroyed after the other members.
    GameTestApp t;
    engine::SceneObject* templateObject = nullptr;
    engine::SceneObject* container = nullptr;

    PoolFixture() {
        templateObject = engine::SceneObject::create("Ring");
        templateObject->addComponent<Marker>();
        templateObject->transform().setLocalPosition({0, 1, 0});
        container = engine::SceneObject::create("Rings");
        container->transform().setPosition({10, 0, 0});
    }
};

// Compares addresses and gives -1 when no copy matches, which is also what the null of a refused
// request yields in the growth test.
int IndexOf(const PoolSimple& pool, engine::SceneObject* object) {
    const auto& copies = pool.PooledObjects();
    for (std::size_t i = 0; i < copies.size(); ++i)
        if (copies[i].get() == object) return static_cast<int>(i);
    return -1;
}

TEST(PoolSimpleTest, BuildsInactiveCopiesUnderTheContainer) {
    PoolFixture f;
    PoolSimple pool("Platform", f.templateObject, 3, true, f.container);
    ASSERT_EQ(pool.PooledObjects().size(), 3u);
    for (const auto& copy : pool.PooledObjects()) {
        EXPECT_FALSE(copy->activeSelf());
        EXPECT_EQ(copy->parent(), f.container);
        EXPECT_NE(copy.get(), f.templateObject);
        // The world placement of the template is kept when a copy goes under the container.
        EXPECT_FLOAT_EQ(copy->transform().position().y, 1.0f);
        // The container stands at x = 10. Had the copy kept its local position instead, its world
        // x would read 10 here and not 0.
        EXPECT_FLOAT_EQ(copy->transform().position().x, 0.0f);
    }
    EXPECT_TRUE(f.templateObject->activeSelf());
}

TEST(PoolSimpleTest, GrowsByOnePerRequestOnlyWhenAllowed) {
    struct Case {
        bool willGrow;
        // Index expected for a request beyond the three copies: 3 for a copy appended to the list,
        // -1 for a refusal.
        int fourthIndex;
    };
    for (const Case c : {Case{true, 3}, Case{false, -1}}) {
        PoolFixture f;
        PoolSimple pool("Platform", f.templateObject, 3, c.willGrow, nullptr);
        // Each request activates its copy, which makes the next request pass over it, so the
        // indices come out as 0, 1, 2.
        for (int i = 0; i < 3; ++i) ASSERT_EQ(IndexOf(pool, pool.GetPooledObject()), i);
        engine::SceneObject* fourth = pool.GetPooledObject();
        EXPECT_EQ(fourth == nullptr, !c.willGrow);
        EXPECT_EQ(IndexOf(pool, fourth), c.fourthIndex);
        EXPECT_EQ(pool.PooledObjects().size(), c.willGrow ? 4u : 3u);
    }
}

TEST(PoolSimpleTest, ReturnedAndDeactivatedCopiesAreHandedOutAgain) {
    PoolFixture f;
    PoolSimple pool("Platform", f.templateObject, 3, true, f.container);
    engine::SceneObject* first = pool.GetPooledObject({5, 6, 7});
    EXPECT_TRUE(first->activeSelf());
    EXPECT_FLOAT_EQ(first->transform().position().z, 7.0f);
    engine::SceneObject* second = pool.GetPooledObject(false);
    EXPECT_FALSE(second->activeSelf()) << "taken without activating";
    EXPECT_EQ(IndexOf(pool, second), 1);
    EXPECT_EQ(pool.GetPooledObject(), second) << "a copy taken inactive stays free";
    // Takes index 2, the last free copy. With all three in use, the request after first is
    // switched off can be met without growth by index 0 alone.
    pool.GetPooledObject();
    // Switching a copy off is enough to give it back; no call to the pool is needed.
    first->setActive(false);
    EXPECT_EQ(IndexOf(pool, pool.GetPooledObject()), 0);

    // Moves a copy out of the container, so that the return has to restore the parent as well as
    // the inactive state.
    first->setParent(nullptr);
    pool.ReturnToPoolEverything();
    for (const auto& copy : pool.PooledObjects()) {
        EXPECT_FALSE(copy->activeSelf());
        EXPECT_EQ(copy->parent(), f.container);
    }
    EXPECT_EQ(pool.GetPooledObjectIndex(true), 0);
}

TEST(PoolSimpleTest, HierarchyLookupHandsOutCopiesUnderAnInactiveParent) {
    PoolFixture f;
    PoolSimple pool("Platform", f.templateObject, 1, false, f.container);
    engine::SceneObject* copy = pool.GetPooledObject();
    // The copy's own flag stays true while it turns inactive in the hierarchy, the one state in
    // which the two lookups differ. The pool may not grow, so the plain lookup has to refuse.
    f.container->setActive(false);
    EXPECT_EQ(pool.GetPooledObject(), nullptr) << "active by its own flag";
    EXPECT_EQ(pool.GetHierarchyPooledObject(), copy) << "inactive in the hierarchy counts as free";
}

TEST(PoolSimpleTest, WithoutATemplateEveryRequestIsRefused) {
    GameTestApp t;
    // Growth is allowed and five copies are asked for, but with no template there is nothing to
    // clone, so neither helps.
    PoolSimple pool("Empty", nullptr, 5, true, nullptr);
    EXPECT_TRUE(pool.PooledObjects().empty());
    EXPECT_EQ(pool.GetPooledObject(), nullptr);
    EXPECT_EQ(pool.GetPooledObjectIndex(false), -1);
    PoolSimple defaults;
    EXPECT_EQ(defaults.poolSize, 10);
    EXPECT_TRUE(defaults.willGrow);
    EXPECT_EQ(defaults.name, "");
}

TEST(PoolSimpleTest, DestroyedCopiesAreSkipped) {
    PoolFixture f;
    PoolSimple pool("Platform", f.templateObject, 2, false, nullptr);
    engine::Object::destroyImmediate(pool.PooledObjects()[0].get());
    // The destroyed copy keeps its slot in the list, so the survivor is still index 1. Returning
    // everything must pass over the dead slot too.
    EXPECT_EQ(IndexOf(pool, pool.GetPooledObject()), 1);
    EXPECT_EQ(pool.GetPooledObject(), nullptr);
    pool.ReturnToPoolEverything();
    EXPECT_EQ(pool.GetPooledObjectIndex(true), 1);
}

TEST(PoolSimpleComponentTest, ComponentsStayAlignedWithTheCopiesAsThePoolGrows) {
    PoolFixture f;
    PoolSimpleComponent<Marker> pool("Platform", f.templateObject, 2, true, f.container);
    ASSERT_EQ(pool.PooledComponents().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(&pool.PooledComponents()[i]->sceneObject(), pool.PooledObjects()[i].get());
    // These two calls use up the starting copies, so the component request below has to grow the
    // pool and gets index 2.
    pool.GetPooledObject();
    pool.GetPooledObject();
    Marker* grown = pool.GetPooledComponent();
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(&grown->sceneObject(), pool.PooledObjects()[2].get());
    // Unlike GetPooledObject without arguments, GetPooledComponent leaves the copy inactive.
    EXPECT_FALSE(grown->sceneObject().activeSelf()) << "the caller activates it";
    EXPECT_EQ(pool.PooledComponents().size(), pool.PooledObjects().size());
}

}  // namespace
