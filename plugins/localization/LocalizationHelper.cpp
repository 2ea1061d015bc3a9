#include "plugins/localization/LocalizationHelper.h"

#include "ads/manager/AdsManager.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/csv/Csv.h"
#include "engine/http/WebRequest.h"
#include "engine/io/Resources.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/Installed.h"
#include "framework/core/LsDebug.h"

#include <algorithm>

namespace Larkspan {

namespace {

struct State {
    std::map<std::string, std::string> translateTable;
    std::vector<std::string> availableLanguageList;
    std::string currentLanguage;
    std::string csvText;
    std::optional<std::string> remoteLocalizationText;
    bool isInit = false;
};

State& state() {
    static State s;
    static engine::ResetOnTestReset reset{"LocalizationHelper", [] { s = State(); }};
    return s;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string Field(std::string field) {
    ReplaceAll(field, "\"\"", "\"");
    ReplaceAll(field, "\\n", "\n");
    ReplaceAll(field, "<br>", "\n");
    return field;
}

void TakeIn(State& s) {
    s.translateTable.clear();
    s.availableLanguageList.clear();
    std::vector<engine::CsvRow> rows = engine::readCsv(s.csvText);
    bool header = true;
    for (const engine::CsvRow& raw : rows) {
        if (raw.empty()) continue;
        if (header) {
            header = false;
            for (std::size_t c = 1; c < raw.size(); ++c) {
                std::string name = Field(raw[c]);
                if (!name.empty() && std::find(s.availableLanguageList.begin(), s.availableLanguageList.end(), name) ==
                                         s.availableLanguageList.end())
                    s.availableLanguageList.push_back(name);
            }
            continue;
        }
        auto found = std::find(s.availableLanguageList.begin(), s.availableLanguageList.end(), s.currentLanguage);
        std::size_t column = found == s.availableLanguageList.end()
                                 ? 1
                                 : static_cast<std::size_t>(found - s.availableLanguageList.begin()) + 1;
        std::string key = Field(raw[0]);
        std::string text = column < raw.size() ? Field(raw[column]) : std::string();
        if (text.empty()) {
            LsDebug::LogError("Localization error, language = " + s.currentLanguage + ", key = " + key);
            text = raw.size() > 1 ? Field(raw[1]) : std::string();
        }
        s.translateTable[key] = text;
    }
}

State& Ready() {
    State& s = state();
    if (!s.isInit) LocalizationHelper::Initialize();
    return s;
}

}  // namespace

void LocalizationHelper::Initialize() {
    State& s = state();
    s.isInit = true;
    s.csvText = engine::Resources::loadText(GlobalContext::Environment().localizationCsvFile).value_or("");
    std::string saved = engine::Settings::getString(LANGUAGE_KEY);
    s.currentLanguage = saved.empty() ? engine::Application::identity().systemLanguage : saved;
    TakeIn(s);
    if (std::find(s.availableLanguageList.begin(), s.availableLanguageList.end(), s.currentLanguage) ==
            s.availableLanguageList.end() &&
        !s.availableLanguageList.empty()) {
        s.currentLanguage = s.availableLanguageList.front();
        TakeIn(s);
    }
}

std::string LocalizationHelper::GetText(const std::string& stringKey) {
    const auto& table = Ready().translateTable;
    auto it = table.find(stringKey);
    return it == table.end() ? std::string() : it->second;
}

bool LocalizationHelper::HasText(const std::string& stringKey) { return Ready().translateTable.count(stringKey) != 0; }
const std::string& LocalizationHelper::CurrentLanguage() { return Ready().currentLanguage; }
const std::vector<std::string>& LocalizationHelper::AvailableLanguageList() { return Ready().availableLanguageList; }
const std::map<std::string, std::string>& LocalizationHelper::GetLanguageTable() { return Ready().translateTable; }

void LocalizationHelper::SetCurrentLanguage(const std::string& language) {
    State& s = Ready();
    s.currentLanguage = language;
    engine::Settings::setString(LANGUAGE_KEY, language);
    TakeIn(s);
}

std::string LocalizationHelper::FormatText(const std::string& stringKey, std::initializer_list<engine::FormatArg> args) {
    const std::string pattern = GetText(stringKey);
    if (std::optional<std::string> text = engine::formatComposite(pattern, args)) return *text;
    LsDebug::LogError("Localization: the text of " + stringKey + " is no format for its arguments");
    return pattern;
}

void LocalizationHelper::UpdateCsv(const std::string& csvText) {
    State& s = Ready();
    s.csvText = csvText;
    TakeIn(s);
}

void LocalizationHelper::LoadRemoteLocalizationAsset() {
    if (AdsManager::IsLED()) return;
    State& s = Ready();
    if (!engine::Internet::isReachable()) {
        if (s.remoteLocalizationText) UpdateCsv(*s.remoteLocalizationText);
        return;
    }
    ILocalizationAssetLoader* loader = Installed<ILocalizationAssetLoader>::Get();
    if (!loader) return;
    loader->LoadTextAsset(LOCALIZATION, [](const std::optional<std::string>& text) {
        if (!text) {
            LsDebug::LogError("Localization: the downloaded table could not be had; the built-in one stays");
            return;
        }
        state().remoteLocalizationText = text;
        UpdateCsv(*text);
    });
}

}  // namespace Larkspan
