/*
 * Checks a camera's settings and what the renderer reads from them: which one is main and how the
 * cameras are ordered, where a camera draws, and where world points land in its viewport. The
 * tests share nothing; within a test, the scene is built on a local TestApp and changed step by
 * step, so later expectations rest on earlier setters.
 */
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/render/RenderModel.h"
#include "engine/render/Texture.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

TEST(Camera, MainIsTheTaggedOneAndAllCamerasComeInDepthOrder) {
    testing::TestApp app;
    auto* skin = SceneObject::create("SkinCamera")->addComponent<Camera>();
    auto* main = SceneObject::create("Main Camera")->addComponent<Camera>();
    main->sceneObject().setTag("MainCamera");
    skin->setDepth(1);
    main->setDepth(-1);
    EXPECT_EQ(Camera::main(), main);
    auto all = Camera::allCameras();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], main);
    // Depth -2 is now below main's -1, so the order follows the present depths and not an earlier
    // answer.
    skin->setDepth(-2);
    EXPECT_EQ(Camera::allCameras()[0], skin);
    main->setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCameras().size(), 1u);
}

TEST(Camera, DrawsIntoARenderTargetOnlyAndTheFrameTellsWhich) {
    testing::TestApp app;
    auto* cam = SceneObject::create("Preview")->addComponent<Camera>();
    auto target = Texture::createRenderTarget(300, 150, "Preview");
    EXPECT_TRUE(target->isRenderTarget());
    EXPECT_EQ(target->getPixel32(5, 5), Color32(0, 0, 0, 0)) << "clear where nothing drew";
    // Sides out of range are clamped and not refused: 100000 comes down to kMaxTargetSide, -3
    // comes up to 1.
    EXPECT_EQ(Texture::createRenderTarget(100000, -3)->width(), Texture::kMaxTargetSide);
    EXPECT_EQ(Texture::createRenderTarget(100000, -3)->height(), 1);
    cam->setTargetTexture(target);
    // The target gives the aspect: 300 / 150 = 2.
    EXPECT_FLOAT_EQ(cam->aspect(), 2);
    {
        LogCapture log;
        cam->setTargetTexture(Texture::create(4, 4, "Plain"));
        EXPECT_EQ(log.count("is no render target"), 1);
    }
    EXPECT_EQ(cam->targetTexture(), target) << "a plain texture is refused";
    RenderFrame frame;
    RenderModel::collect(frame);
    ASSERT_EQ(frame.cameras.size(), 1u);
    EXPECT_EQ(frame.cameras[0].target, target);
}

TEST(Camera, ProjectsWorldPointsToTheViewport) {
    testing::TestApp app;
    auto* cam = SceneObject::create("Cam")->addComponent<Camera>();
    cam->transform().setPosition({0, 0, -10});
    Vector3 centre = cam->worldToViewportPoint({0, 0, 0}, 1);
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.z, 10, 1e-5f);
    cam->setFieldOfView(90);
    // Half the view's height at distance 10 is 10 * tan(45 degrees) = 10, so this point is the
    // upper right corner.
    Vector3 edge = cam->worldToViewportPoint({10, 10, 0}, 1);
    EXPECT_NEAR(edge.x, 1, 1e-5f) << "+x is to the right";
    EXPECT_NEAR(edge.y, 1, 1e-5f);
    cam->setOrthographic(true);
    cam->setOrthographicSize(5);
    // Half height 5 and aspect 2 give half width 10: x = 0.5 + 5 / 20, y = 0.5 - 2.5 / 10. The
    // depth has no part in it.
    Vector3 ortho = cam->worldToViewportPoint({5, -2.5f, 3}, 2);
    EXPECT_NEAR(ortho.x, 0.75f, 1e-5f);
    EXPECT_NEAR(ortho.y, 0.25f, 1e-5f);
    cam->setFieldOfView(NAN);
    EXPECT_EQ(cam->fieldOfView(), 90);
    // A far plane nearer than the near one is refused, and the near plane keeps its starting
    // value.
    cam->setClipPlanes(5, 1);
    EXPECT_FLOAT_EQ(cam->nearClipPlane(), 0.3f);
}

}  // namespace
}  // namespace engine
