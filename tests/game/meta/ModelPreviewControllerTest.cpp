/*
 * Checks the stage on which skins are previewed: a controller loads a skin's model by id, stands
 * it on a posed parent and has a camera draw it into a texture for the screens. The fixture
 * registers a template builder that counts its builds, lists three models and gives the controller
 * four skins, one of them without a model to load. Loads take frames, so tests call ChangeModel,
 * step the app until loading ends and then look at the stage, the asset reference counts and the
 * log. The last two tests leave the stage aside and run the idle animation scripts on bare
 * animators.
 */
#include "game/meta/ModelPreviewController.h"

#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/assets/TemplateRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/render/RenderModel.h"
#include "engine/ui/RawImage.h"
#include "engine/random/Random.h"
#include "framework/core/GlobalContext.h"
#include "game/core/AddressableLoadManager.h"
#include "game/meta/ProgressionManager.h"
#include "game/meta/StateMachineBehaviour/CharacterIdleBehaviour.h"
#include "game/meta/StateMachineBehaviour/ItemIdleBehaviour.h"
#include "tests/engine/support/ContentFixture.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/game/support/SkinFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

using game_testing::Skin;

// Builds per template name. A function-local static is created at its first use, so it does not
// depend on the start-up order of other globals, but it outlives a test and SetUp has to clear it.
std::map<std::string, int>& Builds() {
    static std::map<std::string, int> builds;
    return builds;
}

// A model template with a "Preview" switch on its animator (or none, for "Rock").
void BuildModel(engine::SceneObject& root) {
    ++Builds()[root.name()];
    // The animator goes on this child and not on the root, so a search of the root object alone
    // would miss it.
    engine::SceneObject* body = engine::SceneObject::create("Body", &root);
    if (root.name() == "Rock") return;
    auto controller = engine::AnimatorController::create(root.name());
    controller->addParameter("Preview", engine::AnimatorParameterType::Bool);
    controller->addState({.name = "Idle", .length = 1, .loop = true});
    body->addComponent<engine::Animator>()->setController(controller);
}

// Registers the builder while the program starts, before a test runs. The name must match the
// "builder" entries of the catalogue below.
const engine::TemplateRegistration kModel{"TestSkinModel", BuildModel};

bool Near(engine::Vector3 a, engine::Vector3 b) { return (a - b).magnitude() < 1e-4f; }
bool Near(engine::Quaternion a, engine::Quaternion b) {
    // A quaternion and its negative are the same rotation, so the absolute dot product is
    // compared; for unit quaternions it is 1 when they agree.
    return std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) > 1 - 1e-5f;
}

struct ModelPreview : engine::testing::ContentFixture {
    ProgressionManager* skins = nullptr;
    ModelPreviewController* preview = nullptr;
    // Away from the origin and turned, so a model left at the default pose would fail the
    // comparison.
    const engine::Vector3 stagePos{1, 2, 3};
    const engine::Quaternion stageTurn = engine::Quaternion::euler(0, 90, 0);

    void SetUp() override {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        Builds().clear();
        // "Missing" is left out on purpose: skin 3 below names it, which gives the tests a load
        // that cannot succeed.
        catalogue(R"("Orb": {"kind": "template", "builder": "TestSkinModel"},
                     "Cat": {"kind": "template", "builder": "TestSkinModel"},
                     "Rock": {"kind": "template", "builder": "TestSkinModel"})");
        Larkspan::GlobalContext::CreateGlobalContext();
        initialize();
        skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
        auto cat = Skin(2, "Cat");
        // Humanoid models keep the stage's own pose, while Orb and Rock get the raised and
        // straightened one.
        cat->progressionSetting->isHumanoidCharacter = true;
        game_testing::UseBuiltInSkins(*skins, {Skin(0, "Orb"), Skin(1, "Rock"), cat, Skin(3, "Missing")});
        preview = ModelPreviewController::Create();
        // Posed before the first step, because the pose recorded in that frame is the one humanoid
        // models return to.
        preview->previewParent->transform().setPosition(stagePos);
        preview->previewParent->transform().setRotation(stageTurn);
        app.step();  // the first frame records the stage
    }
    // Steps until loading ends, with a limit of 300, and then asks for a model. False therefore
    // means either that the load is still running or that it ended with nothing on the stage.
    bool Shown() {
        return app.runUntil([&] { return !preview->IsLoading(); }, 300) && preview->previewModel;
    }
    // Counts what hangs under the stage, so a leftover model is noticed even when previewModel
    // points to the new one.
    int Models() { return static_cast<int>(preview->previewParent->transform().childCount()); }
};

// The stage's camera draws its layer alone into the picture the screens show, while one shows it,
// and frames every model, raised or not, in the middle.
TEST_F(ModelPreview, TheStagesCameraDrawsTheModelIntoThePictureWhileAScreenShowsIt) {
    std::shared_ptr<engine::Texture> picture = preview->PreviewTexture();
    ASSERT_TRUE(picture && picture->isRenderTarget());
    engine::Camera* eye = preview->previewCamera.get();
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->targetTexture(), picture);
    EXPECT_FALSE(eye->isActiveAndEnabled()) << "no screen shows it yet";

    auto image = [](const char* name) {
        engine::SceneObject* o = engine::SceneObject::create(name);
        // The object stays inactive until both components are on it, so the preview image becomes
        // active with its RawImage already beside it.
        o->setActive(false);
        o->addComponent<engine::RawImage>();
        o->addComponent<ModelPreviewImage>();
        o->setActive(true);
        return o;
    };
    engine::SceneObject* store = image("StorePreview");
    engine::SceneObject* offer = image("OfferPreview");
    EXPECT_EQ(store->getComponent<engine::RawImage>()->texture(), picture);
    EXPECT_TRUE(eye->isActiveAndEnabled());
    // Two images show the picture at this point. The camera must go off with the last of them and
    // not with the first.
    store->setActive(false);
    EXPECT_TRUE(eye->isActiveAndEnabled()) << "another screen still shows it";
    offer->setActive(false);
    EXPECT_FALSE(eye->isActiveAndEnabled());
    store->setActive(true);

    for (int id : {0, 2}) {  // raised, then humanoid on the stage itself
        SCOPED_TRACE(id);
        preview->ChangeModel(id);
        ASSERT_TRUE(Shown());
        engine::SceneObject* model = preview->previewModel.get();
        EXPECT_TRUE(eye->cullingMask().contains(model->layer()));
        // Viewport coordinates run from 0 to 1 across the picture, and z is the distance in front
        // of the camera; a z above 0.5 keeps the model clear of the lens.
        const engine::Vector3 at = eye->worldToViewportPoint(model->transform().position(), eye->aspect());
        EXPECT_NEAR(at.x, 0.5f, 0.01f);
        EXPECT_NEAR(at.y, 0.4f, 0.05f) << "a little below the middle, room above for its jumps";
        EXPECT_GT(at.z, 0.5f);
    }
    engine::RenderFrame frame;
    engine::RenderModel::collect(frame);
    int drawnInto = 0;
    // The comparison adds 1 for each camera view that draws into the picture, so a total of 1 also
    // rules out a second camera doing the same work.
    for (const engine::CameraView& view : frame.cameras) drawnInto += view.target == picture;
    EXPECT_EQ(drawnInto, 1);
}

TEST_F(ModelPreview, TheSameSkinTwiceIsOneLoadAndOneModel) {
    preview->ChangeModel(0);
    ASSERT_TRUE(Shown());
    engine::SceneObject* shown = preview->previewModel.get();
    preview->ChangeModel(0);
    EXPECT_FALSE(preview->IsLoading()) << "no second load";
    app.runFrames(3);
    EXPECT_EQ(preview->previewModel.get(), shown);
    EXPECT_EQ(Models(), 1);
    // One build and one reference show that the second call neither made a hidden copy nor took
    // another hold on the asset.
    EXPECT_EQ(Builds()["Orb"], 1);
    EXPECT_EQ(engine::Assets::referenceCount("Orb"), 1);
    EXPECT_EQ(preview->modelKey, "Orb");
}

TEST_F(ModelPreview, TheStageIsPosedForHumanoidsAndRaisedForOtherModels) {
    struct Step {
        int id;
        engine::Vector3 position;
    };
    // Humanoid, other and humanoid again: the raise takes the height from 2 to 2.3, and the last
    // step shows that the stage comes back to the recorded pose instead of adding up offsets.
    const Step steps[] = {{2, stagePos}, {0, stagePos + engine::Vector3{0, 0.3f, 0}}, {2, stagePos}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.id);
        preview->ChangeModel(step.id);
        ASSERT_TRUE(Shown());
        engine::Transform& stage = preview->previewParent->transform();
        EXPECT_TRUE(Near(stage.position(), step.position));
        // A stage turned only about the vertical axis stands straight for other models.
        EXPECT_TRUE(Near(stage.rotation(), step.id == 2 ? stageTurn : engine::Quaternion::identity()));
        EXPECT_TRUE(Near(preview->previewModel->transform().position(), step.position)) << "the model stands on the stage";
    }
    EXPECT_EQ(Models(), 1);
}

TEST_F(ModelPreview, ATiltedStageTakesTheQuaternionsOwnXAndZAsDegrees) {
    const engine::Quaternion tilt = engine::Quaternion::euler(20, 30, 10);
    // Overwrites the recorded turn directly, since the fixture's own is about the vertical axis
    // only and has no x or z to show. The components of a unit quaternion lie between -1 and 1, so
    // the expected tilt is at most one degree about each axis.
    preview->originalParentRotation = tilt;
    preview->ChangeModel(0);
    ASSERT_TRUE(Shown());
    EXPECT_TRUE(Near(preview->previewParent->transform().localRotation(), engine::Quaternion::euler(tilt.x, 0, tilt.z)));
}

TEST_F(ModelPreview, AnUnknownSkinShowsTheFirstBuiltInSkin) {
    // Cat is shown first, so finding Orb afterwards proves that the unknown id 99 loaded the first
    // skin and did not just leave the stage as it was.
    preview->ChangeModel(2);
    ASSERT_TRUE(Shown());
    preview->ChangeModel(99);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(preview->modelKey, "Orb");
}

TEST_F(ModelPreview, TheModelsAnimatorIsSwitchedToPreview) {
    preview->ChangeModel(0);
    ASSERT_TRUE(Shown());
    auto* animator = preview->previewModel->getComponentInChildren<engine::Animator>(true);
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->getBool("Preview"));
}

// The game's ball may wear the skin on the stage: the stage's layer tells the two apart.
TEST_F(ModelPreview, AShownModelAndEveryPartOfItStandOnTheStagesLayer) {
    ASSERT_EQ(preview->previewParent->layer(), ModelPreviewController::STAGE_LAYER);
    preview->ChangeModel(0);
    ASSERT_TRUE(Shown());
    std::vector<const engine::SceneObject*> parts{preview->previewModel.get()};
    // The list grows while it is walked, which visits the model, its children and theirs in turn.
    // An index is used because push_back may move the elements and break an iterator.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i]->layer(), ModelPreviewController::STAGE_LAYER) << parts[i]->name();
        for (const engine::SceneObject* child : parts[i]->children()) parts.push_back(child);
    }
    EXPECT_EQ(parts.size(), 2u) << "the model and its body";
}

TEST_F(ModelPreview, AModelWithoutAnimatorStandsWithOneErrorPerLoad) {
    engine::LogCapture log;
    preview->ChangeModel(1);
    ASSERT_TRUE(Shown());
    // The same skin again starts no new load, so the count of one error must hold after this call
    // too.
    preview->ChangeModel(1);
    app.runFrames(2);
    EXPECT_EQ(log.count("No animator! skin id:1"), 1);
    EXPECT_EQ(Models(), 1);
}

TEST_F(ModelPreview, ANewSkinGivesBackThePreviousModel) {
    preview->ChangeModel(0);
    ASSERT_TRUE(Shown());
    preview->ChangeModel(2);
    ASSERT_TRUE(Shown());
    // One more frame lets the replaced model leave the stage before its children are counted.
    app.step();
    EXPECT_EQ(Models(), 1);
    // rfind from position 0 is a prefix test, so a name with something added after "Cat" passes.
    EXPECT_EQ(preview->previewModel->name().rfind("Cat", 0), 0u);
    EXPECT_EQ(engine::Assets::referenceCount("Orb"), 0);
    EXPECT_EQ(engine::Assets::referenceCount("Cat"), 1);
}

TEST_F(ModelPreview, ALoadOvertakenByAnotherSkinIsNeverShownAndGivenBack) {
    preview->ChangeModel(0);
    // The load of Orb must still be running here, otherwise the next call would replace a finished
    // model and the overtaking would not be tested.
    ASSERT_TRUE(preview->IsLoading());
    preview->ChangeModel(2);
    ASSERT_TRUE(Shown());
    // Ten extra frames give the overtaken load time to finish late; even then it must not put a
    // second model on the stage or keep its reference.
    app.runFrames(10);
    EXPECT_EQ(Models(), 1);
    EXPECT_EQ(preview->modelKey, "Cat");
    EXPECT_EQ(engine::Assets::referenceCount("Orb"), 0);
    EXPECT_EQ(AddressableLoadManager::Instance().SceneObjects().Find("Orb"), nullptr);
}

TEST_F(ModelPreview, AModelThatCannotBeHadLeavesTheStageEmptyAndIsNotAskedAgain) {
    engine::LogCapture log;
    // Skin 3 exists, so this is not the fallback for unknown ids: its model is what cannot be
    // loaded.
    preview->ChangeModel(3);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Models(), 0);
    EXPECT_EQ(AddressableLoadManager::Instance().SceneObjects().Find("Missing"), nullptr) << "released";
    preview->ChangeModel(3);
    EXPECT_FALSE(preview->IsLoading()) << "the same key is not tried again";
    // A failed load must not block the stage for the skins that follow.
    preview->ChangeModel(0);
    EXPECT_TRUE(Shown());
}

TEST_F(ModelPreview, OneControllerPerRunAndItsModelGoesWithIt) {
    EXPECT_EQ(ModelPreviewController::instance(), preview);
    // The duplicate is gone after the next step, so its pointer must not be used from there on.
    ModelPreviewController* second = ModelPreviewController::Create();
    (void)second;
    app.step();
    EXPECT_EQ(engine::SceneObject::findObjectsOfType<ModelPreviewController>().size(), 1u);
    EXPECT_EQ(ModelPreviewController::instance(), preview);
    preview->ChangeModel(0);
    ASSERT_TRUE(Shown());
    // Destroying the owner has to release the model as well, which the reference count of 0 shows
    // after the step.
    engine::Object::destroy(&preview->sceneObject());
    app.step();
    EXPECT_EQ(ModelPreviewController::instance(), nullptr);
    EXPECT_EQ(engine::Assets::referenceCount("Orb"), 0);
}

// -- Idle jumps ------------------------------------------------------------------------------------

TEST(ItemIdleBehaviourTest, AnIdlingItemJumpsEveryOneToThreeSecondsAmongTheDefaultStates) {
    engine::testing::TestApp app;
    // A fixed seed makes the drawn waits and jumps the same in every run.
    engine::Random::seed(24);
    auto controller = engine::AnimatorController::create("Item");
    controller->addState({.name = "Idle", .length = 1, .loop = true});
    const std::set<std::string> jumps{"Jump2", "Jump3", "Jump4", "Jump5"};
    for (const auto& jump : jumps) {
        // A jump lasts a quarter of a second and goes back to Idle when its clip has played once,
        // so the idle script gets its next turn.
        controller->addState({.name = jump, .length = 0.25f});
        controller->addTransition({.from = jump, .to = "Idle", .hasExitTime = true, .exitTime = 1});
    }
    controller->addStateScript("Idle", std::make_unique<ItemIdleBehaviour>());
    auto* animator = engine::SceneObject::create("Item")->addComponent<engine::Animator>();
    animator->setController(controller);
    auto* idle = animator->getStateScript<ItemIdleBehaviour>();

    std::set<std::string> chosen;
    std::vector<float> draws;
    float lastTimer = 0;
    bool jumpedAtOnce = false;
    // 5400 frames of a sixtieth of a second make 90 seconds of idling.
    for (int frame = 0; frame < 60 * 90; ++frame) {
        app.step(1.0 / 60);
        // The script may not be there before the animator has run, so it is looked up again after
        // the step.
        if (!idle) idle = animator->getStateScript<ItemIdleBehaviour>();
        ASSERT_NE(idle, nullptr);
        // The timer runs down between jumps, so a value above the last one marks a newly drawn
        // wait.
        if (idle->timer > lastTimer) draws.push_back(idle->timer);
        lastTimer = idle->timer;
        engine::AnimatorStateInfo next = animator->nextStateInfo();
        if (next.valid()) {
            chosen.insert(next.name());
            if (frame < 3) jumpedAtOnce = true;
        }
    }
    EXPECT_TRUE(jumpedAtOnce) << "the first update already jumps";
    // Even if each wait were the full 3 seconds and each jump added its 0.25, 90 seconds would
    // hold about 27 rounds, so more than 25 draws is a bound that luck cannot miss.
    ASSERT_GT(draws.size(), 25u);
    for (float t : draws) {
        EXPECT_GE(t, ItemIdleBehaviour::randomMinTime);
        EXPECT_LE(t, ItemIdleBehaviour::randomMaxTime);
    }
    // Equality asks for two things: each of the four jumps came up during the run, and no other
    // state did.
    EXPECT_EQ(chosen, jumps);
}

TEST(ItemIdleBehaviourTest, TheHumanoidIdleLeavesTheModelAlone) {
    engine::testing::TestApp app;
    auto controller = engine::AnimatorController::create("Character");
    controller->addState({.name = "Idle", .length = 1, .loop = true});
    // Jump2 is there to be chosen, so staying in Idle is the script's doing and not the lack of a
    // state to go to.
    controller->addState({.name = "Jump2", .length = 1});
    controller->addStateScript("Idle", std::make_unique<CharacterIdleBehaviour>());
    auto* animator = engine::SceneObject::create("Character")->addComponent<engine::Animator>();
    animator->setController(controller);
    // 600 frames are 10 seconds, more than three times the longest wait of the item script, so a
    // jump on that timing would have shown.
    for (int frame = 0; frame < 600; ++frame) {
        app.step(1.0 / 60);
        ASSERT_TRUE(animator->currentStateInfo().isName("Idle"));
        ASSERT_FALSE(animator->isInTransition());
    }
}

}  // namespace
