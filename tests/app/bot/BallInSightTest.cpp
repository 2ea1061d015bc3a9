#include "ads/manager/AdsManager.h"
#include "app/bot/TowerRun.h"
#include "engine/device/Device.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderModel.h"
#include "engine/testing/TestApp.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameServices.h"
#include "game/tower/GameController.h"
#include "game/tower/PlayerController.h"
#include "game/tower/PlayerModelController.h"
#include "game/tower/SkinModelCamera.h"
#include "game/screens/RateMePopup.h"
#include "game/screens/RefundPopup.h"
#include "game/screens/UIController.h"
#include "game/screens/UnlockPopup.h"
#include "engine/ui/Image.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/ShippedResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>

namespace {

using engine::Vector3;

engine::testing::TestAppOptions Options() {
    engine::testing::TestAppOptions options;
    options.resourcesFolder = test_support::shippedResources().string();
    return options;
}

// The nearest distance along the ray (from `origin`, along the unit `direction`) at which it meets
// a triangle of the drawn mesh, if it does.
std::optional<float> Hit(const engine::MeshDraw& draw, Vector3 origin, Vector3 direction) {
    const std::vector<Vector3>& v = draw.mesh->vertices();
    const std::vector<int>& t = draw.mesh->triangles();
    std::optional<float> nearest;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const Vector3 a = draw.localToWorld.multiplyPoint3x4(v[static_cast<std::size_t>(t[i])]);
        const Vector3 b = draw.localToWorld.multiplyPoint3x4(v[static_cast<std::size_t>(t[i + 1])]);
        const Vector3 c = draw.localToWorld.multiplyPoint3x4(v[static_cast<std::size_t>(t[i + 2])]);
        const Vector3 e1 = b - a, e2 = c - a;
        const Vector3 p = Vector3::cross(direction, e2);
        const float det = Vector3::dot(e1, p);
        if (std::fabs(det) < 1e-9f) continue;
        const Vector3 s = origin - a;
        const float u = Vector3::dot(s, p) / det;
        if (u < 0 || u > 1) continue;
        const Vector3 q = Vector3::cross(s, e1);
        const float w = Vector3::dot(direction, q) / det;
        if (w < 0 || u + w > 1) continue;
        const float distance = Vector3::dot(e2, q) / det;
        if (distance > 0 && (!nearest || distance < *nearest)) nearest = distance;
    }
    return nearest;
}

// The ray of a camera through a point of its picture (viewport coordinates).
void RayThrough(const engine::CameraView& camera, float x, float y, float aspect, Vector3& origin, Vector3& direction) {
    const float tanHalf = std::tan(camera.fieldOfView * 0.5f * std::numbers::pi_v<float> / 180.0f);
    const Vector3 local{(2 * x - 1) * tanHalf * aspect, (2 * y - 1) * tanHalf, 1};
    origin = camera.position;
    direction = camera.rotation * local;
    direction = direction / direction.magnitude();
}

// What a player sees of the ball in the frame as the window draws it: the cameras in their order,
// each over the picture of the ones before (clearing the depth when its flags say so), each
// showing the meshes on its layers with the depth test. The ball is in sight when its centre lies
// in the picture of the last camera that draws it, and no ring segment or pillar drawn by that
// camera lies nearer along the ray to it, nor one drawn by a later camera at that point at all.
struct BallSight {
    bool ball = false;
    bool inView = false;
    std::string hiddenBy;  // empty when nothing covers it
    Vector3 viewport;

    static BallSight Now() {
        engine::RenderFrame frame;
        engine::RenderModel::collect(frame);
        BallSight sight;
        const engine::MeshDraw* ball = nullptr;
        for (const engine::MeshDraw& d : frame.meshes)
            if (d.mesh && d.mesh->name() == "Ball" && (!ball || d.layer == PlayerModelController::MODEL_LAYER)) ball = &d;
        if (!ball) return sight;
        sight.ball = true;
        int shownBy = -1;
        for (std::size_t i = 0; i < frame.cameras.size(); ++i)
            if (frame.cameras[i].cullingMask.contains(ball->layer)) shownBy = static_cast<int>(i);
        if (shownBy < 0) return sight;
        const engine::ScreenInfo screen = engine::Device::screen();
        const float aspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
        const engine::CameraView& eye = frame.cameras[static_cast<std::size_t>(shownBy)];
        sight.viewport = eye.camera->worldToViewportPoint(ball->position, aspect);
        sight.inView = sight.viewport.z > eye.nearClip && sight.viewport.x >= 0 && sight.viewport.x <= 1 &&
                       sight.viewport.y >= 0 && sight.viewport.y <= 1;
        const float radius = ball->mesh->bounds().extents.x * ball->scale.x;
        const float toBall = (ball->position - eye.position).magnitude();
        for (std::size_t i = static_cast<std::size_t>(shownBy); i < frame.cameras.size(); ++i) {
            const engine::CameraView& camera = frame.cameras[i];
            if (i > static_cast<std::size_t>(shownBy) && camera.clearFlags == engine::CameraClearFlags::SolidColor) {
                sight.hiddenBy = "camera clearing the picture";
                return sight;
            }
            Vector3 origin, direction;
            if (i == static_cast<std::size_t>(shownBy)) {
                origin = camera.position;
                direction = (ball->position - origin) / toBall;
            } else {
                RayThrough(camera, sight.viewport.x, sight.viewport.y, aspect, origin, direction);
            }
            for (const engine::MeshDraw& d : frame.meshes) {
                if (!d.mesh || !camera.cullingMask.contains(d.layer)) continue;
                if (d.mesh->name() != "RingSegment" && d.mesh->name() != "Pillar") continue;
                const std::optional<float> at = Hit(d, origin, direction);
                if (!at || *at > camera.farClip) continue;
                if (i == static_cast<std::size_t>(shownBy) && *at > toBall - radius) continue;
                sight.hiddenBy = d.mesh->name();
                return sight;
            }
        }
        return sight;
    }
};

// The game as ./play runs it, offline on the virtual clock, with the bot at the finger.
struct BallInSightTest : ::testing::Test {
    engine::testing::TestApp app{Options()};
    std::shared_ptr<test_support::ScriptedAdsClient> ads;

    BallInSightTest() {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        ads = test_support::ScriptedAdsClient::Install();
        AdsManager::SetLEDDecision(false);
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        app.boot(Orchard::GameScenes::BOOTSTRAP);
    }
};

// Through a whole level the bot plays, in every frame in which the ball falls, a player sees it:
// in the picture, and not behind a ring or the pillar (the ring it breaks through included).
TEST_F(BallInSightTest, InEveryFrameOfAFallTheBallIsInViewAndDrawnOverTheTower) {
    int falling = 0, outOfView = 0, hidden = 0;
    std::string first;
    bot::TowerRun run(app.input(), [&] {
        app.step();
        PlayerController* ball = PlayerController::instance;
        if (!ball || !ball->jumpCoroutine.running()) return;
        ++falling;
        const BallSight sight = BallSight::Now();
        ASSERT_TRUE(sight.ball) << "no ball drawn in a fall";
        outOfView += !sight.inView;
        hidden += !sight.hiddenBy.empty();
        if (first.empty() && (!sight.inView || !sight.hiddenBy.empty())) {
            std::ostringstream out;
            out << "at fall frame " << falling << " the ball stands at (" << sight.viewport.x << ", " << sight.viewport.y
                << ") of the picture, " << (sight.hiddenBy.empty() ? "uncovered" : "covered by a " + sight.hiddenBy);
            first = out.str();
        }
    });
    ASSERT_TRUE(run.WaitForGame());
    const auto result = run.PlayLevel();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->won) << bot::TowerRun::Describe(*result);
    EXPECT_GT(falling, 3 * result->rings / 2) << "a fall takes a few frames";
    EXPECT_EQ(outOfView, 0) << first;
    EXPECT_EQ(hidden, 0) << first << " (" << hidden << " of " << falling << " frames)";
}

// Whether the window draws the ball over the overlay screens: it does for a skin camera of a depth
// above 0, which draws after them.
bool BallOverTheScreens() {
    const SkinModelCamera* skin = engine::SceneObject::findObjectOfType<SkinModelCamera>();
    const engine::Camera* camera = skin ? skin->skinCamera.get() : nullptr;
    return camera && camera->isActiveAndEnabled() && camera->depth() > 0;
}

// The screen meant to cover the ball that is up now, or "" for none: the scene fade while it
// darkens the screen at all, and the popups that post no popup event.
std::string CoveringScreen() {
    if (const engine::SceneObject* fade = engine::SceneObject::find("FadePanel"))
        if (fade->activeInHierarchy() && fade->getComponent<engine::Image>()->color().a > 0.01f) return "the fade";
    if (!engine::SceneObject::findObjectsOfType<RateMePopup>().empty()) return "rate me";
    if (!engine::SceneObject::findObjectsOfType<ThankYouPopup>().empty()) return "thank you";
    if (!engine::SceneObject::findObjectsOfType<RefundPopup>().empty()) return "refund";
    for (const UnlockPopup* unlock : engine::SceneObject::findObjectsOfType<UnlockPopup>())
        if (unlock->unlockPopup && unlock->unlockPopup->activeInHierarchy()) return "unlock";
    return "";
}

// A won level, the reload into the next one with its fade, and each popup of the hub that posts
// no popup event, opened over the menu: in no frame does the window draw the ball over them.
TEST_F(BallInSightTest, TheBallIsNeverDrawnOverAScreenMeantToCoverIt) {
    std::map<std::string, int> covered, over;
    bot::TowerRun run(app.input(), [&] {
        app.step();
        const std::string screen = CoveringScreen();
        if (screen.empty()) return;
        ++covered[screen];
        over[screen] += BallOverTheScreens();
    });
    ASSERT_TRUE(run.WaitForGame());
    const auto won = run.PlayLevel();
    ASSERT_TRUE(won && won->won);
    ASSERT_TRUE(run.NextLevel());
    run.Frames(120);
    ASSERT_TRUE(BallOverTheScreens()) << "over the menu, with nothing covering it";
    UIController& hub = *UIController::instance();
    UnlockPopup* unlock = engine::SceneObject::findObjectOfType<UnlockPopup>();
    ASSERT_NE(unlock, nullptr);
    const std::function<engine::SceneObject*()> opens[] = {
        [&] { hub.ShowRateMePopup(); return &engine::SceneObject::findObjectOfType<RateMePopup>()->sceneObject(); },
        [&] { hub.ShowThankYouPopup(); return &engine::SceneObject::findObjectOfType<ThankYouPopup>()->sceneObject(); },
        [&] { hub.ShowRefundPopup(20); return &engine::SceneObject::findObjectOfType<RefundPopup>()->sceneObject(); },
        [&] {
            unlock->ShowUnlockPopup(1, {});
            return unlock->unlockPopup.get();
        },
    };
    for (const auto& open : opens) {
        engine::SceneObject* popup = open();
        ASSERT_NE(popup, nullptr);
        run.Frames(30);
        // Closed without its buttons, some of which reload the scene.
        if (popup == unlock->unlockPopup.get())
            popup->setActive(false);
        else
            engine::Object::destroy(popup);
        run.Frames(2);
        EXPECT_TRUE(BallOverTheScreens()) << "over the menu again once the popup has gone";
    }
    for (const char* screen : {"the fade", "rate me", "thank you", "refund", "unlock"}) {
        EXPECT_GT(covered[screen], 0) << screen << " was up";
        EXPECT_EQ(over[screen], 0) << "frames of " << covered[screen] << " with the ball over " << screen;
    }
}

}  // namespace
