#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

using Journal = std::vector<std::string>;

struct Noter : Component {
    Journal* j;
    explicit Noter(Journal* journal) : j(journal) {}
    void onCreate() override { j->push_back("create " + name()); }
    void onDestroy() override { j->push_back("destroy " + name()); }
};

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SceneRegistry::add("Menu", [this] { SceneObject::create("menu")->addComponent<Noter>(&journal); });
        SceneRegistry::add("Game", [this] {
            SceneObject* board = SceneObject::create("board");
            SceneObject::create("ring", board)->addComponent<Noter>(&journal);
        });
        SceneManager::addSceneUnloaded([this](Scene s) { journal.push_back("unloaded " + s.name()); });
        SceneManager::addActiveSceneChanged(
            [this](Scene a, Scene b) { journal.push_back("changed " + a.name() + " -> " + b.name()); });
        SceneManager::addSceneLoaded([this](Scene s) { journal.push_back("loaded " + s.name()); });
    }
    Journal journal;
    testing::TestApp app;
};

TEST_F(SceneFixture, LoadReplacesSceneObjectsKeepsPersistentOnesAndNotifiesInOrder) {
    app.boot("Menu");
    EXPECT_EQ(journal, (Journal{"create menu", "changed  -> Menu", "loaded Menu"}));
    Scene menu = SceneManager::activeScene();
    EXPECT_EQ(menu.name(), "Menu");
    EXPECT_EQ(menu.index(), SceneRegistry::indexOf("Menu"));
    EXPECT_TRUE(menu.isLoaded());

    SceneObject* keeper = SceneObject::create("keeper");
    keeper->addComponent<Noter>(&journal);
    SceneObject::create("keeper child", keeper);
    Object::dontDestroyOnLoad(keeper);
    Handle<SceneObject> menuObject(SceneObject::find("menu"));
    journal.clear();

    bool done = false;
    auto op = SceneManager::loadSceneAsync("Game", [&] { journal.push_back("callback"); done = true; });
    EXPECT_FALSE(op->isDone());
    EXPECT_TRUE(menuObject) << "the load happens on the next frame";
    app.step();
    EXPECT_TRUE(done);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_EQ(journal, (Journal{"destroy menu", "unloaded Menu", "create ring", "changed Menu -> Game", "loaded Game",
                                "callback"}));
    EXPECT_FALSE(menuObject);
    EXPECT_FALSE(menu.isLoaded());
    EXPECT_TRUE(keeper->alive());
    EXPECT_EQ(keeper->scene(), SceneManager::persistentScene());
    EXPECT_EQ(keeper->child(0)->scene(), SceneManager::persistentScene());
    EXPECT_EQ(SceneManager::persistentScene().name(), "DontDestroyOnLoad");
    ASSERT_NE(SceneObject::find("board/ring"), nullptr);
    EXPECT_EQ(SceneObject::find("ring")->scene().name(), "Game");
    EXPECT_EQ(SceneManager::activeScene().rootObjects().size(), 1u);
}

TEST_F(SceneFixture, ReloadBuildsAFreshSceneWithANewIdentity) {
    app.boot("Game");
    Scene first = SceneManager::activeScene();
    Handle<SceneObject> oldRing(SceneObject::find("ring"));
    SceneManager::reloadActiveScene();
    app.step();
    Scene second = SceneManager::activeScene();
    EXPECT_EQ(second.name(), "Game");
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
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.contains("Scene 'Nowhere' couldn't be loaded"));
    EXPECT_EQ(SceneManager::activeScene().name(), "Menu");
}

TEST_F(SceneFixture, ARoutineCanWaitForALoadAndOnlyRootObjectsBecomePersistent) {
    struct Waiter : Component {
        bool seen = false;
        Routine wait(std::shared_ptr<AsyncOperation> op) {
            co_await op;
            seen = SceneManager::activeScene().name() == "Game";
        }
    };
    app.boot("Menu");
    SceneObject* holder = SceneObject::create("holder");
    Object::dontDestroyOnLoad(holder);
    auto* w = holder->addComponent<Waiter>();
    LogCapture log;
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
    auto* local = SceneObject::find("menu")->addComponent<Ticker>();
    RoutineHandle keptRoutine = kept->startRoutine(kept->tick());
    RoutineHandle localRoutine = local->startRoutine(local->tick());
    SceneManager::loadSceneAsync("Game");
    app.runFrames(3);
    EXPECT_TRUE(keptRoutine.running());
    EXPECT_EQ(kept->ticks, 4);
    EXPECT_TRUE(localRoutine.done());
}

}  // namespace
}  // namespace engine
