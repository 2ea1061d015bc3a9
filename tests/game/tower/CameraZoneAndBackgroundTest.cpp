/*
 * Checks three parts of a booted level: the camera rig that follows the ball, the background
 * painted from the level's colours, and the press zone that starts the game. Tests add a level to
 * the database before Boot, then step frames and read positions, pixels or game state. Press and
 * Release are each followed by a step before their effect is checked, and a press can start the
 * game only after WaitForZone.
 */
#include "tests/game/tower/support/TowerFixture.h"

#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/tower/CameraFollow.h"
#include "game/tower/GradientBackground.h"
#include "game/tower/MouseDownZone.h"

using namespace tower_testing;

struct CameraZoneAndBackgroundTest : TowerFixture {
    // Dereferences Instance unchecked, so the tests call it only after Boot.
    CameraFollow& Rig() { return *CameraFollow::Instance; }
};

struct CameraViews : CameraZoneAndBackgroundTest, ::testing::WithParamInterface<int> {};

// The flight is read once a run, so each view has a run of its own.
TEST_P(CameraViews, TheRigTakesTheViewTheRemoteSwitchChooses) {
    struct Case {
        const char* cell;
        // Pitch is in degrees, offset is the height above the ball, and depth is a fixed z
        // position rather than a distance from the ball.
        float pitch, offset, depth;
    };
    const Case cases[] = {{"0", 20, 2, -9}, {"1", 40, 5, -8.5f}};
    {
        const Case& c = cases[GetParam()];
        // Has to come before Boot, because a later change would miss the single read of the
        // flight. For the second row the cell becomes "pk_id=lookDownCamera;value=1;".
        game_testing::UseBuiltInFlight({{"GameConfig", std::string("pk_id=lookDownCamera;value=") + c.cell + ";"}});
        database->levels.push_back(MakeLevel(Repeat(60)));
        Boot();
        EXPECT_NEAR(Rig().transform().eulerAngles().x, c.pitch, 1e-3) << c.cell;
        // Eased after the ball for a while, it settles at the view's height above it and depth.
        for (int i = 0; i < 300; ++i) App().step();
        const float ball = Ball().BallTransform().position().y;
        EXPECT_NEAR(Rig().transform().position().y, ball + c.offset, 0.01f) << c.cell;
        EXPECT_NEAR(Rig().transform().position().z, c.depth, 0.01f) << c.cell;
    }
}

// The values are indexes into the cases table of the test, so a new row there needs a new value
// here.
INSTANTIATE_TEST_SUITE_P(NormalAndLookDown, CameraViews, ::testing::Values(0, 1));

TEST_F(CameraZoneAndBackgroundTest, TheRigEasesTowardsTheBallAndStopsFollowingBelowHeightFive) {
    database->levels.push_back(MakeLevel(Repeat(60)));
    Boot();
    engine::Transform& ball = Ball().BallTransform();
    // The ball at 10 plus the normal view's offset of 2 gives a target of 12. A step of 0.1
    // seconds closes half of the gap of 8, so the rig goes from 20 to 16.
    Rig().transform().setPosition({0, 20, -9});
    ball.setPosition({0, 10, -1});
    App().step(0.1);
    // A fifth of a second times 5 a second: half of the way to 12.
    EXPECT_NEAR(Rig().transform().position().y, 16.0f, 1e-3);
    // With the ball at 1 the target would be 3, so a rig that still followed would sink below 5
    // during the ten steps.
    Rig().transform().setPosition({0, 5, -9});
    ball.setPosition({0, 1, -1});
    for (int i = 0; i < 10; ++i) App().step();
    EXPECT_FLOAT_EQ(Rig().transform().position().y, 5.0f);
}

TEST_F(CameraZoneAndBackgroundTest, TheGradientRunsFromTheFirstColourAtTheBottomToTheSecondAtTheTop) {
    database->levels.push_back(MakeLevel(Repeat(10)));
    Boot();
    auto* background = engine::SceneObject::findObjectOfType<GradientBackground>();
    ASSERT_NE(background, nullptr);
    background->SetColor(engine::Color::black(), engine::Color::white());
    auto& texture = *background->backgroundTexture;
    EXPECT_EQ(texture.width(), 1);
    // Nine rows run from 0 at the bottom to 8 at the top, which makes row 4 the exact middle. Its
    // tolerance of 0.003 leaves room for rounding to 8 bits, where the nearest values are 127/255
    // and 128/255.
    EXPECT_EQ(texture.height(), 9);
    // Clamping keeps bilinear filtering from blending the top row into the bottom one at the
    // edges.
    EXPECT_EQ(texture.wrapMode(), engine::TextureWrapMode::Clamp);
    EXPECT_EQ(texture.filterMode(), engine::FilterMode::Bilinear);
    EXPECT_EQ(texture.getPixel32(0, 0), engine::Color32::from(engine::Color::black()));
    EXPECT_EQ(texture.getPixel32(0, 8), engine::Color32::from(engine::Color::white()));
    // Mid grey in the middle pixel.
    EXPECT_NEAR(texture.getPixel(0, 4).r, 0.5f, 0.003f);
    EXPECT_EQ(background->backgroundImage->texture(), background->backgroundTexture);
}

TEST_F(CameraZoneAndBackgroundTest, ALevelPaintsItsPresetIntoTheBackgroundAndTheCamera) {
    database->levels.push_back(MakeLevel(Repeat(10)));
    Boot();
    auto* background = engine::SceneObject::findObjectOfType<GradientBackground>();
    // The fixture's preset runs from black to white.
    EXPECT_EQ(background->backgroundTexture->getPixel32(0, 0), engine::Color32::from(engine::Color::black()));
    // The camera clears to the gradient's first colour, the one at the bottom.
    EXPECT_EQ(engine::Camera::main()->backgroundColor(), engine::Color::black());
    // A preset with a picture shows the picture instead.
    auto picture = engine::Texture::create(2, 2, "Sky");
    // The preset is edited in place after Boot has painted the level, so nothing changes until
    // SetLevelBackgroundColor is called again.
    database->levelColorPresets[0]->cameraBackgroundMode = CameraBackgroundMode::SetByTexture;
    database->levelColorPresets[0]->backgroundTexture = picture;
    Game().SetLevelBackgroundColor(database->GetLevel(0));
    EXPECT_EQ(background->backgroundImage->texture(), picture);
}

TEST_F(CameraZoneAndBackgroundTest, ThePressZoneWaitsHalfASecondThenStartsTheGame) {
    database->levels.push_back(MakeLevel(Repeat(10)));
    Boot();
    Press();
    App().step();
    EXPECT_FALSE(Game().IsGameStarted()) << "the first half second takes no press";
    // Lets go before the wait, so that the next Press is a new one and not the early one still
    // held.
    Release();
    WaitForZone();
    Press();
    App().step();
    EXPECT_TRUE(Game().IsGameStarted());
    EXPECT_TRUE(Ball().mouseDown);
    Release();
    App().step();
    EXPECT_FALSE(Ball().mouseDown);
    EXPECT_FALSE(Ball().isPointDown);
}

TEST_F(CameraZoneAndBackgroundTest, PopupsAndVideoOffersSwitchTheZoneOff) {
    database->levels.push_back(MakeLevel(Repeat(10)));
    Boot();
    WaitForZone();
    auto* zone = engine::SceneObject::findObjectOfType<MouseDownZone>();
    struct Case {
        std::function<void()> open, close;
    };
    // Each pair holds the event that blocks the zone and the one that frees it again.
    const Case cases[] = {
        {[] { Larkspan::EventCenter::PostEvent<OnPopupShowEvent>(); }, [] { Larkspan::EventCenter::PostEvent<OnPopupCloseEvent>(); }},
        {[] { Larkspan::EventCenter::PostEvent<OnRvGameRequestEvent>(); },
         [] { Larkspan::EventCenter::PostEvent<OnRvGameRVCloseEvent>(); }},
    };
    for (const Case& c : cases) {
        c.open();
        // No frame runs between the event and this check, so the handler must act during
        // PostEvent.
        EXPECT_FALSE(zone->interactable);
        Press();
        App().step();
        EXPECT_FALSE(Game().IsGameStarted());
        // The release is stepped through while the zone is still off, so no held press is left
        // over when it opens again.
        Release();
        App().step();
        c.close();
        EXPECT_TRUE(zone->interactable);
    }
    // The same press that was ignored twice now starts the game, so it was the closed zone that
    // held it back.
    Press();
    App().step();
    EXPECT_TRUE(Game().IsGameStarted());
}

TEST_F(CameraZoneAndBackgroundTest, APressBeforeTheRingsExistRebuildsThemAndIsDropped) {
    database->levels.push_back(MakeLevel(Repeat(10)));
    Boot();
    WaitForZone();
    // Cleared after the zone's waiting time has passed, which leaves the missing rings as the only
    // reason to drop the press.
    Tower().ClearAllPlatform();
    Press();
    App().step();
    // The rings are back within the step that took the press, but that press is used up; starting
    // the game takes a release and a second one.
    EXPECT_TRUE(Game().ArePlatformsReady());
    EXPECT_FALSE(Game().IsGameStarted());
    Release();
    App().step();
    Press();
    App().step();
    EXPECT_TRUE(Game().IsGameStarted());
}
