/*
 * Checks where the player's name and picture come from. The name lives in the settings store: the
 * first read makes one up and flushes it to disk, a stored one is kept, and a save replaces it.
 * The picture id follows whatever skin source is installed at the time of the call, and is 0
 * without one.
 */
#include "online/profile/EditProfileManager.h"

#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "framework/core/Installed.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace Larkspan {
namespace {

struct EditProfileManagerTest : ::testing::Test {
    engine::testing::TestApp app;
    EditProfileManagerTest() { testing::UseEnvironment(); }
};

TEST_F(EditProfileManagerTest, AFirstStartStoresARandomPlayerNameAtOnce) {
    const std::string name = EditProfileManager::Instance().ProfileGetPlayerName();
    ASSERT_EQ(name.rfind("Player", 0), 0u) << name;
    // Skips the six letters of "Player", so "Player57" gives 57. A tail without leading digits
    // makes std::stoi throw, which also fails the test.
    const int number = std::stoi(name.substr(6));
    EXPECT_GE(number, 0);
    EXPECT_LE(number, 998);
    const auto file = engine::Files::readText(engine::Files::join(engine::DataFolder::persistent(), engine::Settings::kFileName));
    ASSERT_TRUE(file.ok());
    EXPECT_NE(file.value.find(name), std::string::npos) << "flushed, not only in memory";
}

TEST_F(EditProfileManagerTest, AStoredNameStaysAndASavedOneReplacesIt) {
    engine::Settings::setString("ProfileName", "Ann");
    EditProfileManager& profile = EditProfileManager::Instance();
    EXPECT_EQ(profile.PlayerName(), "Ann");
    profile.saveData("Bob");
    EXPECT_EQ(profile.ProfileGetPlayerName(), "Bob");
    EXPECT_EQ(engine::Settings::getString("ProfileName"), "Bob");
}

TEST_F(EditProfileManagerTest, ThePictureIsTheEquippedSkin) {
    struct Skin : IProfilePictureSource {
        int CurrentUsedSkinIndex() const override { return 7; }
    } skin;
    EXPECT_EQ(EditProfileManager::Instance().ProfileGetPictureID(), 0);
    Installed<IProfilePictureSource>::Install(&skin);
    EXPECT_EQ(EditProfileManager::Instance().ProfileGetPictureID(), 7);
    // The skin is a local of this test, so the shared slot must let go of it before it is
    // destroyed.
    Installed<IProfilePictureSource>::Install(nullptr);
}

}  // namespace
}  // namespace Larkspan
