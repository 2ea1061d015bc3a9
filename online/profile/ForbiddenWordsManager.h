#pragma once

#include "engine/regex/Regex.h"
#include "framework/core/Singleton.h"

#include <map>
#include <optional>
#include <string>

namespace Larkspan {

class FlightTableData;

// The word filter of player names, built once from the remote table "ForbiddenWords". Each word
// matches with its letters repeated and spaced out (b a a d for bad) and with digits and signs
// read as the letters they stand for (b4d).
class ForbiddenWordsManager : public Singleton<ForbiddenWordsManager> {
public:
    static constexpr const char* TAG = "ForbiddenWords";
    static constexpr const char* TABLE_NAME = "ForbiddenWords";
    static constexpr const char* WORD = "word";
    static constexpr const char* IS_ENTIRE_WORD = "isEntireWord";
    static constexpr const char* IS_FORBIDDEN_IN_MULTIPLAYER_ONLY = "isForbiddenInMultiplayerOnly";
    static constexpr const char* FIRST_STRONG_FILTER = "[^a-zA-Z0-9\\s!$\u00A5@]";
    static constexpr const char* SECOND_STRONG_FILTER = "[^a-zA-Z\\s\\*]";
    // A pattern is built from remote text, so every match is bounded in time.
    static constexpr double MATCH_TIME_LIMIT_SECONDS = 0.25;

    struct EditLettersResultData {
        std::string ResultWord;
        std::map<int, char16_t> EditedLocationsWithOriginalKey;
    };

    void Initialize() override;
    // Builds the filters from the current flight; without the table the manager stays off.
    void Parse();
    // The same from a given table (none leaves the manager off).
    void Parse(const FlightTableData* table);
    bool IsInit() const { return isInit; }

    // The word with every forbidden stretch masked by '*'; unchanged when the manager is off.
    std::string FilterWord(const std::string& word, bool isMultiplayerOnly, bool isFilterOptionStrong) const;

    static std::u16string ConvertNumbersToLettersInWord(const std::u16string& word);
    static char16_t ConvertNumberToLetter(char16_t inChar, bool& isConverted);

    // The patterns as built, for logs and tests; "" when none.
    std::string LocalPattern() const;
    std::string MultiplayerPattern() const;

private:
    bool isInit = false;
    std::optional<engine::Regex> localForbiddenWordRegex;
    std::optional<engine::Regex> multiPlayerForbiddenWordRegex;
    std::optional<engine::Regex> firstStrongFilterRegex;
    std::optional<engine::Regex> secondeStrongFilterRegex;
};

}  // namespace Larkspan
