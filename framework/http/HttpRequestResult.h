#pragma once

#include <cstdint>
#include <string>

namespace Larkspan {

// The outcome of one call to the maker's server as the reply envelope tells it. The online
// services derive their typed results from it and fill their own fields from the payload.
// An empty text stands for none.
class HttpRequestResult {
public:
    virtual ~HttpRequestResult() = default;

    bool isSuccess = false;
    std::int64_t timestamp = 0;
    std::string errorCode;
    std::string errorMessage;
    std::string errorDetails;
    std::string requestResult;
    std::string requestError;

    virtual std::string ToString() const {
        return "isSuccess=" + std::string(isSuccess ? "True" : "False") + ",requestResult=" + requestResult +
               ",requestError=" + requestError + ",errorCode=" + errorCode + ",errorMessage=" + errorMessage +
               ",errorDetails=" + errorDetails;
    }
};

}  // namespace Larkspan
