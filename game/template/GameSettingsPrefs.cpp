/*
 * Builds the settings table on first use, from defaults overlaid with stored values, and turns
 * values into text for saving. The templates in the header go through Settings() for each lookup,
 * so whichever access comes first triggers the load.
 */
#include "game/template/GameSettingsPrefs.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/text/Number.h"

namespace Orchard {

std::map<std::string, GameSettingsPrefs::SettingValue>& GameSettingsPrefs::Settings() {
    static std::map<std::string, SettingValue> settings;
    static bool built = false;
    static engine::ResetOnTestReset reset{"GameSettingsPrefs", [] {
                                              settings.clear();
                                              built = false;
                                          }};
    if (!built) {
        built = true;
        settings = {{"music", 1.0f}, {"sound", 1.0f}, {"vibration", true}};
        // Stored values override the defaults, key by key in the table's order.
        for (const char* key : {"music", "sound", "vibration"}) {
            SettingValue& value = settings[key];
            // The variant's present type picks Stored<float> or Stored<bool>, so a default also
            // fixes its key's type. For "music", a stored "0.5" replaces 1.0, while no stored text
            // leaves 1.0.
            std::visit([&](auto current) { value = Stored(key, current); }, value);
        }
    }
    return settings;
}

std::string GameSettingsPrefs::TextOf(float value) { return engine::formatGeneral(value); }
std::string GameSettingsPrefs::TextOf(bool value) { return engine::formatBool(value); }

void GameSettingsPrefs::LogError(const std::string& line) { Larkspan::LsDebug::LogError(line); }

}  // namespace Orchard
