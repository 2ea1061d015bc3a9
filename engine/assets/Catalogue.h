#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value/Outcome.h"

namespace engine {

enum class AssetKind { Scene, Template, Sprite, Data, Text, Bundle };
// "scene", "template", "sprite", "data", "text", "bundle": the words of the catalogue file.
std::string_view assetKindName(AssetKind kind);

// One key of the catalogue.
struct CatalogueEntry {
    std::string key;
    AssetKind kind = AssetKind::Data;
    // A remote entry's file lives on the content server and is downloaded into the bundle cache
    // before use; a local one is in the content folder.
    bool remote = false;
    // Keys whose files must be present before this one loads (bundles, other assets).
    std::vector<std::string> dependencies;
    // Bytes of a remote file, as the server holds it; downloads of another length are refused.
    int64_t size = 0;
    // The file of sprites, data, text and bundles, and of remote scenes and templates: relative
    // to the content folder or to the server.
    std::string file;
    // Lower-case MD5 of a remote file, checked after download when given.
    std::string hash;
    // The registered C++ builder of a scene or template; the key when not given.
    std::string builder;
    // What a data asset holds ("ProgressionSetting"), for the code that reads it.
    std::string type;
};

// The content catalogue: a JSON file naming every key the game loads.
//   {
//     "server": "https://cdn.example.com/content",
//     "assets": {
//       "Game": {"kind": "scene"},
//       "SkinList": {"kind": "data", "file": "skins/list.json", "type": "ProgressionList"},
//       "Comet_Setting": {"kind": "data", "location": "remote", "file": "skins/comet.json",
//                         "size": 412, "hash": "<md5>", "dependencies": ["Skins"]}
//     }
//   }
// Keys are looked up here and nowhere else: no key is ever made into a path. File names must
// stay inside their folder and the server must be http or https. An entry that breaks these
// rules (or names an unknown kind, or a remote file without size) is left out with a warning,
// so one bad entry does not cost the rest; a text that is not such a JSON object fails whole.
class Catalogue {
public:
    static Outcome<Catalogue> parse(std::string_view text);

    const CatalogueEntry* find(std::string_view key) const;
    // The server's address without a trailing "/"; empty when the content is local only.
    const std::string& server() const { return m_Server; }
    // Lower-case MD5 of the catalogue's text: what an update check compares.
    const std::string& hash() const { return m_Hash; }
    const std::map<std::string, CatalogueEntry, std::less<>>& entries() const { return m_Entries; }

    // The key's entry, then everything it depends on, depth first, each once. Empty for a
    // missing key; a missing dependency is left out with a warning.
    std::vector<const CatalogueEntry*> closure(std::string_view key) const;

private:
    std::string m_Server;
    std::string m_Hash;
    std::map<std::string, CatalogueEntry, std::less<>> m_Entries;
};

}  // namespace engine
