/*
 * Sends two requests for shared user data, one that reads a blob and one that stores a large one,
 * and gives each caller a result record. A reply goes through ResultParser, and for a read
 * DataOfReply then picks the blob out of the payload. The caller's callback sits in a shared
 * holder that is emptied as it is used, so the reply handler and the path for an unsent request
 * cannot both run it.
 */
#include "online/account/LsMultiplayer.h"

#include "framework/core/GlobalContext.h"
#include "framework/core/TrellisConsts.h"
#include "framework/http/FormFields.h"
#include "framework/http/HttpRequest.h"
#include "framework/http/ResultParser.h"

#include <memory>
#include <utility>

namespace Larkspan {

std::string LsMultiplayer::GetUserShareDataResult::ToString() const {
    // The data is a whole save: its length only.
    std::string shownData = data ? "(" + std::to_string(data->size()) + " characters)" : "";
    return "isSuccess=" + std::string(isSuccess ? "True" : "False") + ",data=" + shownData +
           ",errorMessage=" + errorMessage;
}

// Some text only when the first object names a known "api" and holds text under the matching
// member; an empty list, a null first object, another "api" or a value that is not text all give
// none. With "api" as "largedata", only "userDataS3" is read, even if "userData" is there too.
std::optional<std::string> LsMultiplayer::DataOfReply(const std::string& reply) {
    auto objects = ResultParser::ParseDictionaryList(reply);
    if (objects.empty() || !objects.front()) return std::nullopt;
    const engine::ValueMap& first = *objects.front();
    const engine::Value& api = first.get("api");
    const char* member = nullptr;
    if (api == engine::Value(SMALL_DATA)) member = "userData";
    if (api == engine::Value(LARGE_DATA)) member = "userDataS3";
    if (!member) return std::nullopt;
    const engine::Value& data = first.get(member);
    if (const std::string* text = data.ifText()) return *text;
    return std::nullopt;
}

void LsMultiplayer::GetUserShareData(const std::string& lsUserId, const std::string& authToken,
                                     const std::string& getDataForlsUserId, bool isFriends,
                                     GetUserShareDataCallback callback) {
    PlatformData platform = GlobalContext::Environment().CurrentPlatform();
    FormFields fields{{"appName", platform.appName},
                      {"lsUserId", lsUserId},
                      {"authToken", authToken},
                      {"type", SAVE_DATA_TYPE},
                      {"getDataForlsUserId", getDataForlsUserId},
                      {"isFriends", isFriends ? "1" : "0"}};
    // Each request keeps its own callback, so two requests in flight each hear their own reply.
    auto pending = std::make_shared<GetUserShareDataCallback>(std::move(callback));
    auto handle = HttpRequest::Request(
        TrellisConsts::API_GET_USER_SHARE_DATA(), fields, platform,
        [pending](bool isSuccess, const std::string& result, const std::string& error) {
            auto record = ResultParser::ParseResult<GetUserShareDataResult>(isSuccess, result, error);
            // A successful reply without readable data still reports success, so callers must test
            // data as well as isSuccess.
            if (record.isSuccess) record.data = DataOfReply(result);
            // The exchange empties the holder before the call, so a second pass finds nothing to
            // run. A null callback from the caller is skipped by the same test.
            if (auto once = std::exchange(*pending, nullptr)) once(record);
        });
    // A request that could not be sent still answers its caller, once.
    if (!handle) {
        GetUserShareDataResult record;
        record.requestError = "the request could not be sent";
        if (auto once = std::exchange(*pending, nullptr)) once(record);
    }
}

void LsMultiplayer::UpdateUserShareDataLarge(const std::string& lsUserId, const std::string& authToken,
                                             const std::string& userDataS3, UpdateUserShareDataCallback callback) {
    PlatformData platform = GlobalContext::Environment().CurrentPlatform();
    FormFields fields{{"appName", platform.appName},
                      {"lsUserId", lsUserId},
                      {"authToken", authToken},
                      {"type", SAVE_DATA_TYPE},
                      {"userDataS3", userDataS3}};
    // Shared because both the reply handler and the unsent branch below need the same callback,
    // and whichever comes first must leave it empty for the other.
    auto pending = std::make_shared<UpdateUserShareDataCallback>(std::move(callback));
    auto handle = HttpRequest::Request(
        TrellisConsts::API_UPDATE_USER_SHARE_DATA_LARGE(), fields, platform,
        [pending](bool isSuccess, const std::string& result, const std::string& error) {
            auto record = ResultParser::ParseResult<HttpRequestResult>(isSuccess, result, error);
            if (auto once = std::exchange(*pending, nullptr)) once(record);
        });
    if (!handle) {
        HttpRequestResult record;
        record.requestError = "the request could not be sent";
        if (auto once = std::exchange(*pending, nullptr)) once(record);
    }
}

}  // namespace Larkspan
