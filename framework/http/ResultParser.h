#pragma once

#include "framework/http/HttpRequestResult.h"

#include "engine/value/Value.h"

#include <concepts>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {

// Reader of the server's reply envelope: {"status", "result", "timestamp"} on success, or
// {"error": {"code", "message", "details"}} on failure. Nothing here throws.
class ResultParser {
public:
    static constexpr const char* TAG = "Server";

    // The outcome of a form post (the three values of its callback) as a T.
    template <class T = HttpRequestResult>
        requires std::derived_from<T, HttpRequestResult> && std::default_initializable<T>
    static T ParseResult(bool isSuccess, const std::string& result, const std::string& error) {
        T record;
        ReadEnvelope(record, isSuccess, result, error);
        return record;
    }

    // The payload object; none when it is JSON null or no object; an empty map when the reply
    // cannot be read (logged).
    static std::optional<engine::ValueMap> ParseDictionary(const std::string& response);
    // The payload array, one entry per element (none for an element that is no object); an empty
    // list when the reply cannot be read (logged).
    static std::vector<std::optional<engine::ValueMap>> ParseDictionaryList(const std::string& response);

private:
    static void ReadEnvelope(HttpRequestResult& record, bool isSuccess, const std::string& result,
                             const std::string& error);
};

}  // namespace Larkspan
