/*
 * Covers templates: object trees that a registered builder makes once, that are kept outside every
 * scene and serve as the source for copies. Loads of one key share the tree and each holds a
 * reference, and the last release destroys it. A counter in the builder shows when building
 * happens, and failing builders show that a failed load leaves no objects behind.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/TemplateRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/scene/Scene.h"
#include "tests/engine/support/ContentFixture.h"

namespace engine {
namespace {

using TemplateHandle = AssetHandle<Handle<SceneObject>>;

// Its two fields tell apart what a copy inherits from what happens to it: the title is set by the
// builder, while the flag changes only when the start callback runs.
struct Banner : Component {
    std::string title;
    bool started = false;
    void onStart() override { started = true; }
};

int& builds() {
    static int n = 0;
    return n;
}

struct AssetTemplatesTest : testing::ContentFixture {
    void SetUp() override {
        // The count is static and carries over between tests, so it starts from zero here.
        builds() = 0;
        TemplateRegistry::add("HalloweenBanner", [](SceneObject& root) {
            ++builds();
            root.addComponent<Banner>()->title = "Boo";
            SceneObject::create("Pumpkin", &root);
        });
        // The child is made before the throw, so there is a partly built tree for the engine to
        // clear away.
        TemplateRegistry::add("Throws", [](SceneObject& root) {
            SceneObject::create("Half", &root);
            throw std::runtime_error("no art for it");
        });
        // The scene is empty on purpose: a test below expects no objects at all in the world.
        SceneRegistry::add("AssetsTemplatesScene", [] {});
        const std::string bundle = remote("Halloween", "bundle", "events/halloween.bundle", std::string(128, 'h'));
        // Two keys share one builder, one with a remote dependency and one without, so a
        // difference between them comes from the bundle.
        catalogue(bundle + R"(,
            "Halloween_BANNER": {"kind": "template", "builder": "HalloweenBanner", "dependencies": ["Halloween"]},
            "LocalBanner": {"kind": "template", "builder": "HalloweenBanner"},
            "Unbuilt": {"kind": "template", "builder": "NoSuchBuilder"},
            "Broken": {"kind": "template", "builder": "Throws"},
            "Scene": {"kind": "scene", "builder": "AssetsTemplatesScene"})");
        app.boot("AssetsTemplatesScene");
        initialize();
    }
};

TEST_F(AssetTemplatesTest, ATemplateIsBuiltOnceOutsideEverySceneAndCopiedFromThere) {
    auto first = Assets::loadTemplate("LocalBanner");
    auto second = Assets::loadTemplate("LocalBanner");
    ASSERT_TRUE(wait(first));
    ASSERT_TRUE(first.succeeded()) << first.error();
    // There is no separate wait for the second handle, since it completes with the load it shares.
    ASSERT_TRUE(second.succeeded());
    EXPECT_EQ(builds(), 1);
    SceneObject* made = first.result().get();
    ASSERT_NE(made, nullptr);
    // Both handles lead to the same object, which matches the single build.
    EXPECT_EQ(second.result().get(), made);
    EXPECT_TRUE(made->isTemplate());
    EXPECT_EQ(made->name(), "LocalBanner");
    EXPECT_EQ(SceneObject::find("LocalBanner"), nullptr) << "a template is not found by name";
    EXPECT_FALSE(made->getComponent<Banner>()->started) << "and gets no callbacks";

    SceneObject* copy = SceneObject::instantiate(*made);
    // The copy lives in a scene, so a frame runs its start callback; the template it came from
    // gets none.
    app.step();
    EXPECT_EQ(copy->getComponent<Banner>()->title, "Boo");
    EXPECT_TRUE(copy->getComponent<Banner>()->started);
    // Instantiating copies the children as well as the components.
    EXPECT_NE(copy->findChild("Pumpkin"), nullptr);

    // Loading a scene in the default mode destroys the objects of the old scenes, so a template
    // kept in one would be lost here.
    auto reload = Assets::loadScene("Scene");
    ASSERT_TRUE(wait(reload));
    EXPECT_TRUE(first.result()) << "scene loads leave a template alone";

    // With two references held, the first release must leave the template alive for the second
    // handle.
    first.release();
    EXPECT_TRUE(second.result());
    second.release();
    EXPECT_FALSE(Handle<SceneObject>(made)) << "destroyed with the last reference";
}

TEST_F(AssetTemplatesTest, ARemoteTemplateWaitsForItsBundleAndFailsWithoutIt) {
    auto banner = Assets::loadTemplate("Halloween_BANNER");
    ASSERT_TRUE(wait(banner));
    ASSERT_TRUE(banner.succeeded()) << banner.error();
    EXPECT_EQ(served("events/halloween.bundle"), 1u);
    // The release comes first so that the later load cannot be answered by a template still in
    // memory.
    banner.release();

    LogCapture log;
    const std::vector<std::string> cached = cacheFiles();
    ASSERT_EQ(cached.size(), 1u);
    // With the cached file deleted and the server stopped, the bundle has no source left.
    ASSERT_TRUE(Files::deleteFile(cachePath(cached[0])));
    server.stop();
    // Reset after the successful build above, so that 0 below speaks for the offline load alone.
    builds() = 0;
    auto offline = Assets::loadTemplate("Halloween_BANNER");
    ASSERT_TRUE(wait(offline));
    EXPECT_TRUE(offline.failed());
    EXPECT_EQ(offline.result(), nullptr);
    EXPECT_EQ(builds(), 0) << "nothing built without its bundle";
}

TEST_F(AssetTemplatesTest, AMissingOrFailingBuilderGivesAFailedHandleAndLeavesNothingBehind) {
    LogCapture log;
    struct Case {
        const char* key;
        const char* error;
    };
    // The first case finds no builder, the second has one that throws, and its message must reach
    // the handle's error, and the third asks for a template under a scene's key.
    const Case cases[] = {
        {"Unbuilt", "no template builder \"NoSuchBuilder\" is registered for \"Unbuilt\""},
        {"Broken", "the template builder of \"Broken\" failed: no art for it"},
        {"Scene", "\"Scene\" is a scene asset, not template"},
    };
    for (const Case& c : cases) {
        auto handle = Assets::loadTemplate(c.key);
        ASSERT_TRUE(wait(handle)) << c.key;
        EXPECT_TRUE(handle.failed()) << c.key;
        EXPECT_NE(handle.error().find(c.error), std::string::npos) << handle.error();
        handle.release();
    }
    // A frame runs before the count so that pending destruction can finish.
    app.step();
    EXPECT_EQ(World::get().objectCount(), 0) << "the half-built template went";
}

}  // namespace
}  // namespace engine
