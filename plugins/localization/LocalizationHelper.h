#pragma once

#include "engine/text/Number.h"
#include "framework/core/IEvent.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {

// Posted after a change of language, so that every text on screen is looked up again.
struct LocalizationUpdateEvent : IEvent {};

// How the downloaded table is had: the game loads the text asset by key and hands its text over
// (none when it could not be had). The game installs it (Installed<...>).
class ILocalizationAssetLoader {
public:
    virtual ~ILocalizationAssetLoader() = default;
    virtual void LoadTextAsset(const std::string& key, std::function<void(const std::optional<std::string>&)> done) = 0;
};

// The player's language: all translations in one comma-separated table (header "Key" then the
// language names), the built-in copy replaced by the downloaded one once it came. A missing key
// reads as "".
class LocalizationHelper {
public:
    static constexpr const char* LOCALIZATION = "localization";
    static constexpr const char* LANGUAGE_KEY = "LocalizationHelper.CurrentLanguage";

    static std::string GetText(const std::string& stringKey);
    // The translation as a format ("{0}") filled with the arguments; the text as it is, and a
    // log line, when it is no format for them.
    static std::string FormatText(const std::string& stringKey, std::initializer_list<engine::FormatArg> args);
    static bool HasText(const std::string& stringKey);
    static const std::string& CurrentLanguage();
    static const std::vector<std::string>& AvailableLanguageList();
    static const std::map<std::string, std::string>& GetLanguageTable();

    // The saved choice, else the device language, else English; takes the built-in table in.
    static void Initialize();
    // Switches to a language of the table and keeps the choice.
    static void SetCurrentLanguage(const std::string& language);
    // Takes a table's text in for the current language.
    static void UpdateCsv(const std::string& csvText);

    // Nothing on a low-end device; offline the last downloaded table again; online the text asset
    // "localization".
    static void LoadRemoteLocalizationAsset();
};

}  // namespace Larkspan
