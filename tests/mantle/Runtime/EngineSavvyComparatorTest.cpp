/*
 * Checks how a comparator for engine objects judges handles whose object is alive, destroyed or
 * absent, both on its typed face and on its boxed Object face. The tests start a TestApp before
 * they create scene objects, and some then destroy an object while still holding its handle. That
 * handle has to count as None from then on, and a hash map given this comparator has to refuse it
 * as a key.
 */
#include "mantle/Runtime/EngineSavvyComparator.h"

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/testing/TestApp.h"
#include "engine/value/Value.h"
#include "mantle/Runtime/HashMap.h"

using namespace Larkspan::Mantle;
using ObjHandle = engine::Handle<engine::SceneObject>;

TEST(EngineSavvyComparator, DestroyedObjectsAreNone) {
    engine::testing::TestApp app;
    auto* a = engine::SceneObject::create("a");
    ObjHandle h(a);
    const auto& savvy = EngineSavvyComparator<engine::SceneObject>::Default;
    const auto& plain = Comparator<ObjHandle>::Default;
    EXPECT_FALSE(savvy.IsNone(h));
    EXPECT_EQ(savvy.GetHashCode(h), a->instanceId());
    EXPECT_EQ(plain.GetHashCode(h), a->instanceId());
    EXPECT_EQ(static_cast<int>(savvy.GetTypeCode(h)), 1);
    engine::Object::destroyImmediate(a);
    // h was not reset, so this result comes from the state of the object and not from an empty
    // handle.
    EXPECT_TRUE(savvy.IsNone(h));
    EXPECT_TRUE(plain.IsNone(h)) << "both faces";
    EXPECT_EQ(savvy.GetHashCode(ObjHandle()), 0);
    EXPECT_EQ(static_cast<int>(savvy.GetTypeCode(ObjHandle())), 1);
    EXPECT_TRUE(savvy.IsNone(ObjHandle()));
}

TEST(EngineSavvyComparator, OrdersByNameAndMissingFirst) {
    engine::testing::TestApp app;
    ObjHandle b(engine::SceneObject::create("b"));
    ObjHandle a(engine::SceneObject::create("a"));
    const auto& savvy = EngineSavvyComparator<engine::SceneObject>::Default;
    EXPECT_LT(savvy.Compare(a, b), 0);
    // A missing object sorts before a named one, whichever side it stands on.
    EXPECT_LT(savvy.Compare(ObjHandle(), a), 0);
    EXPECT_GT(savvy.Compare(a, ObjHandle()), 0);
    EXPECT_TRUE(savvy.Equals(a, a));
    EXPECT_FALSE(savvy.Equals(a, b));
}

TEST(EngineSavvyComparator, MapsRefuseDestroyedKeys) {
    engine::testing::TestApp app;
    HashMap<ObjHandle, int32_t> map;
    map.KeyComparator(&EngineSavvyComparator<engine::SceneObject>::Default);
    auto* obj = engine::SceneObject::create("o");
    ObjHandle h(obj);
    EXPECT_TRUE(map.Map(h, 1));
    EXPECT_EQ(map[h], 1);
    engine::Object::destroyImmediate(obj);
    EXPECT_FALSE(map.Map(h, 2)) << "a destroyed object is None and never a key";
    // The entry stored while the object lived was not unmapped, yet its key no longer finds it.
    EXPECT_FALSE(map.ContainsKey(h));
}

TEST(EngineSavvyComparator, ObjectFaceJudgesBoxedEngineObjects) {
    engine::testing::TestApp app;
    auto* a = engine::SceneObject::create("a");
    const auto& savvy = EngineSavvyComparator<engine::SceneObject>::Default;
    const IComparator<Object>& face = savvy;
    // The box is made while the object lives and is asked again after the destruction, so the
    // verdict cannot be settled at boxing time.
    const Object boxed = Object::Box(ObjHandle(a));
    struct Case {
        const char* name;
        Object obj;
        bool none;
    };
    const Case before[] = {
        {"live engine object", boxed, false},
        {"missing", Object{}, true},
        {"boxed number", Object::Box(int32_t{0}), false},
        {"loose null", Object::Box(engine::Value(nullptr)), true},
    };
    for (const Case& c : before) EXPECT_EQ(face.IsNone(c.obj), c.none) << c.name;
    EXPECT_EQ(face.GetHashCode(boxed), a->instanceId());
    EXPECT_EQ(static_cast<int>(face.GetTypeCode(Object::Box(std::string("t")))), 18);
    // The two boxes hold different handle types for one object, and equality goes by the object.
    EXPECT_TRUE(face.Equals(boxed, Object::Box(engine::Handle<engine::Object>(a))));
    engine::Object::destroyImmediate(a);
    EXPECT_TRUE(face.IsNone(boxed));
    EXPECT_TRUE(savvy.IsNone(ObjHandle(a))) << "and on the typed face";

    HashMap<Object, int> map;
    map.KeyComparator(&face);
    EXPECT_EQ(map.KeyComparator(), &face);
    map.Add(Object::Box(int64_t{3}), 1);
    int got = 0;
    // The key is boxed a second time here, so it has to match by its value 3 and not by being the
    // same box.
    EXPECT_TRUE(map.Find(Object::Box(int64_t{3}), got));
}
