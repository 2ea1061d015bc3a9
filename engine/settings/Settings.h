#pragma once

#include <string>
#include <string_view>

namespace engine {

// The key-value settings store: int, float and text values by key. A key holds one kind; reading
// it as another kind gives the default. Floats that are not finite are stored as the words "NaN",
// "Infinity" and "-Infinity", so they read back as they were set. Changes live in memory until
// save() (or quit) writes the one file "engine-settings.json" in the data folder by an atomic
// replace. A corrupt or unreadable file gives an empty store, an error in the log and the bad file
// kept aside as "engine-settings.json.corrupt" (later ones as ".corrupt-2", ".corrupt-3", ...).
class Settings {
public:
    static void setInt(std::string_view key, int value);
    static int getInt(std::string_view key, int defaultValue = 0);
    static void setFloat(std::string_view key, float value);
    static float getFloat(std::string_view key, float defaultValue = 0.0f);
    static void setString(std::string_view key, std::string_view value);
    static std::string getString(std::string_view key, std::string_view defaultValue = {});
    static bool hasKey(std::string_view key);
    static void deleteKey(std::string_view key);
    static void deleteAll();
    // Writes the store; false (and an error in the log) when the write failed.
    static bool save();
    // Saves only when something changed since the last load or save (the quit path).
    static bool saveIfChanged();

    static constexpr const char* kFileName = "engine-settings.json";
};

}  // namespace engine
