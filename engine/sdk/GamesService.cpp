/*
 * Imitates a platform's cloud saved games with a local JSON file, using scripted statuses to make
 * sign-in, open, read or commit fail on demand. The expected path is authenticate, then open to
 * get a handle, then read with it, then commit, which closes it. Handles are tracked weakly, and
 * read and commit accept only one that is still open. Each operation does its work at once, but
 * its callback is posted to the main-thread queue and so never runs inside the call. The state has
 * no lock, so these functions belong on one thread.
 */
#include "engine/sdk/GamesService.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/crypto/Crypto.h"
#include "engine/http/WebRequest.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/loop/MainThreadQueue.h"
#include "engine/text/Number.h"

#include <algorithm>
#include <map>
#include <utility>

namespace engine {

namespace {

// Holds what lives only in memory. The saved games themselves are in the store file, which is read
// afresh for each operation that needs them.
struct State {
    GamesServiceScript script;
    bool authenticated = false;
    // Diverging copies by game name, each waiting for the next successful open of that name to
    // settle it.
    std::map<std::string, GamesService::StoredGame> conflicts;
    // The handles an open gave out and no commit has closed yet.
    std::vector<std::weak_ptr<const SavedGameMetadata>> openGames;
    std::vector<std::string> calls;
};

State& state() {
    static State s;
    return s;
}

// Resets the script, sign-in, conflicts, open handles and call log. The store file is not touched
// here.
ResetOnTestReset s_Reset{"GamesService", [] { state() = State(); }};

// Accepts 1 to 100 characters from ASCII letters, digits and - . _ ~. The ranges are spelled out
// so that the result does not depend on the locale. "slot-1" passes; "slot 1" fails on the space.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~';
    });
}

// The whole store: saved games by name. An unreadable file reads as an empty store.
std::map<std::string, GamesService::StoredGame> readStore() {
    std::map<std::string, GamesService::StoredGame> games;
    const std::string path = GamesService::storagePath();
    // A missing file is the normal first run, so it returns empty without the warning below.
    if (!Files::exists(path)) return games;
    FileResult<std::string> text = Files::readText(path);
    Outcome<Value> parsed = text ? Json::parse(text.value) : Outcome<Value>::failure("unreadable file");
    if (!parsed || !parsed->isMap()) {
        Log::warning("GamesService: the saved-games store does not read; it counts as empty");
        return games;
    }
    for (const auto& [name, entry] : parsed->asMap()) {
        const ValueMap* fields = entry.ifMap();
        // Reading is lenient field by field. An entry that is not an object is skipped, while a
        // missing or mistyped field only leaves that member at its default, so one bad field does
        // not lose the rest of the game.
        if (!fields) continue;
        GamesService::StoredGame game;
        if (const std::string* data = fields->get("data").ifText()) {
            // The bytes travel as base64 because JSON text cannot carry arbitrary binary. Data
            // that does not decode leaves the game with empty bytes and its other fields intact.
            Outcome<std::string> bytes = base64Decode(*data);
            if (bytes) game.data.assign(bytes->begin(), bytes->end());
        }
        if (fields->get("playedSeconds").isNumber()) game.totalTimePlayedSeconds = fields->get("playedSeconds").asNumber();
        if (const std::string* description = fields->get("description").ifText()) game.description = *description;
        if (fields->get("modified").isInt()) game.lastModified = DateTime::fromUnixMilliseconds(fields->get("modified").asInt());
        games[name] = std::move(game);
    }
    return games;
}

// Rewrites the whole file from the map, so a caller must pass every game and not just the changed
// one: read the store, alter one entry, write it all back.
void writeStore(const std::map<std::string, GamesService::StoredGame>& games) {
    ValueMap root;
    for (const auto& [name, game] : games) {
        root.set(name, Value::map({{"data", Value(base64Encode(Bytes(game.data.begin(), game.data.end())))},
                                   {"playedSeconds", Value(game.totalTimePlayedSeconds)},
                                   {"description", Value(game.description)},
                                   {"modified", Value(game.lastModified.toUnixMilliseconds())}}));
    }
    const std::string path = GamesService::storagePath();
    // The folder may not exist before the first save, so it is created ahead of the write.
    Files::createDirectories(Files::parentOf(path));
    if (FileStatus written = Files::writeText(path, Json::write(Value(std::move(root))).value()); !written)
        Log::error("GamesService: the saved-games store could not be written: " + written.message);
}

// Compares the object itself and not its name: a handle replaced by a later open of the same game
// no longer counts, even though the names match. Null is never open.
bool isOpen(const SavedGameHandle& game) {
    if (!game) return false;
    for (const auto& open : state().openGames)
        if (open.lock() == game) return true;
    return false;
}

// Also sweeps out entries whose handles have been dropped by their holders, so the list does not
// gather dead pointers.
void close(const SavedGameHandle& game) {
    std::erase_if(state().openGames, [&](const auto& open) {
        auto held = open.lock();
        return !held || held == game;
    });
}

// The service answers on its own thread and its client hands the callback to the main thread.
template <class Callback, class... Args>
void deliver(Callback callback, Args... args) {
    // Without a callback nothing is queued, and the work already done by the operation stands.
    if (!callback) return;
    // The arguments are copied or moved into the job, because the caller's locals are gone when it
    // runs. It is mutable so that they can be moved on into the callback, which makes the job good
    // for one run only.
    MainThreadQueue::post([callback = std::move(callback), ... args = std::move(args)]() mutable { callback(std::move(args)...); });
}

// Settles a diverging copy against the stored one; true when the other copy won.
bool otherWins(const GamesService::StoredGame& stored, const GamesService::StoredGame& other,
               ConflictResolutionStrategy strategy) {
    switch (strategy) {
        case ConflictResolutionStrategy::UseLongestPlaytime:
            // Strictly greater, so a tie keeps the stored copy: 120 seconds against 120 changes
            // nothing, 121 against 120 wins. The comparison by save time below treats ties the
            // same way.
            return other.totalTimePlayedSeconds > stored.totalTimePlayedSeconds;
        case ConflictResolutionStrategy::UseMostRecentlySaved: return stored.lastModified < other.lastModified;
        case ConflictResolutionStrategy::UseOriginal: return false;
    }
    return false;
}

}  // namespace

const char* statusName(SignInStatus status) {
    switch (status) {
        case SignInStatus::Success: return "Success";
        case SignInStatus::Canceled: return "Canceled";
        case SignInStatus::InternalError: return "InternalError";
        case SignInStatus::NotAvailable: return "NotAvailable";
    }
    return "Unknown";
}

const char* statusName(SavedGameRequestStatus status) {
    switch (status) {
        case SavedGameRequestStatus::Success: return "Success";
        case SavedGameRequestStatus::TimeoutError: return "TimeoutError";
        case SavedGameRequestStatus::InternalError: return "InternalError";
        case SavedGameRequestStatus::AuthenticationError: return "AuthenticationError";
        case SavedGameRequestStatus::BadInputError: return "BadInputError";
    }
    return "Unknown";
}

const char* dataSourceName(DataSource source) {
    return source == DataSource::ReadNetworkOnly ? "ReadNetworkOnly" : "ReadCacheOrNetwork";
}

const char* strategyName(ConflictResolutionStrategy strategy) {
    switch (strategy) {
        case ConflictResolutionStrategy::UseLongestPlaytime: return "UseLongestPlaytime";
        case ConflictResolutionStrategy::UseMostRecentlySaved: return "UseMostRecentlySaved";
        case ConflictResolutionStrategy::UseOriginal: return "UseOriginal";
    }
    return "Unknown";
}

void GamesService::authenticate(SignInCallback callback) {
    state().calls.emplace_back("authenticate");
    SignInStatus status = state().script.signIn;
    // The flag is set at once, before the callback is delivered, so an open issued right after
    // this call already sees the result. A scripted failure also ends an earlier sign-in.
    state().authenticated = status == SignInStatus::Success;
    deliver(std::move(callback), status);
}

bool GamesService::isAuthenticated() { return state().authenticated; }

void GamesService::openWithAutomaticConflictResolution(const std::string& name, DataSource source,
                                                       ConflictResolutionStrategy strategy, OpenCallback callback) {
    State& s = state();
    s.calls.push_back("open(" + name + "," + dataSourceName(source) + "," + strategyName(strategy) + ")");
    // Moves the callback away, so it may be used once only; each use returns straight after it.
    auto fail = [&](SavedGameRequestStatus status) { deliver(std::move(callback), status, SavedGameHandle()); };
    // The order of the checks decides which error is reported: sign-in first, then the name, then
    // the scripted status, then the network. They all come before the conflict is looked at, so a
    // failed open leaves it pending for a later one.
    if (!s.authenticated) return fail(SavedGameRequestStatus::AuthenticationError);
    if (!validName(name)) return fail(SavedGameRequestStatus::BadInputError);
    if (s.script.open != SavedGameRequestStatus::Success) return fail(s.script.open);
    if (source == DataSource::ReadNetworkOnly && !Internet::isReachable()) return fail(SavedGameRequestStatus::TimeoutError);

    auto games = readStore();
    // A name not yet stored gets a default entry in this local map. Without a conflict nothing is
    // written, so opening a new game does not put it in the file; the first commit does.
    auto& game = games[name];
    if (auto other = s.conflicts.find(name); other != s.conflicts.end()) {
        // The conflict is used up whichever copy wins, and the outcome is written before the
        // callback is posted. With 300 seconds stored and 500 in the other copy,
        // UseLongestPlaytime replaces the whole entry, data included; UseOriginal keeps the 300.
        if (otherWins(game, other->second, strategy)) game = other->second;
        s.conflicts.erase(other);
        writeStore(games);
    }
    // The metadata is a snapshot taken now; later writes to the store do not show in it.
    auto handle = std::make_shared<const SavedGameMetadata>(
        SavedGameMetadata{name, game.totalTimePlayedSeconds, game.description, game.lastModified, true});
    // A game has one open handle at a time. Opening it again drops the earlier handle from the
    // list, and reads and commits with that one then answer BadInputError.
    std::erase_if(s.openGames, [&](const auto& open) {
        auto held = open.lock();
        return !held || held->name == name;
    });
    // Only a weak reference is stored. The queued job keeps the handle alive until the callback
    // gets it; if the callback does not hold on to it, the game is no longer open.
    s.openGames.push_back(handle);
    deliver(std::move(callback), SavedGameRequestStatus::Success, SavedGameHandle(handle));
}

void GamesService::readBinaryData(const SavedGameHandle& game, ReadCallback callback) {
    State& s = state();
    // A null handle is logged as "read()" and then refused, so the name is not taken from it.
    s.calls.push_back("read(" + (game ? game->name : std::string()) + ")");
    std::vector<std::uint8_t> none;
    if (!isOpen(game)) return deliver(std::move(callback), SavedGameRequestStatus::BadInputError, none);
    if (s.script.read != SavedGameRequestStatus::Success) return deliver(std::move(callback), s.script.read, none);
    auto games = readStore();
    auto found = games.find(game->name);
    // The bytes come from the store as it is now, not from the time of the open. A new game that
    // was opened but not yet committed succeeds with no bytes.
    deliver(std::move(callback), SavedGameRequestStatus::Success, found == games.end() ? none : found->second.data);
}

void GamesService::commitUpdate(const SavedGameHandle& game, const SavedGameMetadataUpdate& update,
                                std::vector<std::uint8_t> data, CommitCallback callback) {
    State& s = state();
    // Absent fields are logged as a dash. Four bytes for slot1 with no other change read
    // "commit(slot1,played=-,description=-,bytes=4)".
    s.calls.push_back("commit(" + (game ? game->name : std::string()) +
                      ",played=" + (update.playedTime() ? formatGeneral(*update.playedTime()) : std::string("-")) +
                      ",description=" + update.description().value_or("-") + ",bytes=" + std::to_string(data.size()) +
                      ")");
    if (!isOpen(game)) return deliver(std::move(callback), SavedGameRequestStatus::BadInputError, SavedGameHandle());
    // A scripted failure returns before the handle is closed, so the caller can try again with the
    // same one.
    if (s.script.commit != SavedGameRequestStatus::Success) return deliver(std::move(callback), s.script.commit, SavedGameHandle());
    // Only the tracking entry goes; the caller's reference keeps the object alive, so its name can
    // still be read below. A second commit or a read with this handle is refused.
    close(game);
    auto games = readStore();
    StoredGame& stored = games[game->name];
    stored.data = std::move(data);
    // The data is always replaced, but played time and description change only when the update
    // carries them; otherwise the stored values stay.
    if (update.playedTime()) stored.totalTimePlayedSeconds = *update.playedTime();
    if (update.description()) stored.description = *update.description();
    stored.lastModified = DateTime::utcNow();
    writeStore(games);
    // The returned metadata is a new object, marked as not open and missing from the open list.
    // Another read or commit needs a new open.
    auto committed = std::make_shared<const SavedGameMetadata>(SavedGameMetadata{
        game->name, stored.totalTimePlayedSeconds, stored.description, stored.lastModified, false});
    deliver(std::move(callback), SavedGameRequestStatus::Success, SavedGameHandle(committed));
}

GamesServiceScript& GamesService::script() { return state().script; }

std::optional<GamesService::StoredGame> GamesService::stored(const std::string& name) {
    auto games = readStore();
    auto found = games.find(name);
    if (found == games.end()) return std::nullopt;
    return found->second;
}

// Replaces the whole entry and skips the sign-in, name and handle checks, so a test can set up a
// saved game directly.
void GamesService::store(const std::string& name, StoredGame game) {
    auto games = readStore();
    games[name] = std::move(game);
    writeStore(games);
}

// A second conflict for the same name replaces the first one still waiting.
void GamesService::scriptConflict(const std::string& name, StoredGame other) { state().conflicts[name] = std::move(other); }

// Returns a reference to the live list, which grows with later calls; copy it to keep a snapshot.
const std::vector<std::string>& GamesService::calls() { return state().calls; }

std::string GamesService::storagePath() {
    return Files::join(Files::join(DataFolder::persistent(), "gamesservice"), "savedgames.json");
}

}  // namespace engine
