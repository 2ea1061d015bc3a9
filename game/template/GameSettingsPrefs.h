#pragma once

#include "framework/core/LsDebug.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/ParseApi.h"

#include <map>
#include <string>
#include <type_traits>
#include <variant>

namespace Orchard {

// The template's small table of user settings ("music", "sound", "vibration"): read once from
// the save store, written back as invariant text ("0.5", "True") at every change. The set of
// keys is fixed; any other key is refused.
class GameSettingsPrefs {
public:
    static constexpr const char* PREFS_PREFIX = "settings_";
    using SettingValue = std::variant<float, bool>;

    GameSettingsPrefs() = delete;

    // The current value; an unknown key logs and gives the type's default.
    template <class T>
    static T Get(const std::string& key) {
        const auto& table = Settings();
        auto it = table.find(key);
        if (it == table.end()) return Unknown<T>();
        if (const T* value = std::get_if<T>(&it->second)) return *value;
        return OtherType<T>(key);
    }

    // The stored value as the type of sourceObject, or the current one when nothing is stored. A
    // stored text that does not read as that type (a damaged save) gives the current value too.
    template <class T>
    static T Get(const std::string& key, const T& sourceObject) {
        (void)sourceObject;
        const auto& table = Settings();
        auto it = table.find(key);
        if (it == table.end()) return Unknown<T>();
        const T* current = std::get_if<T>(&it->second);
        if (!current) return OtherType<T>(key);
        return Stored<T>(key, *current);
    }

    template <class T>
        requires std::is_same_v<T, float> || std::is_same_v<T, bool>
    static void Set(const std::string& key, T value) {
        auto& table = Settings();
        auto it = table.find(key);
        if (it == table.end()) {
            LogError("[GameSettings]: Unknown setting key!");
            return;
        }
        it->second = value;
        Larkspan::SaveDataHelper::Instance().SetString(PREFS_PREFIX + key, TextOf(value));
    }
    // Doubles are the literals callers write (Set("sound", 0.0)); the table keeps floats.
    static void Set(const std::string& key, double value) { Set(key, static_cast<float>(value)); }

    static std::string TextOf(float value);
    static std::string TextOf(bool value);

private:
    static std::map<std::string, SettingValue>& Settings();
    static void LogError(const std::string& line);

    template <class T>
    static T Unknown() {
        LogError("[GameSettings]: Unknown setting key!");
        return T{};
    }

    template <class T>
    static T OtherType(const std::string& key) {
        LogError("[GameSettings]: Setting " + key + " is not of the asked type!");
        return T{};
    }

    template <class T>
    static T Stored(const std::string& key, const T& current) {
        std::string text = Larkspan::SaveDataHelper::Instance().GetString(PREFS_PREFIX + key, "");
        if (text.empty()) return current;
        try {
            return Larkspan::ParseApi::ParseObject<T>(engine::Value(text));
        } catch (const Larkspan::ParseException& e) {
            LogError("[GameSettings]: Stored " + key + " \"" + text + "\" unreadable (" + e.what() + ")");
            return current;
        }
    }
};

}  // namespace Orchard
