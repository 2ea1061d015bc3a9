/*
 * Runs templates, their copies and assets through scene loads, destruction and a restart, and
 * checks what survives each step. Components and assets write their callbacks into a journal owned
 * by the test, so the tests compare the exact order of calls and not just their effects. Scene
 * builders are registered by name before the app boots or loads them, and a requested load shows
 * its result after one app step. Handles are used where an object is expected to disappear, since
 * they read as none afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneTemplate.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

using Journal = std::vector<std::string>;

// Holds only a pointer to the journal, so a copied component writes into the same list as its
// original and the two can be told apart only by what gets logged and when.
struct Noisy : Component {
    Journal* j = nullptr;
    explicit Noisy(Journal* journal) : j(journal) {}
    void onCreate() override { j->push_back("create " + name()); }
    void onEnable() override { j->push_back("enable " + name()); }
    void onUpdate() override { j->push_back("update " + name()); }
};

TEST(Template, LivesOutsideEveryScenePassiveUntilCopied) {
    SceneRegistry::add("Level", [] { SceneObject::create("level"); });
    testing::TestApp app;
    app.boot("Level");
    LogCapture log;
    Journal j;
    SceneObject* popup = SceneObject::createTemplate("Popup");
    SceneObject* button = SceneObject::create("Button", popup);
    popup->addComponent<Noisy>(&j);
    button->addComponent<Noisy>(&j);
    // Asking for activity outright makes the check stronger: even then, two frames bring no
    // callback and activeInHierarchy stays false.
    popup->setActive(true);
    app.runFrames(2);
    EXPECT_TRUE(j.empty()) << "no callbacks while it is a template";
    EXPECT_TRUE(popup->isTemplate());
    EXPECT_FALSE(popup->activeInHierarchy());
    EXPECT_FALSE(button->activeInHierarchy());
    EXPECT_FALSE(popup->scene().isValid());
    EXPECT_EQ(SceneObject::find("Popup"), nullptr);
    EXPECT_TRUE(SceneObject::findObjectsOfType<Noisy>(true).empty());
    EXPECT_TRUE(SceneManager::activeScene().rootObjects().size() == 1) << "only the level's own object";
    Object::dontDestroyOnLoad(popup);
    EXPECT_TRUE(log.contains("does not apply to templates"));

    // Loads the level again in place of the running one, which would take popup along if it
    // belonged to that scene.
    SceneManager::loadSceneAsync("Level");
    app.step();
    ASSERT_TRUE(popup->alive()) << "scene loads leave templates alone";

    SceneObject* shown = SceneObject::instantiate(*popup);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isTemplate());
    EXPECT_EQ(shown->scene(), SceneManager::activeScene());
    EXPECT_TRUE(shown->findChild("Button")->activeInHierarchy());
    // The parent is created and enabled before its child is created, so the order is object by
    // object and not all creates first.
    EXPECT_EQ(j, (Journal{"create Popup", "enable Popup", "create Button", "enable Button"}));
    EXPECT_EQ(SceneObject::find("Popup"), shown);
    // Two means the copied Popup and Button; counting the template's pair as well would give four.
    EXPECT_EQ(SceneObject::findObjectsOfType<Noisy>().size(), 2u);
    j.clear();
    app.step();
    EXPECT_EQ(j, (Journal{"update Popup", "update Button"})) << "the copy runs, the template does not";

    // Destroying the template takes its child along, while the copy made from it has no tie to it.
    Object::destroyImmediate(popup);
    EXPECT_FALSE(button->alive());
    EXPECT_TRUE(shown->alive());
}

TEST(Template, OneMadeForAScenesObjectsGoesWhenThatSceneUnloadsAndOnlyThen) {
    struct Built {
        Handle<SceneObject> sceneTemplate, runTemplate, extraTemplate;
    };
    // Static storage lets the scene builders write here without capturing anything, and the reset
    // below drops what an earlier run in the same process left.
    static Built built;
    built = {};
    SceneRegistry::add("Menu", [] {
        SceneObject* row = createSceneTemplate("Row");
        SceneObject::create("Cell", row);
        built.sceneTemplate = row;
        built.runTemplate = SceneObject::createTemplate("Kept");
    });
    SceneRegistry::add("Extra", [] { built.extraTemplate = createSceneTemplate("ExtraRow"); });
    SceneRegistry::add("Other", [] { SceneObject::create("other"); });
    testing::TestApp app;
    // Made before the first scene: the scene that takes over the start-up objects takes it too.
    SceneObject* early = createSceneTemplate("Early");
    app.boot("Menu");
    Handle<SceneObject> earlyHandle(early);
    ASSERT_TRUE(built.sceneTemplate);
    Handle<SceneObject> copy(SceneObject::instantiate(*built.sceneTemplate));
    SceneObject* keptCopy = SceneObject::instantiate(*built.sceneTemplate);
    Object::dontDestroyOnLoad(keptCopy);
    // Kept by value so that the later active scene can be compared with this one after it has
    // unloaded.
    const Scene menu = SceneManager::activeScene();

    // Additive loading keeps Menu in place, so both scenes have a template of their own when the
    // next load replaces them.
    SceneManager::loadSceneAsync("Extra", LoadSceneMode::Additive);
    app.step();
    EXPECT_TRUE(built.sceneTemplate) << "another scene's load leaves it";
    EXPECT_TRUE(built.extraTemplate);
    EXPECT_TRUE(built.sceneTemplate->isTemplate());

    SceneManager::loadSceneAsync("Other");
    app.step();
    EXPECT_NE(SceneManager::activeScene(), menu);
    EXPECT_FALSE(built.sceneTemplate) << "gone with its scene";
    EXPECT_FALSE(built.extraTemplate) << "every unloaded scene's go";
    EXPECT_FALSE(earlyHandle);
    EXPECT_FALSE(copy) << "a copy in the scene goes with it";
    ASSERT_TRUE(keptCopy->alive()) << "a copy kept for the run is its own";
    EXPECT_NE(keptCopy->findChild("Cell"), nullptr);
    EXPECT_TRUE(built.runTemplate) << "a template for the run stays";
}

// Reports its own release by name, which makes a missing or repeated release visible in the
// journal.
struct Clip : Asset {
    explicit Clip(Journal* journal, int samples) : j(journal), length(samples) {}
    Journal* j;
    int length;

protected:
    void onRelease() override { j->push_back("release " + name()); }
};

struct Player : Component {
    Handle<Clip> clip;
};

TEST(Asset, KeepsItsOwnLifetimeUntilReleasedAndHandlesReadNoneAfter) {
    SceneRegistry::add("Level", [] { SceneObject::create("level"); });
    testing::TestApp app;
    app.boot("Level");
    Journal j;
    Clip* smash = Asset::create<Clip>("Smash", &j, 4410);
    Clip* bounce = Asset::create<Clip>("Bounce", &j, 2205);
    EXPECT_EQ(smash->name(), "Smash");
    EXPECT_EQ(Asset::count(), 2);
    auto* player = SceneObject::create("player")->addComponent<Player>();
    player->clip = smash;
    SceneObject* copy = SceneObject::instantiate(player->sceneObject());
    EXPECT_EQ(copy->getComponent<Player>()->clip.get(), smash) << "copies share the asset";

    SceneManager::loadSceneAsync("Level");
    app.step();
    ASSERT_TRUE(smash->alive()) << "a scene load leaves assets alone";
    Handle<Clip> held(smash);
    Asset::release(smash);
    EXPECT_FALSE(held);
    EXPECT_EQ(j, (Journal{"release Smash"}));
    // The first release already wrote its line, so a journal still one entry long proves onRelease
    // did not run again.
    Asset::release(smash);
    EXPECT_EQ(j.size(), 1u) << "releasing twice is harmless";
    Object::destroy(bounce);
    EXPECT_TRUE(bounce->alive()) << "destroy releases at the end of the frame";
    app.step();
    EXPECT_EQ(j, (Journal{"release Smash", "release Bounce"}));
    EXPECT_EQ(Asset::count(), 0);
    Asset::create<Clip>("Kept", &j, 1);
    // The journal stays at two entries although Kept was still held, which shows its onRelease was
    // not called.
    app.restart(false);
    EXPECT_EQ(Asset::count(), 0) << "a reset ends them without callbacks";
    EXPECT_EQ(j.size(), 2u);
}

}  // namespace
}  // namespace engine
