#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "ads/manager/AdsManager.h"
#include "app/bot/TowerRun.h"
#include "engine/assets/TemplateRegistry.h"
#include "engine/render/Png.h"
#include "engine/capture/ScreenCapture.h"
#include "engine/io/FileWriteQueue.h"
#include "engine/io/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderModel.h"
#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/Paths.h"
#include "framework/save/SaveDataHelper.h"
#include "game/meta/LiveEventEndPanels.h"
#include "game/scenes/LiveEventScreenLayouts.h"
#include "game/screens/UIController.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/SkinContent.h"
#include "game/screens/GameMenu.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/GameServices.h"
#include "game/tower/GameController.h"
#include "game/tower/LevelDatabase.h"
#include "game/tower/PlayerController.h"
#include "game/tower/PlayerModelController.h"
#include "game/tower/TowerContent.h"
#include "engine/ui/RectTransform.h"
#include "engine/io/Files.h"
#include "framework/core/GlobalContext.h"
#include "plugins/localization/LocalizationHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/GameTestApp.h"
#include "tests/support/ScriptedAdsClient.h"
#include "tests/support/ShippedResources.h"
#include "tests/support/WindowBackend.h"
#include "tests/support/XvfbDisplay.h"

namespace {

std::string ShippedResources() {
    return test_support::shippedResources().string();
}

// Whether a pixel is the colour lit by some share of light: a multiple of it within a few steps.
bool Shaded(engine::Color32 pixel, engine::Color colour) {
    const float p[3] = {pixel.r / 255.0f, pixel.g / 255.0f, pixel.b / 255.0f};
    const float c[3] = {colour.r, colour.g, colour.b};
    const float cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    if (cc < 1e-4f) return false;
    const float k = (p[0] * c[0] + p[1] * c[1] + p[2] * c[2]) / cc;
    if (k < 0.3f || k > 1.1f) return false;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(p[i] - k * c[i]) > 0.05f) return false;
    return true;
}

bool Near(engine::Color32 pixel, engine::Color colour, int tolerance = 8) {
    const engine::Color32 e = engine::Color32::from(colour);
    return std::abs(pixel.r - e.r) <= tolerance && std::abs(pixel.g - e.g) <= tolerance && std::abs(pixel.b - e.b) <= tolerance;
}

// The game as ./play --bot runs it in a window, on an X server of the test's own and on the
// virtual clock, so that seconds of play take as many frames as on a phone however slowly the
// software renderer draws them.
class BotInWindowTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;

    test_support::XvfbDisplay x;
    test_support::WindowBackend windowBackend;
    std::optional<engine::testing::TestApp> app;
    std::shared_ptr<test_support::ScriptedAdsClient> ads;
    std::optional<bot::TowerRun> run;

    void SetUp() override {
        if (!x.running()) GTEST_SKIP() << "No X server could start here (" << x.whyNot() << "); the window is not tested";
        engine::testing::TestAppOptions options;
        options.resourcesFolder = ShippedResources();
        options.backend = windowBackend.maker(kWidth, kHeight);
        app.emplace(options);
        ASSERT_TRUE(windowBackend.window) << "The window did not open on " << x.display() << ": " << windowBackend.error;
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        ads = test_support::ScriptedAdsClient::Install();
        AdsManager::SetLEDDecision(false);
        Orchard::InstallGameServices();
        Orchard::GameScenes::Register();
        app->boot(Orchard::GameScenes::BOOTSTRAP);
        run.emplace(app->input(), [this] { app->step(); });
    }

    // The frame the screen capture reads, as the player saw it last.
    static std::shared_ptr<engine::Texture> Shot() {
        auto frame = engine::ScreenCapture::readScreen();
        EXPECT_TRUE(frame && frame->width() == kWidth && frame->height() == kHeight);
        return frame;
    }

    // A frame kept as a PNG where LS_WINDOW_SHOT names a file (how the README's picture is made).
    static void Keep(const engine::Texture& frame) {
        const char* path = std::getenv("LS_WINDOW_SHOT");
        if (!path || !*path) return;
        auto png = engine::Png::encode(frame);
        ASSERT_TRUE(png) << png.error();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }

    // The colours the ring segments show now, as the render model hands them to the window.
    static std::vector<engine::Color> RingColours() {
        engine::RenderFrame frame;
        engine::RenderModel::collect(frame);
        std::vector<engine::Color> colours;
        for (const engine::MeshDraw& draw : frame.meshes)
            if (draw.mesh && draw.mesh->name() == "RingSegment") colours.push_back(draw.color);
        return colours;
    }

    // A live-event screen's template, built as the content catalogue builds it.
    static engine::SceneObject* EventTemplate(const char* name) {
        LiveEventScreenLayouts::Register();
        engine::SceneObject* root = engine::SceneObject::createTemplate(name);
        (*engine::TemplateRegistry::find(name))(*root);
        return root;
    }

    // The height of the ball the window shows, if it shows one.
    static std::optional<float> BallHeight() {
        engine::RenderFrame frame;
        engine::RenderModel::collect(frame);
        for (const engine::MeshDraw& draw : frame.meshes)
            if (draw.mesh && draw.mesh->name() == "Ball") return draw.position.y;
        return std::nullopt;
    }
};

TEST_F(BotInWindowTest, TheBotPlaysLevelOneAndTheWindowShowsTheTowerBackgroundAndBall) {
    ASSERT_TRUE(run->WaitForGame());
    GameController* game = GameController::instance;
    ASSERT_EQ(game->userLevel, 1);
    ASSERT_TRUE(game->level && game->level->levelColorPreset);
    const LevelColorPreset& preset = *game->level->levelColorPreset;
    // The scene's fade from black is over in a second or two; the ball waits for the finger.
    app->runFrames(150);
    auto first = Shot();
    ASSERT_TRUE(first);
    Keep(*first);

    // The background's gradient: its start colour at the bottom, its end colour at the top, at
    // the edges where the tower does not stand.
    if (preset.cameraBackgroundMode == CameraBackgroundMode::SetByColor) {
        for (int x : {2, kWidth - 3}) {
            EXPECT_TRUE(Near(first->getPixel32(x, 1), preset.cameraStartColor)) << "bottom at " << x;
            EXPECT_TRUE(Near(first->getPixel32(x, kHeight - 2), preset.cameraEndColor)) << "top at " << x;
        }
    }

    // The middle of the frame shows the rings in their colours, lit.
    const std::vector<engine::Color> rings = RingColours();
    ASSERT_FALSE(rings.empty());
    int ringPixels = 0;
    for (int y = kHeight / 3; y < kHeight * 2 / 3; ++y)
        for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x) {
            const engine::Color32 p = first->getPixel32(x, y);
            for (const engine::Color& c : rings)
                if (Shaded(p, c)) {
                    ++ringPixels;
                    break;
                }
        }
    EXPECT_GT(ringPixels, kWidth * kHeight / 40) << "the rings fill part of the middle";

    // The bot plays: once the ball has fallen through a few rings the frame is another one.
    const std::optional<float> startY = BallHeight();
    ASSERT_TRUE(startY);
    bool fell = false;
    for (int i = 0; i < 600 && !fell; ++i) {
        run->Bot().Update(app->input());
        app->step();
        const std::optional<float> y = BallHeight();
        ASSERT_TRUE(y) << "the ball left the screen";
        fell = *y < *startY - 2.0f;
    }
    ASSERT_TRUE(fell) << "the ball did not fall in ten seconds of play";
    EXPECT_TRUE(game->IsGameStarted());
    auto later = Shot();
    ASSERT_TRUE(later);
    int changed = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) changed += !Near(first->getPixel32(x, y), later->getPixel32(x, y).toColor(), 2);
    EXPECT_GT(changed, kWidth * kHeight / 50) << "the tower moved up past the ball";

    // The HUD's score: a box of 800 x 170 hung 300 units below the top edge of the 1080 x 1920
    // reference screen, half that in this window; its white digits stand out from the backdrop.
    ASSERT_GT(GameController::Score(), 0);
    const int left = (1080 - 800) / 2 / 2, right = left + 800 / 2;
    const int top = kHeight - 300 / 2, bottom = top - 170 / 2;
    int white = 0, area = 0;
    for (int y = bottom; y < top; ++y)
        for (int x = left; x < right; ++x, ++area) {
            const engine::Color32 p = later->getPixel32(x, y);
            white += std::min({p.r, p.g, p.b}) >= 225;
        }
    EXPECT_GT(white, 150) << "the score's digits";
    EXPECT_LT(white, area / 4) << "digits, not a white box";
}

// Where the window shows the played ball's centre, in pixels from the lower left, and whether it
// lies in the picture.
std::optional<engine::Vector2> BallPixel(int width, int height) {
    engine::RenderFrame frame;
    engine::RenderModel::collect(frame);
    engine::Camera* eye = engine::Camera::main();
    for (const engine::MeshDraw& draw : frame.meshes) {
        if (!eye || !draw.mesh || draw.mesh->name() != "Ball" || draw.layer != PlayerModelController::MODEL_LAYER) continue;
        const engine::Vector3 v = eye->worldToViewportPoint(draw.position, static_cast<float>(width) / static_cast<float>(height));
        if (v.z <= 0 || v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) return std::nullopt;
        return engine::Vector2{v.x * static_cast<float>(width), v.y * static_cast<float>(height)};
    }
    return std::nullopt;
}

// A frame kept beside the README's picture when LS_WINDOW_SHOT names a file: "shot.png" keeps
// this one as "shot-<name>.png".
void KeepAs(const engine::Texture& frame, const std::string& name) {
    const char* path = std::getenv("LS_WINDOW_SHOT");
    if (!path || !*path) return;
    std::string file = path;
    const std::size_t dot = file.rfind(".png");
    file = (dot == std::string::npos ? file : file.substr(0, dot)) + "-" + name + ".png";
    auto png = engine::Png::encode(frame);
    ASSERT_TRUE(png) << png.error();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

// What the player watches most, the ball falling through the rings while the finger is down: the
// window shows it at its place in every frame of the fall, over the ring it breaks through.
TEST_F(BotInWindowTest, EveryFrameOfAFallShowsTheBallOverTheRingsItBreaks) {
    ASSERT_TRUE(run->WaitForGame());
    app->runFrames(150);
    const engine::Color ball = TowerContent::Instance().ballMaterial->color();
    // On its ring between presses the ball hops: a frame where it stands highest.
    float rest = PlayerController::instance->BallTransform().position().y, highest = -1;
    std::shared_ptr<engine::Texture> hop;
    for (int i = 0; i < 40; ++i) {
        app->step();
        const std::optional<float> y = BallHeight();
        ASSERT_TRUE(y);
        if (*y - rest > highest) {
            highest = *y - rest;
            hop = Shot();
        }
    }
    ASSERT_TRUE(hop);
    KeepAs(*hop, "bounce");
    EXPECT_GT(highest, 0.08f) << "the ball hops on its ring";
    int falls = 0, shown = 0;
    std::shared_ptr<engine::Texture> fall;
    for (int i = 0; i < 1200 && falls < 60; ++i) {
        run->Bot().Update(app->input());
        app->step();
        PlayerController* player = PlayerController::instance;
        if (!player || !player->jumpCoroutine.running()) continue;
        ++falls;
        const std::optional<engine::Vector2> at = BallPixel(kWidth, kHeight);
        ASSERT_TRUE(at) << "the ball left the picture in a fall";
        auto frame = Shot();
        ASSERT_TRUE(frame);
        const bool seen = Shaded(frame->getPixel32(static_cast<int>(at->x), static_cast<int>(at->y)), ball);
        shown += seen;
        if (seen && falls > 20 && !fall) fall = frame;
    }
    ASSERT_GE(falls, 60) << "the bot held the ball down through rings";
    EXPECT_EQ(shown, falls) << "frames of the fall that show the ball at its place";
    ASSERT_TRUE(fall);
    KeepAs(*fall, "fall");
}

// A loss as the player sees it: where the ball was, a burst of its colour over the tower.
TEST_F(BotInWindowTest, ALossShowsTheBallBurstingWhereItWas) {
    ASSERT_TRUE(run->WaitForGame());
    app->runFrames(150);
    run->Bot().LoseOnPurpose();
    std::optional<engine::Vector2> last;
    for (int i = 0; i < 3000 && PlayerController::instance && PlayerController::instance->isEnabled; ++i) {
        run->Bot().Update(app->input());
        if (auto at = BallPixel(kWidth, kHeight)) last = at;
        app->step();
    }
    ASSERT_TRUE(PlayerController::instance && !PlayerController::instance->isEnabled) << "the bot did not lose";
    ASSERT_TRUE(last);
    app->runFrames(3);
    auto frame = Shot();
    ASSERT_TRUE(frame);
    KeepAs(*frame, "loss");
    // The burst's dots around the ball's last place, in its colour (drawn unlit).
    const engine::Color colour = TowerContent::Instance().ballMaterial->color();
    int dots = 0;
    for (int y = static_cast<int>(last->y) - 50; y < static_cast<int>(last->y) + 50; ++y)
        for (int x = static_cast<int>(last->x) - 50; x < static_cast<int>(last->x) + 50; ++x)
            if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) dots += Near(frame->getPixel32(x, y), colour, 24);
    EXPECT_GT(dots, 200) << "pixels of the burst near " << last->x << ", " << last->y;
}

// Minimising the window is the app going to the background: the game pauses (the ball stops
// taking the finger) and the save store writes what is pending at once, since a phone may end
// the app there without another frame; restoring it brings the ball back.
TEST_F(BotInWindowTest, MinimisingTheWindowPausesTheGameAndWritesTheSave) {
    ASSERT_TRUE(run->WaitForGame());
    app->runFrames(60);
    PlayerController* ball = PlayerController::instance;
    ASSERT_NE(ball, nullptr);
    ASSERT_TRUE(ball->isEnabled);
    std::vector<bool> pauses;
    // Heard after the save store's own listener: by then a pause has nothing left unwritten.
    bool writtenAtThePause = false;
    auto listen = [&](Larkspan::OnApplicationPauseEvent& e) {
        pauses.push_back(e.isPaused);
        if (e.isPaused)
            writtenAtThePause = !Larkspan::SaveDataHelper::Instance().HasUnwrittenChanges() && !engine::FileWriteQueue::busy();
    };
    static const char kTag = 0;
    Larkspan::EventCenter::RegisterEvent<Larkspan::OnApplicationPauseEvent>(
        Larkspan::EventCallbackWithData<Larkspan::OnApplicationPauseEvent>(&pauses, &kTag, listen));
    // Writes go to the worker from here, as in the app: only a flush puts them on disk by the frame's end.
    engine::FileWriteQueue::setBackground(true);
    Larkspan::SaveDataHelper::Instance().SetInt("WindowMinimisedMarker", 41);

    auto windowEvent = [](SDL_WindowEventID what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(what);
        e.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    app->step();
    EXPECT_EQ(pauses, std::vector<bool>{true});
    EXPECT_FALSE(ball->isEnabled) << "the paused ball takes no finger";
    EXPECT_TRUE(writtenAtThePause) << "the pause itself writes what is pending";
    const auto saved = engine::Files::readText(engine::Files::join(Larkspan::Paths::DocumentsDirectory(), "saveData"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(Larkspan::SaveDataHelper::FromSaveText(saved.value).GetInt("WindowMinimisedMarker", 0), 41)
        << "the pause wrote the pending save";

    windowEvent(SDL_WINDOWEVENT_RESTORED);
    app->step();
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(ball->isEnabled);
    Larkspan::EventCenter::UnregisterEvent<Larkspan::OnApplicationPauseEvent>(
        Larkspan::EventCallbackWithData<Larkspan::OnApplicationPauseEvent>(&pauses, &kTag, {}));
    engine::FileWriteQueue::waitIdle();
    engine::FileWriteQueue::setBackground(false);
}

// The cage reveal as the player sees it: the won skin's model stands in the middle of the claim
// panel, over its card, not behind it.
TEST_F(BotInWindowTest, TheLiveEventCageRevealStandsOverTheClaimPanel) {
    ASSERT_TRUE(run->WaitForGame());
    app->runFrames(150);
    engine::SceneObject* panel = engine::SceneObject::instantiate(*EventTemplate(LiveEventScreenLayouts::CLAIM_REWARD), &UIController::instance()->sceneObject());
    panel->getComponent<LiveEventAutoClaimRewardPanel>()->FadeAnim(true);
    engine::SceneObject* view = engine::SceneObject::instantiate(*EventTemplate(LiveEventScreenLayouts::SKIN_UNLOCK_VIEW));
    auto* cage = view->getComponent<LiveEventSkinUnlockViewController>();
    cage->Init();
    bool open = false;
    cage->PlayUnlockAnimation(1, [&] { open = true; });
    for (int i = 0; i < 400 && !open; ++i) app->step();
    ASSERT_TRUE(open);
    ASSERT_TRUE(cage->previewModel);
    auto shown = Shot();
    ASSERT_TRUE(shown);
    Keep(*shown);
    view->setActive(false);
    app->step();
    auto without = Shot();
    ASSERT_TRUE(without);
    // The share of a part of the frame the view changed; rows count from the bottom.
    auto changed = [&](int left, int right, int bottom, int top) {
        int n = 0, area = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x, ++area) {
                const engine::Color32 a = shown->getPixel32(x, y), b = without->getPixel32(x, y);
                n += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30;
            }
        return static_cast<float>(n) / static_cast<float>(area);
    };
    // The model fills the card's middle; the title above it and the buttons below stay the panel's.
    // It bounces about its place, a bit above the middle of the window, and where it is in its
    // bounce follows the game's clock since start-up (longer when the machine is loaded), so its
    // rows are found first: those across the card's middle that the view changed nearly wholly.
    int lowest = -1, highest = -1;
    for (int y = 240; y < kHeight - 160; ++y)
        if (changed(kWidth / 2 - 40, kWidth / 2 + 40, y, y + 1) > 0.9f) {
            if (lowest < 0) lowest = y;
            highest = y;
        }
    ASSERT_GE(lowest, 0) << "the model is not over the card";
    EXPECT_GT(highest - lowest, 120) << "the model";
    const int middle = (lowest + highest) / 2;
    EXPECT_GT(middle, kHeight / 2) << "the model stands above the window's middle";
    EXPECT_LT(middle, kHeight - 260) << "the model stands below the title";
    EXPECT_GT(changed(kWidth / 2 - 40, kWidth / 2 + 40, middle - 30, middle + 30), 0.9f) << "the model";
    // The tower turning behind the card shows through it a little.
    EXPECT_LT(changed(150, kWidth - 150, kHeight - 260, kHeight - 160), 0.25f) << "the title";
    EXPECT_LT(changed(150, kWidth - 150, 150, 240), 0.01f) << "the buttons";
}

// The screens a player meets around the levels, as the window shows them: the end screen of a
// loss, the menu in words, the skin store with its preview, the daily challenge's popup and its
// run against the clock (kept beside the README's picture as "-game-over", "-menu", "-store",
// "-challenge" and "-challenge-run").
TEST_F(BotInWindowTest, TheScreensAroundTheLevelsShowInTheWindow) {
    ASSERT_TRUE(run->WaitForGame());
    app->runFrames(150);
    auto frameAfter = [&](int frames) {
        run->Frames(frames);
        return Shot();
    };
    // The shipped texts, and the maker's flight that turns the challenge on, with the server's
    // clock: both count from the next game on.
    Larkspan::LocalizationHelper::UpdateCsv(engine::Files::readText((test_support::shippedResources() / "Localization.txt").string()).value);
    std::vector<game_testing::FlightRow> rows{{"EnableFeatures", "pk_name=enableDailyChallenge;value=1;"}};
    for (const std::string& row : SkinContent::CustomizationRows(SkinContent::Shipped())) rows.push_back({"Customization", row});
    Larkspan::GlobalContext::Flight().OnFlightDownloaded(true, game_testing::FlightReply(7, rows, "h7"), "");
    app->clock().setTimeZone("UTC");
    game_testing::SyncServerClock(*engine::DateTime::fromParts(2026, 3, 3, 12, 0, 0, 0, engine::DateTimeKind::Utc));

    // A loss (its burst is kept by the test above), then the end screen.
    run->Bot().LoseOnPurpose();
    auto lost = run->PlayLevel();
    ASSERT_TRUE(lost && !lost->won);
    auto over = frameAfter(90);
    ASSERT_TRUE(over);
    KeepAs(*over, "game-over");
    ASSERT_TRUE(run->NextLevel());
    auto menuShot = frameAfter(150);
    ASSERT_TRUE(menuShot);
    KeepAs(*menuShot, "menu");

    // The worn skin opens the store, whose preview stands over its grid.
    GameMenu* menu = GameMenu::instance();
    ASSERT_TRUE(menu && menu->skinImage);
    const auto* skin = menu->skinImage->sceneObject().getComponent<engine::RectTransform>();
    app->input().tap(engine::rectGeometry(*skin).screenBounds().center(), app->input().nextFrame());
    auto store = frameAfter(60);
    ASSERT_TRUE(UIController::instance()->skinStorePanel->activeInHierarchy());
    ASSERT_TRUE(store);
    KeepAs(*store, "store");
    ASSERT_TRUE(run->Press("X"));

    // The challenge's popup from the menu's button, then its run a few seconds in.
    ads->rewardedReady = true;
    ASSERT_TRUE(run->Press("\u2600", 600)) << "no challenge button";
    auto popup = frameAfter(90);
    ASSERT_TRUE(popup);
    KeepAs(*popup, "challenge");
    ASSERT_TRUE(run->Press(Larkspan::LocalizationHelper::GetText("DailyChallenge_Play")));
    for (int i = 0; i < 120 && ads->CallCount("ShowRewardedVideoAd") == 0; ++i) run->Frames(1);
    ASSERT_EQ(ads->CallCount("ShowRewardedVideoAd"), 1);
    ads->FinishRewardedVideo(true);
    run->Frames(2);
    ASSERT_TRUE(GameController::instance->IsDailyChallenge);
    for (int i = 0; i < 300; ++i) {
        run->Bot().Update(app->input());
        run->Frames(1);
    }
    auto running = Shot();
    ASSERT_TRUE(running);
    KeepAs(*running, "challenge-run");
    EXPECT_TRUE(DailyChallengeManager::instance()->TimerText->sceneObject().activeInHierarchy()) << "the countdown";
}

}  // namespace
