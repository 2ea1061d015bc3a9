#pragma once

#include "engine/time/DateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The platform's games service (player sign-in and saved games), as the game's code calls it. This
// stand-in keeps the saved games in one file of the data folder, so they outlive a restart the way
// the service's cloud copies do; tests and the bot script its answers and conflicts through
// script(). Every answer comes back on the main thread at the start of the next frame, as the
// service's client delivers its callbacks.
//   engine::GamesService::authenticate([](engine::SignInStatus s) { ... });
//   engine::GamesService::openWithAutomaticConflictResolution("GameSave", engine::DataSource::ReadCacheOrNetwork,
//       engine::ConflictResolutionStrategy::UseLongestPlaytime, [](auto status, auto game) { ... });

enum class SignInStatus { Success, Canceled, InternalError, NotAvailable };
enum class SavedGameRequestStatus { Success, TimeoutError, InternalError, AuthenticationError, BadInputError };
// Where an open reads from: the device's copy when the network is away, or the network only.
enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };
// Which copy an open keeps when two devices committed diverging ones.
enum class ConflictResolutionStrategy { UseLongestPlaytime, UseMostRecentlySaved, UseOriginal };

// "Success", "TimeoutError", ...
const char* statusName(SignInStatus status);
const char* statusName(SavedGameRequestStatus status);
const char* dataSourceName(DataSource source);
const char* strategyName(ConflictResolutionStrategy strategy);

// One saved game as an open or a commit left it. An open hands out an open one; a commit closes
// the one it was given and hands back a closed one.
struct SavedGameMetadata {
    std::string name;
    double totalTimePlayedSeconds = 0;
    std::string description;
    DateTime lastModified;
    bool isOpen = false;
};
using SavedGameHandle = std::shared_ptr<const SavedGameMetadata>;

// The metadata a commit changes; what it leaves unset stays as it was.
class SavedGameMetadataUpdate {
public:
    SavedGameMetadataUpdate& withUpdatedPlayedTime(double seconds) {
        m_PlayedTime = seconds;
        return *this;
    }
    SavedGameMetadataUpdate& withUpdatedDescription(std::string description) {
        m_Description = std::move(description);
        return *this;
    }
    const std::optional<double>& playedTime() const { return m_PlayedTime; }
    const std::optional<std::string>& description() const { return m_Description; }

private:
    std::optional<double> m_PlayedTime;
    std::optional<std::string> m_Description;
};

// What the stand-in answers; a test reset restores the defaults (every call succeeds).
struct GamesServiceScript {
    SignInStatus signIn = SignInStatus::Success;
    // A status other than Success fails every such request with it.
    SavedGameRequestStatus open = SavedGameRequestStatus::Success;
    SavedGameRequestStatus read = SavedGameRequestStatus::Success;
    SavedGameRequestStatus commit = SavedGameRequestStatus::Success;
};

class GamesService {
public:
    using SignInCallback = std::function<void(SignInStatus)>;
    using OpenCallback = std::function<void(SavedGameRequestStatus, SavedGameHandle)>;
    using ReadCallback = std::function<void(SavedGameRequestStatus, std::vector<std::uint8_t>)>;
    using CommitCallback = std::function<void(SavedGameRequestStatus, SavedGameHandle)>;

    // Signs the player in; the status comes back once.
    static void authenticate(SignInCallback callback);
    static bool isAuthenticated();
    // Opens the saved game, making an empty one when there is none, and settles a pending
    // conflict by the strategy. Signed out gives AuthenticationError; a name that is empty, longer
    // than 100 characters or not made of letters, digits and "-._~" gives BadInputError; the
    // network-only source while offline gives TimeoutError.
    static void openWithAutomaticConflictResolution(const std::string& name, DataSource source,
                                                    ConflictResolutionStrategy strategy, OpenCallback callback);
    // The bytes last committed (none for a new game). A closed handle gives BadInputError.
    static void readBinaryData(const SavedGameHandle& game, ReadCallback callback);
    // Stores the bytes and the metadata update; the handle is closed afterwards.
    static void commitUpdate(const SavedGameHandle& game, const SavedGameMetadataUpdate& update,
                             std::vector<std::uint8_t> data, CommitCallback callback);

    // ---- the stand-in's side: scripting and inspection ----

    static GamesServiceScript& script();
    // A saved game as stored (in the file), or none.
    struct StoredGame {
        std::vector<std::uint8_t> data;
        double totalTimePlayedSeconds = 0;
        std::string description;
        DateTime lastModified;
    };
    static std::optional<StoredGame> stored(const std::string& name);
    // Writes a saved game into the store, as a commit from another device would have.
    static void store(const std::string& name, StoredGame game);
    // Another device's diverging copy of the saved game: the next open settles between it and the
    // stored one by its strategy (the longest played copy wins with UseLongestPlaytime).
    static void scriptConflict(const std::string& name, StoredGame other);
    // Every call made, in order: "authenticate", "open(GameSave,ReadCacheOrNetwork,UseLongestPlaytime)",
    // "read(GameSave)", "commit(GameSave,played=12.5,description=...,bytes=345)".
    static const std::vector<std::string>& calls();
    // The store's file: "gamesservice/savedgames.json" in the persistent data folder.
    static std::string storagePath();
};

}  // namespace engine
