#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/http/WebRequest.h"
#include "mantle/Runtime/Promise.h"

namespace Larkspan::Mantle {

// Turns one prepared web request into a promise of its reply text, and judges finished ones.
class WebRequests {
public:
    // True when there is a finished request and it succeeded (no connection failure, no error
    // status, no data-processing failure).
    static bool Succeeded(const engine::WebResponse* request);
    // "result=<name>, error=\"<error>\"\nresponse=<body>".
    static std::string GetErrorInfo(const engine::WebResponse& request);
    // The address as failure messages show it: without its query (and fragment), which may carry
    // keys and tokens.
    static std::string WithoutQuery(std::string_view url);

    // The promise at once; settled on the main thread when the request finishes. Offline, it is
    // forgotten at once holding "NotReachable" and the request is never sent. A successful
    // reply whose text contains `errorSubstring` fails keeping that text.
    static std::shared_ptr<Promise<std::string>> PromiseText(engine::WebRequest request,
                                                            const std::string& errorSubstring = "",
                                                            std::shared_ptr<Promise<std::string>> promise = nullptr);
};

}  // namespace Larkspan::Mantle
