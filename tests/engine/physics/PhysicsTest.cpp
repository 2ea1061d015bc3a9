/*
 * Checks collider overlap queries, the following of moved transforms, and trigger enter and exit
 * events through small scenes built in code. Fixtures create objects with colliders, tests move,
 * scale, disable or destroy them, and probe spheres then return the names found, in the order the
 * colliders joined. Joining, leaving, resizing and layer changes show in the next query, but a
 * moved transform shows only after a physics pass or Physics::syncTransforms, so many tests probe
 * once before the pass and once after. Later fixtures run the same scene with a PhysicsWorld
 * shortcut on and off and demand equal answers, using the world's counters to show that work was
 * saved.
 */
#include "engine/physics/Physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/routine/Routine.h"
#include "engine/render/MeshRenderer.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

// Base of the fixtures here. gtest makes a new fixture object for each test, so objects and probes
// of one test work against that test's own app.
class PhysicsTest : public ::testing::Test {
protected:
    testing::TestApp app;
    // One frame of one fixed step: the physics pass runs after the fixed-step callbacks.
    void pass() { app.step(Time::fixedDeltaTime()); }

    // The position is set before the collider is added, so the box joins in its place and a query
    // needs no pass in between. With the default size it reaches 0.5 from its centre along each
    // axis.
    SceneObject* box(std::string name, Vector3 at, Vector3 size = Vector3::one(), std::string tag = "Untagged") {
        SceneObject* o = SceneObject::create(std::move(name));
        o->setTag(std::move(tag));
        o->transform().setPosition(at);
        o->addComponent<BoxCollider>()->setSize(size);
        return o;
    }
    // Works as box() does: placed first, then given its collider. A trigger sphere is still found
    // by overlap() unless the query ignores triggers.
    SceneObject* sphere(std::string name, Vector3 at, float radius, bool trigger = false) {
        SceneObject* o = SceneObject::create(std::move(name));
        o->transform().setPosition(at);
        auto* c = o->addComponent<SphereCollider>();
        c->setRadius(radius);
        c->setTrigger(trigger);
        return o;
    }
    // Turns the hits into names so that a failed comparison prints something readable. Order is
    // kept, which makes the comparisons in the tests check join order as well as membership.
    std::vector<std::string> overlap(Vector3 at, float radius, size_t capacity = 16,
                                     TriggerQuery triggers = TriggerQuery::Collide,
                                     LayerMask layers = LayerMask::everything()) {
        std::vector<Handle<Collider>> buffer(capacity);
        int n = Physics::overlapSphere(at, radius, buffer, layers, triggers);
        std::vector<std::string> names;
        // Only the first n handles were filled by the query; the rest of the buffer is empty and
        // must not be dereferenced.
        for (int i = 0; i < n; ++i) names.push_back(buffer[static_cast<size_t>(i)]->sceneObject().name());
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(PhysicsTest, OverlapFindsTouchingCollidersInJoinOrderAndNeverMoreThanTheBuffer) {
    box("C", {0, 0, 0});
    box("A", {0.9f, 0, 0});
    sphere("B", {0.5f, 0.9f, 0}, 0.3f);
    box("Far", {5, 0, 0});
    // The probe sits on the shared top edge of C (x up to 0.5) and A (x from 0.4), and its
    // distance to B's centre is 0.4, less than 0.2 + 0.3. The expected order is that of creation,
    // neither by name nor by distance.
    EXPECT_EQ(overlap({0.5f, 0.5f, 0}, 0.2f), (Names{"C", "A", "B"}));
    EXPECT_EQ(overlap({0.5f, 0.5f, 0}, 0.2f, 2), (Names{"C", "A"})) << "a short buffer keeps the first";
    EXPECT_EQ(overlap({0.5f, 0.5f, 0}, 0.2f, 0), Names{});
    // A spans x from 0.4 to 1.4 and the probe reaches down to 1.9 - 0.5 = 1.4. One line on, the
    // probe at 2.5 reaches only 2.0 and misses.
    EXPECT_EQ(overlap({1.9f, 0, 0}, 0.5f), (Names{"A"})) << "surfaces touching count";
    EXPECT_EQ(overlap({2.5f, 0, 0}, 0.5f), Names{});
    EXPECT_EQ(overlap({5, 0, 0}, 0), (Names{"Far"})) << "a point inside";
    // A negative, NaN or infinite query finds nothing; in particular an infinite radius does not
    // mean everything.
    EXPECT_EQ(overlap({0, 0, 0}, -1), Names{});
    EXPECT_EQ(overlap({NAN, 0, 0}, 1), Names{});
    EXPECT_EQ(overlap({0, 0, 0}, INFINITY), Names{});
    EXPECT_EQ(Physics::colliderCount(), 4);
}

// Both colliders hold the probe point, so the only thing that can tell the two queries apart is
// the trigger flag.
TEST_F(PhysicsTest, TriggersAreFoundUnlessTheQueryIgnoresThem) {
    box("Solid", {0, 0, 0});
    sphere("Trigger", {0, 0, 0}, 1, true);
    EXPECT_EQ(overlap({0, 0, 0}, 0.1f), (Names{"Solid", "Trigger"}));
    EXPECT_EQ(overlap({0, 0, 0}, 0.1f, 16, TriggerQuery::Ignore), (Names{"Solid"}));
}

TEST_F(PhysicsTest, QueriesTakeOnlyTheLayersAsked) {
    SceneObject* a = box("Ring", {0, 0, 0});
    // The layer is set after the collider has joined, so this also covers a change of layer on a
    // live collider.
    box("Prop", {0, 0, 0})->setLayer(8);
    EXPECT_EQ(overlap({0, 0, 0}, 0.1f, 16, TriggerQuery::Collide, LayerMask::of(8)), (Names{"Prop"}));
    EXPECT_EQ(overlap({0, 0, 0}, 0.1f, 16, TriggerQuery::Collide, ~LayerMask::of(8)), (Names{"Ring"}));
    a->setLayer(8);
    // The change of layer counts at the next query without a pass, and Ring keeps its place ahead
    // of Prop: changing layer is not leaving and joining again.
    EXPECT_EQ(overlap({0, 0, 0}, 0.1f, 16, TriggerQuery::Collide, LayerMask::of(8)), (Names{"Ring", "Prop"}));
    EXPECT_EQ(overlap({0, 0, 0}, 0.1f, 16, TriggerQuery::Collide, LayerMask::nothing()), Names{});
}

// Leaving is immediate in each of the three ways tried here: the collider disabled, its object
// made inactive, its object destroyed. Code that relies on result order must expect a collider
// that was off to come back at the end.
TEST_F(PhysicsTest, DisabledCollidersAndInactiveObjectsTakeNoPartAndRejoinLast) {
    SceneObject* a = box("A", {0, 0, 0});
    SceneObject* b = box("B", {0, 0, 0});
    a->getComponent<Collider>()->setEnabled(false);
    EXPECT_EQ(overlap({0, 0, 0}, 0.1f), (Names{"B"}));
    a->getComponent<Collider>()->setEnabled(true);
    EXPECT_EQ(overlap({0, 0, 0}, 0.1f), (Names{"B", "A"})) << "re-enabled, it joins after B";
    b->setActive(false);
    EXPECT_EQ(overlap({0, 0, 0}, 0.1f), (Names{"A"}));
    Object::destroyImmediate(a);
    EXPECT_EQ(overlap({0, 0, 0}, 0.1f), Names{});
    // B still exists with its collider, but its object is inactive, so the count covers only
    // colliders taking part.
    EXPECT_EQ(Physics::colliderCount(), 0);
}

TEST_F(PhysicsTest, AColliderEnabledAgainTakesTheSizeAndScaleItWasGivenMeanwhile) {
    SceneObject* a = box("A", {0, 0, 0});
    auto* collider = a->getComponent<BoxCollider>();
    // Off and on unchanged: the same box.
    collider->setEnabled(false);
    collider->setEnabled(true);
    // The unit box ends at x = 0.5. The probe at 0.55 reaches back to 0.45 and touches, the one at
    // 1.2 reaches only 1.1.
    EXPECT_EQ(overlap({0.55f, 0, 0}, 0.1f), (Names{"A"}));
    EXPECT_EQ(overlap({1.2f, 0, 0}, 0.1f), Names{});
    // Resized while off.
    collider->setEnabled(false);
    // A width of 3 puts the face at 1.5, so 1.2 is inside and 1.7 - 0.1 = 1.6 is still clear of
    // it.
    collider->setSize({3, 1, 1});
    collider->setEnabled(true);
    EXPECT_EQ(overlap({1.2f, 0, 0}, 0.1f), (Names{"A"}));
    EXPECT_EQ(overlap({1.7f, 0, 0}, 0.1f), Names{});
    // Scaled while off.
    collider->setEnabled(false);
    a->transform().setLocalScale({2, 1, 1});
    collider->setEnabled(true);
    // Half of 3 times the scale 2 gives 3, so 2.9 is inside. No pass was run: enabling reads the
    // transform as it stands, and a box kept from before would end at 1.5.
    EXPECT_EQ(overlap({2.9f, 0, 0}, 0.1f), (Names{"A"}));
}

TEST_F(PhysicsTest, CollidersFollowTheirObjectAtThePhysicsPass) {
    SceneObject* parent = SceneObject::create("Tower");
    SceneObject* seg = box("Seg", {2, 0, 0}, {0.5f, 0.5f, 0.5f});
    seg->setParent(parent);
    EXPECT_EQ(overlap({2, 0, 0}, 0.1f), (Names{"Seg"}));
    // A quarter turn of the parent carries the child from +x to -z (+90 degrees about +y).
    parent->transform().setLocalEulerAngles({0, 90, 0});
    EXPECT_EQ(overlap({0, 0, -2}, 0.1f), Names{}) << "not moved before the pass";
    pass();
    EXPECT_EQ(overlap({0, 0, -2}, 0.1f), (Names{"Seg"}));
    EXPECT_EQ(overlap({2, 0, 0}, 0.1f), Names{});
    parent->transform().setLocalScale({4, 4, 4});
    // Brings colliders up to their transforms without stepping the app, for tests that need no
    // callbacks or trigger events.
    Physics::syncTransforms();
    // The height 0.9 is chosen to prove the size and not only the place: unscaled, the half height
    // would be 0.25 and the probe would miss.
    EXPECT_EQ(overlap({0, 0.9f, -8}, 0.1f), (Names{"Seg"})) << "scaled four times: half size 1 around (0, 0, -8)";
    Bounds b = seg->getComponent<Collider>()->bounds();
    EXPECT_NEAR(b.center.z, -8, 1e-4f);
    EXPECT_NEAR(b.extents.y, 1, 1e-4f);
}

TEST_F(PhysicsTest, SphereCentresAndRadiiScaleWithTheObject) {
    SceneObject* o = sphere("S", {0, 0, 0}, 0.5f);
    auto* s = o->getComponent<SphereCollider>();
    s->setCenter({0, 1, 0});
    // The sphere spans y from 0.5 to 1.5, so 1.4 is inside while the probe at 0.4 reaches only
    // 0.45.
    EXPECT_EQ(overlap({0, 1.4f, 0}, 0.05f), (Names{"S"}));
    EXPECT_EQ(overlap({0, 0.4f, 0}, 0.05f), Names{});
    o->transform().setLocalScale({1, 2, 1});
    Physics::syncTransforms();
    // Scaled, the sphere's top is at 2 + 1 = 3. Had only the centre been scaled, the top would be
    // 2.5 and the probe at 2.9 would miss.
    EXPECT_EQ(overlap({0, 2.9f, 0}, 0.05f), (Names{"S"})) << "centre (0, 2, 0), radius 0.5 x 2";
    // A negative radius is stored as 0 and not kept for later, as the getter shows.
    s->setRadius(-3);
    EXPECT_EQ(s->radius(), 0);
}

TEST_F(PhysicsTest, MeshCollidersTakeTheFiltersMeshConvexOrAsTriangles) {
    SceneObject* o = SceneObject::create("Segment");
    // The filter gets its mesh before the collider is added, and the collider is never given one
    // itself; the assertion below shows that it took the filter's.
    o->addComponent<MeshFilter>()->setMesh(Mesh::ringSegment({.innerRadius = 1, .outerRadius = 2, .height = 0.5f,
                                                              .startDegrees = 0, .sweepDegrees = 30, .steps = 3}));
    auto* c = o->addComponent<MeshCollider>();
    ASSERT_NE(c->mesh(), nullptr);
    // Ring angles run from +x towards -z, so this point lies at about 11 degrees and radius 1.53,
    // within the wedge's 0 to 30 degrees and 1 to 2. The mirrored point at z = +0.3 falls before
    // the start angle.
    EXPECT_EQ(overlap({1.5f, 0.25f, -0.3f}, 0.05f), (Names{"Segment"})) << "inside the wedge";
    EXPECT_EQ(overlap({1.5f, 0.25f, 0.3f}, 0.05f), Names{}) << "on the other side of its start";
    EXPECT_EQ(overlap({1.5f, 0.7f, -0.3f}, 0.1f), Names{}) << "above it";
    c->setConvex(false);
    EXPECT_EQ(overlap({1.5f, 0.5f, -0.3f}, 0.05f), (Names{"Segment"})) << "its top face";
    // The same point that was a hit while convex is now more than 0.05 from each triangle. Callers
    // that need a solid volume have to keep the collider convex.
    EXPECT_EQ(overlap({1.5f, 0.25f, -0.3f}, 0.05f), Names{}) << "triangles have no inside";
    SceneObject* empty = SceneObject::create("Empty");
    empty->transform().setPosition({5, 5, 5});
    empty->addComponent<MeshCollider>();
    // A collider with no mesh is still counted as taking part, although no query can hit it.
    EXPECT_EQ(Physics::colliderCount(), 2);
    EXPECT_EQ(overlap({5, 5, 5}, 1), Names{}) << "without a mesh it touches nothing";
}

// Gives the mesh straight to the collider, with no MeshFilter, so several objects can be handed
// the same mesh pointer. Rotation and scale are left to the caller, who must then sync or run a
// pass.
SceneObject* meshed(std::string name, Vector3 at, std::shared_ptr<Mesh> mesh) {
    SceneObject* o = SceneObject::create(std::move(name));
    o->transform().setPosition(at);
    o->addComponent<MeshCollider>()->setMesh(std::move(mesh));
    return o;
}

// Colliders of the same mesh may use one shape between them, so each step here changes or removes
// one user and then probes the others. A change that leaked into the shared shape would show up on
// the neighbour.
TEST_F(PhysicsTest, CollidersOfOneMeshShareItsShapeYetKeepTheirOwnScaleAndMesh) {
    auto wedge = Mesh::ringSegment(
        {.innerRadius = 1, .outerRadius = 2, .height = 0.5f, .startDegrees = 0, .sweepDegrees = 30, .steps = 3});
    const Vector3 inside{1.5f, 0.25f, -0.3f};
    const Vector3 atB{10, 0, 0}, atC{20, 0, 0};
    SceneObject* a = meshed("A", {0, 0, 0}, wedge);
    SceneObject* b = meshed("B", atB, wedge);
    EXPECT_EQ(overlap(inside, 0.05f), (Names{"A"}));
    EXPECT_EQ(overlap(atB + inside, 0.05f), (Names{"B"}));
    // The first one goes; the other keeps what they shared.
    Object::destroyImmediate(a);
    EXPECT_EQ(overlap(atB + inside, 0.05f), (Names{"B"}));
    // Scaled twice, B has a shape of its own; C, made after it at the old scale, the old one.
    b->transform().setLocalScale({2, 2, 2});
    Physics::syncTransforms();
    SceneObject* c = meshed("C", atC, wedge);
    // Twice the inside point is (3, 0.5, -0.6), at radius 3.06. That is within the doubled wedge's
    // 2 to 4 but outside the unscaled wedge's 2, so the probe tells the two sizes apart.
    EXPECT_EQ(overlap(atB + inside * 2, 0.05f), (Names{"B"}));
    EXPECT_EQ(overlap(atC + inside * 2, 0.05f), Names{});
    EXPECT_EQ(overlap(atC + inside, 0.05f), (Names{"C"}));
    // B's mesh replaced by a box: C keeps the wedge.
    b->getComponent<MeshCollider>()->setMesh(Mesh::box({1, 1, 1}));
    // At B's scale of 2 the unit box reaches 1 along each axis, so this corner is inside. It also
    // lies where the wedge never was, and the new mesh counts without a pass.
    EXPECT_EQ(overlap(atB + Vector3{-0.9f, 0, 0.9f}, 0.05f), (Names{"B"}));
    EXPECT_EQ(overlap(atB + inside * 2, 0.05f), Names{});
    EXPECT_EQ(overlap(atC + inside, 0.05f), (Names{"C"}));
    // Back to the wedge and its first scale: as C is.
    b->getComponent<MeshCollider>()->setMesh(wedge);
    b->transform().setLocalScale({1, 1, 1});
    Physics::syncTransforms();
    EXPECT_EQ(overlap(atB + inside, 0.05f), (Names{"B"}));
    EXPECT_EQ(overlap(atB + inside * 2, 0.05f), Names{});
    // As triangles: the wedge has no inside, its top face touches.
    c->getComponent<MeshCollider>()->setConvex(false);
    EXPECT_EQ(overlap(atC + inside, 0.05f), Names{});
    EXPECT_EQ(overlap(atC + Vector3{1.5f, 0.5f, -0.3f}, 0.05f), (Names{"C"}));
    EXPECT_EQ(overlap(atB + inside, 0.05f), (Names{"B"})) << "B stays convex";
}

TEST_F(PhysicsTest, AMeshChangedOrMadeAnewGivesItsOwnShapeToCollidersMadeAfter) {
    auto mesh = Mesh::box({1, 1, 1});
    meshed("First", {0, 0, 0}, mesh);
    std::vector<Vector3> grown = mesh->vertices();
    // The mesh object stays the same while its vertices change, so a shape looked up by the mesh's
    // identity alone would be out of date.
    for (Vector3& v : grown) v = v * 3;
    mesh->setVertices(std::move(grown));
    meshed("Later", {10, 0, 0}, mesh);
    // The grown box ends at 10 + 1.5 = 11.5, the first one would have ended at 10.5.
    EXPECT_EQ(overlap({11.4f, 0, 0}, 0.05f), (Names{"Later"})) << "made after the change: the grown box";
    // Meshes let go and others made, which may come to live where they were.
    for (int i = 1; i <= 8; ++i) {
        SceneObject* old = meshed("Old", {30, 0, 0}, Mesh::box({1, 1, 1}));
        Object::destroyImmediate(old);
        const float size = 1 + 0.5f * static_cast<float>(i);
        SceneObject* made = meshed("New", {30, 0, 0}, Mesh::box({size, size, size}));
        // The probe sits 0.1 inside the new box's face. For i = 1 the size is 1.5 and the probe is
        // at 0.65 from the centre, beyond the 0.5 of the box just destroyed, so a shape left over
        // from it would miss. Sizes grow with i, which makes the box of the round before miss too.
        EXPECT_EQ(overlap({30 + size * 0.5f - 0.1f, 0, 0}, 0.05f), (Names{"New"})) << i;
        Object::destroyImmediate(made);
    }
}

TEST_F(PhysicsTest, TheBallsProbeFindsTheTaggedSegmentUnderIt) {
    // One ring of twelve segments, every third an obstacle, turned like ring 3 of a tower.
    SceneObject* ring = SceneObject::create("3");
    ring->transform().setPosition({0, 1.2f, 0});
    ring->transform().setLocalEulerAngles({0, 15, 0});
    for (int i = 0; i < 12; ++i) {
        // Segments are created under a ring that is already placed and turned, so their colliders
        // must join at the ring's world pose.
        SceneObject* seg = SceneObject::create("Seg" + std::to_string(i), ring);
        seg->setTag(i % 3 == 0 ? "Obstacle" : "Normal");
        seg->addComponent<MeshFilter>()->setMesh(Mesh::ringSegment({.innerRadius = 0.5f, .outerRadius = 1.5f,
                                                                    .height = 0.3f, .startDegrees = 30.0f * i,
                                                                    .sweepDegrees = 30, .steps = 4}));
        seg->addComponent<MeshCollider>();
    }
    // The ball stands over +z at radius 1; on the ring that is angle 270 less the ring's 15.
    std::array<Handle<Collider>, 10> hits;
    int n = Physics::overlapSphere({0, 1.2f, 1}, 0.1f, hits);
    // 270 - 15 = 255 degrees, and 255 / 30 = 8.5: the middle of segment 8. The borders are 15
    // degrees away, about 0.26 at radius 1, so a probe of 0.1 meets one segment only.
    ASSERT_EQ(n, 1);
    EXPECT_EQ(hits[0]->sceneObject().name(), "Seg8");
    // Obstacles are the segments whose number divides by 3, and 8 does not.
    EXPECT_TRUE(hits[0]->compareTag("Normal"));
    n = Physics::overlapSphere({0, 1.2f + 0.3f, -1}, 0.1f, hits);
    ASSERT_EQ(n, 1) << "angle 90 less 15 is segment 2";
    EXPECT_EQ(hits[0]->sceneObject().name(), "Seg2");
}

// Records what one collider is told.
struct Listener {
    std::vector<std::string> events;
    // The handlers capture this, so a connected Listener must not be moved or copied to another
    // place. Declared after events, the connections are destroyed before it.
    ScopedConnection enter, exit;
    void listen(Collider* c) {
        enter = c->triggerEntered().connect([this](Collider* other) { events.push_back("enter " + other->sceneObject().name()); });
        // The other collider can be null here, when it was destroyed while touching. The enter
        // handler needs no such check, since it is told of a collider that exists.
        exit = c->triggerExited().connect([this](Collider* other) {
            events.push_back(other ? "exit " + other->sceneObject().name() : "exit (gone)");
        });
    }
};

// A tower of rings turning under the queries: each ring's segments are boxes in the ring's space.
class TurningTowerTest : public PhysicsTest {
protected:
    SceneObject* tower = nullptr;
    // Filled by build(), or by hand in a test that needs another kind of ring.
    std::vector<SceneObject*> rings;
    std::vector<SceneObject*> segments;  // ring r, segment i at r * kSegments + i

    static constexpr int kSegments = 8;
    static constexpr float kRadius = 2;

    // Call it once per test, because it appends to rings and segments and replaces tower. Ring r
    // sits r units up and is turned 10 * r degrees, so the rings do not line up and a segment
    // taken for one in another ring is noticed.
    void build(int ringCount, Vector3 ringScale = Vector3::one()) {
        tower = SceneObject::create("Tower");
        for (int r = 0; r < ringCount; ++r) {
            SceneObject* ring = SceneObject::create("Ring" + std::to_string(r), tower);
            ring->transform().setLocalPosition({0, 1.0f * r, 0});
            ring->transform().setLocalEulerAngles({0, 10.0f * r, 0});
            ring->transform().setLocalScale(ringScale);
            rings.push_back(ring);
            for (int i = 0; i < kSegments; ++i) {
                SceneObject* seg = SceneObject::create("R" + std::to_string(r) + "S" + std::to_string(i), ring);
                const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / kSegments;
                seg->transform().setLocalPosition({kRadius * std::cos(a), 0, kRadius * std::sin(a)});
                // Positions go from +x towards +z, while a positive turn about y goes from +x
                // towards -z, hence the minus sign. Segment 1 sits at 45 degrees and is turned by
                // -45, which keeps its long side along the circle.
                seg->transform().setLocalEulerAngles({0, -360.0f * static_cast<float>(i) / kSegments, 0});
                // 0.6 is the depth towards the axis, 1.2 the length along the circle. The ring is
                // therefore hollow up to 1.7, and neighbours 45 degrees apart leave a gap, so a
                // small probe at a segment's centre meets that segment alone.
                seg->addComponent<BoxCollider>()->setSize({0.6f, 0.3f, 1.2f});
                segments.push_back(seg);
            }
        }
    }
    // Where a segment is now, by its transform.
    static Vector3 at(SceneObject* o) { return o->transform().position(); }
};

TEST_F(TurningTowerTest, QueriesFindEachSegmentWhereItsTurnedRingCarriedIt) {
    build(3, {1, 1.5f, 1});
    segments[5]->setLayer(8);
    std::vector<Vector3> before(segments.size());
    for (int step = 0; step < 200; ++step) {
        // Taken before each turn, because the colliders stay at these places until the pass.
        for (size_t k = 0; k < segments.size(); ++k) before[k] = at(segments[k]);
        // Small turns that add up to more than a full turn, now and then a segment's width.
        const bool wide = step % 7 == 0;
        tower->transform().rotate({0, wide ? 45.0f : 2.5f, 0});
        if (wide) {
            EXPECT_EQ(overlap(before[3], 0.05f), (Names{"R0S3"})) << "not moved before the pass, step " << step;
            // A turn of 45 degrees moves each segment exactly onto its neighbour's old place, so
            // the probe at segment 3's new position still finds the collider of segment 2.
            EXPECT_NE(overlap(at(segments[3]), 0.05f), (Names{"R0S3"})) << "step " << step;
        }
        pass();
        // A stride of 3 over 24 segments visits 8 of them, spread over all three rings.
        for (size_t k = 0; k < segments.size(); k += 3) {
            const std::string name = segments[k]->name();
            EXPECT_EQ(overlap(at(segments[k]), 0.05f), (Names{name})) << "step " << step;
        }
        // Segment 5's layer was set before the turning began and has to survive 200 moves; segment
        // 4, still on its old layer, must stay out of the answer.
        EXPECT_EQ(overlap(at(segments[5]), 0.05f, 16, TriggerQuery::Collide, LayerMask::of(8)), (Names{"R0S5"}));
        EXPECT_EQ(overlap(at(segments[4]), 0.05f, 16, TriggerQuery::Collide, LayerMask::of(8)), Names{});
    }
    EXPECT_EQ(overlap({0, 0, 0}, 0.5f), Names{}) << "the hollow middle";
}

TEST_F(TurningTowerTest, SegmentsMovedOrScaledInTheirTurningRingFollowAtThePass) {
    build(2);
    SceneObject* seg = segments[2];
    const Vector3 start = at(seg);
    tower->transform().rotate({0, 30, 0});
    // Moves the segment in its ring's space in the same step as the tower turns, so the pass must
    // take in both changes and not just carry the segment along with its ring.
    seg->transform().setLocalPosition(seg->transform().localPosition() + Vector3{0, 0.5f, 0});
    EXPECT_EQ(overlap(start, 0.05f), (Names{"R0S2"})) << "not moved before the pass";
    // Height 0.5 is free: ring 0 ends at 0.15 and ring 1 begins at 0.85.
    EXPECT_EQ(overlap(at(seg), 0.05f), Names{}) << "above the ring";
    pass();
    EXPECT_EQ(overlap(at(seg), 0.05f), (Names{"R0S2"}));
    // Lifted but not turned would land here. Finding nothing shows that the turn was applied as
    // well.
    EXPECT_EQ(overlap(start + Vector3{0, 0.5f, 0}, 0.05f), Names{});
    // Only turned by the tower: the segment's own values stay.
    tower->transform().rotate({0, 30, 0});
    pass();
    EXPECT_EQ(overlap(at(seg), 0.05f), (Names{"R0S2"}));
    // Grown three times along its length: its far end reaches 1.8 from its centre.
    seg->transform().setLocalScale({1, 1, 3});
    tower->transform().rotate({0, 30, 0});
    pass();
    const Vector3 along = seg->transform().transformDirection({0, 0, 1});
    // The length 1.2 tripled is 3.6, half of it 1.8. The probe at 1.75 is inside, and the one at
    // 1.9 reaches back only to 1.88.
    EXPECT_EQ(overlap(at(seg) + along * 1.75f, 0.02f), (Names{"R0S2"}));
    EXPECT_EQ(overlap(at(seg) + along * 1.9f, 0.02f), Names{});
    // The whole tower scaled: every segment grows and moves out with it.
    tower->transform().setLocalScale({2, 2, 2});
    pass();
    for (size_t k : {0u, 9u, 14u}) EXPECT_EQ(overlap(at(segments[k]), 0.05f), (Names{segments[k]->name()}));
    // 0.28 above the centre is inside only because the half height has become 0.3.
    EXPECT_EQ(overlap(at(segments[9]) + Vector3{0, 0.28f, 0}, 0.01f), (Names{"R1S1"})) << "half height 0.15 doubled";
}

TEST_F(TurningTowerTest, TriggersEnterAndExitAsTheRingCarriesSegmentsThroughThem) {
    build(1);
    // A trigger standing still where segment 0 starts, and one riding on the ring over segment 2
    // with a post standing over it.
    SceneObject* still = sphere("Still", at(segments[0]), 0.2f, true);
    SceneObject* rider = sphere("Rider", {0, 0, 0}, 0.2f, true);
    rider->setParent(rings[0]);
    rider->transform().setLocalPosition(segments[2]->transform().localPosition());
    // The post has no parent, so it stays put while the rider turns with its ring. It spans 0.1 to
    // 0.5 above the rider's centre and the rider reaches 0.2, so they touch at the start.
    box("Post", rider->transform().position() + Vector3{0, 0.3f, 0}, {0.2f, 0.4f, 0.2f});
    Listener onStill, onRider;
    onStill.listen(still->getComponent<Collider>());
    onRider.listen(rider->getComponent<Collider>());
    pass();
    EXPECT_EQ(onStill.events, (Names{"enter R0S0"}));
    EXPECT_EQ(onRider.events, (Names{"enter R0S2", "enter Post"}));
    // An eighth of a turn in small steps: segment 0 leaves the still trigger, segment 1 arrives.
    for (int step = 0; step < 9; ++step) {
        tower->transform().rotate({0, 5, 0});
        pass();
    }
    // After 20 degrees the sphere is about 0.08 from segment 0's end and 0.25 from segment 1's;
    // after 25 degrees the two distances have swapped. With a radius of 0.2, the exit and the
    // enter fall in the same pass, and the exit is told first.
    EXPECT_EQ(onStill.events, (Names{"enter R0S0", "exit R0S0", "enter R0S1"}));
    // Both move by the same turn, so their contact lasts through nine passes with no second enter
    // and no exit.
    EXPECT_EQ(onRider.events, (Names{"enter R0S2", "enter Post", "exit Post"})) << "it keeps its segment";
}

TEST_F(TurningTowerTest, AColliderEnabledBetweenPassesIsWhereItsObjectIsThenAndItsSiblingsStay) {
    build(1);
    auto* late = segments[4]->getComponent<Collider>();
    late->setEnabled(false);
    const Vector3 before = at(segments[3]);
    tower->transform().rotate({0, 20, 0});
    // Enabled after the turn but before the pass: this collider must be placed from its current
    // transform while its siblings still stand at the old angle.
    late->setEnabled(true);
    EXPECT_EQ(overlap(at(segments[4]), 0.05f), (Names{"R0S4"})) << "placed as it joins";
    EXPECT_EQ(overlap(before, 0.05f), (Names{"R0S3"})) << "its siblings wait for the pass";
    pass();
    EXPECT_EQ(overlap(at(segments[3]), 0.05f), (Names{"R0S3"}));
    // The second turn checks that the late collider was tied to its ring correctly. An offset
    // taken against the ring's old angle would put it 20 degrees off from here on.
    tower->transform().rotate({0, 20, 0});
    pass();
    EXPECT_EQ(overlap(at(segments[4]), 0.05f), (Names{"R0S4"})) << "and moves with its ring after";
}

TEST_F(TurningTowerTest, CollidersMovedToAnotherParentFollowItEvenWhenTheFormerOneIsGone) {
    build(2);
    SceneObject* seg = segments[1];
    // A second collider on one object, raised 0.5 with radius 0.1. It clears the box, whose top is
    // at 0.15, so a probe can ask for either collider alone.
    auto* second = seg->addComponent<SphereCollider>();
    second->setRadius(0.1f);
    second->setCenter({0, 0.5f, 0});
    // Must come before the ring is destroyed, since destroying rings[0] takes its remaining
    // children with it.
    seg->setParent(rings[1]);
    Object::destroyImmediate(rings[0]);
    tower->transform().rotate({0, 45, 0});
    pass();
    // Ring 1's own eight, plus the box and the sphere of the segment that moved over.
    EXPECT_EQ(Physics::colliderCount(), kSegments + 1 + 1);
    EXPECT_EQ(overlap(at(seg), 0.05f), (Names{"R0S1"}));
    EXPECT_EQ(overlap(seg->transform().transformPoint({0, 0.5f, 0}), 0.05f), (Names{"R0S1"})) << "both of its colliders";
    // The box off: the sphere on the same object keeps following.
    seg->getComponent<BoxCollider>()->setEnabled(false);
    tower->transform().rotate({0, 45, 0});
    pass();
    EXPECT_EQ(overlap(seg->transform().transformPoint({0, 0.5f, 0}), 0.05f), (Names{"R0S1"}));
    EXPECT_EQ(overlap(at(seg), 0.05f), Names{});
}

TEST_F(TurningTowerTest, OffCentreWedgesTurningUnderAStretchedTowerStayWhereTheirRingsCarryThem) {
    // Each wedge's mesh lies away from its object's origin (the ring's axis), and the tower is
    // stretched along x while the rings turn under it, which skews the rings' space.
    tower = SceneObject::create("Tower");
    tower->transform().setLocalScale({3, 1, 1});
    std::vector<SceneObject*> wedges;
    for (int r = 0; r < 2; ++r) {
        SceneObject* ring = SceneObject::create("Ring" + std::to_string(r), tower);
        ring->transform().setLocalPosition({0, 1.0f * r, 0});
        rings.push_back(ring);
        for (int i = 0; i < 4; ++i) {
            SceneObject* wedge = SceneObject::create("R" + std::to_string(r) + "W" + std::to_string(i), ring);
            // Each wedge covers 60 of its 90 degrees, which leaves gaps of 30 between wedges and
            // makes a wedge placed at a wrong angle visible to the probes.
            wedge->addComponent<MeshFilter>()->setMesh(Mesh::ringSegment(
                {.innerRadius = 1, .outerRadius = 2, .height = 0.4f, .startDegrees = 90.0f * i, .sweepDegrees = 60, .steps = 4}));
            wedge->addComponent<MeshCollider>();
            wedges.push_back(wedge);
        }
    }
    // A point of a wedge's span (degrees into it, at a radius), a little in from its top, where a
    // collider's shape goes: its object's turn and world scale about its object's position (skew
    // left out).
    auto inside = [](SceneObject* wedge, int i, float degrees, float radius) {
        const float a = (90.0f * i + degrees) * std::numbers::pi_v<float> / 180;
        const Transform& t = wedge->transform();
        // The mesh's angles run from +x towards -z, so z takes the minus sine. Scale is applied
        // first, then the turn, then the position.
        return t.position() + t.rotation() * Vector3::scale(t.lossyScale(), {radius * std::cos(a), 0.2f, -radius * std::sin(a)});
    };
    for (int step = 0; step < 60; ++step) {
        // The rings turn by different amounts in opposite directions, so one ring's placement
        // cannot pass for the other's.
        rings[0]->transform().rotate({0, 7, 0});
        rings[1]->transform().rotate({0, -11, 0});
        pass();
        for (int k = 0; k < 8; k += 3)
            for (auto [degrees, radius] : {std::pair{30.0f, 1.5f}, {2.0f, 1.95f}, {58.0f, 1.95f}}) {
                // Visits wedges 0, 3 and 6, which are W0 and W3 of ring 0 and W2 of ring 1.
                // Besides the middle, the probes sit 2 degrees from either end and 0.05 from the
                // rim, where a small error in placing already misses.
                const Vector3 p = inside(wedges[static_cast<size_t>(k)], k % 4, degrees, radius);
                EXPECT_EQ(overlap(p, 0.01f), (Names{wedges[static_cast<size_t>(k)]->name()})) << "step " << step;
            }
    }
    EXPECT_EQ(overlap({0, 0.2f, 0}, 0.3f), Names{}) << "the hollow middle";
}

TEST_F(TurningTowerTest, AStretchAboveTheRingMovedIntoItKeepsItsSegmentsWhereTheyTurn) {
    build(1, {1, 4, 4});
    tower->transform().setLocalScale({4, 1, 1});
    // A quarter turn under the stretch, which skews the ring's space.
    for (int step = 0; step < 5; ++step) {
        // Five turns of 18 degrees make the quarter turn.
        rings[0]->transform().rotate({0, 18, 0});
        pass();
    }
    // The same scales from the ring up, now even above it: its segments' ends are where they were
    // in its space.
    tower->transform().setLocalScale({4, 4, 4});
    rings[0]->transform().setLocalScale({1, 1, 1});
    for (int step = 0; step < 4; ++step) {
        rings[0]->transform().rotate({0, 10, 0});
        pass();
        for (SceneObject* seg : segments) {
            // The half length is 0.6 * 4 = 2.4, so the probes at 2.2 either way lie 0.2 from the
            // ends. They catch a segment with the right centre but a wrong turn or length.
            const Vector3 along = seg->transform().transformDirection({0, 0, 1});
            for (float reach : {0.0f, 2.2f, -2.2f})
                EXPECT_EQ(overlap(at(seg) + along * reach, 0.02f), (Names{seg->name()})) << "step " << step;
        }
    }
}

TEST_F(TurningTowerTest, RingsEmptiedAndFilledAgainInAnyOrderKeepTurningWithTheTower) {
    constexpr int kRings = 80;
    build(kRings);
    // Switches the colliders of one ring together. The objects stay, so the ring itself keeps
    // turning while it has no colliders.
    auto fill = [&](int r, bool on) {
        for (int i = 0; i < kSegments; ++i) segments[static_cast<size_t>(r * kSegments + i)]->getComponent<Collider>()->setEnabled(on);
    };
    // Probes segments 0 and 5 of every ring against the caller's record, so an emptied ring must
    // give nothing and a filled one its own segments.
    auto check = [&](const std::vector<bool>& filled, int step) {
        for (int r = 0; r < kRings; ++r)
            for (int i : {0, 5}) {
                SceneObject* seg = segments[static_cast<size_t>(r * kSegments + i)];
                EXPECT_EQ(overlap(at(seg), 0.05f), filled[static_cast<size_t>(r)] ? Names{seg->name()} : Names{})
                    << "ring " << r << ", step " << step;
            }
    };
    // Most rings emptied, from the middle out: so many empty groups that they are let go.
    std::vector<bool> filled(kRings, true);
    for (int d = 0; d < kRings / 2; ++d)
        for (int r : {kRings / 2 + d, kRings / 2 - 1 - d})
            if (r % 9 != 0) {
                fill(r, false);
                filled[static_cast<size_t>(r)] = false;
            }
    for (int step = 0; step < 3; ++step) {
        tower->transform().rotate({0, 25, 0});
        pass();
        check(filled, step);
        // Some filled again from the top down, some emptied.
        for (int r = kRings - 1 - step; r >= 0; r -= 4) {
            fill(r, true);
            filled[static_cast<size_t>(r)] = true;
        }
        fill(9 * (step + 1), false);
        filled[static_cast<size_t>(9 * (step + 1))] = false;
    }
    // The last round of filling and emptying happened after the loop's last check, so one more
    // turn and pass are needed to test it.
    tower->transform().rotate({0, 25, 0});
    pass();
    check(filled, 3);
}

TEST_F(TurningTowerTest, ARingFlattenedToNothingAndBackKeepsItsSegments) {
    build(1);
    // A scale of zero cannot be divided out again, so the segments' places have to come back from
    // their own transforms once the ring is restored.
    rings[0]->transform().setLocalScale({0, 1, 1});
    tower->transform().rotate({0, 30, 0});
    pass();
    const Vector3 flat = at(segments[2]);
    // Only the number of hits is checked: the flattened segment must stay in play and be found
    // once.
    EXPECT_EQ(overlap(flat, 0.05f).size(), 1u) << "a zero-width segment still touches";
    rings[0]->transform().setLocalScale({1, 1, 1});
    pass();
    for (size_t k = 0; k < segments.size(); ++k) EXPECT_EQ(overlap(at(segments[k]), 0.05f), (Names{segments[k]->name()}));
}

TEST_F(TurningTowerTest, ATurnOfTheTowerAlonePlacesNoRingAgain) {
    constexpr int kRings = 10;
    build(kRings, {1, 0.75f, 1});
    auto& world = detail::PhysicsWorld::get();
    // Lets the first placing of the rings happen before anything is counted.
    pass();
    // The frames placed and the rings' own values read over five passes in which the tower turns
    // after `change`.
    struct Counts {
        long long placed, read;
        bool operator==(const Counts&) const = default;
    };
    // Takes the change by value and runs that one copy five times, so a lambda with state, such as
    // the one that grows the tower once, keeps its flag over the steps. The result is the
    // difference of the world's counters, which run on between cases.
    auto placed = [&](auto change) {
        const long long before = world.framesPlaced(), readBefore = world.parentsRead();
        for (int step = 0; step < 5; ++step) {
            change();
            tower->transform().rotate({0, 3, 0});
            pass();
        }
        return Counts{world.framesPlaced() - before, world.parentsRead() - readBefore};
    };
    const struct {
        const char* what;
        std::function<void()> change;
        Counts counts;
    } cases[] = {
        {"the tower only turns", [] {}, {0, 0}},
        {"one ring turns too", [&] { rings[4]->transform().rotate({0, 5, 0}); }, {5, 5}},
        // Set again to the same place at every step: read every time, placed once.
        {"one ring rises", [&] { rings[7]->transform().setLocalPosition({0, 7.5f, 0}); }, {1, 5}},
        {"the tower grows evenly once", [&, grown = false]() mutable {
             if (!grown) tower->transform().setLocalScale({2, 2, 2});
             grown = true;
         }, {kRings, 0}},
        {"the tower stretched along x", [&] { tower->transform().setLocalScale({2, 1, 1}); }, {5 * kRings, 0}},
    };
    // The cases run in order on one tower and leave their changes behind: the even scale of 2 is
    // still set when the stretch begins. Reordering them would change the counts.
    for (const auto& c : cases) {
        const Counts got = placed(c.change);
        EXPECT_EQ(got.placed, c.counts.placed) << c.what;
        EXPECT_EQ(got.read, c.counts.read) << c.what;
        for (size_t k = 0; k < segments.size(); k += 5)
            EXPECT_EQ(overlap(at(segments[k]), 0.05f), (Names{segments[k]->name()})) << c.what;
    }
    // Going back to an even scale places the rings once more. The pass takes that cost, so the
    // count after it can be zero.
    tower->transform().setLocalScale({2, 2, 2});
    pass();
    EXPECT_EQ(placed([] {}), (Counts{0, 0})) << "even again";
    world.setGroupsTurnWhole(false);
    // Ten rings over five passes give 50 frames placed and 50 read, the full cost that the earlier
    // cases are measured against.
    EXPECT_EQ(placed([] {}), (Counts{5 * kRings, 5 * kRings})) << "every ring, every pass";
}

TEST_F(TurningTowerTest, ARingMovedToAnotherTowerFollowsItEvenWhenTheFormerTowerIsGone) {
    build(2);
    SceneObject* other = SceneObject::create("Other");
    other->transform().setPosition({10, 0, 0});
    pass();
    // The ring has to change parents before the tower is destroyed, or it would be destroyed along
    // with it.
    rings[0]->setParent(other);
    Object::destroyImmediate(tower);
    for (int step = 0; step < 3; ++step) {
        other->transform().rotate({0, 40, 0});
        pass();
        for (int i = 0; i < kSegments; ++i)
            EXPECT_EQ(overlap(at(segments[static_cast<size_t>(i)]), 0.05f), (Names{segments[static_cast<size_t>(i)]->name()}));
    }
    // Ring 1 stayed under the former tower and went with it, so only the moved ring's colliders
    // remain.
    EXPECT_EQ(Physics::colliderCount(), kSegments);
}

TEST_F(PhysicsTest, ManySiblingsAreFoundAsTheyComeAndGoPastAFewAndBackToNone) {
    // Past a few dozen, one parent's colliders are kept in a tree; a handful in a list.
    SceneObject* parent = SceneObject::create("Parent");
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < 80; ++i) {
        // A grid of ten columns and eight rows, one unit apart. Boxes of 0.5 leave gaps of 0.5, so
        // a probe of radius 0.1 at a centre meets one box at most.
        SceneObject* o = box("B" + std::to_string(i), {static_cast<float>(i % 10), 0, static_cast<float>(i / 10)}, {0.5f, 0.5f, 0.5f});
        o->setParent(parent);
        // Each is switched off once it has its parent, so the test starts with no colliders in the
        // parent's group and fills it one at a time.
        o->getComponent<Collider>()->setEnabled(false);
        boxes.push_back(o);
    }
    std::mt19937 random(3);
    // The record that check() compares against. It is written together with the collider in set(),
    // so the expectations hold whatever the random draws are.
    std::vector<bool> on(boxes.size(), false);
    // Filled up one by one, then thinned out at random, emptied, and filled again.
    auto check = [&](const char* stage) {
        for (size_t k = 0; k < boxes.size(); ++k)
            EXPECT_EQ(overlap(boxes[k]->transform().position(), 0.1f), on[k] ? Names{boxes[k]->name()} : Names{})
                << stage << ", box " << k;
    };
    auto set = [&](size_t k, bool enabled) {
        boxes[k]->getComponent<Collider>()->setEnabled(enabled);
        on[k] = enabled;
    };
    for (size_t k = 0; k < boxes.size(); ++k) {
        set(k, true);
        // Checks after 1, 10, 19 and so on up to 73 are on, which covers small counts, large ones
        // and the change between the two ways of keeping them.
        if (k % 9 == 0) check("filling");
    }
    for (int round = 0; round < 4; ++round) {
        parent->transform().rotate({0, 20, 0});
        // The parent has already turned but the pass has not run, so colliders switched on here
        // join at the new angle among siblings still at the old one. About one draw in three
        // switches on, which thins the group out.
        for (int n = 0; n < 30; ++n) set(random() % boxes.size(), random() % 3 == 0);
        pass();
        check("thinned");
    }
    for (size_t k = 0; k < boxes.size(); ++k) set(k, false);
    // No pass is needed before this check, since leaving takes effect at once.
    check("emptied");
    for (size_t k = 0; k < boxes.size(); k += 7) set(k, true);
    parent->transform().rotate({0, 20, 0});
    pass();
    check("some again");
}

// A tower of rings of boxes and wedges with triggers on and around it, put through turns, rings
// turned, raised, stretched, flattened and moved between towers, colliders switched off and on,
// asked the same probes with groups turning whole and with every frame placed every pass.
class GroupsTurningWholeTest : public PhysicsTest {
protected:
    // The setting belongs to the world and the test's last run leaves it off. TearDown also runs
    // when an ASSERT has ended the test early.
    void TearDown() override { detail::PhysicsWorld::get().setGroupsTurnWhole(true); }

    // Writes each float's bit pattern as an integer, so two boxes are equal only if identical to
    // the last bit. Printing the floats as decimals would round small differences away.
    static std::string bits(const Bounds& b) {
        const float v[6] = {b.center.x, b.center.y, b.center.z, b.extents.x, b.extents.y, b.extents.z};
        std::string out;
        for (float f : v) out += std::to_string(std::bit_cast<uint32_t>(f)) + " ";
        return out;
    }

    // Every answer, trigger event and placed box of one run, in order.
    Names run(bool whole) {
        detail::PhysicsWorld::get().setGroupsTurnWhole(whole);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0, 1);
        SceneObject* base = SceneObject::create("Base");
        base->transform().setPosition({1, 0, 2});
        base->transform().setLocalEulerAngles({0, 30, 0});
        SceneObject* towers[2] = {SceneObject::create("A", base), SceneObject::create("B", base)};
        towers[1]->transform().setLocalPosition({0.5f, 0.2f, 0});
        std::vector<SceneObject*> rings, parts;
        for (int r = 0; r < 6; ++r) {
            SceneObject* ring = SceneObject::create("Ring" + std::to_string(r), towers[0]);
            ring->transform().setLocalPosition({0, 0.5f * r, 0});
            ring->transform().setLocalEulerAngles({0, 17.0f * r, 0});
            // Odd rings are squashed to three quarters of their height, so uneven ring scales are
            // in play from the start.
            ring->transform().setLocalScale(r % 2 ? Vector3{1, 0.75f, 1} : Vector3::one());
            rings.push_back(ring);
            for (int i = 0; i < 6; ++i) {
                SceneObject* part = SceneObject::create("R" + std::to_string(r) + "P" + std::to_string(i), ring);
                if (i % 2) {
                    part->addComponent<MeshCollider>()->setMesh(Mesh::ringSegment(
                        {.innerRadius = 1, .outerRadius = 2, .height = 0.3f, .startDegrees = 60.0f * i, .sweepDegrees = 60, .steps = 2}));
                } else {
                    const float a = std::numbers::pi_v<float> * static_cast<float>(i) / 3;
                    // The minus sine matches the turn set on the next line: a positive turn about
                    // y carries +x towards -z. For i = 2 the box sits at (-0.75, 0.15, -1.30) and
                    // is turned 120 degrees.
                    part->transform().setLocalPosition({1.5f * std::cos(a), 0.15f, -1.5f * std::sin(a)});
                    part->transform().setLocalEulerAngles({0, 60.0f * i, 0});
                    part->addComponent<BoxCollider>()->setSize({0.9f, 0.3f, 1.4f});
                }
                parts.push_back(part);
            }
        }
        // Riding a ring, riding the tower itself, and standing still where the lowest rings pass.
        SceneObject* riders[3] = {sphere("OnRing", {0, 0, 0}, 0.2f, true), sphere("OnTower", {0, 0, 0}, 0.25f, true),
                                  sphere("Still", {0, 0, 0}, 0.4f, true)};
        riders[0]->setParent(rings[2], false);
        riders[0]->transform().setLocalPosition({0, 0.4f, 1.5f});
        riders[1]->setParent(towers[0], false);
        riders[1]->transform().setLocalPosition({-1.6f, 1.1f, 0});
        riders[2]->setParent(base, false);
        riders[2]->transform().setLocalPosition({1.5f, 0.3f, 0});
        Names record;
        Listener heard[3];
        for (int k = 0; k < 3; ++k) heard[k].listen(riders[k]->getComponent<Collider>());
        // The remainder guards the upper end: should the product round up to n, the index becomes
        // 0 instead of running past the end.
        auto pick = [&](size_t n) { return static_cast<size_t>(unit(random) * static_cast<float>(n)) % n; };
        for (int step = 0; step < 150; ++step) {
            towers[0]->transform().rotate({0, 2 + 3 * unit(random), 0});
            towers[1]->transform().rotate({0, -4, 0});
            const float roll = unit(random);
            SceneObject* ring = rings[pick(rings.size())];
            // The limits add up, so each branch's chance is the gap to the one before: a roll from
            // 0.2 to 0.23 stretches the tower, 3 percent of steps. From 0.56 up nothing changes
            // but the turning.
            if (roll < 0.1f) {
                ring->transform().rotate({0, 9, 0});
            } else if (roll < 0.15f) {
                ring->transform().setLocalPosition(ring->transform().localPosition() + Vector3{0, 0.1f, 0});
            } else if (roll < 0.2f) {
                // The ring may already be under the tower chosen, so moving to the same parent is
                // covered as well.
                ring->setParent(towers[step % 2]);
            } else if (roll < 0.23f) {
                // Scales stay until a later roll sets another one, so the changes pile up and a
                // ring may be flattened under a stretched tower.
                towers[0]->transform().setLocalScale({1.5f, 1, 1});
            } else if (roll < 0.26f) {
                towers[0]->transform().setLocalScale({1.25f, 1.25f, 1.25f});
            } else if (roll < 0.3f) {
                towers[0]->transform().setLocalScale(Vector3::one());
            } else if (roll < 0.33f) {
                ring->transform().setLocalScale({1, 0, 1});
            } else if (roll < 0.36f) {
                ring->transform().setLocalScale(Vector3::one());
            } else if (roll < 0.45f) {
                Collider* c = parts[pick(parts.size())]->getComponent<Collider>();
                c->setEnabled(!c->enabled());
            } else if (roll < 0.5f) {
                // Tilts everything away from the vertical, so turns about the towers' axes are no
                // longer turns about the world's y axis.
                base->transform().rotate({0, 0, 3});
            } else if (roll < 0.53f) {
                base->transform().setLocalScale({1.4f, 1, 1});
            } else if (roll < 0.56f) {
                base->transform().setLocalScale(Vector3::one());
            }
            pass();
            for (int probe = 0; probe < 12; ++probe) {
                SceneObject* part = parts[pick(parts.size())];
                // Offsets reach 0.75 sideways and 0.45 up or down from a part's origin, which
                // gives hits, misses and near things.
                const Vector3 at = part->transform().position() +
                                   Vector3{unit(random) - 0.5f, unit(random) * 0.6f - 0.3f, unit(random) - 0.5f} * 1.5f;
                Names names = overlap(at, 0.3f * unit(random));
                // A marker before each answer, also an empty one. Without it, a name that moved
                // from one probe's answer to the next would leave the record unchanged.
                record.push_back(std::to_string(step) + ":");
                record.insert(record.end(), names.begin(), names.end());
            }
            // Every fifth part, starting one later each step, so five steps go round all of them.
            // Disabled colliders are passed over.
            for (size_t k = step % 5; k < parts.size(); k += 5)
                if (Collider* c = parts[k]->getComponent<Collider>(); c->enabled()) record.push_back(bits(c->bounds()));
        }
        for (auto& h : heard) {
            record.push_back("heard:");
            record.insert(record.end(), h.events.begin(), h.events.end());
        }
        // Done after the record is complete, so that the next run begins without this scene's
        // objects. The pass that follows lets the world deal with their leaving.
        Object::destroyImmediate(base);
        pass();
        return record;
    }
};

TEST_F(GroupsTurningWholeTest, AnswersEventsAndBoxesAreThoseOfEveryFramePlacedEachPass) {
    const Names whole = run(true);
    const Names each = run(false);
    // Must be an ASSERT: the loop below indexes both records by the first one's size.
    ASSERT_EQ(whole.size(), each.size());
    for (size_t k = 0; k < whole.size(); ++k) ASSERT_EQ(whole[k], each[k]) << "entry " << k;
    const auto found = std::count_if(whole.begin(), whole.end(), [](const std::string& s) { return s[0] == 'R'; });
    // Guards against a scene in which two empty records agree. Parts are named R0P0 and so on, and
    // no other kind of entry starts with an R.
    EXPECT_GT(found, 600) << "probes that met a ring's part";
    const auto events = std::count_if(whole.begin(), whole.end(), [](const std::string& s) { return s.starts_with("enter"); });
    EXPECT_GT(events, 15);
}

// Spheres against hulls of several kinds, turned, scaled and far out, asked where the answer is
// plain and where it is a near thing (resting on a face, grazing an edge).
class SphereOnHullTest : public PhysicsTest {
protected:
    SceneObject* ring = nullptr;
    std::vector<SceneObject*> hulls;
    static constexpr float kTop = 1.2f + 0.3f * 0.75f;  // the ring's top face in the world

    void SetUp() override {
        // A ring of twelve wedges like the tower's, turned and squashed.
        ring = SceneObject::create("Ring");
        ring->transform().setPosition({0, 1.2f, 0});
        ring->transform().setLocalScale({1, 0.75f, 1});
        for (int i = 0; i < 12; ++i) {
            SceneObject* seg = SceneObject::create("Seg" + std::to_string(i), ring);
            seg->addComponent<MeshCollider>()->setMesh(Mesh::ringSegment(
                {.innerRadius = 0.5f, .outerRadius = 1.5f, .height = 0.3f, .startDegrees = 30.0f * i, .sweepDegrees = 30, .steps = 2}));
            hulls.push_back(seg);
        }
        // The segments joined before this turn, so it also brings their colliders to the ring's
        // new angle.
        turn(15);
        const struct {
            const char* name;
            std::shared_ptr<Mesh> mesh;
            Vector3 at, degrees, scale;
        } solids[] = {
            {"Box", Mesh::box({1, 0.5f, 2}), {4, 0, 0}, {10, 20, 30}, {1, 1, 1}},
            {"Ball", Mesh::sphere(0.5f, 8, 6), {-4, 1, 0}, {0, 0, 0}, {1, 2, 1}},
            {"FarBox", Mesh::box({1, 1, 1}), {60, -80, 30}, {0, 45, 0}, {2, 1, 0.5f}},
            {"Flat", Mesh::quad({1, 1}), {0, 5, 0}, {30, 0, 0}, {1, 1, 1}},  // no inside
        };
        for (const auto& s : solids) {
            // The collider joins unturned and unscaled, because meshed() sets only the position.
            // The angles and scale set next reach it with the sync at the end.
            SceneObject* o = meshed(s.name, s.at, s.mesh);
            o->transform().setLocalEulerAngles(s.degrees);
            o->transform().setLocalScale(s.scale);
            hulls.push_back(o);
        }
        Physics::syncTransforms();
    }
    // both() and ride() leave the shortcuts off, so they are switched on again for whatever uses
    // the world next.
    void TearDown() override { detail::PhysicsWorld::get().setShortcuts(true); }
    // Sets the ring to this angle and does not add to the present one, which lets a test return to
    // a known start.
    void turn(float degrees) {
        ring->transform().setLocalEulerAngles({0, degrees, 0});
        Physics::syncTransforms();
    }
    // The answer with the shortcuts and without; adds the searches each way.
    Names both(Vector3 at, float radius, long long& with, long long& without) {
        auto& world = detail::PhysicsWorld::get();
        Names answers[2];
        long long* counts[2] = {&with, &without};
        for (int way = 0; way < 2; ++way) {
            world.setShortcuts(way == 0);
            const long long before = world.searches();
            answers[way] = overlap(at, radius);
            *counts[way] += world.searches() - before;
        }
        EXPECT_EQ(answers[0], answers[1]) << "at (" << at.x << ", " << at.y << ", " << at.z << ") radius " << radius;
        return answers[0];
    }
};

TEST_F(SphereOnHullTest, QueriesAnswerAsTheGeneralSearchDoesWithFarFewerSearches) {
    std::mt19937 random(19);
    std::uniform_real_distribution<float> unit(0, 1);
    // Radius 0 is among them, so a mere point is tested against the hulls too.
    const float radii[] = {0, 0.02f, 0.1f, 0.15f, 0.4f};
    long long with = 0, without = 0, found = 0;
    for (SceneObject* hull : hulls) {
        const Bounds b = hull->getComponent<Collider>()->bounds();
        for (int k = 0; k < 150; ++k) {
            // Picks points in the hull's bounds widened by 0.3 on each side, so that probes fall
            // inside, near and outside. 16 hulls at 150 points each make 2400 probes.
            const Vector3 at = b.center + Vector3{(unit(random) * 2 - 1) * (b.extents.x + 0.3f),
                                                  (unit(random) * 2 - 1) * (b.extents.y + 0.3f),
                                                  (unit(random) * 2 - 1) * (b.extents.z + 0.3f)};
            found += !both(at, radii[k % 5], with, without).empty();
        }
    }
    EXPECT_GT(found, 300);
    // Compared before the next loop adds its probes: those are chosen to lie almost on a face,
    // where the saving is not to be expected.
    EXPECT_LT(with * 10, without) << "away from touching, the faces settle nearly every pair";
    // Resting on the ring's top face, as the ball does, and just above and below it (the search
    // calls a point this close to a face touching).
    for (int k = 0; k < 200; ++k) {
        // The radius runs from 0.5 to 1.5, the ring's own inner and outer radius, so each point is
        // over or at the edge of the top face.
        const float a = unit(random) * 2 * std::numbers::pi_v<float>, r = 0.5f + unit(random);
        const float radius = radii[k % 5];
        for (float lift : {0.0f, 1e-5f, -1e-5f, 5e-5f, 1e-3f})
            both({r * std::cos(a), kTop + radius + lift, r * std::sin(a)}, radius, with, without);
    }
}

TEST_F(SphereOnHullTest, ATriggerRidingOverTheTurningRingHearsWhatTheGeneralSearchWouldTell) {
    auto ride = [&](bool shortcuts) {
        detail::PhysicsWorld::get().setShortcuts(shortcuts);
        // The first ride leaves the ring 600 degrees further on, so each ride has to start again
        // from the same angle to be comparable.
        turn(15);
        SceneObject* rider = sphere("Rider", {0, kTop + 0.15f, -1}, 0.15f, true);
        Listener heard;
        heard.listen(rider->getComponent<Collider>());
        for (int step = 0; step < 150; ++step) {
            ring->transform().rotate({0, 4, 0});
            // Every fifth step rests the rider exactly on the top face; in between it rises or
            // sinks by up to 0.05. This makes it enter and leave often, right where touching is
            // hardest to decide.
            const float bounce = step % 5 == 0 ? 0 : 0.05f * std::sin(0.7f * static_cast<float>(step));
            rider->transform().setPosition({0.4f * std::sin(0.1f * static_cast<float>(step)), kTop + 0.15f + bounce, -1});
            pass();
        }
        Object::destroyImmediate(rider);
        // Lets the world finish with the destroyed rider before the second ride begins.
        pass();
        return heard.events;
    };
    const Names withShortcuts = ride(true);
    EXPECT_EQ(withShortcuts, ride(false));
    // Two silent rides would also be equal, so this makes sure that something was heard.
    EXPECT_GT(withShortcuts.size(), 20u);
}

TEST_F(PhysicsTest, TriggersReportEnterAndExitToBothSidesAsThingsMove) {
    SceneObject* wall = box("Wall", {0, 0, 0});
    SceneObject* ball = sphere("Ball", {3, 0, 0}, 0.25f, true);
    Listener onWall, onBall;
    // The wall is solid and only the ball is a trigger; one trigger in the pair is enough for both
    // sides to be told.
    onWall.listen(wall->getComponent<Collider>());
    onBall.listen(ball->getComponent<Collider>());
    pass();
    EXPECT_TRUE(onWall.events.empty());
    // The ball now reaches x = 0.35, well inside the wall's face at 0.5. The second pass with
    // nothing moved checks that a lasting contact is not told again.
    ball->transform().setPosition({0.6f, 0, 0});
    pass();
    pass();
    EXPECT_EQ(onWall.events, (Names{"enter Ball"})) << "once, not every pass";
    EXPECT_EQ(onBall.events, (Names{"enter Wall"}));
    ball->transform().setPosition({3, 0, 0});
    pass();
    EXPECT_EQ(onWall.events, (Names{"enter Ball", "exit Ball"}));
    EXPECT_EQ(onBall.events, (Names{"enter Wall", "exit Wall"}));
}

TEST_F(PhysicsTest, TwoSolidsNeverPairButTwoTriggersDo) {
    SceneObject* a = box("A", {0, 0, 0});
    // Overlaps A by half a unit, so the silence comes from both being solid and not from a miss.
    // The triggers, 0.5 apart with radii of 0.5, stand well above the boxes.
    box("B", {0.5f, 0, 0});
    SceneObject* t1 = sphere("T1", {0, 3, 0}, 0.5f, true);
    sphere("T2", {0, 3.5f, 0}, 0.5f, true);
    Listener la, lt;
    la.listen(a->getComponent<Collider>());
    lt.listen(t1->getComponent<Collider>());
    pass();
    EXPECT_TRUE(la.events.empty());
    EXPECT_EQ(lt.events, (Names{"enter T2"}));
}

TEST_F(PhysicsTest, AColliderThatLeavesWhileTouchingReportsItsExitNextPass) {
    SceneObject* key = box("Key", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, "Collectable");
    SceneObject* ball = sphere("Ball", {0, 0, 0}, 0.3f, true);
    SceneObject* other = box("Other", {0, 0.2f, 0}, {0.5f, 0.5f, 0.5f});
    Listener onBall, onKey;
    onBall.listen(ball->getComponent<Collider>());
    onKey.listen(key->getComponent<Collider>());
    pass();
    ASSERT_EQ(onBall.events, (Names{"enter Key", "enter Other"}));
    key->setActive(false);  // a pooled key goes back to its pool
    pass();
    // The exit waits for the pass and is not sent by setActive itself. The key still exists, so
    // its name can be read.
    EXPECT_EQ(onBall.events, (Names{"enter Key", "enter Other", "exit Key"}));
    EXPECT_EQ(onKey.events, (Names{"enter Ball", "exit Ball"})) << "the disabled side hears it too";
    Object::destroyImmediate(other);
    pass();
    // This collider was destroyed and not just disabled, so by the time the exit is told there is
    // none left to pass and the handler gets null.
    EXPECT_EQ(onBall.events.back(), "exit (gone)");
    // Leaving ended the old pair, so coming back while still in the ball counts as a new enter.
    key->setActive(true);
    pass();
    EXPECT_EQ(onBall.events.back(), "enter Key");
}

TEST_F(PhysicsTest, DestroyingObjectsInsideTriggerCallbacksIsSafe) {
    SceneObject* ball = sphere("Ball", {0, 0, 0}, 0.5f, true);
    std::vector<SceneObject*> keys;
    // The keys stand at 0, 0.1, 0.2 and 0.3, all within the ball's radius of 0.5, so undisturbed
    // the ball would hear four enters.
    for (int i = 0; i < 4; ++i) keys.push_back(box("Key" + std::to_string(i), {0.1f * i, 0, 0}, {0.2f, 0.2f, 0.2f}));
    int entered = 0;
    ScopedConnection c = ball->getComponent<Collider>()->triggerEntered().connect([&](Collider* other) {
        ++entered;
        // The first key destroys the second at once and itself later, as collected keys do.
        if (other->sceneObject().name() == "Key0") {
            Object::destroyImmediate(keys[1]);
            // Takes effect at the end of the frame, so Key0 is still valid for the rest of this
            // callback and pass, unlike Key1, which is gone on the line before.
            Object::destroy(&other->sceneObject());
        }
    });
    ScopedConnection self = keys[2]->getComponent<Collider>()->triggerEntered().connect(
        [&](Collider*) { Object::destroyImmediate(ball); });
    // Made before the pass, while the pointer is still good. The handle turns false once its
    // object is destroyed, whereas keys[1] itself would dangle.
    Handle<SceneObject> second(keys[1]);
    pass();
    // Key1 went before its turn; the ball went while Key2 was told, so Key3 never hears of it.
    EXPECT_EQ(entered, 2);
    EXPECT_FALSE(second);
    EXPECT_EQ(Physics::colliderCount(), 2) << "Key2 and Key3 are left: Key0 went at the end of the frame";
}

TEST_F(PhysicsTest, SwitchingATriggerToASolidDropsItsPairs) {
    SceneObject* a = sphere("A", {0, 0, 0}, 0.5f, true);
    box("B", {0, 0, 0});
    Listener l;
    l.listen(a->getComponent<Collider>());
    pass();
    // Now both are solid and may no longer pair, so the next pass ends the contact though nothing
    // moved. The listener hears the exit even though its collider is not a trigger any more.
    a->getComponent<Collider>()->setTrigger(false);
    pass();
    EXPECT_EQ(l.events, (Names{"enter B", "exit B"}));
}

// Moves the ball in its fixed-step callback and watches from a routine that waits for the step.
struct Mover : Component {
    // Points at the test's own vector and must be set before the first fixed step, because
    // onFixedUpdate writes through it unchecked.
    std::vector<std::string>* journal = nullptr;
    // Set by the test's trigger handler. Each journal entry shows its value at that moment, which
    // is how the order of events is proved.
    bool entered = false;
    void onFixedUpdate() override {
        // The ball starts at x = 5, clear of the key, so the contact can only come from this move
        // and be found by a physics pass that runs later in the same step.
        transform().setPosition({0, 0, 0});
        journal->push_back(entered ? "fixed (entered)" : "fixed");
    }
    // Reads entered after it resumes and not when started, so the entry tells whether the triggers
    // came before the waiting routines went on.
    Routine watch() {
        co_await nextFixedStep();
        journal->push_back(entered ? "after step (entered)" : "after step");
    }
};

TEST_F(PhysicsTest, TriggersArriveInTheFixedStepAfterItsCallbacksAndBeforeItsRoutines) {
    box("Key", {0, 0, 0}, {0.3f, 0.3f, 0.3f});
    SceneObject* ball = sphere("Ball", {5, 0, 0}, 0.2f, true);
    std::vector<std::string> journal;
    auto* mover = ball->addComponent<Mover>();
    mover->journal = &journal;
    ScopedConnection c = ball->getComponent<Collider>()->triggerEntered().connect([&](Collider*) {
        mover->entered = true;
        journal.push_back("enter");
    });
    mover->startRoutine(mover->watch());
    pass();
    EXPECT_EQ(journal, (Names{"fixed", "enter", "after step (entered)"}));
    // With time standing still, even a long frame runs no fixed step. Another step would have
    // added a "fixed (entered)" entry.
    Time::setTimeScale(0);
    app.step(0.1);
    EXPECT_EQ(journal.size(), 3u) << "no fixed step while time stands still";
}

}  // namespace
}  // namespace engine
