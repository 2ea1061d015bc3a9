/*
 * Serves the game's texts from a comma-separated table with one column per language. A single
 * State holds the table's text, the chosen language and the lookup map; TakeIn rebuilds the map
 * from the first two, so a change of either has to be followed by a call to it. The public readers
 * go through Ready, which loads the built-in table on first use. A downloaded table takes the
 * place of the text in use and is also kept for later offline loads.
 */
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
#include <string_view>
#include <unordered_set>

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

// One find-and-replace-all pass, left to right, into `out`: a match found resumes the search after
// it, as replacing in place did, but without moving the rest of the text at every match (which
// made a long downloaded cell quadratic).
void ReplaceAllInto(std::string& out, std::string_view text, std::string_view from, std::string_view to) {
    // The output is cleared first, so text must not view the same string. The search text must not
    // be empty either: an empty match would leave start where it is and the loop would not end.
    out.clear();
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
}

std::string Field(std::string field) {
    // Each of the three patterns begins with one of these characters, so a field without them
    // needs no pass.
    if (field.find_first_of("\"\\<") == std::string::npos) return field;
    std::string once, twice;
    ReplaceAllInto(once, field, "\"\"", "\"");
    ReplaceAllInto(twice, once, "\\n", "\n");
    // The two buffers take turns, since a pass can't write into the string it reads. Doubled
    // quotes become one, then a backslash followed by n and the tag both become a line break.
    ReplaceAllInto(once, twice, "<br>", "\n");
    return once;
}

// One pass over the table, rows read as they come: every step is linear in the text (a 16 MB
// downloaded table takes well under a second).
void TakeIn(State& s) {
    s.translateTable.clear();
    s.availableLanguageList.clear();
    engine::CsvReader reader(s.csvText);
    engine::CsvRow raw;
    bool header = true;
    std::size_t column = 1;
    while (reader.next(raw)) {
        if (raw.empty()) continue;
        // The first row that isn't empty is the header; its first cell heads the keys and is not a
        // language.
        if (header) {
            header = false;
            std::unordered_set<std::string> listed;
            for (std::size_t c = 1; c < raw.size(); ++c) {
                std::string name = Field(std::move(raw[c]));
                if (!name.empty() && listed.insert(name).second) s.availableLanguageList.push_back(std::move(name));
            }
            auto found = std::find(s.availableLanguageList.begin(), s.availableLanguageList.end(), s.currentLanguage);
            // For the header Key,English,German with German chosen, found is at index 1 and column
            // becomes 2. A language that isn't listed reads column 1, the first language.
            column = found == s.availableLanguageList.end()
                         ? 1
                         : static_cast<std::size_t>(found - s.availableLanguageList.begin()) + 1;
            continue;
        }
        std::string key = Field(std::move(raw[0]));
        std::string text = column < raw.size() ? Field(raw[column]) : std::string();
        if (text.empty()) {
            // Keys come from the downloaded table too: a long one is cut in the line.
            LsDebug::LogError("Localization error, language = " + s.currentLanguage + ", key = " + LsDebug::Reason(key));
            // A short row or an empty cell falls back to the first language; a row with a key
            // alone gets an empty text, yet HasText still finds it.
            text = raw.size() > 1 ? Field(raw[1]) : std::string();
        }
        // When a key occurs twice the later row wins.
        s.translateTable.insert_or_assign(std::move(key), std::move(text));
    }
}

State& Ready() {
    State& s = state();
    // Initialize works on state() and not on Ready, so this first load can't call itself.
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
    // A saved or system language the table lacks gives way to the first listed one. That choice is
    // not written to the settings; with no language listed the name stays as it was.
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
// The returned references lead into the shared state: the next TakeIn clears and refills the map
// and the language list, so iterators into them don't survive it.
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
    // Keeping the text lets a later SetCurrentLanguage read the new table and not the built-in
    // one.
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
        // Stored before it is taken in, so a later call without a connection can apply it again. A
        // failed download returns above and leaves the table in use alone.
        state().remoteLocalizationText = text;
        UpdateCsv(*text);
    });
}

}  // namespace Larkspan
