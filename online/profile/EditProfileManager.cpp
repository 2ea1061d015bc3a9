/*
 * Keeps the player's name in the settings store with a copy in memory, and takes the picture id
 * from whatever source is installed. Initialize fills the copy, saveData writes both, and
 * ProfileGetPlayerName reads the store rather than the copy.
 */
#include "online/profile/EditProfileManager.h"

#include "engine/random/Random.h"
#include "engine/settings/Settings.h"
#include "framework/core/Installed.h"

namespace Larkspan {

void EditProfileManager::Initialize() {
    if (engine::Settings::hasKey(PROFILE_NAME)) {
        playerName = engine::Settings::getString(PROFILE_NAME);
        return;
    }
    playerName = "Player" + std::to_string(engine::Random::range(0, 999));
    // Stored at once, so the next start finds the key and keeps this name.
    engine::Settings::setString(PROFILE_NAME, playerName);
    engine::Settings::save();
}

std::string EditProfileManager::ProfileGetPlayerName() const { return engine::Settings::getString(PROFILE_NAME); }

int EditProfileManager::ProfileGetPictureID() const {
    const IProfilePictureSource* source = Installed<IProfilePictureSource>::Get();
    return source ? source->CurrentUsedSkinIndex() : 0;
}

void EditProfileManager::saveData(const std::string& name) {
    playerName = name;
    engine::Settings::setString(PROFILE_NAME, name);
    engine::Settings::save();
}

}  // namespace Larkspan
