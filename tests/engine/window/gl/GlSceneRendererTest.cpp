/*
 * Draws small scenes in a real window through WindowTest and checks them by reading pixels back. A
 * test builds cameras, boxes, lights and canvases, calls drawn() to step the app one frame and
 * fetch the picture, then samples points found with pixelOf() for world positions or toPixels()
 * for canvas ones. A change to the scene shows in the next drawn(), so before-and-after checks
 * call it again. Clear and canvas colours are matched with near(), while meshes get loose
 * thresholds because shading scales their colour. The last test needs no window.
 */
#include "engine/window/gl/GlSceneRenderer.h"

#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "tests/engine/window/support/WindowFixture.h"

namespace engine::testing {
namespace {

class GlSceneRendererTest : public WindowTest {
protected:
    // The box reaches half a unit from its centre, so one placed at z 6 has its near face at z
    // 5.5, the depth the tests sample. The renderer is returned so that a test can set its
    // property block or its object's layer.
    MeshRenderer* box(Vector3 at, std::shared_ptr<Material> material, std::shared_ptr<Mesh> mesh = Mesh::box()) {
        SceneObject* o = SceneObject::create("Box");
        o->transform().setPosition(at);
        o->addComponent<MeshFilter>()->setMesh(std::move(mesh));
        auto* r = o->addComponent<MeshRenderer>();
        r->setSharedMaterial(std::move(material));
        return r;
    }
    // Where a world point lands in the window's pixels.
    static Vector2 pixelOf(const Camera& c, Vector3 world) {
        // The cast keeps the aspect from being an integer division: 270 / 480 would be 0 instead
        // of 0.5625. A point straight ahead of the camera gives viewport (0.5, 0.5) and so pixel
        // (135, 240).
        const Vector3 v = c.worldToViewportPoint(world, static_cast<float>(kWidth) / kHeight);
        return {v.x * kWidth, v.y * kHeight};
    }
};

TEST_F(GlSceneRendererTest, MeshesShowTheirMaterialColourOrTheirPropertyBlocks) {
    Camera* cam = camera(Color::black());
    auto red = Material::create("Red");
    red->setColor(Color::red());
    box({-1, 0, 6}, red);
    MeshRenderer* overridden = box({1, 0, 6}, red);
    MaterialPropertyBlock block;
    block.setColor("_Color", Color::blue());
    // Both renderers hold the same red material, so a block that wrote its colour into the
    // material would turn the left box blue as well and fail the checks on it.
    overridden->setPropertyBlock(block);

    auto frame = drawn();
    const Color32 left = at(*frame, pixelOf(*cam, {-1, 0, 5.5f}));
    const Color32 right = at(*frame, pixelOf(*cam, {1, 0, 5.5f}));
    EXPECT_GT(left.r, 120);
    EXPECT_LT(left.g + left.b, 20);
    EXPECT_GT(right.b, 120);
    EXPECT_LT(right.r + right.g, 20) << "the block overrides the shared material for that renderer alone";
    EXPECT_TRUE(near(at(*frame, {2, 2}), Color::black(), 0)) << "the background is the camera's colour";
}

TEST_F(GlSceneRendererTest, ACameraShowsTheLayersOfItsMaskAlone) {
    Camera* cam = camera(Color::black());
    auto red = Material::create("Red");
    red->setColor(Color::red());
    box({0, 0, 6}, red)->sceneObject().setLayer(3);
    const Vector2 middle = pixelOf(*cam, {0, 0, 5.5f});
    EXPECT_GT(at(*drawn(), middle).r, 120);
    cam->setCullingMask(~LayerMask::of(3));
    EXPECT_TRUE(near(at(*drawn(), middle), Color::black(), 0));
}

// A preview: a camera draws one layer into a texture, a raw image on the screen shows it.
TEST_F(GlSceneRendererTest, ACameraWithATargetDrawsIntoTheTextureARawImageShows) {
    Camera* screen = camera(Color::black());
    screen->setCullingMask(~LayerMask::of(5));
    auto red = Material::create("Red");
    red->setColor(Color::red());
    // The stage far off to the right, on its own layer; only the preview camera sees it.
    MeshRenderer* model = box({100, 0, 6}, red);
    model->sceneObject().setLayer(5);
    Camera* preview = camera(Color(0, 0, 0, 0), 0, "Preview");
    preview->transform().setPosition({100, 0, 0});
    preview->setCullingMask(LayerMask::of(5));
    // From 5.5 units away, 20 degrees cover about 1.94 units (2 * 5.5 * tan 10 degrees), so the
    // box's face takes roughly the middle half of the square target and leaves its edges clear.
    preview->setFieldOfView(20);
    auto target = Texture::createRenderTarget(64, 64, "Preview");
    preview->setTargetTexture(target);
    EXPECT_FLOAT_EQ(preview->aspect(), 1);

    // A blue panel with the picture over its left half.
    SceneObject* c = canvas();
    panel(c, {540, 960}, {1080, 1920}, "Panel")->addComponent<Image>()->setColor(Color::blue());
    auto* picture = panel(c, {270, 960}, {540, 540}, "Picture")->addComponent<RawImage>();
    picture->setTexture(target);

    auto frame = drawn();
    const Color32 middle = at(*frame, toPixels({270, 960}));
    EXPECT_GT(middle.r, 120) << "the box fills the middle of the picture";
    EXPECT_LT(middle.b, 30);
    // The picture spans canvas x 0 to 540 and y 690 to 1230, so (30, 720) lies 30 units inside its
    // lower-left corner. The preview's background has alpha 0 and lets the panel through there;
    // (810, 960) is beside the picture altogether.
    EXPECT_TRUE(near(at(*frame, toPixels({30, 720})), Color::blue())) << "where the target is clear the panel shows";
    EXPECT_TRUE(near(at(*frame, toPixels({810, 960})), Color::blue())) << "the screen's camera does not see the stage";

    // Without its target the camera draws on the screen again.
    preview->setTargetTexture(nullptr);
    // The panel covers the whole window and would hide what the preview camera now draws there.
    c->setActive(false);
    frame = drawn();
    EXPECT_GT(at(*frame, {kWidth / 2.0f, kHeight / 2.0f}).r, 120);
}

TEST_F(GlSceneRendererTest, FacesTurnedToTheLightAreBrighter) {
    Camera* cam = camera(Color::black());
    auto white = Material::create("White");
    box({0, 0, 6}, white);
    auto* sun = SceneObject::create("Sun")->addComponent<Light>();
    // Shining the way the camera looks, onto the face it sees; then turned round.
    const int lit = at(*drawn(), pixelOf(*cam, {0, 0, 5.5f})).r;
    sun->transform().setRotation(Quaternion::euler(0, 180, 0));
    const int unlit = at(*drawn(), pixelOf(*cam, {0, 0, 5.5f})).r;
    EXPECT_GT(lit, 230);
    EXPECT_GT(unlit, 60) << "ambient light still shows the face";
    // The gap between the two is what proves the direction counts: with lit at 255, unlit has to
    // fall in 61 to 154.
    EXPECT_LT(unlit, lit - 100);
}

TEST_F(GlSceneRendererTest, CamerasDrawInDepthOrderEachClearingAsItSays) {
    struct Case {
        CameraClearFlags laterClears;
        Color corner;
    };
    // The corner lies outside the box, so it tells what the later camera cleared. SolidColor
    // leaves that camera's own blue, while Depth and Nothing keep the red of the earlier one.
    for (const Case& c : {Case{CameraClearFlags::SolidColor, Color::blue()}, Case{CameraClearFlags::Depth, Color::red()},
                          Case{CameraClearFlags::Nothing, Color::red()}}) {
        SCOPED_TRACE(static_cast<int>(c.laterClears));
        // Made first, drawn last: depth decides, not creation.
        Camera* later = camera(Color::blue(), 1, "Later");
        later->setClearFlags(c.laterClears);
        Camera* earlier = camera(Color::red(), 0, "Earlier");
        auto green = Material::create("Green");
        green->setColor(Color::green());
        box({0, 0, 6}, green);
        auto frame = drawn();
        EXPECT_TRUE(near(at(*frame, {2, 2}), c.corner, 0));
        EXPECT_GT(at(*frame, pixelOf(*earlier, {0, 0, 5.5f})).g, 120) << "the box shows through either camera";
        // The turns of the loop share one app, so cameras left over would go on drawing in the
        // next turn and could decide the corner's colour. The boxes may stay, as they lie in the
        // same place with the same green.
        Object::destroyImmediate(&later->sceneObject());
        Object::destroyImmediate(&earlier->sceneObject());
    }
}

TEST_F(GlSceneRendererTest, TexturedMaterialsShowTheirTextureTheRightWayUp) {
    camera(Color::black());
    // Left column red, right green; bottom row dark, top row bright.
    auto texture = Texture::create(2, 2, "Quarters");
    texture->setFilterMode(FilterMode::Point);
    texture->setPixel(0, 0, {0.5f, 0, 0, 1});
    texture->setPixel(1, 0, {0, 0.5f, 0, 1});
    texture->setPixel(0, 1, {1, 0, 0, 1});
    texture->setPixel(1, 1, {0, 1, 0, 1});
    texture->apply();
    auto material = Material::create("Quarters");
    material->setMainTexture(texture);
    // Light from the camera's side, so the quad shows its texture at full strength.
    SceneObject::create("Sun")->addComponent<Light>();
    box({0, 0, 2}, material, Mesh::quad({4, 4}));

    auto frame = drawn();
    // at() cuts the samples to pixels (67, 192) and (202, 288), on either side of the centre (135,
    // 240). Upside down, the lower one would show the bright row and the brightness check would
    // fail; mirrored, it would show green. The checks for exactly 0 rely on point filtering, which
    // does not blend neighbouring texels.
    const Color32 lowLeft = at(*frame, {kWidth * 0.25f, kHeight * 0.4f});
    const Color32 highRight = at(*frame, {kWidth * 0.75f, kHeight * 0.6f});
    EXPECT_GT(lowLeft.r, 20);
    EXPECT_EQ(lowLeft.g, 0);
    EXPECT_GT(highRight.g, lowLeft.r) << "the top row is the brighter one";
    EXPECT_EQ(highRight.r, 0);
}

TEST_F(GlSceneRendererTest, ParticlesShowAroundTheirEmitterInTheirEmissionColour) {
    Camera* cam = camera(Color::black());
    auto glow = Material::create("Glow");
    glow->setColor("_EmissionColor", Color::green());
    SceneObject* emitter = SceneObject::create("Burst");
    emitter->transform().setPosition({0, 0, 4});
    auto* ps = emitter->addComponent<ParticleSystem>();
    // One burst of 200 at time 0 and no steady rate, so that nothing refills the system after
    // clear(). The lifetime of 10 keeps the particles alive in the frame that is read.
    ps->setSettings({.startLifetime = 10, .rateOverTime = 0, .bursts = {{0, 200}}});
    ps->setSharedMaterial(glow);
    ps->play();

    // Counts within 80 x 80 pixels around the emitter. It stands straight ahead of the camera, so
    // the square runs from (95, 200) to (174, 279) and stays inside the 270 x 480 frame.
    auto greenPixels = [&](const Texture& frame) {
        int count = 0;
        const Vector2 centre = pixelOf(*cam, {0, 0, 4});
        for (int y = static_cast<int>(centre.y) - 40; y < static_cast<int>(centre.y) + 40; ++y)
            for (int x = static_cast<int>(centre.x) - 40; x < static_cast<int>(centre.x) + 40; ++x) {
                const Color32 p = frame.getPixel32(x, y);
                if (p.g > 100 && p.r < 30 && p.b < 30) ++count;
            }
        return count;
    };
    EXPECT_GT(greenPixels(*drawn()), 200);
    ps->clear();
    EXPECT_EQ(greenPixels(*drawn()), 0) << "no particles, no billboards";
}

TEST_F(GlSceneRendererTest, ACameraCanvasStandsBehindWhatTheCameraShowsNearer) {
    Camera* cam = camera(Color::black());
    auto red = Material::create("Red");
    red->setColor(Color::red());
    box({0, 0, 6}, red);
    SceneObject* backdrop = canvas();
    auto* c = backdrop->getComponent<Canvas>();
    c->setRenderMode(CanvasRenderMode::Camera);
    c->setWorldCamera(cam);
    panel(backdrop, {540, 960}, {1080, 1920})->addComponent<RawImage>()->setColor(Color::blue());

    auto frame = drawn();
    const Vector2 middle = pixelOf(*cam, {0, 0, 5.5f});
    EXPECT_GT(at(*frame, middle).r, 120) << "the box is nearer than the canvas";
    EXPECT_TRUE(near(at(*frame, {2, 2}), Color::blue(), 0));

    c->setPlaneDistance(2);
    EXPECT_TRUE(near(at(*drawn(), middle), Color::blue(), 0)) << "now the canvas is nearer";

    backdrop->setLayer(9);
    cam->setCullingMask(~LayerMask::of(9));
    EXPECT_TRUE(near(at(*drawn(), {2, 2}), Color::black(), 0)) << "the camera does not show the canvas's layer";
    cam->setCullingMask(LayerMask::everything());

    c->setRenderMode(CanvasRenderMode::Overlay);
    // A camera canvas at distance 100 would stand behind the box, so blue in the middle shows that
    // an overlay takes no account of the plane distance.
    c->setPlaneDistance(100);
    EXPECT_TRUE(near(at(*drawn(), middle), Color::blue(), 0)) << "an overlay covers everything";
}

// The overlay stands at depth 0 among the cameras: a camera drawn later than it, of a higher
// depth, shows its meshes over it; one of depth 0 or below stays under it.
TEST_F(GlSceneRendererTest, ACameraOfAHigherDepthThanZeroDrawsOverTheOverlay) {
    camera(Color::black(), 0, "Main")->setCullingMask(~LayerMask::of(8));
    Camera* front = camera(Color::black(), 1, "Front");
    // Clearing depth alone leaves the picture beneath in place, so this camera adds its box to it
    // instead of painting the window black.
    front->setClearFlags(CameraClearFlags::Depth);
    front->setCullingMask(LayerMask::of(8));
    auto red = Material::create("Red");
    red->setColor(Color::red());
    box({0, 0, 6}, red)->sceneObject().setLayer(8);
    SceneObject* overlay = canvas();
    panel(overlay, {540, 960}, {1080, 1920})->addComponent<RawImage>()->setColor(Color::blue());
    const Vector2 middle = pixelOf(*front, {0, 0, 5.5f});
    // At 0 the front camera ties with the main one, but their order does not matter here, since
    // the overlay fills the window over both.
    for (const float depth : {1.0f, 0.0f, -1.0f}) {
        SCOPED_TRACE(depth);
        front->setDepth(depth);
        const Color32 seen = at(*drawn(), middle);
        if (depth > 0) {
            EXPECT_GT(seen.r, 120);
            EXPECT_LT(seen.b, 60);
        } else {
            EXPECT_TRUE(near(seen, Color::blue(), 0));
        }
    }
}

// OpenGL's normalised depth runs from -1 at the near plane to 1 at the far one. In between,
// perspective depth is not linear, so 5 and 50 are compared by order alone.
TEST(GlView, DepthGrowsWithDistanceInsideTheClipRange) {
    CameraView camera;
    camera.nearClip = 1;
    camera.farClip = 100;
    const GlView view = GlView::of(camera, 0.5f);
    EXPECT_NEAR(view.depthAt(1), -1, 1e-4);
    EXPECT_NEAR(view.depthAt(100), 1, 1e-4);
    EXPECT_LT(view.depthAt(5), view.depthAt(50));
}

}  // namespace
}  // namespace engine::testing
