/*
 * Checks the key-value settings store and its file. Values are changed in memory and reach the
 * disk through save() or an orderly quit, so the tests use app.restart(false) for a killed app and
 * restart(true) for one that quits, then read the values back. The file is read on first use,
 * which lets a test plant a damaged one before touching Settings. Bad files must be reported and
 * set aside, and a failed save must leave the old file as it was.
 */
#include "engine/settings/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/testing/FaultyFileSystem.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

std::string settingsPath() { return Files::join(DataFolder::persistent(), Settings::kFileName); }

TEST(Settings, ValuesSurviveARestartOnceSavedAndKindsDoNotMix) {
    testing::TestApp app;
    Settings::setInt("Larkspan_RateMe_COUNTER", 3);
    Settings::setFloat("volume", 0.35f);
    // Holds a non-ASCII letter and quotation marks, both of which have to come back unchanged from
    // the file.
    Settings::setString("name", "Zoë \"the\" player");
    Settings::setInt("gone", 1);
    Settings::deleteKey("gone");
    EXPECT_EQ(Settings::getFloat("Larkspan_RateMe_COUNTER", -1.0f), -1.0f) << "an int key read as float";
    // A key of another kind counts as missing, so the caller's default is returned and no
    // conversion is tried.
    EXPECT_EQ(Settings::getString("volume", "d"), "d");
    EXPECT_TRUE(Settings::save());

    app.restart(false);  // killed after the save
    EXPECT_EQ(Settings::getInt("Larkspan_RateMe_COUNTER"), 3);
    EXPECT_EQ(Settings::getFloat("volume"), 0.35f);
    EXPECT_EQ(Settings::getString("name"), "Zoë \"the\" player");
    EXPECT_FALSE(Settings::hasKey("gone"));
    EXPECT_EQ(Settings::getInt("missing", 9), 9);

    Settings::setInt("unsaved", 1);
    app.restart(false);
    EXPECT_FALSE(Settings::hasKey("unsaved")) << "a killed app loses what it did not save";

    Settings::setInt("on quit", 2);
    app.restart(true);
    EXPECT_EQ(Settings::getInt("on quit"), 2) << "quitting saves";

    Settings::deleteAll();
    Settings::save();
    app.restart(false);
    EXPECT_FALSE(Settings::hasKey("Larkspan_RateMe_COUNTER"));
}

TEST(Settings, NonFiniteFloatsReadBackAndLeaveTheOtherKeysAlone) {
    testing::TestApp app;
    const float inf = std::numeric_limits<float>::infinity();
    // JSON has no number for NaN or the infinities, so a careless writer would spoil the whole
    // file. The ordinary keys below show that their neighbours are not lost.
    Settings::setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    Settings::setFloat("inf", inf);
    Settings::setFloat("-inf", -inf);
    Settings::setFloat("plain", 2.5f);
    Settings::setInt("level", 12);
    ASSERT_TRUE(Settings::save());
    // Set up before the restart to catch any complaint about the file while it is loaded again.
    LogCapture log;
    app.restart(false);
    // NaN compares unequal even to itself, so EXPECT_EQ could not be used here.
    EXPECT_TRUE(std::isnan(Settings::getFloat("nan")));
    EXPECT_EQ(Settings::getFloat("inf"), inf);
    EXPECT_EQ(Settings::getFloat("-inf"), -inf);
    EXPECT_EQ(Settings::getFloat("plain"), 2.5f);
    EXPECT_EQ(Settings::getInt("level"), 12);
    EXPECT_FALSE(log.contains("Settings file"));
}

TEST(Settings, ACorruptFileGivesAnEmptyStoreAnErrorAndIsKeptAside) {
    struct Case {
        const char* name;
        std::string content;
    };
    // The samples fail at different stages: incomplete JSON, valid JSON that is not an object, an
    // object with text where an int belongs, and raw bytes. The last needs its explicit length of
    // 3, since it starts with a zero byte and would otherwise be an empty string.
    for (const auto& c : std::vector<Case>{{"truncated", "{\"ints\": {\"a\": 1"},
                                           {"not an object", "[1,2,3]"},
                                           {"wrong kind", "{\"ints\": {\"a\": \"text\"}}"},
                                           {"binary", std::string("\x00\xff\x10", 3)}}) {
        SCOPED_TRACE(c.name);
        testing::TestApp app;
        ASSERT_TRUE(Files::writeText(settingsPath(), c.content));
        LogCapture log;
        // This first access loads the file, so the error is logged here, inside the capture.
        EXPECT_FALSE(Settings::hasKey("a"));
        EXPECT_EQ(log.count("Settings file"), 1);
        EXPECT_EQ(log.entries().at(0).level, LogLevel::Error);
        auto aside = Files::readText(settingsPath() + ".corrupt");
        ASSERT_TRUE(aside);
        EXPECT_EQ(aside.value, c.content);
        Settings::setInt("a", 5);
        // The store must stay usable after the damage: a fresh save replaces the bad file, and the
        // next start reads 5.
        EXPECT_TRUE(Settings::save());
        app.restart(false);
        EXPECT_EQ(Settings::getInt("a"), 5);
    }
}

TEST(Settings, EachCorruptFileIsKeptAsideUnderItsOwnName) {
    testing::TestApp app;
    const std::vector<std::string> bad = {"{first", "{second", "{third"};
    for (const std::string& content : bad) {
        ASSERT_TRUE(Files::writeText(settingsPath(), content));
        LogCapture log;
        EXPECT_FALSE(Settings::hasKey("a"));
        EXPECT_EQ(log.count("the bad file is kept as"), 1);
        // Makes the store load again, so the next pass's file is really read. Nothing is saved on
        // the way.
        app.restart(false);
    }
    std::vector<std::string> kept;
    auto names = Files::listFiles(DataFolder::persistent());
    ASSERT_TRUE(names);
    for (const std::string& name : names.value)
        if (name.rfind(std::string(Settings::kFileName) + ".corrupt", 0) == 0)
            kept.push_back(Files::readText(Files::join(DataFolder::persistent(), name)).value);
    // Sorted on both sides because neither the listing order nor the names of the later copies are
    // part of what is checked.
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> expected = bad;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(Files::readText(settingsPath() + ".corrupt").value, "{first") << "the first keeps the plain name";
}

TEST(Settings, AFailedSaveIsReportedAndKeepsTheOldFile) {
    testing::TestApp app;
    Settings::setInt("a", 1);
    ASSERT_TRUE(Settings::save());
    // Installed after the first save, so the value 1 is already on disk when writing starts to
    // fail.
    auto fs = testing::FaultyFileSystem::install();
    fs->fail(testing::FileOp::Write, FileError::DiskFull);
    Settings::setInt("a", 2);
    LogCapture log;
    EXPECT_FALSE(Settings::save());
    EXPECT_TRUE(log.contains("disk full"));
    // Removed before the restart, so the old file is read back without the injected fault.
    FileSystem::install(nullptr);
    // Has to be a kill: an orderly quit would save the 2 still held in memory and hide whether the
    // old file survived.
    app.restart(false);
    EXPECT_EQ(Settings::getInt("a"), 1);
}

}  // namespace
}  // namespace engine
