// The localization table is downloaded: any text must read, in one pass, into the same language
// list, texts and error lines as the earlier (quadratic) reading gave, and a language switch must
// keep to the languages of the table.
#include "plugins/localization/LocalizationHelper.h"

#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "tests/plugins/localization/support/ReadBefore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

const char* const kLanguages[] = {"English", "French", "German", "Klingon", ""};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setConsoleEcho(false);
    engine::Resources::add("EnvironmentVariables", R"({"isDebugBuild":true,"localizationCsvFile":"Localization"})");
    engine::Resources::add("Localization", "Key,English,French\nplay,Play,Jouer\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the language in force; the rest is the table.
    const std::string language = kLanguages[data[0] % 5];
    const std::string csv(reinterpret_cast<const char*>(data) + 1, size - 1);
    using Larkspan::LocalizationHelper;
    LocalizationHelper::SetCurrentLanguage(language);
    engine::LogCapture log;
    LocalizationHelper::UpdateCsv(csv);
    // The earlier reading is quadratic: compared on tables it reads in good time.
    if (csv.size() <= 16384) {
        const Larkspan::testing::ReadBefore before = Larkspan::testing::ReadAsBefore(csv, language);
        check(LocalizationHelper::AvailableLanguageList() == before.languages);
        check(LocalizationHelper::GetLanguageTable() == before.table);
        check(log.count("Localization error, language = ") == before.errorLines);
    }
    for (const auto& [key, text] : LocalizationHelper::GetLanguageTable()) check(LocalizationHelper::GetText(key) == text);
    const auto& languages = LocalizationHelper::AvailableLanguageList();
    if (!languages.empty()) {
        LocalizationHelper::SetCurrentLanguage(languages.back());
        check(LocalizationHelper::CurrentLanguage() == languages.back());
    }
    return 0;
}
