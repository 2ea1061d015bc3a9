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
    // A request PromiseText sent, for a caller that may stop it. Aborting stops the transfer and
    // detaches the promise: the caller settles it, and a completion that arrives later touches
    // nothing (the promise may be reused by then).
    class Sent {
    public:
        // Sent and not finished yet.
        bool IsRunning() const;
        void Abort();

    private:
        friend class WebRequests;
        engine::WebRequestHandle m_Handle;
        std::shared_ptr<bool> m_Detached;
    };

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
    // `sent`, when given, receives the request once it is on its way.
    static std::shared_ptr<Promise<std::string>> PromiseText(engine::WebRequest request,
                                                            const std::string& errorSubstring = "",
                                                            std::shared_ptr<Promise<std::string>> promise = nullptr,
                                                            Sent* sent = nullptr);
};

}  // namespace Larkspan::Mantle
