/*
 * Checks how the game settings are kept as text in the save store: the defaults of a fresh
 * install, the text written for each type, the values read back after a restart and the refusal of
 * unknown keys. Each test makes its own GameTestApp and compares what GameSettingsPrefs returns
 * with the store's entry of the same name behind a settings_ prefix.
 */
#include "game/template/GameSettingsPrefs.h"

#include "engine/log/Log.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

namespace {

using game_testing::GameTestApp;
using Orchard::GameSettingsPrefs;

TEST(GameSettingsPrefsTest, FreshInstallReadsTheDefaults) {
    GameTestApp t;
    EXPECT_FLOAT_EQ(GameSettingsPrefs::Get<float>("music"), 1.0f);
    EXPECT_FLOAT_EQ(GameSettingsPrefs::Get<float>("sound"), 1.0f);
    EXPECT_TRUE(GameSettingsPrefs::Get<bool>("vibration"));
    // Reading a default must not write it to the store.
    EXPECT_FALSE(t.Store().HasKey("settings_music"));
}

TEST(GameSettingsPrefsTest, ValuesAreStoredAsInvariantTextAndSurviveARestart) {
    GameTestApp t;
    GameSettingsPrefs::Set("sound", 0.0);
    GameSettingsPrefs::Set("music", 0.3f);
    GameSettingsPrefs::Set("vibration", false);
    EXPECT_EQ(t.Store().GetString("settings_sound", ""), "0");
    // 0.3f is not exactly 0.3, so this expects the short text and not the digits of the nearest
    // float.
    EXPECT_EQ(t.Store().GetString("settings_music", ""), "0.3");
    EXPECT_EQ(t.Store().GetString("settings_vibration", ""), "False");
    GameSettingsPrefs::Set("music", 1.0f);
    EXPECT_EQ(t.Store().GetString("settings_music", ""), "1");
    GameSettingsPrefs::Set("music", 0.3f);
    // Forces the values out before the restart, which the new run then has to read back.
    t.Store().SaveImmediate();

    t.app.restart();
    Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
    EXPECT_FLOAT_EQ(GameSettingsPrefs::Get<float>("sound"), 0.0f);
    EXPECT_FLOAT_EQ(GameSettingsPrefs::Get<float>("music"), 0.3f);
    EXPECT_FALSE(GameSettingsPrefs::Get<bool>("vibration"));
}

TEST(GameSettingsPrefsTest, StoredTextsReadAsTheSettingsTypes) {
    struct Case {
        const char* music;
        float expected;
    };
    // Empty and unreadable texts fall back to 1, while a stored "0" must stay 0 and not pass for a
    // missing value.
    const Case cases[] = {{"0.5", 0.5f}, {"1", 1.0f}, {"0", 0.0f}, {"", 1.0f}, {"loud", 1.0f}};
    for (const auto& c : cases) {
        GameTestApp t;
        t.Store().SetString("settings_music", c.music);
        t.Store().SetString("settings_vibration", "False");
        SCOPED_TRACE(c.music);
        EXPECT_FLOAT_EQ(GameSettingsPrefs::Get<float>("music"), c.expected);
        EXPECT_FALSE(GameSettingsPrefs::Get<bool>("vibration"));
        // For a known key the caller's 0.0f does not replace the setting's own default: "" and
        // "loud" still give 1.
        EXPECT_FLOAT_EQ(GameSettingsPrefs::Get("music", 0.0f), c.expected);
    }
}

TEST(GameSettingsPrefsTest, UnknownKeysAreRefused) {
    GameTestApp t;
    engine::LogCapture log;
    GameSettingsPrefs::Set("volume", 0.5f);
    EXPECT_FALSE(t.Store().HasKey("settings_volume"));
    EXPECT_FLOAT_EQ(GameSettingsPrefs::Get<float>("volume"), 0.0f);
    EXPECT_FALSE(GameSettingsPrefs::Get("volume", true));
    // One line for each refused call: the Set and the two Gets. The Get with a fallback of true
    // still returns false.
    EXPECT_EQ(log.count("[GameSettings]: Unknown setting key!"), 3);
}

}  // namespace
