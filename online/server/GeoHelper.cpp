/*
 * Finds the device's country code and hands it to callbacks, from the settings store when it is
 * there and otherwise by an HTTP request. A caller that has to wait is queued; the reply reaches
 * OnCountryCodeReceived, which checks it, keeps a good code in memory and in the settings, and
 * releases the queue through RunWaiters. Waiters get the code, an empty string for an unusable
 * reply, or no value when the request failed. Neither failure touches the code already held.
 */
#include "online/server/GeoHelper.h"

#include "engine/settings/Settings.h"
#include "engine/text/Utf16.h"
#include "engine/time/DateTime.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/http/HttpRequest.h"
#include "framework/http/ResultParser.h"
#include "framework/save/SaveKeys.h"

#include <algorithm>
#include <exception>

namespace Larkspan {

void GeoHelper::GetCountryCode(CountryCallback callback, bool refetch) {
    if (!refetch && engine::Settings::hasKey(SaveKeys::GEO_CACHED_COUNTRY_CODE)) {
        countryCode = engine::Settings::getString(SaveKeys::GEO_CACHED_COUNTRY_CODE);
        if (callback) callback(countryCode);
        return;
    }
    // Queued before the request goes out, so that even an immediate reply finds it. Each call that
    // gets here sends its own request, and the first reply answers the whole queue.
    onGetCountryCodeCallback.push_back(std::move(callback));
    PlatformData platform = GlobalContext::Environment().CurrentPlatform();
    engine::DateTime now = engine::DateTime::now();
    // The server names these fields so; "ipAddress" carries a time value, not an address.
    FormFields fields{{"appName", platform.appName},
                      {"ipAddress", std::to_string(now.ticks())},
                      {"timestamp", std::to_string(now.millisecond())}};
    HttpRequest::Request(TrellisConsts::API_GET_COUNTRY_WITH_IP(), fields, platform,
                         [](bool isSuccess, const std::string& result, const std::string& error) {
                             GeoHelper::Instance().OnCountryCodeReceived(isSuccess, result, error);
                         });
}

void GeoHelper::OnCountryCodeReceived(bool isSuccess, const std::string& result, const std::string& error) {
    if (!isSuccess) {
        LsDebug::LogErrorFormat(TAG, "Get country code failed: {0}", error);
        RunWaiters(std::nullopt, result);
        return;
    }
    std::optional<engine::ValueMap> payload = ResultParser::ParseDictionary(result);
    const engine::Value* code = payload ? payload->find("countryCode") : nullptr;
    const std::string* text = code ? code->ifText() : nullptr;
    if (!text) {
        LogFailure(result, "no countryCode in the reply");
        RunWaiters(std::string(), result);
        return;
    }
    // The core library's lookup asks the same server and takes 2 to 5 characters; a NUL or
    // another control character would travel on into the ads and attribution calls.
    const int length = engine::utf16Length(*text);
    // The casts matter where char is signed: a byte of 0x80 or more would be negative, compare
    // below 0x20 and pass for a control character.
    const bool printable = std::none_of(text->begin(), text->end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
    });
    // "US" has length 2 and passes; "U" is too short, and "US" with a line feed has a fitting
    // length of 3 but fails on the byte 0x0A.
    if (!printable || length < 2 || length > 5) {
        LogFailure(result, "the countryCode is no code of 2 to 5 printable characters");
        RunWaiters(std::string(), result);
        return;
    }
    countryCode = *text;
    engine::Settings::setString(SaveKeys::GEO_CACHED_COUNTRY_CODE, countryCode);
    RunWaiters(countryCode, result);
}

void GeoHelper::LogFailure(const std::string& result, const std::string& error) {
    // Reply bodies are logged by their length only.
    LsDebug::LogErrorFormat(TAG, "Get country code failed, result length = {0}, error = {1}",
                            static_cast<long long>(result.size()), error);
}

void GeoHelper::RunWaiters(const std::optional<std::string>& code, const std::string& result) {
    // The queue is emptied before a waiter runs, so one that calls GetCountryCode again adds to a
    // fresh queue and not to the one being walked.
    auto waiters = std::move(onGetCountryCodeCallback);
    onGetCountryCodeCallback.clear();
    for (auto& waiter : waiters) {
        if (!waiter) continue;
        try {
            waiter(code);
        } catch (const std::exception& e) {
            LogFailure(result, e.what());
            return;
        }
    }
}

}  // namespace Larkspan
