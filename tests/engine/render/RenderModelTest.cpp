/*
 * Checks what the render model reads out of a scene: the full frame of meshes, cameras, particles
 * and lights, and the narrower queries for meshes by name and region. The full collect is the
 * measure for the queries: their draws must name the same renderers in the same order with equal
 * fields. Queries run as a fresh walk or through MeshCandidates kept between calls, which may pass
 * over whole groups under one parent. Draws taken for placement alone are filled in later by
 * completeDraws, while the scene is unchanged.
 */
#include "engine/render/RenderModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

TEST(RenderModel, CollectsWhatIsVisibleWhereAndInWhichColour) {
    testing::TestApp app;
    auto ring = Material::create("Ring");
    ring->setColor(Color::green());
    auto overlay = Material::create("Overlay");
    // Above the 2000 a new material starts with, so "Glow" sorts behind the ring's meshes.
    overlay->setRenderQueue(3000);
    auto segment = Mesh::ringSegment({});
    auto make = [&](const char* name, Vector3 at, std::shared_ptr<Material> m) {
        SceneObject* o = SceneObject::create(name);
        o->transform().setPosition(at);
        o->addComponent<MeshFilter>()->setMesh(segment);
        auto* r = o->addComponent<MeshRenderer>();
        r->setSharedMaterial(std::move(m));
        return r;
    };
    // Top and Bottom share mesh, material and queue, so they come in the order they were made
    // here; the checks by index below rely on that.
    MeshRenderer* top = make("Top", {0, 0.4f, 0}, ring);
    make("Bottom", {0, 0, 0}, ring);
    make("Glow", {0, 9, 0}, overlay);
    MeshRenderer* hidden = make("Hidden", {0, 5, 0}, ring);
    // The renderer itself stays enabled; the inactive object alone keeps it out of the frame.
    hidden->sceneObject().setActive(false);
    MaterialPropertyBlock block;
    block.setColor("_Color", Color::red());
    top->setPropertyBlock(block);

    auto* cam = SceneObject::create("Main Camera")->addComponent<Camera>();
    cam->setBackgroundColor(Color::black());
    cam->transform().setPosition({0, 2, -9});
    auto shatter = Material::create("Shatter");
    shatter->setColor("_EmissionColor", Color::blue());
    auto* ps = SceneObject::create("Shatter")->addComponent<ParticleSystem>();
    // The burst at time 0 comes out in play(), so the frame holds 6 particles without a step of
    // the app.
    ps->setSettings({.bursts = {{0, 6}}});
    ps->setSharedMaterial(shatter);
    ps->play();
    SceneObject::create("Sun")->addComponent<Light>()->intensity = 0.8f;

    RenderFrame frame;
    RenderModel::collect(frame);
    // Four renderers less the hidden one.
    ASSERT_EQ(frame.meshes.size(), 3u);
    EXPECT_EQ(frame.meshes[0].renderer, top);
    // The block's red wins over the material's green, and for Top alone: Bottom, next in the list,
    // stays green.
    EXPECT_EQ(frame.meshes[0].color, Color::red());
    EXPECT_FLOAT_EQ(frame.meshes[0].position.y, 0.4f);
    // Row 1, column 3 of the matrix is the shift along y.
    EXPECT_FLOAT_EQ(frame.meshes[0].localToWorld.at(1, 3), 0.4f);
    EXPECT_EQ(frame.meshes[1].color, Color::green());
    EXPECT_EQ(frame.meshes[1].mesh, segment.get());
    EXPECT_EQ(frame.meshes[2].material, overlay.get()) << "the later queue draws last";
    ASSERT_EQ(frame.cameras.size(), 1u);
    EXPECT_EQ(frame.cameras[0].background, Color::black());
    EXPECT_FLOAT_EQ(frame.cameras[0].position.z, -9);
    EXPECT_EQ(frame.cameras[0].cullingMask, LayerMask::everything());
    ASSERT_EQ(frame.particles.size(), 1u);
    EXPECT_EQ(frame.particles[0].count, 6);
    EXPECT_EQ(frame.particles[0].emission, Color::blue());
    ASSERT_EQ(frame.lights.size(), 1u);
    EXPECT_FLOAT_EQ(frame.lights[0].intensity, 0.8f);

    ps->stop(true, ParticleStopBehavior::StopEmittingAndClear);
    ring->setColor(Color::white());
    // The same frame is filled again. What it held is replaced, so the cleared particles are gone
    // from it.
    RenderModel::collect(frame);
    EXPECT_TRUE(frame.particles.empty());
    EXPECT_EQ(frame.meshes[1].color, Color::white()) << "a shared colour shows at the next collect";
}

TEST(RenderModel, ARendererShowsTheMeshOfItsOwnObjectsFilterAsItIsNow) {
    testing::TestApp app;
    auto material = Material::create("Ring");
    auto ringMesh = Mesh::ringSegment({});
    auto ballMesh = Mesh::sphere(0.2f);
    SceneObject* original = SceneObject::create("Original");
    original->addComponent<MeshFilter>()->setMesh(ringMesh);
    original->addComponent<MeshRenderer>()->setSharedMaterial(material);
    EXPECT_EQ(original->getComponent<MeshRenderer>()->mesh(), ringMesh);
    // A copy's renderer reads the copy's filter, not the one it was copied from.
    SceneObject* copy = SceneObject::instantiate(*original);
    copy->getComponent<MeshFilter>()->setMesh(ballMesh);
    EXPECT_EQ(copy->getComponent<MeshRenderer>()->mesh(), ballMesh);
    EXPECT_EQ(original->getComponent<MeshRenderer>()->mesh(), ringMesh);
    // A filter taken away and another put in its place.
    Object::destroyImmediate(original->getComponent<MeshFilter>());
    // The renderer outlives its filter and answers null straight away, so it must not go on using
    // the mesh it last found.
    EXPECT_EQ(original->getComponent<MeshRenderer>()->mesh(), nullptr);
    RenderFrame frame;
    RenderModel::collect(frame);
    // The one left is the copy, which has its own filter.
    ASSERT_EQ(frame.meshes.size(), 1u) << "a renderer without a mesh shows nothing";
    // The filter arrives after the renderer this time; the renderer has to find it without being
    // told.
    original->addComponent<MeshFilter>()->setMesh(ballMesh);
    RenderModel::collect(frame);
    ASSERT_EQ(frame.meshes.size(), 2u);
    EXPECT_EQ(frame.meshes[0].mesh, ballMesh.get());
}

// Reduces draws to their renderers in order, so one comparison catches a missing, a doubled and a
// misplaced draw.
std::vector<const MeshRenderer*> renderers(const std::vector<MeshDraw>& draws) {
    std::vector<const MeshRenderer*> out;
    for (const MeshDraw& d : draws) out.push_back(d.renderer);
    return out;
}

// A turned tower of two rings of segments, a ball and a pillar: a query takes the meshes a full
// collect shows that answer it, the same draws in the same order.
class MeshQueryTest : public ::testing::Test {
protected:
    // Declared first, so it is built before `tower` creates its scene object and outlives the
    // other members.
    testing::TestApp app;
    std::shared_ptr<Material> ring = Material::create("Ring");
    std::shared_ptr<Mesh> segment = Mesh::ringSegment({});
    std::shared_ptr<Mesh> ball = Mesh::sphere(0.2f);
    SceneObject* tower = SceneObject::create("Tower");

    // The position is local to the parent, or the world one when the parent is null. The renderers
    // share the material `ring`, so a change to it touches them all until one is given another.
    MeshRenderer* make(const char* name, std::shared_ptr<Mesh> mesh, Vector3 at, SceneObject* parent) {
        SceneObject* o = SceneObject::create(name, parent);
        o->transform().setLocalPosition(at);
        o->addComponent<MeshFilter>()->setMesh(std::move(mesh));
        auto* r = o->addComponent<MeshRenderer>();
        r->setSharedMaterial(ring);
        return r;
    }
    void SetUp() override {
        tower->transform().setPosition({0, 10, 0});
        for (int level = 0; level < 2; ++level) {
            SceneObject* rings = SceneObject::create("Ring", tower);
            // The rings stand at the heights 10 and 9, with three segments in each.
            rings->transform().setLocalPosition({0, -1.0f * static_cast<float>(level), 0});
            for (int i = 0; i < 3; ++i) make("Seg", segment, {1.5f, 0, 0.2f * static_cast<float>(i)}, rings);
        }
        // Turned about the axis: the segments' own positions lie elsewhere than their world ones.
        tower->transform().setLocalRotation(Quaternion::euler({0, 90, 0}));
        // At height 10.5 and without a parent, so it belongs to neither ring.
        make("Ball", ball, {0, 10.5f, 1}, nullptr);
        // Inside the region used below but disabled: a query that forgot to ask for visibility
        // would return it.
        MeshRenderer* hidden = make("HiddenSeg", segment, {0, 10, 0}, nullptr);
        hidden->setEnabled(false);
    }
    // What a full collect shows that the filter takes.
    template <class F>
    std::vector<const MeshRenderer*> expected(F&& take) {
        // Collected at the time of the call, so the answer describes the scene as it stands now.
        RenderFrame frame;
        RenderModel::collect(frame);
        std::vector<const MeshRenderer*> out;
        for (const MeshDraw& d : frame.meshes)
            if (take(d)) out.push_back(d.renderer);
        return out;
    }
    // The draw a full collect gives for the renderer.
    static const MeshDraw* fullDraw(const RenderFrame& frame, const MeshRenderer* r) {
        // The pointer leads into the given frame's list and is good until that frame is collected
        // again or ends.
        for (const MeshDraw& d : frame.meshes)
            if (d.renderer == r) return &d;
        return nullptr;
    }
    // How much of a draw is filled in: its placement, that with its shape and colour, or all.
    enum class Filled { Placement, ShapeAndColor, Whole };
    // Each draw equals the full frame's for its renderer in what is filled in.
    static void expectAsTheFullFrame(const std::vector<MeshDraw>& draws, Filled filled, const std::string& what) {
        // The frame is made here and not handed in, so the scene must not change between taking
        // the draws and calling this.
        RenderFrame frame;
        RenderModel::collect(frame);
        for (const MeshDraw& d : draws) {
            const MeshDraw* full = fullDraw(frame, d.renderer);
            // A failed assertion leaves this helper only; the calling test goes on.
            ASSERT_NE(full, nullptr) << what;
            EXPECT_EQ(d.mesh, full->mesh) << what;
            EXPECT_EQ(d.material, full->material) << what;
            EXPECT_EQ(d.position, full->position) << what;
            EXPECT_EQ(d.renderQueue, full->renderQueue) << what;
            EXPECT_EQ(d.layer, full->layer) << what;
            // The fields below are not promised in a draw of placement alone, so they are not
            // compared.
            if (filled == Filled::Placement) continue;
            EXPECT_EQ(d.rotation, full->rotation) << what;
            EXPECT_EQ(d.scale, full->scale) << what;
            EXPECT_EQ(d.color, full->color) << what;
            if (filled == Filled::ShapeAndColor) continue;
            EXPECT_EQ(d.localToWorld, full->localToWorld) << what;
            EXPECT_EQ(d.emission, full->emission) << what;
        }
    }
    // A change to the scene, and how many groups of renderers under one parent a kept reader
    // should then pass over whole, when that is the point of the change.
    struct Change {
        const char* what;
        std::function<void()> change;
        // Left out means the count is not checked, which differs from 0: that demands that nothing
        // was passed over.
        std::optional<std::size_t> passed = {};
        // How many groups' boxes are worked out anew, when that is the point.
        std::optional<std::size_t> made = {};
    };
    // Makes the changes one after another; after each, readers that keep their renderers (whole
    // draws and placement-only ones) answer as a fresh walk does.
    void expectKeptAsFresh(const std::vector<Change>& changes) {
        // Holds the ring at height 10 and misses the one at 9. It is wide enough across that
        // height decides for the tower in its usual place.
        const Bounds upperRing = Bounds::fromMinMax({-9, 9.5f, -9}, {9, 10.5f, 9});
        // The two sets ask the same question; in the second, the segments are wanted for their
        // placement alone.
        const std::vector<std::vector<MeshQuery>> querySets = {
            {{ball->name(), {}}, {segment->name(), upperRing}},
            {{ball->name(), {}}, {segment->name(), upperRing, true}},
        };
        // One reader per set, kept through all the changes. What it remembers from before a change
        // is what the test tries to catch out.
        std::vector<MeshCandidates> kept(querySets.size());
        std::vector<MeshDraw> cached, fresh;
        for (const Change& c : changes) {
            // Made once, and then both sets look at the same scene.
            c.change();
            for (std::size_t q = 0; q < querySets.size(); ++q) {
                // The flag stands on the second query, and the whole answer is then held to
                // placement alone.
                const bool placementOnly = querySets[q][1].placementOnly;
                const std::string what = std::string(c.what) + (placementOnly ? ", placement only" : ", whole draws");
                // The kept reader goes first and the fresh walk gives the answer it is measured
                // by.
                RenderModel::collectMeshes(cached, querySets[q], kept[q]);
                RenderModel::collectMeshes(fresh, querySets[q]);
                EXPECT_EQ(renderers(cached), renderers(fresh)) << what;
                if (c.passed) {
                    // The count is that of the call just made and does not add up over the
                    // changes.
                    EXPECT_EQ(kept[q].groupsPassed(), *c.passed) << what;
                }
                if (c.made) {
                    EXPECT_EQ(kept[q].boxesMade(), *c.made) << what;
                }
                const Filled filled = placementOnly ? Filled::Placement : Filled::Whole;
                expectAsTheFullFrame(cached, filled, what);
                expectAsTheFullFrame(fresh, filled, what);
                // A draw carries the index of the query it answered, and that query must name the
                // draw's mesh.
                for (const MeshDraw& d : cached) EXPECT_EQ(querySets[q][d.query].mesh, d.mesh->name()) << what;
                // Their shapes and colours filled in, those are the full frame's; made whole
                // afterwards, they are the full frame's draws.
                std::vector<MeshDraw> shapes = cached;
                // Works on a copy, so that `cached` is still as it was collected when it is made
                // whole below.
                RenderModel::completeDraws(shapes, DrawDetail::ShapeAndColor);
                expectAsTheFullFrame(shapes, Filled::ShapeAndColor, what + ", shapes and colours");
                // Without a detail the draws are made whole. Those that were whole already must
                // come through unchanged.
                RenderModel::completeDraws(cached);
                expectAsTheFullFrame(cached, Filled::Whole, what + ", completed");
            }
        }
        // Two empty answers would also be equal, so the last change has to leave something to
        // find.
        EXPECT_FALSE(fresh.empty());
    }
    // Looks the child up by its index on each call. After a ring is moved or the tower rebuilt
    // this gives whatever stands there now.
    Transform& upper() { return *tower->transform().child(0); }
    Transform& lower() { return *tower->transform().child(1); }
};

TEST_F(MeshQueryTest, TakesTheNamedMeshesWithinTheRegionAsTheFullFrameShowsThem) {
    const Bounds upperRing = Bounds::fromMinMax({-9, 9.5f, -9}, {9, 10.5f, 9});
    struct Case {
        const char* what;
        std::vector<MeshQuery> queries;
        // A plain function pointer, so the filters can capture nothing. That is why they spell out
        // "RingSegment" where the queries ask the mesh for its name; the two must agree.
        bool (*take)(const MeshDraw&);
    };
    const std::vector<Case> cases = {
        {"one mesh", {{segment->name(), {}}}, [](const MeshDraw& d) { return d.mesh->name() == "RingSegment"; }},
        {"one mesh in a region", {{segment->name(), upperRing}},
         [](const MeshDraw& d) { return d.mesh->name() == "RingSegment" && d.position.y > 9.5f; }},
        {"a region for one of two", {{ball->name(), {}}, {segment->name(), upperRing}},
         [](const MeshDraw& d) { return d.mesh->name() != "RingSegment" || d.position.y > 9.5f; }},
        {"a mesh nobody shows", {{"Pillar", {}}}, [](const MeshDraw&) { return false; }},
    };
    std::vector<MeshDraw> draws;
    for (const Case& c : cases) {
        // The same list is used for each case, so a draw left over from the case before would show
        // up as a difference.
        RenderModel::collectMeshes(draws, c.queries);
        EXPECT_EQ(renderers(draws), expected(c.take)) << c.what;
    }
    // Shows that the name in the filters really matches: two rings of three, without the hidden
    // one. With a wrong name the cases would compare too little.
    ASSERT_EQ(expected([](const MeshDraw& d) { return d.mesh->name() == "RingSegment"; }).size(), 6u);
}

TEST_F(MeshQueryTest, ARegionTestsWhereTheTurnedTowerPutsEachSegment) {
    // The segments stand at x = 1.5 in their rings; the tower's quarter turn puts them at z = -1.5.
    std::vector<MeshDraw> draws;
    // The quarter turn takes local (1.5, 0, z) to (z, 0, -1.5), so the upper segments stand at x =
    // 0, 0.2 and 0.4, all within this box.
    const std::vector<MeshQuery> front = {{segment->name(), Bounds::fromMinMax({-1, 9.5f, -2}, {1, 10.5f, -1})}};
    RenderModel::collectMeshes(draws, front);
    ASSERT_EQ(draws.size(), 3u);
    for (const MeshDraw& d : draws) {
        EXPECT_NEAR(d.position.z, -1.5f, 1e-4f);
        // A turn of 90 degrees about y has sin(45 degrees) = sqrt(0.5) as its y part. The segments
        // add no turn of their own.
        EXPECT_NEAR(d.rotation.y, std::sqrt(0.5f), 1e-4f) << "the draw is the full one";
    }
    // Holds x from 1 to 2, where the segments' local 1.5 would fit. In the world their x is at
    // most 0.4.
    const std::vector<MeshQuery> side = {{segment->name(), Bounds::fromMinMax({1, 9.5f, -9}, {2, 10.5f, 9})}};
    RenderModel::collectMeshes(draws, side);
    EXPECT_TRUE(draws.empty()) << "where the segments stand before the turn holds none of them";
}


// A reader that keeps its renderers between calls sees what a fresh walk sees after whatever the
// scene went through in between, and never a renderer that has gone; whole draws and
// placement-only ones alike.
TEST_F(MeshQueryTest, KeptRenderersAnswerAsAFreshWalkAfterEveryChange) {
    // Looked up at each use, since the changes move, disable and destroy whichever segment comes
    // first. A kept pointer would soon lead to another ring or to a destroyed object.
    auto firstSegment = [&] { return tower->transform().child(0)->child(0)->sceneObject().getComponent<MeshRenderer>(); };
    // Follows one segment after it has left the tower, when the lookup above can no longer reach
    // it.
    SceneObject* loose = nullptr;
    // The changes build on one another and none is undone unless it says so. A change put in
    // between alters the scene for those after it.
    expectKeptAsFresh({
        {"nothing", [] {}},
        {"the tower turns", [&] { tower->transform().setLocalRotation(Quaternion::euler({0, 137.5f, 0})); }},
        {"a ring tilts and stretches", [&] {
             // A tilt together with an uneven stretch, so a segment's place depends on the order
             // in which its parents' turns and scales are applied.
             Transform& ring0 = *tower->transform().child(0);
             ring0.setLocalRotation(Quaternion::euler({12, 30, -7}));
             ring0.setLocalScale({1.5f, 0.75f, 2});
         }},
        {"a segment turns and grows in its ring", [&] {
             firstSegment()->transform().setLocalRotation(Quaternion::euler({0, 45, 10}));
             firstSegment()->transform().setLocalScale({2, 1, 0.5f});
         }},
        {"a segment coloured on its own", [&] {
             // From here the same segment is coloured by a block, by the material, and by a block
             // again, so a reader that keeps colours has to notice each switch of source.
             MaterialPropertyBlock block;
             block.setColor("_Color", Color::red());
             firstSegment()->setPropertyBlock(block);
         }},
        {"the ring material's colour changes", [&] { ring->setColor(Color::green()); }},
        {"the segment's block cleared, the material's colour shows again", [&] { firstSegment()->clearPropertyBlock(); }},
        {"the segment coloured by a block again", [&] {
             MaterialPropertyBlock block;
             block.setColor("_Color", Color::blue());
             firstSegment()->setPropertyBlock(block);
         }},
        {"its block changed to another colour", [&] {
             MaterialPropertyBlock block;
             block.setColor("_Color", Color::yellow());
             firstSegment()->setPropertyBlock(block);
         }},
        {"a segment given a copy of the material, coloured apart", [&] {
             // The copy starts with the ring material's green and then goes its own way. It stays
             // alive through the renderer once this function returns.
             auto copy = Material::copy(*ring);
             copy->setColor("_EmissionColor", Color::red());
             copy->setColor(Color::cyan());
             tower->transform().child(0)->child(1)->sceneObject().getComponent<MeshRenderer>()->setSharedMaterial(copy);
         }},
        {"a segment moved under the other ring", [&] {
             // With false the segment keeps its local position, so it takes on the height of the
             // ring it moves to and enters the region.
             tower->transform().child(1)->child(0)->setParent(tower->transform().child(0), false);
         }},
        {"a segment moves out of the region", [&] { firstSegment()->transform().setLocalPosition({1.5f, 3, 0}); }},
        {"it moves back into the region", [&] { firstSegment()->transform().setLocalPosition({1.2f, 0.1f, 0.3f}); }},
        {"the tower turns again, its rings untouched", [&] { tower->transform().rotate({0, 11, 0}); }},
        {"the other ring moves, this one untouched", [&] { tower->transform().child(1)->setLocalPosition({0, -0.7f, 0.1f}); }},
        {"the tower stretched", [&] { tower->transform().setLocalScale({1.2f, 0.8f, 1}); }},
        {"a segment moves within its ring", [&] { firstSegment()->transform().translate({0.05f, -0.2f, 0.1f}); }},
        {"a child of a segment moves", [&] {
             // The new object has no renderer. It changes the tree under a segment but must not
             // change the answer.
             SceneObject* tip = SceneObject::create("Tip", &firstSegment()->sceneObject());
             tip->transform().setLocalPosition({0, 1, 0});
         }},
        {"a segment moved to the scene's root", [&] {
             loose = &firstSegment()->sceneObject();
             // With true it keeps its place in the world, so it stays where it was while its
             // parent and local position change.
             loose->setParent(nullptr, true);
         }},
        {"the root segment moves", [&] { loose->transform().setLocalPosition({0.4f, 10.2f, -1}); }},
        {"a holder with a segment of its own", [&] {
             // One level deeper than the other segments: the held one depends on holder, ring and
             // tower together.
             SceneObject* holder = SceneObject::create("Holder", &tower->transform().child(1)->sceneObject());
             make("Held", segment, {1, 1.3f, 0}, holder);
         }},
        {"the held segment moved to a ring, its holder destroyed", [&] {
             // Both rings are called "Ring", and the holder hangs under the second. The assertion
             // makes sure the path was found before it is used.
             SceneObject* held = SceneObject::find("Tower/Ring/Holder/Held");
             ASSERT_NE(held, nullptr);
             SceneObject* holder = held->parent();
             // Moved out before the holder is destroyed, as it would otherwise go with it.
             held->setParent(&tower->transform().child(0)->sceneObject(), false);
             Object::destroy(holder);
             // destroy() waits for the frame, so a step is needed before the holder is really
             // gone.
             app.step();
         }},
        {"a segment disabled", [&] { firstSegment()->setEnabled(false); }},
        {"a ring deactivated", [&] { tower->transform().child(0)->sceneObject().setActive(false); }},
        {"a ring active again", [&] { tower->transform().child(0)->sceneObject().setActive(true); }},
        {"a segment destroyed at once", [&] { Object::destroyImmediate(&firstSegment()->sceneObject()); }},
        {"a segment destroyed at the frame's end", [&] {
             // Unlike the immediate destruction one change earlier, this one takes effect in the
             // step that follows.
             Object::destroy(&firstSegment()->sceneObject());
             app.step();
         }},
        {"a segment's mesh swapped for the ball", [&] { firstSegment()->sceneObject().getComponent<MeshFilter>()->setMesh(ball); }},
        {"a segment's material taken away", [&] { firstSegment()->setSharedMaterial(nullptr); }},
        {"the ball's mesh renamed", [&] { ball->setName("Marble"); }},
        {"the ball's mesh named back", [&] { ball->setName("Sphere"); }},
        {"the hidden segment enabled", [&] {
             // It stands at height 10 and was left out from the start, so a kept reader has to
             // take in a renderer it has not returned before.
             SceneObject::find("HiddenSeg")->getComponent<MeshRenderer>()->setEnabled(true);
         }},
        {"a renderer whose filter comes later", [&] {
             SceneObject* late = SceneObject::create("Late");
             late->transform().setPosition({0, 10, 2});
             // The other way round from make(): for a moment the renderer has a material and no
             // mesh.
             late->addComponent<MeshRenderer>()->setSharedMaterial(ring);
             late->addComponent<MeshFilter>()->setMesh(segment);
         }},
        {"a ring copied", [&] { SceneObject::instantiate(tower->transform().child(1)->sceneObject(), tower)->transform().setLocalPosition({0, 0, 0}); }},
        {"the tower rebuilt in the freed room", [&] {
             // `tower` is set anew because the lookups go through it. The new objects may lie
             // where the old ones did, so an address alone does not prove that a renderer is still
             // the same. The segments now hang on the tower itself, without a ring between.
             Object::destroyImmediate(tower);
             tower = SceneObject::create("Tower");
             tower->transform().setPosition({0, 10, 0});
             for (int i = 0; i < 3; ++i) make("Seg", segment, {0, 0, 0.3f * static_cast<float>(i)}, tower);
         }},
    });
}

// A ring whose segments all stand out of the region is passed over without placing them one by
// one, and taken again as soon as a change may bring one of them in: a change to the ring, to a
// segment, to the tower above it, or to where the ring hangs.
TEST_F(MeshQueryTest, KeptRenderersPassOverARingTheRegionMissesAsAFreshWalkWould) {
    // The upper ring stands at the height of 10, the lower one at 9; the region holds 9.5 to 10.5.
    Transform& lowerRing = lower();
    // Goes through the reference to the ring itself, which stays right when the ring leaves the
    // tower; lower() would then look for a child that is no longer there.
    auto lowerSegment = [&] { return lowerRing.child(0); };
    auto lowerRenderer = [&](int i) { return lowerRing.child(i)->sceneObject().getComponent<MeshRenderer>(); };
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // The number after a change is how many groups must be passed over, the next one how many
    // boxes must be made anew. A single pass is the lower ring in most cases; 0 means that a ring
    // stands in the region or is not shown at all. The changes build on one another, and most are
    // followed by one that takes them back.
    expectKeptAsFresh({
        {"nothing: the lower ring stands under the region", [] {}, 1},
        // The renderers are read again after each of these; the boxes of rings whose members and
        // placements stayed are kept.
        {"an object elsewhere moved to another parent", [&] {
             // The move has nothing to do with the tower, but it makes the reader go through its
             // renderers again. The boxes must survive that, hence 0 made.
             SceneObject* holder = SceneObject::create("Holder");
             SceneObject::create("Moved")->setParent(holder);
         }, 1, 0},
        {"the tower turned about its axis, the heights as they were", [&] { tower->transform().rotate({0, 23, 0}); }, 1, 0},
        // The heights alone would pass the lower ring over; any placement that is not finite
        // passes over nothing.
        {"the tower slid across without bound: nothing passed over", [&] {
             tower->transform().setLocalPosition({kInfinity, 10, 0});
         }, 0, 0},
        {"the tower back in its place", [&] { tower->transform().setLocalPosition({0, 10, 0}); }, 1, 0},
        {"a segment of the lower ring raised into the region as an object elsewhere changes parent", [&] {
             // 9 + 0.8 = 9.8 lies in the region. The renderers are read again for another reason
             // at the same moment, and the ring's old box must not be carried over.
             lowerRenderer(2)->transform().setLocalPosition({1.5f, 0.8f, 0.4f});
             SceneObject::create("Moved")->setParent(SceneObject::find("Holder"));
         }, 0, 1},
        {"the segment back", [&] { lowerRenderer(2)->transform().setLocalPosition({1.5f, 0, 0.4f}); }, 1, 1},
        {"the lower ring raised onto the region's edge as an object elsewhere changes parent", [&] {
             // 10 - 0.5 = 9.5 is the edge itself, and the edge counts as inside.
             lower().setLocalPosition({0, -0.5f, 0});
             SceneObject::create("Moved")->setParent(SceneObject::find("Holder"));
         }, 0, 1},
        {"the lower ring lowered again", [&] { lower().setLocalPosition({0, -1, 0}); }, 1, 1},
        {"a segment of the lower ring raised into the region and hidden", [&] {
             // At 9.8 it would be in the region, but a disabled renderer does not count for the
             // box. The two left at 9 let the ring be passed over.
             lowerRenderer(1)->transform().setLocalPosition({1.5f, 0.8f, 0.2f});
             lowerRenderer(1)->setEnabled(false);
         }, 1, 1},
        {"another hidden and the raised one shown in its place, as many as before", [&] {
             // Two members before and two after, but not the same two. A box checked by the number
             // of members alone would still be the old one.
             lowerRenderer(0)->setEnabled(false);
             lowerRenderer(1)->setEnabled(true);
         }, 0, 1},
        {"both shown, the raised one back in its place", [&] {
             // Brings the ring back to three members at height 9, the state the next changes start
             // from.
             lowerRenderer(0)->setEnabled(true);
             lowerRenderer(1)->transform().setLocalPosition({1.5f, 0, 0.2f});
         }, 1, 1},
        // The quarter turn about the axis leaves heights exact: 10 - 0.5 is the region's edge.
        {"the lower ring raised onto the region's edge", [&] { lower().setLocalPosition({0, -0.5f, 0}); }, 0},
        {"the lower ring lowered again", [&] { lower().setLocalPosition({0, -1, 0}); }, 1},
        {"the lower ring tilted up into the region", [&] { lower().setLocalRotation(Quaternion::euler({0, 0, 25})); }, 0},
        {"the lower ring tilted down", [&] { lower().setLocalRotation(Quaternion::euler({0, 0, -25})); }, 1},
        {"the lower ring tilted up a little, under the region still", [&] {
             // A segment at x = 1.5 rises by 1.5 * sin(10 degrees) = 0.26 to 9.26, short of 9.5.
             // Stretched to twice the width it rises by 0.52 to 9.52 and is in; at half the width
             // it comes to 9.13 and is out. The 25 degrees above gave 0.63, enough without a
             // stretch.
             lower().setLocalRotation(Quaternion::euler({0, 0, 10}));
         }, 1},
        {"then stretched across, into the region", [&] { lower().setLocalScale({2, 1, 1}); }, 0},
        {"then shrunk, out of it", [&] { lower().setLocalScale({0.5f, 1, 1}); }, 1},
        {"a segment of the lower ring moved up into the region", [&] {
             // Tilt and stretch are taken back first, so the height is plainly 9 + 0.7 = 9.7.
             lower().setLocalRotation(Quaternion::identity());
             lower().setLocalScale(Vector3::one());
             lowerSegment()->setLocalPosition({1.5f, 0.7f, 0});
         }, 0},
        {"the segment moved back", [&] { lowerSegment()->setLocalPosition({1.5f, 0, 0}); }, 1},
        {"a gem on a segment of the lower ring turns and rises", [&] {
             // The gem reaches 9.8 but has no renderer, so the group's box must not grow to hold
             // it.
             SceneObject* gem = SceneObject::create("Gem", &lowerSegment()->sceneObject());
             gem->transform().setLocalPosition({0, 0.8f, 0});
             gem->transform().setLocalRotation(Quaternion::euler({0, 40, 0}));
         }, 1},
        {"the tower raised: the upper ring above the region, the lower one in it", [&] {
             // The rings come to 10.9 and 9.9. One group is still passed over, but now it is the
             // upper one, so a remembered choice would return the wrong segments.
             tower->transform().setLocalPosition({0, 10.9f, 0});
         }, 1},
        {"the tower turned on its side", [&] { tower->transform().setLocalRotation(Quaternion::euler({90, 0, 0})); }},
        {"the tower back upright, at 10", [&] {
             // Undoes the turn on its side and the raise together; the rings stand at 10 and 9
             // again.
             tower->transform().setLocalRotation(Quaternion::euler({0, 90, 0}));
             tower->transform().setLocalPosition({0, 10, 0});
         }, 1},
        {"the lower ring moved to the scene's root where it stood", [&] { lower().setParent(nullptr, true); }, 1},
        {"at the root, raised into the region", [&] { lowerRing.setLocalPosition({0, 10, 0}); }, 0},
        {"hung under the upper ring, far above the region", [&] { lowerRing.setParent(&upper(), false); }, 1},
        {"the upper ring deactivated with the lower one under it", [&] { upper().sceneObject().setActive(false); }, 0},
        {"the upper ring active again", [&] { upper().sceneObject().setActive(true); }, 1},
        {"the lower ring brought down into the region", [&] { lowerRing.setLocalPosition({0, 0.2f, 0}); }, 0},
        {"the lower ring sent above it and destroyed", [&] {
             // The ring hangs under the upper one by now, so local 5 means height 15, outside the
             // region. It would be passed over if it still existed; 0 shows that the group itself
             // is gone. The reference must not be used after this.
             lowerRing.setLocalPosition({0, 5, 0});
             Object::destroyImmediate(&lowerRing.sceneObject());
         }, 0},
    });
}

// The box's margins: whatever the placements, a group is passed over only when none of it stands
// in the region, also with the region's edges on the very floats the segments stand at.
TEST(RenderModelBoxes, PassOverNothingAFreshWalkTakes) {
    testing::TestApp app;
    const auto material = Material::create("Ring");
    const auto mesh = Mesh::ringSegment({});
    // Fixed, so the trial and look named in a failure can be reached again.
    std::mt19937 random(19);
    auto number = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto turn = [&] { return Quaternion::euler({number(-180, 180), number(-180, 180), number(-180, 180)}); };
    auto size = [&] { return Vector3{number(0.2f, 3), number(0.2f, 3), number(0.2f, 3)}; };
    // Summed over all looks to show at the end that both outcomes really happened: 150 trials of 6
    // looks at 4 rings are 3600 groups, and more than 720 must be passed over.
    std::size_t passed = 0, groups = 0, taken = 0;
    for (int trial = 0; trial < 150; ++trial) {
        // Every third trial lies far out, where floats are coarse: near 2000 neighbours are about
        // 0.0001 apart, near 20 about 0.000002. Rounding in the box then weighs much more.
        const float far = trial % 3 == 0 ? 2000.0f : 20.0f;
        SceneObject* tower = SceneObject::create("Tower");
        tower->transform().setLocalPosition({number(-far, far), number(-far, far), number(-far, far)});
        tower->transform().setLocalRotation(turn());
        // Uneven scales above turned rings shear what hangs below, which makes the boxes harder to
        // get right.
        tower->transform().setLocalScale(size());
        std::vector<Transform*> rings;
        // A ring of a single segment has a box as tight as it gets: there the margins decide.
        const int parts = trial % 2 ? 1 : 3;
        for (int r = 0; r < 4; ++r) {
            SceneObject* ring = SceneObject::create("Ring", tower);
            ring->transform().setLocalPosition({number(-3, 3), number(-3, 3), number(-3, 3)});
            ring->transform().setLocalRotation(turn());
            ring->transform().setLocalScale(size());
            // Kept to move a ring between looks and to know how many groups there are.
            rings.push_back(&ring->transform());
            for (int i = 0; i < parts; ++i) {
                SceneObject* part = SceneObject::create("Part", ring);
                part->transform().setLocalPosition({number(-2, 2), number(-2, 2), number(-2, 2)});
                part->addComponent<MeshFilter>()->setMesh(mesh);
                part->addComponent<MeshRenderer>()->setSharedMaterial(material);
            }
        }
        // New for each trial and kept through its six looks, so later looks use boxes made for
        // earlier placements.
        MeshCandidates kept;
        std::vector<MeshDraw> all, cached, fresh;
        for (int look = 0; look < 6; ++look) {
            // A slab without thickness across one axis: on a segment's own coordinate, or on the
            // next float beside it.
            RenderModel::collectMeshes(all, std::vector<MeshQuery>{{mesh->name(), {}}});
            // 4 or 12 draws. This also shows that nothing of the previous trial's tower is left.
            ASSERT_EQ(all.size(), rings.size() * parts);
            // The region is laid through a segment that exists, as a slab placed at random would
            // hardly ever touch one.
            const Vector3 at = all[random() % all.size()].position;
            const int axis = static_cast<int>(random() % 3);
            const float coordinate = (&at.x)[axis];
            // Reaches a million to both sides, far beyond the placements used here, so the one
            // axis made flat below decides alone.
            Bounds region({0, 0, 0}, {2e6f, 2e6f, 2e6f});
            (&region.extents.x)[axis] = 0;
            (&region.center.x)[axis] = look % 2 ? std::nextafter(coordinate, random() % 2 ? 1e30f : -1e30f) : coordinate;
            // Even looks lay the slab on the coordinate itself, odd ones on the float just above
            // or below it.
            const std::vector<MeshQuery> queries = {{mesh->name(), region, true}};
            RenderModel::collectMeshes(cached, queries, kept);
            RenderModel::collectMeshes(fresh, queries);
            // A ring passed over wrongly shows here as a renderer missing from the kept answer.
            ASSERT_EQ(renderers(cached), renderers(fresh)) << "trial " << trial << ", look " << look;
            passed += kept.groupsPassed();
            groups += rings.size();
            taken += fresh.size();
            // The tower or a ring moves before the next look; the tower sliding along one axis
            // leaves the rows of its matrix for the other two as they were.
            if (look == 2)
                tower->transform().setLocalPosition(tower->transform().localPosition() + Vector3{number(-3, 3), 0, 0});
            else if (look % 2)
                tower->transform().setLocalRotation(turn());
            else
                rings[random() % rings.size()]->setLocalPosition({number(-3, 3), number(-3, 3), number(-3, 3)});
        }
        // Gone at once, so the next trial's walk meets its own tower and no other.
        Object::destroyImmediate(tower);
    }
    // Both ways come up often: rings passed over and segments taken on the edge.
    EXPECT_GT(passed, groups / 5);
    // Looks 0, 2 and 4 lay the slab exactly through a segment, so each of the 150 trials must take
    // at least three.
    EXPECT_GE(taken, 3u * 150);
}

// Draws taken for their placement alone and made whole later equal the full frame's, whatever
// order their parents come in: under a turned, tilted and stretched tower, under rings of their
// own and deeper, at the scene's root, in two render queues.
TEST_F(MeshQueryTest, CompletedDrawsEqualTheFullFramesInEveryField) {
    // No right angles and no even scale, so a wrongly ordered or skipped step in building a matrix
    // changes the numbers.
    tower->transform().setLocalRotation(Quaternion::euler({3, 71.3f, -2}));
    tower->transform().setLocalScale({1.1f, 0.9f, 1.3f});
    Transform& ring1 = *tower->transform().child(1);
    ring1.setLocalRotation(Quaternion::euler({0, 33, 0}));
    // Adds a level between ring and segment, with an uneven scale of its own, so that "Deep" has
    // three parents above it.
    SceneObject* holder = SceneObject::create("Holder", &ring1.sceneObject());
    holder->transform().setLocalPosition({0.3f, 0.1f, -0.2f});
    holder->transform().setLocalScale({0.5f, 2, 1});
    make("Deep", segment, {1.2f, 0, 0.4f}, holder)->transform().setLocalRotation(Quaternion::euler({20, 5, 0}));
    // At the root there is no parent's placement to build on, which is a case of its own when a
    // draw is completed.
    make("Loose", segment, {2, 10.2f, -1}, nullptr);
    auto glow = Material::create("Glow");
    glow->setRenderQueue(3000);
    glow->setColor("_EmissionColor", Color::blue());
    // A segment of the upper ring gets the later queue. It must leave its neighbours and come
    // last.
    tower->transform().child(0)->child(1)->sceneObject().getComponent<MeshRenderer>()->setSharedMaterial(glow);
    const std::vector<MeshQuery> queries = {{segment->name(), {}, true}};
    MeshCandidates kept;
    std::vector<MeshDraw> draws;
    RenderModel::collectMeshes(draws, queries, kept);
    // Six in the rings, "Deep" and "Loose". The ball is not asked for, and the hidden segment is
    // disabled.
    ASSERT_EQ(draws.size(), 8u);
    expectAsTheFullFrame(draws, Filled::Placement, "placement only");
    EXPECT_EQ(draws.back().renderQueue, 3000) << "in the frame's order";
    // Every other draw, backwards: each parent's placement comes and goes several times.
    std::vector<MeshDraw> shuffled;
    // The index is tested before it is lowered, so an unsigned count runs from 7 down to 0 without
    // wrapping round.
    for (std::size_t i = draws.size(); i-- > 0;) shuffled.push_back(draws[i]);
    // After turning the list round and moving it by three, the draws stand as 4 3 2 1 0 7 6 5.
    std::rotate(shuffled.begin(), shuffled.begin() + 3, shuffled.end());
    // Fills in the copies; `draws` still holds placements alone and is completed from there below.
    RenderModel::completeDraws(shuffled);
    expectAsTheFullFrame(shuffled, Filled::Whole, "completed out of order");
    RenderModel::completeDraws(draws);
    expectAsTheFullFrame(draws, Filled::Whole, "completed in order");
}

TEST_F(MeshQueryTest, KeptRenderersAreFoundAgainForOtherMeshes) {
    MeshCandidates kept;
    std::vector<MeshDraw> draws;
    // The candidates are now filled for the ball, and the single one kept shows that they hold
    // what was asked for and not the whole scene.
    RenderModel::collectMeshes(draws, std::vector<MeshQuery>{{ball->name(), {}}}, kept);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(kept.size(), 1u);
    // The ball's candidate is no help for the segments, so the change of name has to start a new
    // search. Six and not seven also shows that the list of draws is replaced.
    RenderModel::collectMeshes(draws, std::vector<MeshQuery>{{segment->name(), {}}}, kept);
    EXPECT_EQ(draws.size(), 6u) << "the same candidates asked for another mesh";
}

}  // namespace
}  // namespace engine
