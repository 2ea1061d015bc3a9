#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Larkspan {

// The platform's games service (sign-in and saved games) is a published client outside this
// program: this is what the cloud save needs of it. A device without one has nothing installed
// (Installed<IGamesService>), and sign-in then fails at once.
class IGamesService {
public:
    enum class SignInStatus { Success, Canceled, InternalError, NotAvailable };
    enum class SavedGameRequestStatus { Success, TimeoutError, InternalError, AuthenticationError, BadInputError };

    // The handle of one opened saved game.
    struct SavedGame {
        std::string name;
    };

    using SignInCallback = std::function<void(SignInStatus)>;
    using OpenCallback = std::function<void(SavedGameRequestStatus, std::shared_ptr<SavedGame>)>;
    using ReadCallback = std::function<void(SavedGameRequestStatus, const std::vector<unsigned char>&)>;
    using CommitCallback = std::function<void(SavedGameRequestStatus, std::shared_ptr<SavedGame>)>;

    virtual ~IGamesService() = default;
    virtual void Authenticate(SignInCallback callback) = 0;
    // Opens (or makes) the saved game, resolving a conflict by keeping the longest played copy.
    virtual void OpenWithAutomaticConflictResolution(const std::string& name, OpenCallback callback) = 0;
    virtual void ReadBinaryData(const std::shared_ptr<SavedGame>& game, ReadCallback callback) = 0;
    virtual void CommitUpdate(const std::shared_ptr<SavedGame>& game, double playedSeconds,
                              const std::string& description, const std::vector<unsigned char>& data,
                              CommitCallback callback) = 0;

    static const char* StatusName(SignInStatus status);
    static const char* StatusName(SavedGameRequestStatus status);
};

}  // namespace Larkspan
