/*
 * Turns the catalogue's JSON text into a map of checked entries and answers lookups on it. Parsing
 * reads the root, settles the server address, then passes each asset through one entry reader
 * whose failure costs only that entry. Lookups return pointers into the map, so they hold only
 * while the catalogue they came from lives unchanged. The dependency walk builds on the same
 * lookup and needs no state between calls.
 */
#include "engine/assets/Catalogue.h"

#include <set>

#include "engine/crypto/Crypto.h"
#include "engine/io/FilePaths.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

constexpr std::pair<AssetKind, std::string_view> kKindNames[] = {
    {AssetKind::Scene, "scene"}, {AssetKind::Template, "template"}, {AssetKind::Sprite, "sprite"},
    {AssetKind::Data, "data"},   {AssetKind::Text, "text"},         {AssetKind::Bundle, "bundle"},
};

// Leaves `out` untouched when no word matches, so the caller must test the result before using the
// kind.
bool kindFromName(std::string_view name, AssetKind& out) {
    for (const auto& [kind, word] : kKindNames)
        if (word == name) {
            out = kind;
            return true;
        }
    return false;
}

// A local scene or template is built by code alone, so it is the one case that may come without a
// file.
bool needsFile(const CatalogueEntry& entry) {
    return entry.remote || (entry.kind != AssetKind::Scene && entry.kind != AssetKind::Template);
}

// A value of the wrong type reads as empty text, which the checks in readEntry then treat like a
// missing one.
std::string text(const Value& v) { return v.isText() ? v.asText() : std::string(); }

// The entry, or the reason it is left out.
Outcome<CatalogueEntry> readEntry(const std::string& key, const Value& v) {
    using Result = Outcome<CatalogueEntry>;
    if (!v.isMap()) return Result::failure("it is not an object");
    CatalogueEntry entry;
    entry.key = key;
    if (!kindFromName(text(v["kind"]), entry.kind)) return Result::failure("unknown kind \"" + text(v["kind"]) + "\"");
    // Only an absent location defaults to local; one that is present but not text becomes empty
    // and is refused below.
    const std::string location = v["location"].isAbsent() ? "local" : text(v["location"]);
    if (location != "local" && location != "remote") return Result::failure("unknown location \"" + location + "\"");
    entry.remote = location == "remote";
    entry.file = text(v["file"]);
    entry.hash = text(v["hash"]);
    entry.builder = v["builder"].isText() ? v["builder"].asText() : key;
    entry.type = text(v["type"]);
    // An optional file is checked too once it is given, so a local scene cannot carry a path that
    // leads out of its folder.
    if ((needsFile(entry) || !entry.file.empty()) && !FilePaths::staysInside(entry.file))
        return Result::failure("its file \"" + entry.file + "\" is missing or leaves its folder");
    if (entry.remote) {
        if (!v["size"].isInt() || v["size"].asInt() <= 0) return Result::failure("a remote file needs its size");
        entry.size = v["size"].asInt();
    }
    if (const ValueList* deps = v["dependencies"].ifList()) {
        for (const Value& dep : *deps) {
            if (!dep.isText()) return Result::failure("a dependency is not a key");
            entry.dependencies.push_back(dep.asText());
        }
    } else if (!v["dependencies"].isAbsent()) {
        return Result::failure("its dependencies are not a list");
    }
    return entry;
}

bool isWebAddress(std::string_view url) {
    return url.starts_with("https://") || url.starts_with("http://");
}

}  // namespace

std::string_view assetKindName(AssetKind kind) {
    for (const auto& [k, word] : kKindNames)
        if (k == kind) return word;
    return "?";
}

Outcome<Catalogue> Catalogue::parse(std::string_view text) {
    auto parsed = Json::parse(text);
    if (!parsed) return Outcome<Catalogue>::failure("the catalogue is not JSON: " + parsed.error());
    const Value& root = *parsed;
    if (!root.isMap() || !root["assets"].isMap())
        return Outcome<Catalogue>::failure("the catalogue has no \"assets\" object");
    Catalogue catalogue;
    // Hashes the raw text rather than the parsed values, so even a change of spacing gives another
    // hash.
    catalogue.m_Hash = md5Hex(text);
    const std::string server = root["server"].isText() ? root["server"].asText() : std::string();
    if (!server.empty() && !isWebAddress(server)) {
        Log::warning("The catalogue's server \"" + server + "\" is no web address; remote content stays away");
    } else {
        catalogue.m_Server = server;
        while (!catalogue.m_Server.empty() && catalogue.m_Server.back() == '/') catalogue.m_Server.pop_back();
    }
    for (const auto& [key, value] : root["assets"].asMap()) {
        auto entry = readEntry(key, value);
        if (!entry) {
            Log::warning("The catalogue leaves out \"" + key + "\": " + entry.error());
            continue;
        }
        catalogue.m_Entries.emplace(key, std::move(*entry));
    }
    return catalogue;
}

const CatalogueEntry* Catalogue::find(std::string_view key) const {
    auto it = m_Entries.find(key);
    return it == m_Entries.end() ? nullptr : &it->second;
}

// Example: A depends on B and C, and B on C. Popping A pushes C then B; popping B pushes C again;
// the first C popped is kept and the second skipped, giving A, B, C.
std::vector<const CatalogueEntry*> Catalogue::closure(std::string_view key) const {
    std::vector<const CatalogueEntry*> out;
    std::set<std::string_view> seen;
    std::vector<std::string_view> pending{key};
    // Explicit stack: a content server's catalogue may nest or loop as deep as it likes.
    while (!pending.empty()) {
        const std::string_view next = pending.back();
        pending.pop_back();
        // Marking a key before looking it up ends loops and also limits the warning for a missing
        // key to one per call.
        if (!seen.insert(next).second) continue;
        const CatalogueEntry* entry = find(next);
        if (!entry) {
            // `out` is still empty only when the requested key itself is missing, which is left to
            // the caller to report.
            if (!out.empty()) Log::warning("\"" + std::string(key) + "\" depends on \"" + std::string(next) + "\", which the catalogue lacks");
            continue;
        }
        out.push_back(entry);
        // Pushed in reverse because the stack pops the last one first; the dependencies then come
        // out in their listed order.
        for (auto it = entry->dependencies.rbegin(); it != entry->dependencies.rend(); ++it) pending.push_back(*it);
    }
    return out;
}

}  // namespace engine
