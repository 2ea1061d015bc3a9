#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value/Record.h"

namespace Larkspan::Mantle {

// Which source-control state the build was made from, read lazily from the built-in JSON
// resource "Generated/GitStamp" that the build writes: an object of ids to repository states.
class GitStamp {
public:
    struct RepoState {
        std::string Path;     // for "whoami": the build master's name
        std::string URL;      // for "whoami": the build master's e-mail address
        std::string Hash;
        std::string RefName;
        std::string Version;  // for the application: the part before ".aab" is the version code

        static const RepoState None;
        friend bool operator==(const RepoState&, const RepoState&) = default;
        LS_RECORD(RepoState, LS_FIELD(Path), LS_FIELD(URL), LS_FIELD(Hash), LS_FIELD(RefName), LS_FIELD(Version))
    };
    using Data = std::map<std::string, RepoState>;

    static constexpr const char* JsonResource = "Generated/GitStamp";

    static RepoState ProjectState();
    static RepoState MantleState();
    static RepoState VireoState();
    static std::string BuildMasterName();
    static std::string BuildMasterEmail();
    static bool IsGitControlledProject();

    static RepoState MaybeGetState(const std::string& id, const std::vector<std::string>& altIds = {});
    static void ReadData();
    static bool DataEqual(const Data& data);
    static void SetData(Data data);
};

}  // namespace Larkspan::Mantle
