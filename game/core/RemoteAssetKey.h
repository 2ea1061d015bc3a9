#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// Asset keys made of remote text (flight cells, downloaded records) are catalogue lookups, never
// paths: a key that holds a path separator or ".." is refused where it is made.
class RemoteAssetKey {
public:
    RemoteAssetKey() = delete;

    static bool IsLookupKey(std::string_view key);
    // The parts joined, or none with an error line under the tag when the key could name a path.
    static std::optional<std::string> Make(std::string_view tag, std::initializer_list<std::string_view> parts);
};
