/*
 * Joins the service's addresses from a base, checks their form and sends the requests made with
 * them. An address that fails the check is emptied, and an empty address later keeps its request
 * from being started, so PreValidateURIs has to run before the sending calls to matter. Both log
 * senders go through Send, which puts the time-out, key and JSON body on the request and hands
 * back a handle or none. The birth-date request gives a promise instead.
 */
#include "analytics/vireo/Endpoints.h"

#include <cctype>

#include "mantle/Runtime/JsonValue.h"
#include "mantle/Static/JsonAuthority.h"
#include "mantle/Static/WebRequests.h"

namespace Larkspan::Vireo {

Endpoints Endpoints::ForService(std::string_view baseAddress) {
    Endpoints e;
    const std::string base(baseAddress);
    e.VerifyAPI = base + VERIFY_PATH;
    e.PostLog = base + POST_LOG_PATH;
    e.PostLogBatch = base + POST_BATCH_PATH;
    e.UserDatabase = base + USER_DATABASE_PATH;
    return e;
}

// Only the two log addresses differ from ForService; key checks and birth-date requests use the
// same paths in both.
Endpoints Endpoints::ForEditor(std::string_view baseAddress) {
    Endpoints e = ForService(baseAddress);
    e.PostLog = std::string(baseAddress) + EDITOR_POST_LOG_PATH;
    e.PostLogBatch = std::string(baseAddress) + EDITOR_POST_BATCH_PATH;
    return e;
}

bool Endpoints::IsWellFormedUri(std::string_view uri) {
    if (uri.empty()) return false;
    // Read as unsigned, bytes of 0x80 and above pass this test; as a signed char they would be
    // negative and count as below the space.
    for (unsigned char c : uri)
        if (c <= ' ' || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}')
            return false;
    const std::size_t colon = uri.find(':');
    // In "logs/a:b" the slash is at 4 and the colon at 6, so the colon belongs to the path and
    // ends no scheme.
    const std::size_t slash = uri.find_first_of("/?#");
    // No scheme before the first path character: a relative reference.
    if (colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon)) return true;
    if (colon == 0 || !std::isalpha(static_cast<unsigned char>(uri[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(uri[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    std::string_view rest = uri.substr(colon + 1);
    if (rest.starts_with("//")) return rest.size() > 2 && rest[2] != '/';
    return !rest.empty();
}

void Endpoints::PreValidateURIs() {
    for (std::string* url : {&VerifyAPI, &PostLog, &PostLogBatch, &UserDatabase})
        if (!IsWellFormedUri(*url)) url->clear();
}

std::optional<engine::WebRequestHandle> Endpoints::ValidateClient(engine::WebCompletion completion) const {
    // None means that the completion was dropped without being called, so a caller waiting on it
    // must look at the result.
    if (VerifyAPI.empty() || m_APIKey.empty()) return std::nullopt;
    engine::WebRequest request = engine::WebRequest::get(VerifyAPI);
    request.setHeader(API_KEY_HEADER, m_APIKey).setTimeout(Timeout);
    return request.send(std::move(completion));
}

std::optional<engine::WebRequestHandle> Endpoints::Send(const std::string& url, const std::string& data,
                                                        engine::WebCompletion completion) const {
    // "{}" has two characters and is not sent, while "[{}]" has four and is.
    if (url.empty() || data.size() < MIN_BODY_LENGTH) return std::nullopt;
    engine::WebRequest request = engine::WebRequest::request("POST", url);
    request.setTimeout(Timeout);
    request.setHeader(API_KEY_HEADER, m_APIKey);
    request.setBody(data, "application/json");
    return std::move(request).send(std::move(completion));
}

std::optional<engine::WebRequestHandle> Endpoints::SendLog(const std::string& data,
                                                           engine::WebCompletion completion) const {
    return Send(PostLog, data, std::move(completion));
}

std::optional<engine::WebRequestHandle> Endpoints::SendBatch(const std::string& data,
                                                             engine::WebCompletion completion) const {
    return Send(PostLogBatch, data, std::move(completion));
}

std::string Endpoints::BirthdateBody(const std::string& deviceUuid, int64_t birthDate) {
    // Written by the writer so that a device id with quotes or controls stays one string.
    Mantle::JsonAuthority::Scope compact(false);
    return Mantle::JsonAuthority::Write(Mantle::JsonValue(Mantle::MakeJsonObject(
        {{"device_uuid", Mantle::JsonValue(deviceUuid)}, {"birth_date", Mantle::JsonValue(birthDate)}})));
}

std::shared_ptr<Mantle::Promise<std::string>> Endpoints::GetUserBirthdate(const std::string& deviceUuid,
                                                                         int64_t birthDate) const {
    // A missing address still gives a promise, an already failed one, so callers handle it as they
    // would a failed request.
    if (UserDatabase.empty()) return Mantle::Promise<std::string>::FailOnArrival(std::string("no birth-date address"), true);
    engine::WebRequest request = engine::WebRequest::request("POST", UserDatabase);
    request.setTimeout(Timeout);
    request.setHeader("Content-Type", "application/json");
    request.setHeader(API_KEY_HEADER, m_APIKey);
    request.setBody(BirthdateBody(deviceUuid, birthDate), "application/json");
    return Mantle::WebRequests::PromiseText(std::move(request));
}

}  // namespace Larkspan::Vireo
