/*
 * Checks how scene loads started through SceneLord exclude one another and what becomes of the
 * scenes already loaded. LoadScene and AddActiveScene hold a single slot, shown by CurrentLoad,
 * until the load completes; the AddScene calls leave it alone. Loads finish only as frames pass,
 * so the tests look at the state both before and after Frames. A separate test at the end covers
 * inspector attributes.
 */
#include "mantle/Objects/SceneLord.h"

#include <gtest/gtest.h>

#include "mantle/Attributes/InspectorAttributes.h"
#include "engine/scene/Scene.h"
#include "mantle/Objects/ActiveScene.h"
#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

class SceneLordTest : public Testing::RuntimeFixture {};

TEST_F(SceneLordTest, OneLoadAtATimeWarnsOnceForOthers) {
    const int other = engine::SceneRegistry::indexOf("Other");
    const int test = engine::SceneRegistry::indexOf("Test");
    SceneLord::LoadScene(other);
    EXPECT_EQ(SceneLord::CurrentLoad(), other);
    SceneLord::LoadScene(test);
    // Two refusals in a row give one warning, and asking again for the scene already loading gives
    // none.
    SceneLord::LoadScene(test);
    SceneLord::LoadScene(other);  // the running one: nothing at all
    EXPECT_EQ(capture->count("Already loading scene #" + std::to_string(other) + ", can't queue another one!"), 1);
    Frames(1);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "Other");
    EXPECT_EQ(SceneLord::CurrentLoad(), -1);
    // Further frames give a wrongly queued load the time to show itself.
    Frames(2);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "Other") << "the refused load never ran";
}

TEST_F(SceneLordTest, AddedScenesLoadBesideTheActiveOne) {
    struct Case {
        const char* what;
        void (*add)(int);
    };
    for (const Case& c : {Case{"AddScene", &SceneLord::AddScene}, Case{"AddSceneBuildOnly", &SceneLord::AddSceneBuildOnly}}) {
        // Starts each round again from "Test" alone; the scene added in the first round would
        // otherwise spoil the second round's count of two.
        engine::SceneManager::loadSceneAsync("Test");
        Frames(1);
        const engine::Scene test = engine::SceneManager::activeScene();
        c.add(engine::SceneRegistry::indexOf("Other"));
        EXPECT_EQ(SceneLord::CurrentLoad(), -1) << c.what << ": not a one-at-a-time load";
        Frames(1);
        const auto scenes = engine::SceneManager::loadedScenes();
        ASSERT_EQ(scenes.size(), 2u) << c.what;
        EXPECT_EQ(scenes[0], test) << c.what;
        EXPECT_EQ(scenes[1].name(), "Other") << c.what;
        EXPECT_EQ(engine::SceneManager::activeScene(), test) << c.what;
    }
}

TEST_F(SceneLordTest, AddActiveSceneActivatesTheLoadedSceneAndKeepsThePrevious) {
    const engine::Scene test = engine::SceneManager::activeScene();
    const int other = engine::SceneRegistry::indexOf("Other");
    SceneLord::AddActiveScene(other);
    EXPECT_EQ(SceneLord::CurrentLoad(), other);
    // Refused, because AddActiveScene occupies the same slot as LoadScene.
    SceneLord::LoadScene(engine::SceneRegistry::indexOf("Test"));
    EXPECT_EQ(capture->count("Already loading scene #" + std::to_string(other)), 1);
    Frames(1);
    EXPECT_EQ(SceneLord::CurrentLoad(), -1);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "Other");
    // Extra frames, so that a late unload of the previous scene would be noticed.
    Frames(2);
    EXPECT_TRUE(test.isLoaded()) << "the previous scene stays loaded";
    EXPECT_EQ(engine::SceneManager::sceneCount(), 2);
    ASSERT_NE(ActiveScene::Current(), nullptr);
    EXPECT_EQ(ActiveScene::Current()->sceneObject().scene().name(), "Other") << "the host moves with the active scene";
}

TEST_F(SceneLordTest, LoadSceneUnloadsOnlyThePreviouslyActiveScene) {
    SceneLord::AddScene(engine::SceneRegistry::indexOf("Test"));
    Frames(1);
    const auto before = engine::SceneManager::loadedScenes();
    // Two loaded scenes are needed to tell unloading the active one from unloading them all.
    ASSERT_EQ(before.size(), 2u);
    const engine::Scene previous = engine::SceneManager::activeScene();
    ActiveScene* host = ActiveScene::Current();
    ASSERT_NE(host, nullptr);
    // The handle turns false if the host is destroyed along with its old scene, which the raw
    // pointer could not tell.
    engine::Handle<ActiveScene> hostHandle(host);

    SceneLord::LoadScene(engine::SceneRegistry::indexOf("Other"));
    Frames(2);
    EXPECT_EQ(SceneLord::CurrentLoad(), -1);
    EXPECT_FALSE(previous.isLoaded());
    const auto after = engine::SceneManager::loadedScenes();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], before[1]) << "the added scene that was not active stays";
    EXPECT_EQ(after[1], engine::SceneManager::activeScene());
    EXPECT_EQ(after[1].name(), "Other");
    EXPECT_TRUE(hostHandle) << "the host moved into the new active scene before the old one went";

    // The count is one past the last valid index. No frame passes before the next check: a slot
    // left occupied would block later loads.
    SceneLord::LoadScene(engine::SceneRegistry::count());
    EXPECT_EQ(SceneLord::CurrentLoad(), -1) << "an unknown index fails at once and frees the lord";
    EXPECT_TRUE(capture->contains("couldn't be loaded"));
}

TEST(InspectorAttributes, AutoCreatePathsFollowAssetAssumptions) {
    EXPECT_EQ(AutoCreateAssetAttribute("Data/Config").Path.value_or("absent"), "Assets/Data/Config.asset");
    // True gives a path that is present but empty, and false gives none; the "absent" fallback
    // keeps the two apart.
    EXPECT_EQ(AutoCreateAssetAttribute(true).Path.value_or("absent"), "");
    EXPECT_FALSE(AutoCreateAssetAttribute(false).Path.has_value());
    FoldoutGroupAttribute group("Ads", true);
    EXPECT_EQ(group.GroupId, "Ads");
    EXPECT_TRUE(group.StartExpanded);
}

}  // namespace
}  // namespace Larkspan::Mantle
