/*
 * Keeps the stamps parsed from the JSON resource in one process-wide map and answers questions
 * about them by id. The questions go through MaybeGetState, which loads the map when it is empty.
 * DataEqual and SetData work on the map directly and do not load it.
 */
#include "mantle/Static/GitStamp.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/io/Resources.h"
#include "engine/loop/Application.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Static/JsonAuthority.h"

namespace Larkspan::Mantle {

const GitStamp::RepoState GitStamp::RepoState::None{};

namespace {

GitStamp::Data& Loaded() {
    // Built on first use, so callers don't depend on the order in which static objects start.
    // Being static, it is reachable from the reset lambda without a capture.
    static GitStamp::Data s_Data;
    static engine::ResetOnTestReset s_Reset{"GitStamp", [] { s_Data.clear(); }};
    return s_Data;
}

}  // namespace

void GitStamp::ReadData() {
    Data& data = Loaded();
    // Cleared before loading, so a missing or unreadable resource leaves the map empty rather than
    // stale.
    data.clear();
    std::optional<std::string> text = engine::Resources::loadText(JsonResource);
    if (!text || text->empty()) return;
    // Parsed into a separate map, so a failed read can't leave half its entries in the shared one.
    Data read;
    if (!JsonAuthority::TryRead(*text, read)) {
        MConsole::Warn(typeid(GitStamp), "wasn't able to read git data file from Resources/Generated");
        return;
    }
    data = std::move(read);
}

// The id is tried first, then altIds in their order; the first hit wins. With no hit the result is
// None, whose fields are all empty.
GitStamp::RepoState GitStamp::MaybeGetState(const std::string& id, const std::vector<std::string>& altIds) {
    // An empty or missing stamp is looked for again on every question.
    if (Loaded().empty()) ReadData();
    const Data& data = Loaded();
    if (auto it = data.find(id); it != data.end()) return it->second;
    for (const std::string& alt : altIds) {
        if (auto it = data.find(alt); it != data.end()) return it->second;
    }
    return RepoState::None;
}

GitStamp::RepoState GitStamp::ProjectState() {
    return MaybeGetState(engine::Application::identity().bundleId);
}

GitStamp::RepoState GitStamp::MantleState() {
    return MaybeGetState("com.larkspan.mantle", {"com.larkspan.mantle-arcade"});
}

GitStamp::RepoState GitStamp::VireoState() {
    return MaybeGetState("com.larkspan.halcyon-engine");
}

std::string GitStamp::BuildMasterName() { return MaybeGetState("whoami").Path; }
std::string GitStamp::BuildMasterEmail() { return MaybeGetState("whoami").URL; }
bool GitStamp::IsGitControlledProject() { return !ProjectState().Hash.empty(); }

bool GitStamp::DataEqual(const Data& data) {
    const Data& mine = Loaded();
    // With equal sizes, finding each of our ids in data proves that data has no extra ones.
    if (data.size() != mine.size()) return false;
    for (const auto& [id, state] : mine) {
        auto it = data.find(id);
        if (it == data.end() || !(it->second == state)) return false;
    }
    return true;
}

// Setting an empty map makes the next question read the resource again.
void GitStamp::SetData(Data data) { Loaded() = std::move(data); }

}  // namespace Larkspan::Mantle
