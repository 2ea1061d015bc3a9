#include "framework/http/HttpRequest.h"

#include "framework/core/GlobalContext.h"
#include "framework/save/AES.h"
#include "framework/util/SceneObjectApi.h"

#include "engine/crypto/Crypto.h"
#include "engine/log/Log.h"
#include "engine/text/Url.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace Larkspan {

namespace {

// Fields whose values may show in the debug line: plain descriptors of the request. Everything
// else (keys, the signature, tokens, passwords, save data, logs) shows as "name=" alone.
bool isShownInDebugLine(const std::string& name) {
    static const char* const shown[] = {"appName", "version", "flight", "type", "platform", "stageNum"};
    for (const char* s : shown)
        if (name == s) return true;
    return false;
}

struct PendingResponse {
    bool done = false;
    engine::WebResponse response;
};

// Awaited as a named object: the compiler we build with mishandles non-trivial temporaries
// (a lambda holding a shared pointer) in an await expression when the frame is destroyed.
struct Arrival {
    const PendingResponse* pending;
    bool keepWaiting() const { return !pending->done; }
};

engine::WebRequest PostRequest(std::string url, std::string body, int requestTimeoutSeconds) {
    engine::WebRequest request =
        engine::WebRequest::post(std::move(url), std::move(body), "application/x-www-form-urlencoded");
    request.setTimeout(requestTimeoutSeconds < 0 ? HttpRequest::REQUEST_TIME_OUT : requestTimeoutSeconds);
    return request;
}

// The debug line comes made (empty when it is off): the routine takes the body, not the fields.
engine::Routine RequestRoutine(std::string url, std::string body, std::string debugLine,
                               HttpRequest::HttpResponseCallback callback, int requestTimeoutSeconds) {
    if (!debugLine.empty()) engine::Log::info(debugLine);

    auto pending = std::make_shared<PendingResponse>();
    PostRequest(std::move(url), std::move(body), requestTimeoutSeconds)
        .send([pending](const engine::WebResponse& response) {
            pending->response = response;
            pending->done = true;
        });
    Arrival arrival{pending.get()};
    co_await arrival;

    const engine::WebResponse& response = pending->response;
    bool isSuccess = response.isSuccess();
    std::string error = isSuccess ? "" : std::to_string(response.code) + ":" + response.error;
    // Cleared before it runs, so a re-entrant path cannot call it twice.
    HttpRequest::HttpResponseCallback once = std::move(callback);
    callback = nullptr;
    if (once) once(isSuccess, response.body, error);
}

}  // namespace

engine::RoutineHandle HttpRequest::Request(std::string api, FormFields& parameters, const PlatformData& platform,
                                           HttpResponseCallback callback, int requestTimeoutSeconds, bool encrypt,
                                           bool excludeKeyHash) {
    if (!excludeKeyHash) {
        // The signing key exists only here: joined, used and dropped, never stored or logged.
        std::string privateKey = platform.privateKey1 + platform.privateKey2 + platform.privateKey3;
        parameters.Add("publicKey", platform.publicKey);
        parameters.Add("hash", GetHash(parameters, privateKey));  // always 32 hex digits
    }
    std::string url = encrypt ? ResolveEndpoint(api) : std::move(api);
    std::string debugLine;
    if (GlobalContext::Environment().showHttpRequestDebugLog)
        debugLine = "http request: " + GetFullUrl(url, parameters);
    return SceneObjectApi::LsStartCoroutine(
        GlobalContext::Instance(), RequestRoutine(std::move(url), engine::formUrlEncodeFields(parameters.Entries()),
                                                  std::move(debugLine), std::move(callback), requestTimeoutSeconds));
}

void HttpRequest::CancelRequest(engine::RoutineHandle& handle) {
    SceneObjectApi::LsStopCoroutine(GlobalContext::Instance(), handle);
}

std::string HttpRequest::GetHash(const FormFields& parameters, const std::string& privateKey) {
    std::vector<const FormFields::Entry*> sorted;
    std::size_t length = privateKey.size();
    for (const auto& entry : parameters) length += entry.second.size();
    sorted.reserve(static_cast<std::size_t>(std::distance(parameters.begin(), parameters.end())));
    for (const auto& entry : parameters) sorted.push_back(&entry);
    // The server sorts with the invariant culture's comparison; for the ASCII letters and digits
    // of every field name we send that is the order of character codes.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FormFields::Entry* a, const FormFields::Entry* b) { return a->first < b->first; });
    std::string signedText;
    signedText.reserve(length);
    for (const auto* entry : sorted) signedText += entry->second;
    signedText += privateKey;
    return engine::md5Hex(signedText);
}

std::string HttpRequest::GetFullUrl(const std::string& api, const FormFields& parameters) {
    std::string text = api + "?";
    for (const auto& [name, value] : parameters) {
        text += name + "=";
        if (isShownInDebugLine(name)) text += value;
        text += "&";
    }
    return text;
}

engine::WebRequest HttpRequest::BuildWebRequest(const std::string& url, const FormFields& parameters,
                                                int requestTimeoutSeconds) {
    return PostRequest(url, engine::formUrlEncodeFields(parameters.Entries()), requestTimeoutSeconds);
}

std::string HttpRequest::ResolveEndpoint(const std::string& api) { return AES::Decrypt(api); }

}  // namespace Larkspan
