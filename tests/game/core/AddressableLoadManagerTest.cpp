/*
 * Tests how AddressableLoadManager shares loaded assets between callers and when it lets them go.
 * A load call takes a reference and answers through a callback on a later frame, so tests step the
 * application until the answer arrives and then compare the manager's own count with that of the
 * asset system. Remote keys are served by a loopback server, which lets the tests look at offline
 * answers, the busy state and the order of downloads. The manager is a single shared instance,
 * obtained after the catalogue and its files are in place.
 */
#include "game/core/AddressableLoadManager.h"

#include "engine/assets/TemplateRegistry.h"
#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "framework/core/GlobalContext.h"
#include "tests/engine/support/ContentFixture.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Text = std::shared_ptr<const engine::TextAsset>;

struct AddressableLoadManagerTest : engine::testing::ContentFixture {
    AddressableLoadManager* loads = nullptr;

    void SetUp() override {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
        // Some tests switch reachability off through the same static call and do not restore it,
        // so set-up puts it back.
        engine::Internet::setReachability(engine::Reachability::ViaLocalArea);
        // \"Broken\" names a file that set-up does not write, so its load fails until a test
        // supplies it. \"Packed\" is itself a local file but depends on the remote \"Pack\", which
        // gives the dependency tests something to download.
        catalogue(R"("Local": {"kind": "text", "file": "local.txt"},
                     "Broken": {"kind": "text", "file": "missing.txt"},
                     "Coin": {"kind": "template", "builder": "AddressableTestCoin"},
                     )" + remote("Remote", "text", "remote.txt", "from the server") + "," +
                  remote("Pack", "bundle", "pack.bundle", std::string(64, 'p')) + R"(,
                     "Packed": {"kind": "data", "file": "packed.json", "dependencies": ["Pack"]})");
        write("local.txt", "on the device");
        engine::TemplateRegistry::add("AddressableTestCoin", [](engine::SceneObject& root) { root.setTag("Collectable"); });
        write("packed.json", "{}");
        Larkspan::GlobalContext::CreateGlobalContext();
        initialize();
        loads = &AddressableLoadManager::Instance();
    }
    // The callback keeps a reference to the vector, which must therefore outlive the load, and a
    // copy of the caller's name. A null asset is recorded as \"none\".
    std::function<void(Text)> Into(std::vector<std::string>& got, const std::string& who) {
        return [&got, who](Text asset) { got.push_back(who + ":" + (asset ? asset->text : std::string("none"))); };
    }
    // Frames of game time while the loopback's threads do the transfers (see test_support::stepUntil).
    bool Until(const std::function<bool()>& condition) { return test_support::stepUntil(app, condition); }
};

TEST_F(AddressableLoadManagerTest, TwoLoadsShareOneLoadAndNeedTwoReleases) {
    std::vector<std::string> got;
    loads->LoadTextAsset("Local", Into(got, "a"));
    loads->LoadTextAsset("Local", Into(got, "b"));
    ASSERT_TRUE(Until([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (std::vector<std::string>{"a:on the device", "b:on the device"}));
    // There are two counts: the asset system holds \"Local\" once, while the manager's refNum
    // counts the two callers. The first release lowers refNum alone; the second ends the asset
    // system's hold and removes the entry.
    EXPECT_EQ(engine::Assets::referenceCount("Local"), 1) << "one asset-system load for both";
    ASSERT_NE(loads->TextAssets().Find("Local"), nullptr);
    EXPECT_EQ(loads->TextAssets().Find("Local")->refNum, 2);
    loads->ReleaseTextAsset("Local");
    EXPECT_EQ(engine::Assets::referenceCount("Local"), 1);
    loads->ReleaseTextAsset("Local");
    EXPECT_EQ(engine::Assets::referenceCount("Local"), 0);
    EXPECT_EQ(loads->TextAssets().Find("Local"), nullptr);
    loads->ReleaseTextAsset("Local");
    loads->ReleaseTextAsset("Never");
    EXPECT_EQ(engine::Assets::referenceCount("Local"), 0) << "releasing what is not held does nothing";
}

TEST_F(AddressableLoadManagerTest, TemplatesAreSharedAndGoWithTheirLastRelease) {
    std::vector<engine::Handle<engine::SceneObject>> got;
    for (int i = 0; i < 2; ++i)
        loads->LoadSceneObject("Coin", [&](engine::Handle<engine::SceneObject> coin) { got.push_back(coin); });
    ASSERT_TRUE(Until([&] { return got.size() == 2; }));
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[0]->tag(), "Collectable");
    // The copy is made while the template is still held, so that its survival can be checked after
    // the last release.
    engine::SceneObject* copy = engine::SceneObject::instantiate(*got[0]);
    loads->ReleaseSceneObject("Coin");
    loads->ReleaseSceneObject("Coin");
    app.step();
    EXPECT_FALSE(got[0]) << "the template went with its last user";
    EXPECT_TRUE(engine::handleOf(copy)) << "its copies stay";
}

TEST_F(AddressableLoadManagerTest, ALoadedKeyAnswersAfterItsSizeQueryWithoutASecondLoad) {
    std::vector<std::string> got;
    loads->LoadTextAsset("Local", Into(got, "a"));
    ASSERT_TRUE(Until([&] { return got.size() == 1; }));
    const engine::TextAsset* first = nullptr;
    // The asset is already loaded, but the callback still waits for a later frame. Code that calls
    // this must not expect the result on return.
    loads->LoadTextAsset("Local", [&](Text asset) { first = asset.get(); });
    EXPECT_EQ(first, nullptr) << "not inside the call: the size query comes first";
    ASSERT_TRUE(Until([&] { return first != nullptr; }));
    EXPECT_EQ(engine::Assets::referenceCount("Local"), 1);
}

TEST_F(AddressableLoadManagerTest, AFailedLoadAnswersNoneAndALaterLoadTriesAgain) {
    std::vector<std::string> got;
    engine::LogCapture log;
    loads->LoadTextAsset("Broken", Into(got, "a"));
    ASSERT_TRUE(Until([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0], "a:none");
    // With the file now present the same key loads, which shows that the earlier failure is not
    // remembered.
    write("missing.txt", "found later");
    loads->LoadTextAsset("Broken", Into(got, "b"));
    ASSERT_TRUE(Until([&] { return got.size() == 2; }));
    EXPECT_EQ(got[1], "b:found later");
    // Two releases match the two load calls, although the first of those got no asset.
    loads->ReleaseTextAsset("Broken");
    loads->ReleaseTextAsset("Broken");
    EXPECT_EQ(engine::Assets::referenceCount("Broken"), 0) << "the failed attempt's hold went back too";
}

TEST_F(AddressableLoadManagerTest, RemoteLoadsCountAsBusyAndWaitForSceneLoads) {
    std::vector<std::string> got;
    loads->BeginSceneLoad();
    loads->LoadTextAsset("Remote", Into(got, "a"));
    app.runFrames(30);
    EXPECT_TRUE(got.empty()) << "a remote load waits while a scene loads";
    // A load held back by a scene does not count as busy; that begins once the scene has ended and
    // the load goes ahead.
    EXPECT_FALSE(loads->IsBusy());
    loads->EndSceneLoad();
    // One more end than there were begins, to show that the count stops at zero. A negative count
    // would upset the next scene load.
    loads->EndSceneLoad();
    EXPECT_EQ(loads->Counters().sceneLoadCount, 0) << "never below zero";
    // Also stops when the answer arrives first, so that a busy state that was never seen fails at
    // the next line and not as a long wait.
    ASSERT_TRUE(Until([&] { return loads->IsBusy() || !got.empty(); }));
    EXPECT_TRUE(loads->IsBusy());
    ASSERT_TRUE(Until([&] { return !got.empty(); }));
    EXPECT_EQ(got[0], "a:from the server");
    EXPECT_FALSE(loads->IsBusy());
}

TEST_F(AddressableLoadManagerTest, RemoteKeysOfflineAnswerNoneAndLoadNothing) {
    engine::Internet::setReachability(engine::Reachability::NotReachable);
    std::vector<std::string> got;
    loads->LoadTextAsset("Remote", Into(got, "a"));
    ASSERT_TRUE(Until([&] { return !got.empty(); }));
    EXPECT_EQ(got[0], "a:none");
    // The offline check comes before a reference is taken, so the caller has nothing to release
    // after this answer.
    EXPECT_EQ(loads->TextAssets().Find("Remote"), nullptr) << "no reference taken";
    EXPECT_FALSE(loads->IsBusy());
    EXPECT_EQ(served("remote.txt"), 0u);
}

TEST_F(AddressableLoadManagerTest, AReleaseWhileStillLoadingGivesTheBusyCountBack) {
    std::vector<std::string> got;
    loads->LoadTextAsset("Remote", Into(got, "a"));
    // Waits until the transfer is counted, so that the release falls in the middle of the load and
    // not before it.
    ASSERT_TRUE(Until([&] { return loads->IsBusy(); }));
    loads->ReleaseTextAsset("Remote");
    EXPECT_FALSE(loads->IsBusy()) << "the dropped caller no longer counts as a running load";
    app.runFrames(30);
    EXPECT_TRUE(got.empty()) << "a caller that let go is not called";
    EXPECT_EQ(loads->Counters().loadAssetCount, 0);

    bool downloaded = false;
    // A busy count left behind by the dropped load would hold this download back, so its
    // completion is a second check on the count.
    loads->DownloadAllDependencies("Packed", [&](bool ok) { downloaded = ok; });
    EXPECT_TRUE(Until([&] { return downloaded; })) << "later downloads do not wait for ever";
}

TEST_F(AddressableLoadManagerTest, ACallerWithoutACallbackLetsGoWhenTheLoadCompletes) {
    // A manager of its own, apart from the shared instance, so the test can look at the entry
    // directly.
    AddressableObjectLoadManager<engine::TextAsset> manager;
    manager.LoadObject("Local", nullptr);
    // Without a callback nobody could learn that the asset is ready and release it later, so the
    // manager drops the reference itself and the entry disappears.
    ASSERT_TRUE(Until([&] { return manager.Find("Local") == nullptr; }));
    EXPECT_EQ(engine::Assets::referenceCount("Local"), 0);
}

TEST_F(AddressableLoadManagerTest, OneReleaseTooManyIsClampedAndLogged) {
    auto loader = std::make_shared<AddressableObjectLoader<engine::TextAsset>>("Local");
    engine::LogCapture log;
    // The loader was made without taking a reference, so this release would bring refNum to -1. It
    // is put back to 0, and the result is still true, as for a last release.
    EXPECT_TRUE(loader->ReleaseObject());
    EXPECT_EQ(loader->refNum, 0);
    EXPECT_TRUE(log.contains("Addressables> Object ref num < 0! GUID: Local"));
}

TEST_F(AddressableLoadManagerTest, DependencyDownloadsReportWhetherEverythingIsThere) {
    std::vector<std::string> results;
    auto record = [&](const std::string& who) { return [&results, who](bool ok) { results.push_back(who + (ok ? ":yes" : ":no")); }; };
    loads->DownloadAllDependencies("Local", record("local"));
    loads->DownloadAllDependencies("Packed", record("packed"));
    // This key is not in the catalogue, so the answer is no, while \"Local\", which has no
    // dependencies, answers yes.
    loads->DownloadAllDependencies("Nothing", record("missing"));
    EXPECT_TRUE(loads->IsBusy());
    // Read before any frame is stepped, so the three requests are all still waiting, and they
    // already count as busy.
    EXPECT_EQ(loads->Counters().pendingDownloadCount, 3);
    ASSERT_TRUE(Until([&] { return results.size() == 3; }));
    EXPECT_EQ(results, (std::vector<std::string>{"local:yes", "packed:yes", "missing:no"})) << "one at a time, in order";
    EXPECT_EQ(served("pack.bundle"), 1u);
    EXPECT_FALSE(loads->IsBusy());
    EXPECT_EQ(loads->Counters().downloadDependenciesCount, 0);

    engine::Internet::setReachability(engine::Reachability::NotReachable);
    loads->DownloadAllDependencies("Packed", record("offline"));
    // No frame is stepped, so the offline answer comes inside the call. It is no even though the
    // bundle for \"Packed\" was fetched just before.
    EXPECT_EQ(results.back(), "offline:no");
}

}  // namespace
