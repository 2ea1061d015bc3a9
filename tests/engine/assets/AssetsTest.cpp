/*
 * Follows local assets through their life: initialisation reads a catalogue, loads find their
 * entry by key and complete on a later frame, and counted references decide when an asset leaves
 * memory. Tests change files on disk between loads to see whether a result came from memory or
 * from a new read. Frames are stepped by hand, so what holds before and after completion can be
 * checked separately. Failures arrive as failed handles with a reason, and these too hold a
 * reference until released.
 */
#include "engine/assets/Assets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "engine/ui/Sprite.h"
#include "tests/engine/support/ContentFixture.h"

namespace engine {
namespace {

using TextHandle = AssetHandle<std::shared_ptr<const TextAsset>>;

// Writes a catalogue with good and bad entries beside their files. It does not initialise, because
// some tests check what happens before or during that step.
struct AssetsTest : testing::ContentFixture {
    void SetUp() override {
        catalogue(R"("Intro": {"kind": "text", "file": "texts/intro.txt"},
                     "Skins": {"kind": "data", "file": "skins.json", "type": "ProgressionList"},
                     "Broken": {"kind": "data", "file": "broken.json"},
                     "Missing": {"kind": "text", "file": "nowhere.txt"},
                     "Gem": {"kind": "sprite", "file": "icons/gem.png"},
                     "NotAPicture": {"kind": "sprite", "file": "texts/intro.txt"},
                     "Game": {"kind": "scene"})");
        write("texts/intro.txt", "Welcome");
        write("skins.json", R"({"skins": [1, 2]})");
        // The text stops in the middle of an array, so the file can be read but not parsed.
        write("broken.json", "{\"skins\": [1,");
        // Width and height differ, so a mix-up of the two would show, and one known pixel is
        // enough to check the decoded colours.
        auto gem = Texture::create(3, 2);
        gem->setPixel32(0, 0, Color32(10, 200, 30, 255));
        const auto png = Png::encode(*gem).value();
        write("icons/gem.png", std::string(png.begin(), png.end()));
    }
};

TEST_F(AssetsTest, InitialisationReadsTheCatalogueOnALaterFrameAndOpensTheCache) {
    // Calls the engine directly, because the state before the first frame is what matters here.
    auto handle = Assets::initialize({.contentFolder = content});
    EXPECT_TRUE(handle.valid());
    EXPECT_FALSE(handle.isDone());
    EXPECT_FALSE(Assets::cacheReady());
    // A single frame is enough to finish: the catalogue is in force and the cache folder exists.
    app.step();
    EXPECT_TRUE(handle.succeeded());
    EXPECT_TRUE(handle.result());
    EXPECT_TRUE(Assets::initialized());
    EXPECT_TRUE(Assets::cacheReady());
    EXPECT_TRUE(Files::directoryExists(cachePath()));
    ASSERT_NE(Assets::catalogue(), nullptr);
    EXPECT_NE(Assets::catalogue()->find("Intro"), nullptr);
}

TEST_F(AssetsTest, OperationsWaitForAnInitialisationUnderWayAndFailWithoutOne) {
    LogCapture log;
    // Nothing has been initialised, so this load cannot wait for anything and fails on the next
    // frame.
    auto early = Assets::loadAsset<TextAsset>("Intro");
    app.step();
    EXPECT_TRUE(early.failed());
    EXPECT_EQ(early.error(), "the asset system is not initialised");

    // The returned handle is dropped, yet initialisation goes on and the load that follows waits
    // for it.
    Assets::initialize({.contentFolder = content});
    auto waiting = Assets::loadAsset<TextAsset>("Intro");
    ASSERT_TRUE(wait(waiting));
    ASSERT_TRUE(waiting.succeeded()) << waiting.error();
    EXPECT_EQ(waiting.result()->text, "Welcome");
}

TEST_F(AssetsTest, ACatalogueThatCannotBeReadFailsInitialisationAndEveryOperationSaysWhy) {
    LogCapture log;
    // Replaces the fixture's catalogue with text that ends before its value, so initialisation
    // fails while parsing.
    write(Assets::kCatalogueFile, R"({"assets": )");
    auto init = Assets::initialize({.contentFolder = content});
    // Queued before the failure is known, so it must be failed along with the initialisation
    // instead of waiting forever.
    auto load = Assets::loadAsset<TextAsset>("Intro");
    app.step();
    EXPECT_TRUE(init.failed());
    EXPECT_NE(init.error().find("the catalogue is not JSON"), std::string::npos) << init.error();
    EXPECT_TRUE(load.failed());
    EXPECT_NE(load.error().find("the asset system has no catalogue"), std::string::npos) << load.error();
    EXPECT_FALSE(Assets::initialized());
}

TEST_F(AssetsTest, TextAndDataLoadByKeyFromTheContentFolder) {
    initialize();
    auto text = Assets::loadAsset<TextAsset>("Intro");
    auto data = Assets::loadAsset<DataAsset>("Skins");
    EXPECT_FALSE(text.isDone()) << "a first load completes on a later frame";
    app.step();
    ASSERT_TRUE(text.succeeded()) << text.error();
    EXPECT_EQ(text.result()->name, "Intro");
    EXPECT_EQ(text.result()->text, "Welcome");
    // One frame completes both loads, although they are of different kinds.
    ASSERT_TRUE(data.succeeded()) << data.error();
    EXPECT_EQ(data.result()->type, "ProgressionList");
    // The type comes from the catalogue entry, while the values come from the file: index 1 of [1,
    // 2] is 2.
    EXPECT_EQ(data.result()->data["skins"][1], Value(2));
}

TEST_F(AssetsTest, ASpriteIsAPictureShownWhole) {
    initialize();
    auto sprite = Assets::loadAsset<Sprite>("Gem");
    ASSERT_TRUE(wait(sprite));
    ASSERT_TRUE(sprite.succeeded()) << sprite.error();
    EXPECT_EQ(sprite.result()->name, "Gem");
    ASSERT_NE(sprite.result()->texture, nullptr);
    EXPECT_EQ(sprite.result()->texture->width(), 3);
    EXPECT_EQ(sprite.result()->texture->getPixel32(0, 0), Color32(10, 200, 30, 255));
    // The size equals the texture's 3 by 2 pixels, so the sprite covers the whole picture.
    EXPECT_EQ(sprite.result()->size, Vector2(3, 2));

    LogCapture log;
    // The file exists and can be read, so this failure comes from decoding text as a picture.
    auto text = Assets::loadAsset<Sprite>("NotAPicture");
    ASSERT_TRUE(wait(text));
    EXPECT_TRUE(text.failed());
    EXPECT_NE(text.error().find("\"NotAPicture\" is no picture"), std::string::npos) << text.error();
}

TEST_F(AssetsTest, LoadsOfOneKeyShareOneAssetAndItGoesWithTheLastRelease) {
    initialize();
    std::vector<std::string> order;
    auto first = Assets::loadAsset<TextAsset>("Intro");
    auto second = Assets::loadAsset<TextAsset>("Intro");
    // The callbacks are added before the frame that completes the load, and they run in the order
    // of the loads.
    first.onCompleted([&](TextHandle) { order.push_back("first"); });
    second.onCompleted([&](TextHandle) { order.push_back("second"); });
    EXPECT_EQ(Assets::referenceCount("Intro"), 2);
    app.step();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(first.result(), second.result()) << "one asset for both";

    // The file changes while the asset is held, so the old text below can only come from memory.
    write("texts/intro.txt", "Changed on disk");
    auto third = Assets::loadAsset<TextAsset>("Intro");
    // A loaded asset needs no frame, so a caller may find its handle already done when the call
    // returns.
    EXPECT_TRUE(third.succeeded()) << "a loaded asset is handed out inside the call";
    EXPECT_EQ(third.result()->text, "Welcome") << "without a second read";
    EXPECT_EQ(Assets::referenceCount("Intro"), 3);

    // The count goes from 3 to 1 and then to 0, and only the last step unloads the asset.
    first.release();
    second.release();
    EXPECT_EQ(Assets::referenceCount("Intro"), 1);
    third.release();
    EXPECT_EQ(Assets::referenceCount("Intro"), 0);
    EXPECT_FALSE(third.valid());
    // After its release a handle answers with null, so a result still needed must be copied out
    // before.
    EXPECT_EQ(third.result(), nullptr);

    auto again = Assets::loadAsset<TextAsset>("Intro");
    ASSERT_TRUE(wait(again));
    EXPECT_EQ(again.result()->text, "Changed on disk") << "unloaded, so read again";
}

TEST_F(AssetsTest, ReleasingTwiceIsAnErrorLineAndTheOtherReferencesStay) {
    initialize();
    LogCapture log;
    auto kept = Assets::loadAsset<TextAsset>("Intro");
    auto handle = Assets::loadAsset<TextAsset>("Intro");
    ASSERT_TRUE(wait(handle));
    // Copying a handle adds no reference; both copies stand for the same load.
    TextHandle copy = handle;
    // Only this release counts. The copy, the same handle again and the empty handle each log one
    // line, which makes 3.
    handle.release();
    copy.release();
    handle.release();
    TextHandle().release();
    EXPECT_EQ(log.count("An asset handle was released that is not valid"), 3);
    // If stale releases lowered the count, the asset would be taken from the load still held in
    // kept.
    EXPECT_EQ(Assets::referenceCount("Intro"), 1) << "the second release took nothing from the other load";
    EXPECT_TRUE(kept.succeeded());
}

TEST_F(AssetsTest, ALoadReleasedBeforeItCompletesFreesTheAssetWhenItDoes) {
    initialize();
    bool called = false;
    auto handle = Assets::loadAsset<TextAsset>("Intro");
    handle.onCompleted([&](TextHandle) { called = true; });
    // The count drops to 0 at once, although the read is still under way.
    handle.release();
    EXPECT_EQ(Assets::referenceCount("Intro"), 0);
    // These frames let the abandoned load finish, so the callback would have had its chance to
    // run.
    app.runFrames(2);
    EXPECT_FALSE(called) << "a released handle is called back no more";
    write("texts/intro.txt", "Read afresh");
    auto next = Assets::loadAsset<TextAsset>("Intro");
    // A load that is not done at once proves that the asset was dropped on completion and must be
    // read anew.
    EXPECT_FALSE(next.isDone()) << "the asset did not stay loaded";
    ASSERT_TRUE(wait(next));
    EXPECT_EQ(next.result()->text, "Read afresh");
}

TEST_F(AssetsTest, MissingKeysOtherKindsAndBadFilesGiveFailedHandlesWithTheReason) {
    initialize();
    LogCapture log;
    struct Case {
        const char* key;
        bool data;
        const char* error;
    };
    // Two cases use file paths, one of them a real file, to show that keys are looked up in the
    // catalogue and not on disk. The others cover a wrong kind, text that does not parse and a
    // file that is absent.
    const Case cases[] = {
        {"Nothing", false, "no asset has the key \"Nothing\""},
        {"texts/intro.txt", false, "no asset has the key \"texts/intro.txt\""},
        {"../catalogue.json", false, "no asset has the key \"../catalogue.json\""},
        {"Skins", false, "\"Skins\" is a data asset, not text"},
        {"Game", true, "\"Game\" is a scene asset, not data"},
        {"Broken", true, "\"Broken\" is not JSON"},
        {"Missing", false, "\"Missing\" cannot be read"},
    };
    // The error of a load that must fail, after its release.
    auto failure = [this](auto handle) {
        EXPECT_TRUE(wait(handle));
        EXPECT_TRUE(handle.failed());
        EXPECT_EQ(handle.result(), nullptr);
        // The text is copied before the release makes the handle invalid.
        std::string error = handle.error();
        handle.release();
        return error;
    };
    for (const Case& c : cases) {
        const std::string error =
            c.data ? failure(Assets::loadAsset<DataAsset>(c.key)) : failure(Assets::loadAsset<TextAsset>(c.key));
        EXPECT_NE(error.find(c.error), std::string::npos) << c.key << ": " << error;
        // After the helper's release nothing is held, even for keys the catalogue does not know.
        EXPECT_EQ(Assets::referenceCount(c.key), 0) << c.key;
    }
    // There are seven cases, and each is expected to log at least one line.
    EXPECT_GE(log.count("Assets: "), 7);
}

TEST_F(AssetsTest, AFailedLoadHoldsItsReferenceAndALaterLoadTriesAgain) {
    initialize();
    LogCapture log;
    auto failed = Assets::loadAsset<TextAsset>("Missing");
    ASSERT_TRUE(wait(failed));
    ASSERT_TRUE(failed.failed());
    // The failed handle still counts as 1, so callers must release it as they would a good one.
    EXPECT_EQ(Assets::referenceCount("Missing"), 1);
    write("nowhere.txt", "found now");
    // Asked for while the failed handle is still held, so the new load must read the file itself
    // and not share the old failure.
    auto retry = Assets::loadAsset<TextAsset>("Missing");
    ASSERT_TRUE(wait(retry));
    ASSERT_TRUE(retry.succeeded()) << retry.error();
    EXPECT_EQ(retry.result()->text, "found now");
    // Both handles hold a reference under the same key, and both must be given back to reach 0.
    failed.release();
    retry.release();
    EXPECT_EQ(Assets::referenceCount("Missing"), 0);
}

// Runs a load from a component's start callback, the way game code would. The text goes out
// through a pointer, so the string must outlive the component's routine.
struct Loader : Component {
    std::string* out;
    explicit Loader(std::string* o) : out(o) {}
    void onStart() override { startRoutine(load()); }
    Routine load() {
        auto handle = Assets::loadAsset<TextAsset>("Intro");
        // The routine is suspended here until the load completes, so the result can be read on the
        // lines after it.
        co_await handle;
        *out = handle.result()->text;
        // The text has been copied out, so the release may unload the asset; the test then expects
        // a count of 0.
        handle.release();
    }
};

TEST_F(AssetsTest, ARoutineWaitsOnAHandle) {
    initialize();
    std::string text;
    app.boot();
    SceneObject::create("Loader")->addComponent<Loader>(&text);
    // Start, load and resumption depend on frames going by, so a single call without stepping
    // would leave the text empty.
    app.runFrames(3);
    EXPECT_EQ(text, "Welcome");
    EXPECT_EQ(Assets::referenceCount("Intro"), 0);
}

}  // namespace
}  // namespace engine
