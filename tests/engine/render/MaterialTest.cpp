/*
 * Checks how a material stores named inputs and how a mesh renderer arrives at the colour it
 * shows. A colour is looked up in the renderer's own property block first and then in its
 * material, which several renderers may share. The renderer also keeps the colours it found, so a
 * long run of changes compares the kept ones with a fresh lookup. The last test breaks the
 * conditions of visibility one by one.
 */
#include "engine/render/Material.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "engine/testing/TestApp.h"
#include "tests/support/AllocationCount.h"

namespace engine {
namespace {

TEST(Material, KeepsColoursByNameAndStartsWhite) {
    auto m = Material::create("Ring");
    EXPECT_EQ(m->color(), Color::white());
    EXPECT_EQ(m->shader(), "Standard");
    EXPECT_EQ(m->renderQueue(), 2000);
    EXPECT_FALSE(m->hasProperty("_EmissionColor"));
    EXPECT_EQ(m->getColor("_EmissionColor"), Color());
    m->setColor("_EmissionColor", Color::red());
    EXPECT_TRUE(m->hasProperty("_EmissionColor"));
    EXPECT_EQ(m->getColor("_EmissionColor"), Color::red());
    // A name holds one value of one kind: the float replaces the colour, and asking for a colour
    // then gives the same default as a name that was not set.
    m->setFloat("_EmissionColor", 2);
    EXPECT_EQ(m->getColor("_EmissionColor"), Color()) << "a float now stands under that name";
    EXPECT_EQ(m->getFloat("_EmissionColor"), 2);
    auto t = Texture::create(1, 1);
    m->setMainTexture(t);
    EXPECT_EQ(m->mainTexture(), t);
    auto copy = Material::copy(*m);
    copy->setColor(Color::blue());
    EXPECT_EQ(m->color(), Color::white()) << "a copy has its own values";
}

// An effect sets a colour the material never had in the middle of play: its first few inputs fit
// in the room taken with the first one.
TEST(Material, ItsFirstFewInputsTakeNoMemoryBeyondTheFirst) {
    if (!testing::AllocationCount::kAvailable) GTEST_SKIP() << "counts allocations through the address sanitizer's hooks";
    // Made before the counting starts, so the material's own allocations are left out of the
    // count.
    auto m = Material::create("RingShatter");
    int allocations = -1;
    {
        testing::AllocationCount count;
        m->setColor("_EmissionColor", Color::red());
        m->setFloat("_Glossiness", 0.5f);
        m->setColor("_TintColor", Color::blue());
        // Read while the counter is in scope and before the expectations, which may allocate for
        // themselves.
        allocations = count.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(m->getColor("_EmissionColor"), Color::red());
    EXPECT_EQ(m->getFloat("_Glossiness"), 0.5f);
    EXPECT_EQ(m->getColor("_TintColor"), Color::blue());
    EXPECT_EQ(m->color(), Color::white());
}

class RendererTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the app stands before the material and
    // before the scene objects the tests create.
    testing::TestApp app;
    std::shared_ptr<Material> shared = Material::create("Default");
    // Gives a renderer that is visible at once: active object, mesh, and the fixture's material.
    // Rings made here share that one material, so a change to it reaches them together.
    MeshRenderer* ring(const char* name) {
        SceneObject* o = SceneObject::create(name);
        o->addComponent<MeshFilter>()->setMesh(Mesh::box());
        auto* r = o->addComponent<MeshRenderer>();
        r->setSharedMaterial(shared);
        return r;
    }
};

TEST_F(RendererTest, ASharedColourShowsOnEveryRendererAndABlockOnOneAlone) {
    MeshRenderer* a = ring("A");
    MeshRenderer* b = ring("B");
    shared->setColor(Color::green());
    EXPECT_EQ(a->color(), Color::green());
    EXPECT_EQ(b->color(), Color::green());
    // The ring's way: read the block, set "_Color", write it back.
    MaterialPropertyBlock block;
    // Without a block set, the read leaves an empty one; this is no failure.
    a->getPropertyBlock(block);
    EXPECT_TRUE(block.isEmpty());
    block.setColor("_Color", Color::red());
    a->setPropertyBlock(block);
    EXPECT_TRUE(a->hasPropertyBlock());
    EXPECT_FALSE(b->hasPropertyBlock());
    EXPECT_EQ(a->color(), Color::red());
    EXPECT_EQ(b->color(), Color::green());
    shared->setColor(Color::blue());
    EXPECT_EQ(a->color(), Color::red()) << "the block still wins";
    EXPECT_EQ(b->color(), Color::blue());
    // Changes the local block after it was handed over. Without a second setPropertyBlock the
    // renderer must not notice.
    block.setColor("_Color", Color::white());
    EXPECT_EQ(a->color(), Color::red()) << "the renderer holds its own copy";
    MaterialPropertyBlock read;
    a->getPropertyBlock(read);
    EXPECT_EQ(read.getColor("_Color"), Color::red());
    a->clearPropertyBlock();
    EXPECT_FALSE(a->hasPropertyBlock());
    EXPECT_EQ(a->color(), Color::blue());
    a->setPropertyBlock(MaterialPropertyBlock());
    EXPECT_FALSE(a->hasPropertyBlock()) << "an empty block is none";
}

// The kept colours answer as a fresh lookup after every kind of change, read after each one:
// also when a new material takes the freed one's place in memory, or a copy starts with equal
// values, or the renderer itself is copied.
TEST_F(RendererTest, KeptColoursFollowEveryChangeOfMaterialAndBlock) {
    MeshRenderer* r = ring("R");
    MeshRenderer* copied = nullptr;
    // Reads the present block before adding to it, because setting a block replaces the former one
    // whole. Without the read, giving an emission would drop the "_Color" set one change earlier.
    auto withBlock = [&](MeshRenderer* target, const char* name, Color c) {
        MaterialPropertyBlock block;
        target->getPropertyBlock(block);
        block.setColor(name, c);
        target->setPropertyBlock(block);
    };
    struct Change {
        const char* what;
        std::function<void()> change;
    };
    // The order matters, as each change starts from what the former ones left: clearing the block
    // means something because two colours were put in it, and the emission's name is taken by a
    // number after it held a colour.
    const std::vector<Change> changes = {
        {"nothing", [] {}},
        {"the material's colour", [&] { shared->setColor(Color::green()); }},
        {"the material's emission", [&] { shared->setColor("_EmissionColor", Color::blue()); }},
        {"the emission's name taken by a number", [&] { shared->setFloat("_EmissionColor", 2); }},
        {"a block's colour", [&] { withBlock(r, "_Color", Color::red()); }},
        {"a block's emission beside it", [&] { withBlock(r, "_EmissionColor", Color::yellow()); }},
        {"the material changes under the block", [&] { shared->setColor(Color::cyan()); }},
        {"the block cleared", [&] { r->clearPropertyBlock(); }},
        {"an empty block set", [&] { r->setPropertyBlock(MaterialPropertyBlock()); }},
        {"a copy of the material, equal values", [&] { r->setSharedMaterial(Material::copy(*shared)); }},
        {"the copy changed, the shared one not", [&] { r->sharedMaterial()->setColor(Color::magenta()); }},
        {"a new material in the freed one's room", [&] {
             // The renderer is the sole holder of the copied material, so setting null frees it
             // before "Other" is created. The new material may then get the same address, and kept
             // colours checked by address alone would be stale.
             r->setSharedMaterial(nullptr);
             r->setSharedMaterial(Material::create("Other"));
         }},
        {"no material", [&] { r->setSharedMaterial(nullptr); }},
        {"the shared one back", [&] { r->setSharedMaterial(shared); }},
        {"the renderer copied, then the copy's block", [&] {
             withBlock(r, "_Color", Color::gray());
             // Makes the renderer keep its colours for the grey block just before it is copied, so
             // the copy is tested against colours kept by its source.
             r->shownColors();
             copied = SceneObject::instantiate(r->sceneObject())->getComponent<MeshRenderer>();
             withBlock(copied, "_Color", Color::black());
         }},
    };
    for (const Change& c : changes) {
        c.change();
        // The copy is null until the last change makes it. The list is built anew on each pass, so
        // it is compared from then on.
        for (MeshRenderer* each : {r, copied}) {
            if (!each) continue;
            // The left side may come from the kept colours, the right side looks the name up.
            EXPECT_EQ(each->shownColors().color, each->color("_Color")) << c.what;
            EXPECT_EQ(each->shownColors().emission, each->color("_EmissionColor")) << c.what;
        }
    }
    // The black block went to the copy alone; the source stays grey.
    EXPECT_EQ(copied->shownColors().color, Color::black());
    EXPECT_EQ(r->shownColors().color, Color::gray());
}

TEST_F(RendererTest, VisibleNeedsAnEnabledRendererOnAnActiveObjectWithMeshAndMaterial) {
    MeshRenderer* r = ring("R");
    EXPECT_TRUE(r->visible());
    r->setEnabled(false);
    EXPECT_FALSE(r->visible());
    // Each condition is restored before the next one is broken, so a false answer has a single
    // cause.
    r->setEnabled(true);
    r->sceneObject().setActive(false);
    EXPECT_FALSE(r->visible());
    r->sceneObject().setActive(true);
    r->getComponent<MeshFilter>()->setMesh(nullptr);
    EXPECT_FALSE(r->visible());
    r->getComponent<MeshFilter>()->setMesh(Mesh::box({2, 2, 2}));
    r->setSharedMaterial(nullptr);
    EXPECT_FALSE(r->visible());
    r->transform().setPosition({5, 0, 0});
    // Bounds are given in world space, and also while the renderer shows nothing for want of a
    // material. The box is 2 wide, so its extent, half the width, is 1.
    EXPECT_NEAR(r->bounds().center.x, 5, 1e-5f);
    EXPECT_NEAR(r->bounds().extents.x, 1, 1e-5f);
}

}  // namespace
}  // namespace engine
