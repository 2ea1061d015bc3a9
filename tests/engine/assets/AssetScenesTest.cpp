/*
 * Loads scenes by catalogue key: the key leads to a builder registered in code, dependencies are
 * fetched first, and the handle then owns the loaded scene. Each builder notes its run in a shared
 * journal, so the tests can check which builders ran and in what order. Loading in the default
 * mode replaces what was there, while an additive scene lives until its handle is released.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/scene/Scene.h"
#include "tests/engine/support/ContentFixture.h"

namespace engine {
namespace {

// Builders outlive a test (they are code), so they note into a journal of their own.
std::vector<std::string>& journal() {
    static std::vector<std::string> built;
    return built;
}

struct AssetScenesTest : testing::ContentFixture {
    std::vector<std::string>& built = journal();

    void SetUp() override {
        // The journal is static and outlives each fixture, so it would otherwise still hold
        // entries from the previous test.
        built.clear();
        SceneRegistry::add("AssetsBoot", [] { journal().push_back("Boot"); SceneObject::create("Loader"); });
        SceneRegistry::add("Init", [] { journal().push_back("Init"); SceneObject::create("SceneLoader"); });
        SceneRegistry::add("GameScene", [] { journal().push_back("Game"); SceneObject::create("GameController"); });
        // This one creates no objects, as its test only counts scenes.
        SceneRegistry::add("Overlay", [] { journal().push_back("Overlay"); });
        const std::string bundle = remote("Levels", "bundle", "levels.bundle", std::string(300, 'l'));
        // Init and Overlay name no builder and use their key as the builder's name. Game names
        // GameScene, which shows that key and builder may differ.
        catalogue(bundle + R"(,
            "Init": {"kind": "scene"},
            "Game": {"kind": "scene", "builder": "GameScene", "dependencies": ["Levels"]},
            "Overlay": {"kind": "scene"},
            "Unbuilt": {"kind": "scene", "builder": "NoSuchBuilder"},
            "Intro": {"kind": "text", "file": "intro.txt"})");
        write("intro.txt", "hi");
        // Booting runs the first builder, so Boot heads the journal in every test here.
        app.boot("AssetsBoot");
        initialize();
    }
};

TEST_F(AssetScenesTest, ASceneLoadsByKeyThroughItsBuilderReplacingEveryScene) {
    auto init = Assets::loadScene("Init");
    ASSERT_TRUE(wait(init));
    ASSERT_TRUE(init.succeeded()) << init.error();
    EXPECT_EQ(init.result().name(), "Init");
    EXPECT_EQ(SceneManager::activeScene(), init.result()) << "active once loaded";
    EXPECT_EQ(SceneObject::find("Loader"), nullptr) << "the boot scene is gone";
    EXPECT_NE(SceneObject::find("SceneLoader"), nullptr);

    auto game = Assets::loadScene("Game");
    ASSERT_TRUE(wait(game));
    ASSERT_TRUE(game.succeeded()) << game.error();
    // The scene carries its builder's name, not the key Game it was loaded by.
    EXPECT_EQ(game.result().name(), "GameScene");
    EXPECT_EQ(served("levels.bundle"), 1u) << "its dependency came first";
    EXPECT_FALSE(init.valid()) << "the replaced scene's handle went with it";
    // The order shows that each builder ran once, and only when its scene was asked for.
    EXPECT_EQ(built, (std::vector<std::string>{"Boot", "Init", "Game"}));
}

TEST_F(AssetScenesTest, ReleasingTheHandleOfALoadedSceneUnloadsIt) {
    auto init = Assets::loadScene("Init");
    ASSERT_TRUE(wait(init));
    // Additive mode keeps Init loaded, so the count goes to 2 and the release can be shown to
    // affect one scene only.
    auto overlay = Assets::loadScene("Overlay", LoadSceneMode::Additive);
    ASSERT_TRUE(wait(overlay));
    ASSERT_TRUE(overlay.succeeded()) << overlay.error();
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    // The scene value is copied out first, because the handle gives no result after its release.
    const Scene scene = overlay.result();
    overlay.release();
    // The unload is checked after a frame has run, not straight after the release.
    app.step();
    EXPECT_FALSE(scene.isLoaded());
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_TRUE(init.valid()) << "the other scene stays";
}

TEST_F(AssetScenesTest, AKeyWithoutASceneOrBuilderGivesAFailedHandleAndTheScenesStay) {
    LogCapture log;
    struct Case {
        const char* key;
        const char* error;
    };
    // The cases fail at successive steps: no such key, a key of another kind, and a scene entry
    // whose builder is not registered.
    const Case cases[] = {
        {"Nowhere", "no asset has the key \"Nowhere\""},
        {"Intro", "\"Intro\" is a text asset, not a scene"},
        {"Unbuilt", "no scene builder \"NoSuchBuilder\" is registered for \"Unbuilt\""},
    };
    for (const Case& c : cases) {
        auto handle = Assets::loadScene(c.key);
        ASSERT_TRUE(wait(handle));
        EXPECT_TRUE(handle.failed()) << c.key;
        EXPECT_NE(handle.error().find(c.error), std::string::npos) << handle.error();
    }
    // The bundle has not been fetched in this test, so with the server stopped the cache cannot
    // supply it.
    server.stop();
    auto offline = Assets::loadScene("Game");
    ASSERT_TRUE(wait(offline));
    EXPECT_TRUE(offline.failed()) << "its dependency cannot be had";
    EXPECT_EQ(SceneManager::activeScene().name(), "AssetsBoot");
    // Only the boot builder has run: each failure came before any scene was built or replaced.
    EXPECT_EQ(built, std::vector<std::string>{"Boot"});
}

}  // namespace
}  // namespace engine
