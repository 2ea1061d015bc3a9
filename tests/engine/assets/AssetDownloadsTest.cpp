/*
 * Exercises remote content from request to disk: sizes are asked, files are fetched from a
 * loopback server, checked for length and hash, and kept in a cache that later loads read. The
 * tests steer this by changing server replies or cache files between calls and by counting how
 * often a path was served. Later tests replace the catalogue itself, which decides what keys exist
 * and which cached files may stay. Initialisation comes first in each test, and an operation's
 * outcome is read only after waiting on its handle.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/log/Log.h"
#include "tests/engine/support/ContentFixture.h"

namespace engine {
namespace {

using ::testing::Contains;
using ::testing::Not;

const std::string kComet = R"({"name": "Comet", "price": 300})";
// The 2048 bytes are compared with exact sizes and error texts below, so the length matters and
// the content does not.
const std::string kBundle(2048, 'b');

// Sets up two remote entries and two local ones. The remote entry texts are kept so that a test
// can compose a later catalogue that repeats one of them or leaves it out.
struct AssetDownloadsTest : testing::ContentFixture {
    std::string cometEntry;
    std::string bundleEntry;

    void SetUp() override {
        cometEntry = remote("Comet_Setting", "data", "skins/comet.json", kComet, R"(, "type": "ProgressionSetting")");
        bundleEntry = remote("Halloween", "bundle", "events/halloween.bundle", kBundle);
        // The popup file is local but depends on the remote bundle, so it shows whether sizes and
        // downloads follow dependencies.
        catalogue(cometEntry + ", " + bundleEntry + R"(,
            "Halloween_POP_UP": {"kind": "data", "file": "popup.json", "dependencies": ["Halloween"]},
            "Local": {"kind": "text", "file": "local.txt"})");
        write("popup.json", R"({"title": "Boo"})");
        write("local.txt", "here");
    }

    // Waits for the size and takes it out before the release, because a released handle no longer
    // gives its result. A failure is reported but does not stop the calling test.
    int64_t downloadSize(const std::string& key) {
        auto size = Assets::getDownloadSize(key);
        EXPECT_TRUE(wait(size));
        EXPECT_TRUE(size.succeeded()) << size.error();
        const int64_t bytes = size.result();
        size.release();
        return bytes;
    }
    // Matches part of a name, so callers need not know the full name a file gets in the cache.
    bool cached(const std::string& fragment) {
        for (const std::string& name : cacheFiles())
            if (name.find(fragment) != std::string::npos) return true;
        return false;
    }
};

TEST_F(AssetDownloadsTest, TheDownloadSizeCountsRemoteFilesNotYetCached) {
    initialize();
    // A local file never needs a download, so it adds nothing.
    EXPECT_EQ(downloadSize("Local"), 0);
    EXPECT_EQ(downloadSize("Comet_Setting"), static_cast<int64_t>(kComet.size()));
    EXPECT_EQ(downloadSize("Halloween_POP_UP"), static_cast<int64_t>(kBundle.size())) << "through its dependency";

    auto download = Assets::downloadDependencies("Halloween_POP_UP");
    ASSERT_TRUE(wait(download));
    ASSERT_TRUE(download.succeeded()) << download.error();
    // With the bundle cached, both the popup that depends on it and the bundle itself cost 0
    // bytes, and the server saw one request.
    EXPECT_EQ(downloadSize("Halloween_POP_UP"), 0);
    EXPECT_EQ(downloadSize("Halloween"), 0);
    EXPECT_EQ(served("events/halloween.bundle"), 1u);

    auto unknown = Assets::getDownloadSize("Nothing");
    ASSERT_TRUE(wait(unknown));
    EXPECT_TRUE(unknown.failed());
}

TEST_F(AssetDownloadsTest, ARemoteAssetIsDownloadedOnceThenLoadsFromTheCache) {
    initialize();
    // Both loads start before a frame has run, so the second must join the fetch under way; one
    // served request and equal results prove it.
    auto first = Assets::loadAsset<DataAsset>("Comet_Setting");
    auto second = Assets::loadAsset<DataAsset>("Comet_Setting");
    ASSERT_TRUE(wait(first));
    ASSERT_TRUE(wait(second));
    ASSERT_TRUE(first.succeeded()) << first.error();
    EXPECT_EQ(first.result()->data["price"], Value(300));
    EXPECT_EQ(first.result()->type, "ProgressionSetting");
    EXPECT_EQ(first.result(), second.result());
    EXPECT_EQ(served("skins/comet.json"), 1u);
    // Both references must go, or the next load would be answered from memory and say nothing
    // about the cache.
    first.release();
    second.release();

    // Unloaded and asked for again with the server gone: the cache has the file.
    EXPECT_EQ(Assets::referenceCount("Comet_Setting"), 0);
    server.stop();
    auto again = Assets::loadAsset<DataAsset>("Comet_Setting");
    ASSERT_TRUE(wait(again));
    ASSERT_TRUE(again.succeeded()) << again.error();
    EXPECT_EQ(again.result()->data["name"], Value("Comet"));
}

TEST_F(AssetDownloadsTest, AFailedDownloadLeavesNothingInTheCacheAndARetrySucceeds) {
    initialize();
    LogCapture log;
    struct Case {
        const char* what;
        test_support::LoopbackServer::Reply reply;
        const char* error;
    };
    // The replies fail at successive checks: the status, then the length (1000 against 2048), then
    // the hash, which alone can tell 2048 wrong bytes from the right ones.
    const Case cases[] = {
        {"a server error", {.status = 500, .body = "busy"}, "the download of \"Halloween\" failed: 500"},
        {"a truncated file", {.status = 200, .body = kBundle.substr(0, 1000)}, "has 1000 bytes, not 2048"},
        {"another file of the same length", {.status = 200, .body = std::string(2048, 'x')},
         "does not match its hash"},
    };
    for (const Case& c : cases) {
        server.reply("/cdn/events/halloween.bundle", c.reply);
        auto download = Assets::downloadDependencies("Halloween");
        ASSERT_TRUE(wait(download)) << c.what;
        EXPECT_TRUE(download.failed()) << c.what;
        EXPECT_NE(download.error().find(c.error), std::string::npos) << c.what << ": " << download.error();
        // An empty cache after each case also gives the next one a clean start, so it has to
        // download again.
        EXPECT_TRUE(cacheFiles().empty()) << c.what << ": no half file, no temporary";
        download.release();
    }
    // The same key is asked for with a good reply, which shows that an earlier failure is not
    // remembered against it.
    server.reply("/cdn/events/halloween.bundle", {.status = 200, .body = kBundle});
    auto retry = Assets::downloadDependencies("Halloween");
    ASSERT_TRUE(wait(retry));
    EXPECT_TRUE(retry.succeeded()) << retry.error();
    EXPECT_EQ(cacheFiles().size(), 1u);
}

TEST_F(AssetDownloadsTest, ACachedFileOfTheWrongLengthIsFetchedAgain) {
    initialize();
    auto download = Assets::downloadDependencies("Halloween");
    ASSERT_TRUE(wait(download));
    ASSERT_EQ(cacheFiles().size(), 1u);
    // Nine bytes replace the 2048 under the same file name, so the name alone would still look
    // like a hit.
    ASSERT_TRUE(Files::writeText(cachePath(cacheFiles()[0]), "cut short"));
    // The whole file counts again, not just the part that is absent.
    EXPECT_EQ(downloadSize("Halloween"), static_cast<int64_t>(kBundle.size()));
    auto again = Assets::downloadDependencies("Halloween");
    ASSERT_TRUE(wait(again));
    EXPECT_TRUE(again.succeeded()) << again.error();
    // One request was for the first download and one for the replacement.
    EXPECT_EQ(served("events/halloween.bundle"), 2u);
}

TEST_F(AssetDownloadsTest, AnUnreachableServerFailsTheLoadWithoutACrash) {
    initialize();
    LogCapture log;
    server.stop();
    // The popup's own file is on disk, so the failure comes from its dependency and the error
    // names that bundle.
    auto load = Assets::loadAsset<DataAsset>("Halloween_POP_UP");
    ASSERT_TRUE(wait(load));
    EXPECT_TRUE(load.failed());
    EXPECT_NE(load.error().find("the download of \"Halloween\" failed"), std::string::npos) << load.error();
    // Failure does not release for the caller: the count stays 1 until the explicit release.
    EXPECT_EQ(Assets::referenceCount("Halloween_POP_UP"), 1) << "a failed load holds its reference";
    load.release();
    EXPECT_EQ(Assets::referenceCount("Halloween_POP_UP"), 0);
}

TEST_F(AssetDownloadsTest, AnUpdatedCatalogueIsCheckedAppliedKeptAndCleansOldBundles) {
    initialize();
    auto download = Assets::downloadDependencies("Halloween");
    ASSERT_TRUE(wait(download));
    // The name is noted while the old catalogue is in force, since the update below is expected to
    // remove the file.
    const std::string oldBundle = cacheFiles().at(0);

    // Same catalogue on the server: nothing to update.
    serveCatalogue(Files::readText(Files::join(content, Assets::kCatalogueFile)).value);
    auto same = Assets::checkForCatalogueUpdates();
    ASSERT_TRUE(wait(same));
    ASSERT_TRUE(same.succeeded()) << same.error();
    EXPECT_TRUE(same.result().empty());
    same.release();

    // The new catalogue keeps the comet entry, adds Winter and drops Halloween, which leaves the
    // cached Halloween bundle without an owner.
    const std::string winter = remote("Winter", "bundle", "events/winter.bundle", std::string(64, 'w'));
    serveCatalogue(catalogueText(cometEntry + ", " + winter));
    auto check = Assets::checkForCatalogueUpdates();
    ASSERT_TRUE(wait(check));
    ASSERT_TRUE(check.succeeded()) << check.error();
    EXPECT_EQ(check.result(), std::vector<std::string>{"catalogue"});
    // This call passes both flags as true, and the checks below cover their effects: the handle
    // frees itself on completion and unnamed bundles are cleaned. The calls elsewhere leave the
    // flags out and can still read their handle after waiting.
    auto update = Assets::updateCatalogues(check.result(), true, true);
    check.release();
    ASSERT_TRUE(wait(update));
    EXPECT_FALSE(update.valid()) << "released by itself";
    EXPECT_NE(Assets::catalogue()->find("Winter"), nullptr);
    EXPECT_EQ(Assets::catalogue()->find("Halloween"), nullptr);
    EXPECT_THAT(cacheFiles(), Not(Contains(oldBundle))) << "a bundle the catalogue no longer names";

    // The next run starts from the downloaded catalogue.
    app.restart();
    // The content folder still holds the first catalogue, which has no Winter, so finding it
    // proves the downloaded one was kept on disk.
    initialize();
    EXPECT_NE(Assets::catalogue()->find("Winter"), nullptr);
}

TEST_F(AssetDownloadsTest, ACatalogueThatFailsToArriveWholeKeepsTheOneInForceUntilARetry) {
    initialize();
    LogCapture log;
    const std::string next = catalogueText(cometEntry);
    struct Case {
        const char* what;
        std::string body;
        std::string hash;
        const char* error;
    };
    // In the first case the hash belongs to the whole text, so half of it fails the hash check. In
    // the second the hash fits the body, so the content gets as far as being parsed and is refused
    // there.
    const Case cases[] = {
        {"cut short", next.substr(0, next.size() / 2), md5Hex(next), "does not match its hash"},
        {"not a catalogue", "<html>maintenance</html>", md5Hex("<html>maintenance</html>"), "unusable"},
    };
    for (const Case& c : cases) {
        server.reply("/cdn/catalogue.json", {.status = 200, .body = c.body});
        server.reply("/cdn/catalogue.hash", {.status = 200, .body = c.hash});
        auto update = Assets::updateCatalogues({"catalogue"});
        ASSERT_TRUE(wait(update)) << c.what;
        EXPECT_TRUE(update.failed()) << c.what;
        EXPECT_NE(update.error().find(c.error), std::string::npos) << c.what << ": " << update.error();
        // Halloween is absent from the new catalogue, so finding it means the old one is still in
        // force.
        EXPECT_NE(Assets::catalogue()->find("Halloween"), nullptr) << c.what;
        update.release();
    }
    serveCatalogue(next);
    auto retry = Assets::updateCatalogues({"catalogue"});
    ASSERT_TRUE(wait(retry));
    EXPECT_TRUE(retry.succeeded()) << retry.error();
    EXPECT_EQ(Assets::catalogue()->find("Halloween"), nullptr) << "the retry put the whole one in force";

    // A check depends on the hash reply, so a 503 there fails it although the catalogue itself
    // could be served.
    server.reply("/cdn/catalogue.hash", {.status = 503, .body = ""});
    auto check = Assets::checkForCatalogueUpdates();
    ASSERT_TRUE(wait(check));
    EXPECT_TRUE(check.failed());
    EXPECT_NE(check.error().find("the catalogue check failed: 503"), std::string::npos) << check.error();
    // A name that is not the known catalogue gives a failed handle.
    auto unknown = Assets::updateCatalogues({"other"});
    ASSERT_TRUE(wait(unknown));
    EXPECT_TRUE(unknown.failed());
}

TEST_F(AssetDownloadsTest, AnAppUpdateWithANewBuiltInCatalogueSetsTheDownloadedOneAside) {
    initialize();
    serveCatalogue(catalogueText(cometEntry));
    auto update = Assets::updateCatalogues({"catalogue"});
    ASSERT_TRUE(wait(update));
    ASSERT_TRUE(update.succeeded()) << update.error();
    // Local is missing from the downloaded catalogue, which confirms that the switch happened
    // before the restart.
    EXPECT_EQ(Assets::catalogue()->find("Local"), nullptr);

    app.restart();
    // Rewriting the built-in file between runs stands for a new app version. Shipped exists only
    // there, so finding it shows the built-in catalogue won over the stored download.
    catalogue(R"("Local": {"kind": "text", "file": "local.txt"}, "Shipped": {"kind": "text", "file": "local.txt"})");
    initialize();
    EXPECT_NE(Assets::catalogue()->find("Shipped"), nullptr);
}

TEST_F(AssetDownloadsTest, CleaningTheCacheRemovesWhatTheCatalogueDoesNotName) {
    initialize();
    auto download = Assets::downloadDependencies("Comet_Setting");
    ASSERT_TRUE(wait(download));
    // One file is a complete but unnamed bundle and the other a leftover partial download; both
    // must go, leaving the comet file.
    ASSERT_TRUE(Files::writeText(cachePath("stale.bundle"), "old"));
    ASSERT_TRUE(Files::writeText(cachePath("0123.bundle.part"), "interrupted"));
    auto clean = Assets::cleanBundleCache();
    ASSERT_TRUE(wait(clean));
    EXPECT_TRUE(clean.succeeded());
    EXPECT_EQ(cacheFiles().size(), 1u);
    EXPECT_EQ(downloadSize("Comet_Setting"), 0) << "what it names stays";
}

}  // namespace
}  // namespace engine
