#pragma once

#include "framework/core/PlatformData.h"
#include "framework/http/FormFields.h"

#include "engine/http/WebRequest.h"
#include "engine/routine/Routine.h"

#include <functional>
#include <string>

namespace Larkspan {

// The one client of the maker's API server: a signed form post, run as a routine on the global
// context so it survives scene loads, reported once through its callback on the main thread. It
// never retries and never reads the reply; ResultParser does.
class HttpRequest {
public:
    static constexpr const char* TAG = "HttpRequest";
    static constexpr int REQUEST_TIME_OUT = 30;

    // (isSuccess, the reply body (also on failure), error: "" on success, else the response
    // code, ":" and the client's error text).
    using HttpResponseCallback = std::function<void(bool isSuccess, const std::string& result, const std::string& error)>;

    // Signs the fields (adding publicKey and hash to the caller's map) unless excludeKeyHash, and
    // posts them. With encrypt, `api` is a stored (enciphered) endpoint text resolved to its address
    // first. Returns none, sending nothing, when signing gave no hash. A caller map that already
    // holds publicKey or hash throws std::invalid_argument before anything is sent.
    static engine::RoutineHandle Request(std::string api, FormFields& parameters, const PlatformData& platform,
                                         HttpResponseCallback callback, int requestTimeoutSeconds = REQUEST_TIME_OUT,
                                         bool encrypt = true, bool excludeKeyHash = false);
    // A cancelled request never calls back; the exchange itself runs to its end in the client.
    static void CancelRequest(engine::RoutineHandle& handle);

    // Lower-case hex MD5 over the field values in name order, followed by the key.
    static std::string GetHash(const FormFields& parameters, const std::string& privateKey);
    // The debug text of a request: the address, "?", then "name=value&" per field. Values of the
    // credentials and of the payload never appear: only the plain request descriptors show theirs.
    static std::string GetFullUrl(const std::string& api, const FormFields& parameters);

    // The engine request a post is sent as: the fields in map order, the time-out in seconds
    // (negative gives REQUEST_TIME_OUT, 0 none).
    static engine::WebRequest BuildWebRequest(const std::string& url, const FormFields& parameters,
                                              int requestTimeoutSeconds);
    // The stored endpoint text resolved to its address.
    static std::string ResolveEndpoint(const std::string& api);
};

}  // namespace Larkspan
