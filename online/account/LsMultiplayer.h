#pragma once

#include "framework/core/Singleton.h"
#include "framework/http/HttpRequestResult.h"

#include <functional>
#include <optional>
#include <string>

namespace Larkspan {

// The shared user data of the maker's account service: one blob per account and data type. The
// game keeps its cloud save under the type "p:saveData".
class LsMultiplayer : public Singleton<LsMultiplayer> {
public:
    static constexpr const char* TAG = "LsMultiplayer";
    static constexpr const char* SMALL_DATA = "smalldata";
    static constexpr const char* LARGE_DATA = "largedata";
    static constexpr const char* SAVE_DATA_TYPE = "p:saveData";

    class GetUserShareDataResult : public HttpRequestResult {
    public:
        // None when the reply holds no data.
        std::optional<std::string> data;
        std::string ToString() const override;
    };

    using GetUserShareDataCallback = std::function<void(const GetUserShareDataResult& result)>;
    using UpdateUserShareDataCallback = std::function<void(const HttpRequestResult& result)>;

    // Each callback runs once, on the main thread, with the outcome of its own request.
    void GetUserShareData(const std::string& lsUserId, const std::string& authToken,
                          const std::string& getDataForlsUserId, bool isFriends, GetUserShareDataCallback callback);
    void UpdateUserShareDataLarge(const std::string& lsUserId, const std::string& authToken,
                                  const std::string& userDataS3, UpdateUserShareDataCallback callback);

    // The data of a get reply's payload: the first object's "userData" for small data,
    // "userDataS3" for large data, none otherwise.
    static std::optional<std::string> DataOfReply(const std::string& reply);
};

}  // namespace Larkspan
