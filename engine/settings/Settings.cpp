/*
 * Keeps typed key-value settings in memory and stores them as one JSON file in the persistent data
 * folder. Reads and changes go through loaded(), which reads the file on first use and again when
 * the folder changes. Changes only mark the store dirty; nothing reaches the disk until save() or
 * saveIfChanged() runs. A file that cannot be read or parsed is moved aside, and the settings
 * start empty. There is no locking, so callers must not use it from several threads at once.
 */
#include "engine/settings/Settings.h"

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/core/ProcessRegistry.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

using Value = std::variant<int, float, std::string>;

struct Store {
    bool loaded = false;
    bool dirty = false;
    std::string folder;
    std::map<std::string, Value, std::less<>> values;
};

Store& store() {
    static Store s;
    // Registered on the first call. The reset also clears the loaded flag, so the next access
    // reads the file again and unsaved values are gone.
    static ResetOnTestReset reset{"Settings", [] { s = Store{}; }};
    return s;
}

std::string filePath(const std::string& folder) { return Files::join(folder, Settings::kFileName); }

// JSON has no number for these, so a float that is not finite is stored as one of these words.
constexpr const char* kNaN = "NaN";
constexpr const char* kInfinity = "Infinity";
constexpr const char* kMinusInfinity = "-Infinity";

nlohmann::json floatToJson(float f) {
    if (std::isnan(f)) return kNaN;
    if (std::isinf(f)) return f > 0 ? kInfinity : kMinusInfinity;
    // Widening to double is exact, so the same float comes back on reading: 0.1f is written as
    // 0.10000000149011612 and narrows to 0.1f again.
    return static_cast<double>(f);
}

bool floatFromJson(const nlohmann::json& v, float& out) {
    // Whole numbers are accepted too, so a 3 in the floats section reads as 3.0f.
    if (v.is_number()) {
        out = static_cast<float>(v.get<double>());
        return true;
    }
    if (!v.is_string()) return false;
    const auto& word = v.get_ref<const std::string&>();
    if (word == kNaN)
        out = std::numeric_limits<float>::quiet_NaN();
    else if (word == kInfinity)
        out = std::numeric_limits<float>::infinity();
    else if (word == kMinusInfinity)
        out = -std::numeric_limits<float>::infinity();
    else
        return false;
    return true;
}

// The file: {"ints": {key: n}, "floats": {key: x}, "strings": {key: "text"}}.
bool parse(const std::string& text, std::map<std::string, Value, std::less<>>& out) {
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // tests.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    for (auto& [section, entries] : doc.items()) {
        if (!entries.is_object()) return false;
        // One entry of the wrong type, or in a section of another name, rejects the whole file. By
        // then out may hold earlier entries, so the caller must ignore it on false.
        for (auto& [key, v] : entries.items()) {
            float f = 0;
            if (section == "ints" && v.is_number_integer())
                out[key] = static_cast<int>(v.get<int64_t>());
            else if (section == "floats" && floatFromJson(v, f))
                out[key] = f;
            else if (section == "strings" && v.is_string())
                out[key] = v.get<std::string>();
            else
                return false;
        }
    }
    return true;
}

// The first free name of "<file>.corrupt", "<file>.corrupt-2", ...: an earlier bad file kept
// aside is evidence too. Past the bound the last name is reused rather than piling up files.
std::string asideName(const std::string& path) {
    constexpr int kMostKept = 100;
    std::string aside = path + ".corrupt";
    // With ".corrupt" and ".corrupt-2" taken, this stops at ".corrupt-3". The name ending in 100
    // is returned without a check whether it exists.
    for (int n = 2; n <= kMostKept && Files::exists(aside); ++n) aside = path + ".corrupt-" + std::to_string(n);
    return aside;
}

void setAside(const std::string& path, const std::string& why) {
    std::string aside = asideName(path);
    auto moved = Files::moveFile(path, aside);
    Log::error("Settings file " + path + " " + why + "; starting empty" +
               (moved ? ", the bad file is kept as " + aside : ", and it could not be moved aside: " + moved.message));
}

Store& loaded() {
    Store& s = store();
    const std::string& folder = DataFolder::persistent();
    // A different folder starts over from that folder's own file; values of the former folder are
    // not carried across.
    if (s.loaded && s.folder == folder) return s;
    s = Store{};
    // Set before the file is read, so a missing or bad file is dealt with once and not on every
    // access.
    s.loaded = true;
    s.folder = folder;
    // Without a folder the settings work in memory only, and save() reports failure.
    if (folder.empty()) return s;
    std::string path = filePath(folder);
    if (!Files::exists(path)) return s;
    auto text = Files::readText(path);
    if (!text) {
        // A file that vanished after the exists check counts as no file, so there is nothing to
        // set aside.
        if (text.error != FileError::NotFound) setAside(path, "is unreadable (" + text.message + ")");
        return s;
    }
    // Parsed into a separate map, so a file that fails halfway leaves no partial settings behind.
    std::map<std::string, Value, std::less<>> values;
    if (!parse(text.value, values)) {
        setAside(path, "is corrupt");
        return s;
    }
    s.values = std::move(values);
    return s;
}

// A key holds one value of one type: setFloat on a key that held an int replaces the int. The
// store becomes dirty even when the value is the same as before.
void put(std::string_view key, Value v) {
    Store& s = loaded();
    auto it = s.values.find(key);
    if (it == s.values.end())
        s.values.emplace(std::string(key), std::move(v));
    else
        it->second = std::move(v);
    s.dirty = true;
}

template <class T>
const T* get(std::string_view key) {
    Store& s = loaded();
    auto it = s.values.find(key);
    if (it == s.values.end()) return nullptr;
    // Null when the key holds another type, so after setInt("a", 1) a getFloat("a", 2.0f) returns
    // the default 2.0f; nothing is converted. The pointer leads into the map, so the getters copy
    // the value before anything can change it.
    return std::get_if<T>(&it->second);
}

}  // namespace

void Settings::setInt(std::string_view key, int value) { put(key, value); }
int Settings::getInt(std::string_view key, int defaultValue) {
    const int* v = get<int>(key);
    return v ? *v : defaultValue;
}
void Settings::setFloat(std::string_view key, float value) { put(key, value); }
float Settings::getFloat(std::string_view key, float defaultValue) {
    const float* v = get<float>(key);
    return v ? *v : defaultValue;
}
void Settings::setString(std::string_view key, std::string_view value) { put(key, std::string(value)); }
std::string Settings::getString(std::string_view key, std::string_view defaultValue) {
    const std::string* v = get<std::string>(key);
    return v ? *v : std::string(defaultValue);
}

bool Settings::hasKey(std::string_view key) {
    Store& s = loaded();
    return s.values.find(key) != s.values.end();
}

void Settings::deleteKey(std::string_view key) {
    Store& s = loaded();
    // Deleting a key that is not there leaves the store as it was and causes no write.
    if (auto it = s.values.find(key); it != s.values.end()) {
        s.values.erase(it);
        s.dirty = true;
    }
}

void Settings::deleteAll() {
    Store& s = loaded();
    s.values.clear();
    s.dirty = true;
}

bool Settings::save() {
    Store& s = loaded();
    if (s.folder.empty()) {
        Log::error("Settings could not be saved: no data folder is set");
        return false;
    }
    // Made as objects from the start: a default json value is null, and parse() would reject an
    // empty section written that way.
    nlohmann::json ints = nlohmann::json::object(), floats = nlohmann::json::object(),
                   strings = nlohmann::json::object();
    for (auto& [key, v] : s.values) {
        if (auto* i = std::get_if<int>(&v))
            ints[key] = *i;
        else if (auto* f = std::get_if<float>(&v))
            floats[key] = floatToJson(*f);
        else
            strings[key] = std::get<std::string>(v);
    }
    nlohmann::json doc = {{"ints", ints}, {"floats", floats}, {"strings", strings}};
    // Invalid UTF-8 in a text value is replaced rather than failing the whole save.
    std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (auto created = Files::createDirectories(s.folder); !created) {
        Log::error("Settings could not be saved (" + std::string(fileErrorName(created.error)) + "): " + created.message);
        return false;
    }
    auto written = Files::writeText(filePath(s.folder), text);
    if (!written) {
        Log::error("Settings could not be saved (" + std::string(fileErrorName(written.error)) + "): " + written.message);
        return false;
    }
    // Cleared only once the file is written, so after a failure saveIfChanged() tries again.
    s.dirty = false;
    return true;
}

bool Settings::saveIfChanged() {
    // Uses store() and not loaded(), so settings nobody has touched are not read from disk just to
    // find that there is nothing to write.
    Store& s = store();
    if (!s.loaded || !s.dirty) return true;
    return save();
}

}  // namespace engine
