#pragma once

#include "framework/core/Singleton.h"

#include <string>

namespace Larkspan {

// What the game tells the profile: the id of the equipped skin, which is the player's picture.
class IProfilePictureSource {
public:
    virtual ~IProfilePictureSource() = default;
    virtual int CurrentUsedSkinIndex() const = 0;
};

// The player's public identity on the leaderboards: a short name kept in the settings store
// ("ProfileName", a random "Player" name from the first start) and the picture id.
class EditProfileManager : public Singleton<EditProfileManager> {
public:
    static constexpr const char* PROFILE_NAME = "ProfileName";

    void Initialize() override;

    // "" when no name is stored.
    std::string ProfileGetPlayerName() const;
    // The equipped skin's id; 0 while the game has installed no picture source.
    int ProfileGetPictureID() const;
    void saveData(const std::string& name);

    const std::string& PlayerName() const { return playerName; }

private:
    std::string playerName;
};

}  // namespace Larkspan
