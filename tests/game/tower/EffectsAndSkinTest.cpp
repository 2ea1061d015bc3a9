/*
 * Checks what the player sees and hears around the ball: shatter and hit bursts, the worn skin's
 * model with its trail and combo effects, the death burst, sounds, and the extra camera that draws
 * the ball. Posted events, direct calls and stepped frames drive the scene, and results are read
 * from the effect pools, the audio output's record and a collected RenderFrame. A skin asked for
 * with ChangeModel is still loading until a frame has run, so tests step before they look at the
 * model. Template reference counts show whether replaced content was let go.
 */
#include "tests/game/tower/support/TowerFixture.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderModel.h"
#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/meta/ProgressionSetting.h"
#include "game/template/AudioController.h"
#include "game/tower/EffectTriggers.h"
#include "game/tower/ParticleDisabler.h"
#include "game/tower/PlayerHitParticle.h"
#include "game/tower/PlayerModelController.h"
#include "game/tower/ShatterEffectControl.h"
#include "game/tower/SkinModelCamera.h"

#include <algorithm>
#include <optional>

using namespace tower_testing;

// SetUp adds a level but leaves Boot to the tests, because some of them must first change the
// level, the low-end decision or the popup flag.
struct EffectsAndSkinTest : TowerFixture {
    void SetUp() override { database->levels.push_back(MakeLevel(Repeat(40))); }
    ShatterEffectControl& Shatter() { return *engine::SceneObject::findObjectOfType<ShatterEffectControl>(); }
    PlayerModelController& Model() { return *PlayerModelController::Instance; }
};

TEST_F(EffectsAndSkinTest, EveryBreakPlaysAShatterBurstInTheRingsColour) {
    Boot();
    App().step();
    // As many copies as the bursts that can play at once: one a fall time for a burst's length.
    ASSERT_EQ(Shatter().initPoolSize, 13);
    ASSERT_EQ(Shatter().shatterParticles.size(), 13u);
    // The ring is held on to because CurrentPlatform may give another ring after the break, while
    // the colour below has to be the broken ring's.
    Platform& ring = *Tower().CurrentPlatform();
    Tower().DestructPlatform(&ring);
    int playing = 0;
    // The pool holds its 13 copies whether they play or not, so the playing ones are counted; a
    // true adds 1.
    for (auto& p : Shatter().shatterParticles) playing += p->isPlaying();
    EXPECT_EQ(playing, 1);
    EXPECT_EQ(Shatter().ringShatterMaterial->getColor("_EmissionColor"), ring._platformColor);
}

TEST_F(EffectsAndSkinTest, BreakingFasterThanABurstLastsAddsCopiesThatStayForReuse) {
    Boot();
    App().step();
    const std::size_t copies = static_cast<std::size_t>(Shatter().initPoolSize);
    // Fifteen breaks with no frame between them: no burst gets time to end, so the 13 copies are
    // all busy and two more have to be made.
    for (std::size_t i = 0; i < copies + 2; ++i) Tower().DestructPlatform(Tower().CurrentPlatform());
    EXPECT_EQ(Shatter().shatterParticles.size(), copies + 2);
    // Sixty frames let the bursts run out. The next break then finds a stopped copy, and the pool
    // stays at 15.
    for (int i = 0; i < 60; ++i) App().step();
    Tower().DestructPlatform(Tower().CurrentPlatform());
    EXPECT_EQ(Shatter().shatterParticles.size(), copies + 2) << "a stopped copy is reused";
}

TEST_F(EffectsAndSkinTest, OnALowEndDeviceNoBurstPlaysAndATouchDownIsSilent) {
    // Set before Boot, so that the scene is set up under the low-end decision and the shatter pool
    // stays empty.
    AdsManager::SetLEDDecision(true);
    Boot();
    App().step();
    EXPECT_TRUE(Shatter().shatterParticles.empty());
    // Drops whatever was recorded while the scene started, so the empty list below speaks of the
    // touch-down alone.
    engine::Audio::nullOutput()->clear();
    Larkspan::EventCenter::PostEvent<OnModelHitGround>();
    EXPECT_TRUE(engine::Audio::nullOutput()->played().empty());
}

TEST_F(EffectsAndSkinTest, ATouchDownPlaysTheHitBurstUnderTheHeadRingAndItsSound) {
    Boot();
    App().step();
    auto* hit = engine::SceneObject::findObjectOfType<PlayerHitParticle>();
    engine::Audio::nullOutput()->clear();
    Larkspan::EventCenter::PostEvent<OnModelHitGround>();
    ASSERT_NE(hit->hitParticlePool, nullptr);
    int active = 0;
    // Unused copies stay in the pool inactive, so the active ones are those placed by this
    // touch-down. They hang under the current ring.
    for (auto& copy : hit->hitParticlePool->PooledObjects())
        if (copy->activeSelf()) {
            ++active;
            EXPECT_EQ(copy->parent(), &Tower().CurrentPlatform()->sceneObject());
        }
    EXPECT_EQ(active, 1);
    const auto& events = engine::Audio::nullOutput()->events();
    // An ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().clip->name(), "PlayerHit");
    EXPECT_NEAR(events.back().volume, 0.5f, 1e-4);
    // A break gathers the copies back.
    Tower().DestructPlatform(Tower().CurrentPlatform());
    // The event carries a null ring here, so its listeners have to manage without one.
    Larkspan::EventCenter::PostEvent(OnPlayerDestructPlatform(nullptr));
    for (auto& copy : hit->hitParticlePool->PooledObjects()) EXPECT_FALSE(copy->activeSelf());
}

// The worn model's own bounce, not a posted event: its landing reaches the hit burst.
TEST_F(EffectsAndSkinTest, TheBallModelsBounceTouchesDownWithTheHitBurstAndItsSound) {
    Boot();
    const ProgressionSetting skin = SkinRecord(0, TowerContent::DEFAULT_SKIN, TowerContent::DEFAULT_TRAIL, TowerContent::DEFAULT_COMBO);
    // ChangeModel takes the record by address, so the record is a local that outlives the loading,
    // which ends in the next step.
    Model().ChangeModel(&skin);
    App().step();
    ASSERT_TRUE(Model().modelAnimator);
    auto* hit = engine::SceneObject::findObjectOfType<PlayerHitParticle>();
    ASSERT_NE(hit->hitParticlePool, nullptr);
    auto active = [&] {
        int n = 0;
        for (auto& copy : hit->hitParticlePool->PooledObjects()) n += copy->activeSelf();
        return n;
    };
    engine::Audio::nullOutput()->clear();
    int touchDowns = 0;
    // One second in frames of 1/60 s. Stopping at the first frame with an active copy keeps the
    // landing's sound close to the end of the record, where it is checked below.
    for (int frame = 0; frame < 60 && touchDowns == 0; ++frame) {
        App().step(1.0 / 60);
        touchDowns = active();
    }
    EXPECT_EQ(touchDowns, 1) << "the released ball's model bounces on its ring within a second";
    const auto& events = engine::Audio::nullOutput()->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().clip->name(), "PlayerHit");
}

// Between presses the worn ball hops on its ring as the player sees it (the drawn ball, not the
// ball logic, which rests): up off the ring and back, touching down as the hit burst plays.
TEST_F(EffectsAndSkinTest, TheReleasedBallRisesOffItsRingAndComesBackAsItsBurstPlays) {
    Boot();
    const ProgressionSetting skin = SkinRecord(0, TowerContent::DEFAULT_SKIN, TowerContent::DEFAULT_TRAIL, TowerContent::DEFAULT_COMBO);
    Model().ChangeModel(&skin);
    App().step();
    auto* hit = engine::SceneObject::findObjectOfType<PlayerHitParticle>();
    ASSERT_NE(hit->hitParticlePool, nullptr);
    // Reads the height from the collected draw list, not from a transform, so it includes the hop
    // that the animation adds. The result is empty when no mesh named "Ball" is drawn.
    auto drawnHeight = [] {
        engine::RenderFrame frame;
        engine::RenderModel::collect(frame);
        for (const engine::MeshDraw& d : frame.meshes)
            if (d.mesh && d.mesh->name() == "Ball") return std::optional<float>(d.position.y);
        return std::optional<float>();
    };
    // The ball logic's own height is the zero line: the hop is measured as the drawn height minus
    // this.
    const float rest = Ball().BallTransform().position().y;
    // Both extremes start far outside the possible range, so the first frame replaces them.
    float highest = -1e9f, lowest = 1e9f;
    std::optional<float> atTouchDown;
    for (int frame = 0; frame < 90; ++frame) {
        App().step(1.0 / 60);
        const std::optional<float> y = drawnHeight();
        ASSERT_TRUE(y) << "the ball is drawn";
        highest = std::max(highest, *y - rest);
        lowest = std::min(lowest, *y - rest);
        bool landed = false;
        for (auto& copy : hit->hitParticlePool->PooledObjects()) landed |= copy->activeSelf();
        // Keeps the first landing alone. A hit copy can still be active in later frames, when the
        // ball is on its way up again.
        if (landed && !atTouchDown) atTouchDown = *y - rest;
    }
    EXPECT_NEAR(Ball().BallTransform().position().y, rest, 1e-5) << "the ball itself stays on its ring";
    EXPECT_GT(highest, 0.08f) << "up by more than half the ball's size";
    EXPECT_LT(lowest, 0.02f) << "and down on the ring again";
    EXPECT_GE(lowest, -1e-4f) << "never into the ring";
    ASSERT_TRUE(atTouchDown) << "a touch-down in a second and a half";
    EXPECT_LT(*atTouchDown, 0.03f) << "the burst plays where the ball meets the ring";
    // A press drops it at once: the hop ends on the ring.
    Ball().MouseDown();
    App().step(1.0 / 60);
    Ball().MouseUp();
    EXPECT_LT(*drawnHeight() - Ball().BallTransform().position().y, 0.03f);
}

// A loss gives the player something to see: the ball's model goes and a burst of its colour
// plays where it was, drawn over the tower and inside the picture, until it has died out.
TEST_F(EffectsAndSkinTest, ALossBurstsTheBallIntoACloudOverTheTowerWhereItWas) {
    // Overwrites the level from SetUp, leaving a two-ring level in which a held press soon ends in
    // a loss.
    database->levels.front() = MakeLevel({"000000000000", "111111111111"});
    Boot();
    const ProgressionSetting skin = SkinRecord(0, TowerContent::DEFAULT_SKIN, TowerContent::DEFAULT_TRAIL, TowerContent::DEFAULT_COMBO);
    Model().ChangeModel(&skin);
    WaitForZone();
    // Taken before the press, since the loss hides the model and the burst must be compared with
    // the place where the ball was.
    const engine::Vector3 at = Model().transform().position();
    Press();
    ASSERT_TRUE(RunUntil([&] { return !Ball().isEnabled; }, 60)) << "the press on the dark ring loses";
    Release();
    engine::ParticleSystem* death = Model().deathParticle.get();
    ASSERT_NE(death, nullptr) << "the skin model has a death effect";
    EXPECT_TRUE(death->isPlaying());
    EXPECT_FALSE(Model().model->activeSelf()) << "the model is hidden";
    // Gives back an empty draw, with a null system, when the burst is not in the frame. The check
    // after the burst has died out relies on that.
    auto shown = [&] {
        engine::RenderFrame frame;
        engine::RenderModel::collect(frame);
        for (const engine::ParticleDraw& p : frame.particles)
            if (p.system == death) return p;
        return engine::ParticleDraw{};
    };
    App().step();
    const engine::ParticleDraw burst = shown();
    ASSERT_EQ(burst.system, death) << "the burst is in the frame";
    EXPECT_GE(burst.count, 20);
    EXPECT_LT(engine::Vector3::distance(burst.position, at), 0.3f) << "where the ball was";
    EXPECT_GT(burst.color.r, 0.5f) << "in the ball's colour";
    EXPECT_GT(burst.color.a, 0.5f);
    // Drawn by the skin camera, after the main camera, and inside its picture.
    engine::Camera* main = engine::Camera::main();
    auto* skinCamera = engine::SceneObject::findObjectOfType<SkinModelCamera>()->skinCamera.get();
    ASSERT_TRUE(main && skinCamera);
    // The two masks split the layers: the burst's layer is in the skin camera's and not in the
    // main camera's, so the two cameras do not both draw it.
    EXPECT_TRUE(skinCamera->cullingMask().contains(burst.layer));
    EXPECT_FALSE(main->cullingMask().contains(burst.layer));
    // The second argument is the width-to-height ratio of an upright screen, 1080 / 1920 = 0.5625.
    // In the result, x and y run from 0 to 1 across the picture and a positive z is in front of
    // the camera. The bounds keep the burst a tenth of the picture away from its edges.
    const engine::Vector3 view = skinCamera->worldToViewportPoint(burst.position, 1080.0f / 1920.0f);
    EXPECT_GT(view.z, 0);
    EXPECT_TRUE(view.x > 0.1f && view.x < 0.9f && view.y > 0.1f && view.y < 0.9f) << view.x << ", " << view.y;
    // It lasts about a second, then nothing is left of it.
    Frames(30);
    EXPECT_GT(shown().count, 0) << "half a second on";
    // Together with the 30 frames before, this makes 75 frames, about 1.25 s, which is past the
    // end of the burst.
    Frames(45);
    EXPECT_EQ(shown().system, nullptr);
    EXPECT_FALSE(death->isPlaying());
}

TEST_F(EffectsAndSkinTest, AParticleObjectDeactivatesItselfOnceItsParticlesHaveDied) {
    Boot();
    engine::SceneObject* object = engine::SceneObject::create("Burst");
    auto* system = object->addComponent<engine::ParticleSystem>();
    // One burst of five at time 0 and no steady rate: emission ends with the 0.2 s duration, but
    // the particles live until 0.3 s.
    system->setSettings({.duration = 0.2f, .startLifetime = 0.3f, .rateOverTime = 0.0f, .bursts = {{0.0f, 5}}});
    system->play();
    object->addComponent<ParticleDisabler>();
    // Particles live 0.3 s; the check comes every 0.1 s.
    for (int i = 0; i < 12; ++i) App().step(0.02);
    // 12 * 0.02 = 0.24 s: the duration is over but particles are alive, so deactivating on
    // duration alone would fail here.
    EXPECT_TRUE(object->activeSelf());
    // Brings the total to 25 * 0.02 = 0.5 s, beyond the 0.3 s lifetime plus one 0.1 s check
    // interval.
    for (int i = 0; i < 13; ++i) App().step(0.02);
    EXPECT_FALSE(object->activeSelf());
}

TEST_F(EffectsAndSkinTest, TheSoundTriggerPlaysOnlyAtFullSoundVolume) {
    Boot();
    engine::SceneObject* object = engine::SceneObject::create("Triggers");
    auto* source = object->addComponent<engine::AudioSource>();
    source->setClip(engine::AudioClip::tone("Blip", 440, 0.5f));
    auto* trigger = object->addComponent<Sfx_Trigger>();
    trigger->audioSources = {source};
    // Half volume does not make the sound quieter, it keeps the trigger from playing at all.
    Orchard::AudioController::SetSoundVolume(0.5f);
    trigger->playSFX(0);
    EXPECT_FALSE(source->isPlaying());
    Orchard::AudioController::SetSoundVolume(1.0f);
    trigger->playSFX(0);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(EffectsAndSkinTest, ChangingTheSkinLoadsItsModelAndEffectsAndOnlyWhatChanged) {
    Boot();
    PlayerModelController& model = Model();
    const ProgressionSetting first = SkinRecord(0, TowerContent::DEFAULT_SKIN, TowerContent::DEFAULT_TRAIL, TowerContent::DEFAULT_COMBO);
    model.ChangeModel(&first);
    // Loading is visible between the call and the next frame, so a caller must not expect the new
    // model straight away.
    EXPECT_TRUE(model.IsLoading());
    App().step();
    EXPECT_FALSE(model.IsLoading());
    ASSERT_TRUE(model.model);
    EXPECT_TRUE(model.modelAnimator);
    EXPECT_TRUE(model.trailParticle);
    EXPECT_TRUE(model.comboParticle);
    // One reference, held for the worn skin; it is the baseline for the counts further down.
    EXPECT_EQ(TowerContent::Instance().TemplateReferences(TowerContent::DEFAULT_SKIN), 1);
    // The very record worn already: nothing loads.
    model.ChangeModel(&first);
    EXPECT_FALSE(model.IsLoading());
    // Another skin sharing the trail reloads the model and the combo effect only.
    engine::ParticleSystem* trail = model.trailParticle.get();
    engine::ParticleSystem* combo = model.comboParticle.get();
    engine::SceneObject* shown = model.model.get();
    // The skin key is the same as before, but the record is another one. The model is still
    // replaced, so an equal skin key does not spare it; the trail with its equal key is kept.
    const ProgressionSetting second = SkinRecord(1, TowerContent::DEFAULT_SKIN, TowerContent::DEFAULT_TRAIL, TowerContent::RING_SHATTER);
    model.ChangeModel(&second);
    // Checked before a frame runs, while a trail that was being reloaded would still show as
    // loading.
    EXPECT_FALSE(model.isLoadingTrailParticle);
    App().step();
    EXPECT_FALSE(model.IsLoading());
    EXPECT_EQ(model.trailParticle.get(), trail);
    EXPECT_NE(model.comboParticle.get(), combo);
    EXPECT_TRUE(model.model);
    EXPECT_NE(model.model.get(), shown);
    // The old combo effect gave its only reference back when it was replaced. Without that, each
    // change of skin would keep one more template in use.
    EXPECT_EQ(TowerContent::Instance().TemplateReferences(TowerContent::DEFAULT_COMBO), 0);
    EXPECT_EQ(TowerContent::Instance().TemplateReferences(TowerContent::RING_SHATTER), 2) << "the shatter effect's and the skin's";
}

TEST_F(EffectsAndSkinTest, ASkinThatDoesNotLoadLeavesNoModelAndReleasesItsKey) {
    Boot();
    // Opened before ChangeModel, so that the message about the missing skin is caught whenever it
    // is written.
    engine::LogCapture log;
    const ProgressionSetting missing = SkinRecord(3, "NoSuchSkin", TowerContent::DEFAULT_TRAIL, TowerContent::DEFAULT_COMBO);
    Model().ChangeModel(&missing);
    App().step();
    EXPECT_FALSE(Model().IsLoading());
    EXPECT_FALSE(Model().model);
    // A failed load has to give its reference back too, just like a model that was worn and
    // replaced.
    EXPECT_EQ(TowerContent::Instance().TemplateReferences("NoSuchSkin"), 0);
    EXPECT_TRUE(log.contains("NoSuchSkin"));
}

TEST_F(EffectsAndSkinTest, TheModelSurvivesTheSceneReloadAndItsAnimatorFollowsTheTower) {
    Boot();
    const ProgressionSetting skin = SkinRecord(0, TowerContent::DEFAULT_SKIN, TowerContent::DEFAULT_TRAIL, TowerContent::DEFAULT_COMBO);
    Model().ChangeModel(&skin);
    App().step();
    engine::SceneObject* shown = Model().model.get();
    EXPECT_TRUE(Model().modelAnimator->enabled());
    // The reload brings a new tower and ball, while the model must remain the same object, with no
    // second ChangeModel.
    Reload();
    EXPECT_EQ(Model().model.get(), shown);
    EXPECT_TRUE(Model().modelAnimator->enabled()) << "the new tower's set-up enabled it again";
    // The ball moves the model: its first frame put it at the ball.
    EXPECT_EQ(&Ball().BallTransform(), &Model().transform());
    EXPECT_NEAR(Model().transform().position().z, TowerContent::BALL_Z, 1e-4);
}

TEST_F(EffectsAndSkinTest, TheSkinCameraGoesBehindWhilePopupsGamesOrWarningsShow) {
    Boot();
    auto* skin = engine::SceneObject::findObjectOfType<SkinModelCamera>();
    App().step();
    // Depth 1 puts the camera in front of the screens and -1 puts it behind them.
    EXPECT_EQ(skin->skinCamera->depth(), 1);
    using Larkspan::EventCenter;
    EventCenter::PostEvent<OnGameStartEvent>();
    EXPECT_EQ(skin->skinCamera->depth(), -1);
    // A popup that opens and closes during a game. Its closing alone must not bring the camera
    // forward, because the running game is a reason of its own to stay behind.
    EventCenter::PostEvent<OnPopupShowEvent>();
    EventCenter::PostEvent<OnPopupCloseEvent>();
    EXPECT_EQ(skin->skinCamera->depth(), -1) << "the game still runs";
    EventCenter::PostEvent<OnGameEndEvent>();
    EXPECT_EQ(skin->skinCamera->depth(), 1);
    EventCenter::PostEvent<OnShowWarning>();
    EXPECT_EQ(skin->skinCamera->depth(), -1);
    EventCenter::PostEvent<OnCloseWarning>();
    EXPECT_EQ(skin->skinCamera->depth(), 1);
}

// The ball and its effects stand on the skin model's layer, which the skin camera alone draws,
// from the main camera's place and after it whether in front of the screens or behind them: the
// tower never covers the ball.
TEST_F(EffectsAndSkinTest, TheSkinCameraDrawsTheBallAfterTheTowerFromTheMainCamerasView) {
    Boot();
    const ProgressionSetting skin = SkinRecord(0, TowerContent::DEFAULT_SKIN, TowerContent::DEFAULT_TRAIL, TowerContent::DEFAULT_COMBO);
    Model().ChangeModel(&skin);
    App().step();
    engine::Camera* main = engine::Camera::main();
    auto* skinCamera = engine::SceneObject::findObjectOfType<SkinModelCamera>()->skinCamera.get();
    ASSERT_TRUE(main && skinCamera);
    // The model, the trail and the combo effect are separate objects, so the layer is checked on
    // each of the three.
    for (engine::SceneObject* shown : {Model().model.get(), &Model().trailParticle->sceneObject(), &Model().comboParticle->sceneObject()}) {
        EXPECT_EQ(shown->layer(), PlayerModelController::MODEL_LAYER) << shown->name();
        EXPECT_TRUE(skinCamera->cullingMask().contains(shown->layer()));
        EXPECT_FALSE(main->cullingMask().contains(shown->layer()));
    }
    // Clearing depth alone keeps the picture already drawn, and the ball is then not tested
    // against the tower's depth.
    EXPECT_EQ(skinCamera->clearFlags(), engine::CameraClearFlags::Depth);
    for (bool started : {false, true}) {
        if (started) Larkspan::EventCenter::PostEvent<OnGameStartEvent>();
        const std::vector<engine::Camera*> order = engine::Camera::allCameras();
        // Turns a camera into its place in the list. The smaller place is drawn first.
        const auto at = [&](engine::Camera* c) { return std::find(order.begin(), order.end(), c) - order.begin(); };
        // With a game started the skin camera's depth is -1, so this also requires the main camera
        // to be ordered before that.
        EXPECT_LT(at(main), at(skinCamera)) << (started ? "in a game" : "on the menu");
    }
    Frames(30);
    EXPECT_LT(engine::Vector3::distance(skinCamera->transform().position(), main->transform().position()), 1e-4f);
    EXPECT_EQ(skinCamera->transform().rotation(), main->transform().rotation());
    EXPECT_EQ(skinCamera->fieldOfView(), main->fieldOfView());
}

TEST_F(EffectsAndSkinTest, WithAPopupAtStartTheNextSkinCameraStartsBehindAndLaterOnesInFront) {
    // The flag is static and must be set before Boot, which creates the camera that reads it. That
    // camera clears it again, so it works for one start.
    SkinModelCamera::IsShowingPopupAtStart = true;
    Boot();
    auto* skin = engine::SceneObject::findObjectOfType<SkinModelCamera>();
    EXPECT_EQ(skin->skinCamera->depth(), -1);
    EXPECT_FALSE(SkinModelCamera::IsShowingPopupAtStart);
    // The flag is down by now, so the camera of the reloaded scene takes its normal place in
    // front.
    Reload();
    skin = engine::SceneObject::findObjectOfType<SkinModelCamera>();
    EXPECT_EQ(skin->skinCamera->depth(), 1);
}
