/*
 * Sends a request and settles a promise from its completion callback. PromiseText first turns away
 * requests it cannot serve, then sends; the callback and the caller's Sent share one heap flag,
 * through which Abort tells a late callback to leave the promise alone. The remaining functions
 * judge or format a response or an address.
 */
#include "mantle/Static/WebRequests.h"

#include <stdexcept>

#include "mantle/Types/CollectionExceptions.h"

namespace Larkspan::Mantle {

namespace {

const char* ResultName(engine::WebResult r) {
    switch (r) {
        case engine::WebResult::InProgress: return "InProgress";
        case engine::WebResult::Success: return "Success";
        case engine::WebResult::ConnectionError: return "ConnectionError";
        case engine::WebResult::ProtocolError: return "ProtocolError";
        case engine::WebResult::DataProcessingError: return "DataProcessingError";
    }
    return "InProgress";
}

}  // namespace

bool WebRequests::Succeeded(const engine::WebResponse* request) {
    return request != nullptr && request->isSuccess();
}

std::string WebRequests::GetErrorInfo(const engine::WebResponse& request) {
    return std::string("result=") + ResultName(request.result) + ", error=\"" + request.error + "\"\nresponse=" +
           request.body;
}

std::string WebRequests::WithoutQuery(std::string_view url) {
    // With neither mark present, find_first_of gives npos and substr keeps the whole address;
    // "a/b?k=1#x" becomes "a/b".
    return std::string(url.substr(0, url.find_first_of("?#")));
}

bool WebRequests::Sent::IsRunning() const { return m_Handle.valid() && !m_Handle.isDone() && !(m_Detached && *m_Detached); }

void WebRequests::Sent::Abort() {
    // The flag goes up before the transfer stops, so a callback run from inside abort() would
    // already find the promise detached. A Sent that was never filled has no flag to raise.
    if (m_Detached) *m_Detached = true;
    m_Handle.abort();
}

std::shared_ptr<Promise<std::string>> WebRequests::PromiseText(engine::WebRequest request,
                                                              const std::string& errorSubstring,
                                                              std::shared_ptr<Promise<std::string>> promise,
                                                              Sent* sent) {
    if (!promise) promise = Promise<std::string>::Make();
    if (!engine::Internet::isReachable()) {
        promise->Maybe("NotReachable");
        promise->Forget();
        return promise;
    }
    // The reply text is read from memory: a request that streams to a file has none to give.
    if (!request.downloadPath().empty()) {
        promise->FailWith(std::make_exception_ptr(
            NullReferenceException("The request has no buffering download handler: its body goes to a file")));
        return promise;
    }
    std::string url = WithoutQuery(request.url());
    engine::WebRequestHandle handle;
    auto detached = std::make_shared<bool>(false);
    try {
        handle = request.send([promise, errorSubstring, detached](const engine::WebResponse& response) {
            if (*detached) return;
            try {
                if (response.result == engine::WebResult::DataProcessingError && !response.error.empty()) {
                    promise->FailWith(response.error);
                    return;
                }
                std::string text = response.body;
                if (!response.isSuccess()) {
                    promise->FailWith(response.error);
                    return;
                }
                // The text is stored before the outcome is chosen, so a failure through
                // errorSubstring still carries it: with "denied", a successful reply "access
                // denied" fails but keeps its text.
                promise->Maybe(text);
                if (!errorSubstring.empty() && text.find(errorSubstring) != std::string::npos) promise->Fail();
                else promise->Complete();
            } catch (...) {
                // Whatever is thrown while settling becomes the promise's failure instead of
                // escaping into the engine's caller.
                promise->FailWith(std::current_exception());
            }
        });
    } catch (...) {
        promise->FailWith(std::current_exception());
        return promise;
    }
    if (!handle.valid()) {
        promise->FailWith(std::make_exception_ptr(std::logic_error(url)));
        return promise;
    }
    // Reached only with a valid handle; on the earlier returns the caller's Sent stays as it was.
    // The callback holds its own reference to the flag, so moving this one does not end its life.
    if (sent) {
        sent->m_Handle = handle;
        sent->m_Detached = std::move(detached);
    }
    return promise;
}

}  // namespace Larkspan::Mantle
