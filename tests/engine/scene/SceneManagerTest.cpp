/*
 * Checks loading, adding, switching and unloading of scenes by reading the order of events from
 * one journal. The fixture registers two small scenes as builder functions and listens to the
 * scene notices; Noter components add the creation and destruction of their objects to the same
 * list. A load or unload request only returns an operation and takes effect in the next frame, so
 * the tests request, step, then compare. Scene values are small identities that may outlive the
 * scene they refer to. Clearing the journal before a request keeps earlier events out of the
 * comparison.
 */
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

using Journal = std::vector<std::string>;

// Writes to a journal it doesn't own, which has to outlive the component because onDestroy writes
// too. name() yields the name of the scene object, so entries read "create menu" or "destroy
// ring".
struct Noter : Component {
    Journal* j;
    explicit Noter(Journal* journal) : j(journal) {}
    void onCreate() override { j->push_back("create " + name()); }
    void onDestroy() override { j->push_back("destroy " + name()); }
};

class SceneFixture : public ::testing::Test {
protected:
    // The listeners are in place before any test boots a scene, so the events of the first load
    // are recorded as well. The builders run anew on each load of their scene.
    void SetUp() override {
        SceneRegistry::add("Menu", [this] { SceneObject::create("menu")->addComponent<Noter>(&journal); });
        // Only the ring carries a Noter, so board is created and destroyed without an entry. As
        // the ring is a child of board, the scene has a single root object.
        SceneRegistry::add("Game", [this] {
            SceneObject* board = SceneObject::create("board");
            SceneObject::create("ring", board)->addComponent<Noter>(&journal);
        });
        SceneManager::addSceneUnloaded([this](Scene s) { journal.push_back("unloaded " + s.name()); });
        SceneManager::addActiveSceneChanged(
            [this](Scene a, Scene b) { journal.push_back("changed " + a.name() + " -> " + b.name()); });
        SceneManager::addSceneLoaded([this](Scene s) { journal.push_back("loaded " + s.name()); });
    }
    // Declared before app and therefore destroyed after it, so components that go down with the
    // application still have a journal to write to.
    Journal journal;
    testing::TestApp app;
};

TEST_F(SceneFixture, LoadReplacesSceneObjectsKeepsPersistentOnesAndNotifiesInOrder) {
    app.boot("Menu");
    // There is no scene before the first one, so its name is empty and leaves two spaces in the
    // entry.
    EXPECT_EQ(journal, (Journal{"create menu", "changed  -> Menu", "loaded Menu"}));
    Scene menu = SceneManager::activeScene();
    EXPECT_EQ(menu.name(), "Menu");
    EXPECT_EQ(menu.index(), SceneRegistry::indexOf("Menu"));
    EXPECT_TRUE(menu.isLoaded());

    SceneObject* keeper = SceneObject::create("keeper");
    // With a Noter on it, the keeper would leave "destroy keeper" in the journal if the load took
    // it down by mistake.
    keeper->addComponent<Noter>(&journal);
    SceneObject::create("keeper child", keeper);
    Object::dontDestroyOnLoad(keeper);
    Handle<SceneObject> menuObject(SceneObject::find("menu"));
    // Drops the boot entries and the "create keeper" just written.
    journal.clear();

    bool done = false;
    auto op = SceneManager::loadSceneAsync("Game", [&] { journal.push_back("callback"); done = true; });
    EXPECT_FALSE(op->isDone());
    EXPECT_TRUE(menuObject) << "the load happens on the next frame";
    app.step();
    EXPECT_TRUE(done);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    // The old scene is gone before the new one is built, and the active scene changes only after
    // building. A "loaded" listener or the callback can thus look up the new objects. The old
    // scene's name can still be read in the notices that follow its unloading.
    EXPECT_EQ(journal, (Journal{"destroy menu", "unloaded Menu", "create ring", "changed Menu -> Game", "loaded Game",
                                "callback"}));
    EXPECT_FALSE(menuObject);
    EXPECT_FALSE(menu.isLoaded());
    EXPECT_TRUE(keeper->alive());
    EXPECT_EQ(keeper->scene(), SceneManager::persistentScene());
    // Only the keeper was passed to dontDestroyOnLoad; its child moves along with it.
    EXPECT_EQ(keeper->child(0)->scene(), SceneManager::persistentScene());
    EXPECT_EQ(SceneManager::persistentScene().name(), "DontDestroyOnLoad");
    ASSERT_NE(SceneObject::find("board/ring"), nullptr);
    EXPECT_EQ(SceneObject::find("ring")->scene().name(), "Game");
    EXPECT_EQ(SceneManager::activeScene().rootObjects().size(), 1u);
}

TEST_F(SceneFixture, ReloadBuildsAFreshSceneWithANewIdentity) {
    app.boot("Game");
    Scene first = SceneManager::activeScene();
    // A handle and not a pointer, because the reload destroys the ring and puts another of the
    // same name in its place.
    Handle<SceneObject> oldRing(SceneObject::find("ring"));
    SceneManager::reloadActiveScene();
    app.step();
    Scene second = SceneManager::activeScene();
    EXPECT_EQ(second.name(), "Game");
    // A scene is compared by identity, not by name, so an old Scene value doesn't come to mean the
    // reloaded one.
    EXPECT_NE(first, second);
    EXPECT_FALSE(first.isLoaded());
    EXPECT_FALSE(oldRing);
    EXPECT_NE(SceneObject::find("ring"), nullptr);
}

TEST_F(SceneFixture, UnknownSceneGivesAFailedOperationAndAnErrorWithoutCallback) {
    app.boot("Menu");
    LogCapture log;
    bool called = false;
    auto op = SceneManager::loadSceneAsync("Nowhere", [&] { called = true; });
    app.step();
    // isDone() alone doesn't mean success: a failed load is done as well, so that nobody waits on
    // it forever. Callers have to ask failed() too.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.contains("Scene 'Nowhere' couldn't be loaded"));
    EXPECT_EQ(SceneManager::activeScene().name(), "Menu");
}

TEST_F(SceneFixture, ARoutineCanWaitForALoadAndOnlyRootObjectsBecomePersistent) {
    struct Waiter : Component {
        bool seen = false;
        // The operation is taken by value, so the coroutine frame shares ownership of it during
        // the wait. The routine also uses this and needs its component to stay alive, which the
        // persistent holder provides across the load.
        Routine wait(std::shared_ptr<AsyncOperation> op) {
            co_await op;
            // Records whether the new scene is already active when the wait ends.
            seen = SceneManager::activeScene().name() == "Game";
        }
    };
    app.boot("Menu");
    SceneObject* holder = SceneObject::create("holder");
    Object::dontDestroyOnLoad(holder);
    auto* w = holder->addComponent<Waiter>();
    LogCapture log;
    // Parented to the menu object, so it isn't a root and the request to keep it is refused with a
    // logged error.
    SceneObject* child = SceneObject::create("child", SceneObject::find("menu"));
    Object::dontDestroyOnLoad(child);
    EXPECT_TRUE(log.contains("only works for root objects"));
    w->startRoutine(w->wait(SceneManager::loadSceneAsync("Game")));
    app.runFrames(2);
    EXPECT_TRUE(w->seen);
}

TEST_F(SceneFixture, RoutinesOnPersistentHostsOutliveTheLoadAndSceneHostedOnesStop) {
    struct Ticker : Component {
        int ticks = 0;
        Routine tick() {
            for (;;) {
                ++ticks;
                co_await nextFrame();
            }
        }
    };
    app.boot("Menu");
    SceneObject* global = SceneObject::create("Global Context");
    Object::dontDestroyOnLoad(global);
    auto* kept = global->addComponent<Ticker>();
    // Hosted by an object of the Menu scene, which is destroyed when Game loads. After that frame
    // local dangles, and only its routine handle is consulted.
    auto* local = SceneObject::find("menu")->addComponent<Ticker>();
    RoutineHandle keptRoutine = kept->startRoutine(kept->tick());
    RoutineHandle localRoutine = local->startRoutine(local->tick());
    SceneManager::loadSceneAsync("Game");
    app.runFrames(3);
    EXPECT_TRUE(keptRoutine.running());
    // One tick at the start and one in each of three frames, with no frame lost to the load in
    // between.
    EXPECT_EQ(kept->ticks, 4);
    EXPECT_TRUE(localRoutine.done());
}


TEST_F(SceneFixture, AdditiveLoadBuildsBesideTheLoadedScenesAndKeepsTheActiveOne) {
    app.boot("Menu");
    Scene menu = SceneManager::activeScene();
    Handle<SceneObject> menuObject(SceneObject::find("menu"));
    journal.clear();
    // An empty Scene until the callback fills it in. This form of the callback receives the added
    // scene, which can't be had from activeScene() because an additive load leaves that unchanged.
    Scene added;
    auto op = SceneManager::loadSceneAsync("Game", LoadSceneMode::Additive, [&](Scene s) {
        added = s;
        journal.push_back("callback " + s.name());
    });
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::sceneCount(), 1) << "the load happens on the next frame";
    app.step();
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    // No "destroy", "unloaded" or "changed" entry: nothing was replaced and Menu stays active.
    EXPECT_EQ(journal, (Journal{"create ring", "loaded Game", "callback Game"}));
    EXPECT_TRUE(menuObject);
    EXPECT_EQ(SceneManager::activeScene(), menu);
    ASSERT_TRUE(added.isValid());
    EXPECT_NE(added, menu);
    EXPECT_TRUE(added.isLoaded());
    EXPECT_EQ(added.name(), "Game");
    EXPECT_EQ(added.index(), SceneRegistry::indexOf("Game"));
    // Listed in load order, with the newest at the back.
    EXPECT_EQ(SceneManager::loadedScenes(), (std::vector<Scene>{menu, added}));
    EXPECT_EQ(SceneObject::find("board/ring")->scene(), added);
    EXPECT_EQ(SceneObject::create("later")->scene(), menu) << "new objects go to the active scene";

    // The same scene added twice is two scenes, each with its own identity.
    SceneManager::loadSceneAsync("Game", LoadSceneMode::Additive);
    app.step();
    auto scenes = SceneManager::loadedScenes();
    ASSERT_EQ(scenes.size(), 3u);
    EXPECT_NE(scenes[2], added);
    EXPECT_EQ(scenes[2].name(), "Game");
    EXPECT_EQ(SceneManager::sceneByName("Game"), scenes[2]) << "by name: the newest";
}

TEST_F(SceneFixture, SetActiveSceneAnnouncesTheChangeAndRedirectsNewObjects) {
    app.boot("Menu");
    Scene menu = SceneManager::activeScene();
    SceneManager::loadSceneAsync("Game", LoadSceneMode::Additive);
    app.step();
    Scene game = SceneManager::sceneByName("Game");
    journal.clear();
    EXPECT_TRUE(SceneManager::setActiveScene(game));
    // Asking for the scene that is already active succeeds, yet it mustn't notify again; the
    // journal below holds a single entry for both calls.
    EXPECT_TRUE(SceneManager::setActiveScene(game)) << "already active: no second notice";
    EXPECT_EQ(journal, (Journal{"changed Menu -> Game"}));
    EXPECT_EQ(SceneManager::activeScene(), game);
    EXPECT_EQ(SceneObject::create("later")->scene(), game);

    struct Case {
        const char* what;
        Scene scene;
    };
    // Keeps the identity beyond the unload, to serve as a scene that once was valid. Menu can be
    // unloaded at this point because Game is loaded too.
    Scene gone = menu;
    SceneManager::unloadSceneAsync(menu);
    app.step();
    for (const Case& c : {Case{"persistent", SceneManager::persistentScene()}, Case{"unloaded", gone},
                          Case{"invalid", Scene{}}}) {
        // A new capture per case, so a message logged for one case can't satisfy the check of the
        // next.
        LogCapture log;
        journal.clear();
        EXPECT_FALSE(SceneManager::setActiveScene(c.scene)) << c.what;
        EXPECT_TRUE(log.contains("can't be made active")) << c.what;
        EXPECT_TRUE(journal.empty()) << c.what;
        EXPECT_EQ(SceneManager::activeScene(), game) << c.what;
    }
}

TEST_F(SceneFixture, UnloadingTheActiveSceneDestroysItsObjectsAndHandsActivityOn) {
    app.boot("Menu");
    Scene menu = SceneManager::activeScene();
    SceneManager::loadSceneAsync("Game", LoadSceneMode::Additive);
    app.step();
    Scene game = SceneManager::sceneByName("Game");
    Handle<SceneObject> ring(SceneObject::find("ring"));
    journal.clear();
    int made = 0;
    // Creates an object in the middle of the unload and notes the scene it lands in. The result
    // must be Game although the "changed" notice comes later, so the successor has to be active
    // before the unloaded listeners run. The object has no Noter and leaves the journal as it is.
    SceneManager::addSceneUnloaded([&](Scene) { made = SceneObject::create("made on unload")->scene().handle; });
    bool called = false;
    auto op = SceneManager::unloadSceneAsync(menu, [&] { called = true; });
    EXPECT_FALSE(op->isDone());
    app.step();
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_TRUE(called);
    // The scene that takes over is announced after the old one is reported gone.
    EXPECT_EQ(journal, (Journal{"destroy menu", "unloaded Menu", "changed Menu -> Game"}));
    EXPECT_FALSE(menu.isLoaded());
    EXPECT_TRUE(ring) << "the other scene's objects stay";
    EXPECT_EQ(SceneManager::activeScene(), game);
    EXPECT_EQ(SceneManager::loadedScenes(), (std::vector<Scene>{game}));
    EXPECT_EQ(made, game.handle) << "objects made while the scene goes land in its successor";

    // An unload of a scene that is not active leaves the active scene alone.
    SceneManager::loadSceneAsync("Menu", LoadSceneMode::Additive);
    app.step();
    journal.clear();
    SceneManager::unloadSceneAsync(SceneManager::sceneByName("Menu"));
    app.step();
    EXPECT_EQ(journal, (Journal{"destroy menu", "unloaded Menu"}));
    EXPECT_EQ(SceneManager::activeScene(), game);
}

TEST_F(SceneFixture, RefusedUnloadsFailLogAnErrorAndKeepEveryScene) {
    app.boot("Menu");
    Scene menu = SceneManager::activeScene();
    SceneObject* keeper = SceneObject::create("keeper");
    Object::dontDestroyOnLoad(keeper);
    // The reload leaves menu as an identity that is no longer loaded, while a scene of the same
    // name is. An unload that went by name would hit the wrong one.
    SceneManager::reloadActiveScene();
    app.step();
    Scene current = SceneManager::activeScene();
    struct Case {
        const char* what;
        Scene scene;
        const char* reason;
    };
    for (const Case& c : {Case{"persistent", SceneManager::persistentScene(), "it is the persistent scene"},
                          Case{"old identity", menu, "it is not loaded"},
                          Case{"last loaded", current, "it is the last loaded scene"}}) {
        LogCapture log;
        journal.clear();
        bool called = false;
        // A refusal comes back as an operation that is done and failed, never as a null pointer,
        // so it can be handled like any other. The callback is kept for success.
        auto op = SceneManager::unloadSceneAsync(c.scene, [&] { called = true; });
        app.step();
        EXPECT_TRUE(op->isDone()) << c.what;
        EXPECT_TRUE(op->failed()) << c.what;
        EXPECT_FALSE(called) << c.what;
        EXPECT_TRUE(log.contains(c.reason)) << c.what;
        EXPECT_TRUE(journal.empty()) << c.what;
    }
    EXPECT_TRUE(current.isLoaded());
    EXPECT_TRUE(keeper->alive());
    EXPECT_EQ(SceneManager::activeScene(), current);
}

TEST_F(SceneFixture, ReplaceLoadUnloadsEveryLoadedSceneInLoadOrder) {
    app.boot("Menu");
    SceneManager::loadSceneAsync("Game", LoadSceneMode::Additive);
    app.step();
    Scene game = SceneManager::sceneByName("Game");
    journal.clear();
    SceneManager::loadSceneAsync("Menu");
    app.step();
    // Both scenes are taken down completely, one after the other, before the new one is built.
    // "Menu -> Menu" is a real change: the names match but the identities differ.
    EXPECT_EQ(journal, (Journal{"destroy menu", "unloaded Menu", "destroy ring", "unloaded Game", "create menu",
                                "changed Menu -> Menu", "loaded Menu"}));
    EXPECT_FALSE(game.isLoaded());
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneObject::find("ring"), nullptr);
}

TEST_F(SceneFixture, UnloadedScenesLeaveNoRecordsBehindOverManyLoads) {
    app.boot("Menu");
    Scene first = SceneManager::activeScene();
    // Taken with one scene loaded. Each round of the loop ends with one scene loaded too, so the
    // counts can be compared directly.
    const size_t records = World::get().sceneRecordCount();
    for (int i = 0; i < 50; ++i) {
        SceneManager::loadSceneAsync(i % 2 ? "Menu" : "Game");
        app.step();
        auto extra = SceneManager::loadSceneAsync("Menu", LoadSceneMode::Additive);
        // The added scene has to be in the list before back() is read. Without this step back()
        // would be the only loaded scene, whose unload is refused.
        app.step();
        SceneManager::unloadSceneAsync(SceneManager::loadedScenes().back());
        app.step();
    }
    EXPECT_EQ(World::get().sceneRecordCount(), records);
    EXPECT_FALSE(first.isLoaded());
    // The name goes with the record, so old Scene values cost nothing to keep but can't be used to
    // tell what they were.
    EXPECT_EQ(first.name(), "") << "a scene gone for good has no name left";
    EXPECT_EQ(SceneManager::sceneCount(), 1);
}

}  // namespace
}  // namespace engine
