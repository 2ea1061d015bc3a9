#include "engine/render/RenderModel.h"

#include <gtest/gtest.h>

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
    MeshRenderer* top = make("Top", {0, 0.4f, 0}, ring);
    make("Bottom", {0, 0, 0}, ring);
    make("Glow", {0, 9, 0}, overlay);
    MeshRenderer* hidden = make("Hidden", {0, 5, 0}, ring);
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
    ps->setSettings({.bursts = {{0, 6}}});
    ps->setSharedMaterial(shatter);
    ps->play();
    SceneObject::create("Sun")->addComponent<Light>()->intensity = 0.8f;

    RenderFrame frame;
    RenderModel::collect(frame);
    ASSERT_EQ(frame.meshes.size(), 3u);
    EXPECT_EQ(frame.meshes[0].renderer, top);
    EXPECT_EQ(frame.meshes[0].color, Color::red());
    EXPECT_FLOAT_EQ(frame.meshes[0].position.y, 0.4f);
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
    RenderModel::collect(frame);
    EXPECT_TRUE(frame.particles.empty());
    EXPECT_EQ(frame.meshes[1].color, Color::white()) << "a shared colour shows at the next collect";
}

}  // namespace
}  // namespace engine
