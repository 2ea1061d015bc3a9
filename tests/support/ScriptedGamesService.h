#pragma once

#include "online/cloudsave/IGamesService.h"

#include <memory>
#include <string>
#include <vector>

namespace test_support {

// A stand-in for the platform's games service: sign-in succeeds or not as the test says, and the
// saved games are bytes in memory. Every answer comes back at once.
//   test_support::ScriptedGamesService games;
//   Larkspan::testing::InstalledForTest<Larkspan::IGamesService> installed(&games);
//   games.signedIn = true;
class ScriptedGamesService final : public Larkspan::IGamesService {
public:
    bool signedIn = true;
    SavedGameRequestStatus openStatus = SavedGameRequestStatus::Success;
    SavedGameRequestStatus readStatus = SavedGameRequestStatus::Success;
    SavedGameRequestStatus commitStatus = SavedGameRequestStatus::Success;
    // The stored "GameSave" (empty: none).
    std::string savedGame;
    int authentications = 0;
    int commits = 0;
    std::string lastDescription;

    void Authenticate(SignInCallback callback) override {
        ++authentications;
        callback(signedIn ? SignInStatus::Success : SignInStatus::Canceled);
    }
    void OpenWithAutomaticConflictResolution(const std::string& name, OpenCallback callback) override {
        if (openStatus != SavedGameRequestStatus::Success) return callback(openStatus, nullptr);
        callback(openStatus, std::make_shared<SavedGame>(SavedGame{name}));
    }
    void ReadBinaryData(const std::shared_ptr<SavedGame>&, ReadCallback callback) override {
        callback(readStatus, std::vector<unsigned char>(savedGame.begin(), savedGame.end()));
    }
    void CommitUpdate(const std::shared_ptr<SavedGame>& game, double, const std::string& description,
                      const std::vector<unsigned char>& data, CommitCallback callback) override {
        ++commits;
        lastDescription = description;
        if (commitStatus == SavedGameRequestStatus::Success) savedGame.assign(data.begin(), data.end());
        callback(commitStatus, game);
    }
};

}  // namespace test_support
