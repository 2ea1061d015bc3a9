/*
 * Looks up the device's country over HTTP and keeps the answer in the settings store beside the
 * time it arrived. One state object holds the endpoint, the running request, the remembered fetch
 * time and a single promise that is reset and reused for each lookup. A lookup goes from
 * FetchIfStale or Fetch to the request, and a successful reply passes to OnReply, which either
 * publishes and stores the code or turns the success into a failure. Configure must run before a
 * request can be sent, while a fresh stored code is served without it.
 */
#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/ProcessRegistry.h"
#include "engine/http/WebRequest.h"
#include "engine/settings/Settings.h"
#include "engine/text/Utf16.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Runtime/JsonValue.h"
#include "mantle/Static/DateTimes.h"
#include "mantle/Static/DeviceSpy.h"
#include "mantle/Static/DeviceSpyState.h"
#include "mantle/Static/JsonAuthority.h"
#include "mantle/Types/Exceptions.h"

namespace Larkspan::Mantle {

namespace detail {

GeoIPState& GeoIPStatics() {
    static GeoIPState s;
    // A test reset replaces the whole state, endpoint included, so Configure has to be called
    // again afterwards.
    static engine::ResetOnTestReset reset{"Mantle.DeviceSpy.GeoIP", [] { s = GeoIPState{}; }};
    return s;
}

}  // namespace detail

namespace {

using GeoIP = DeviceSpy::GeoIP;

// The server's reply names a failure this way.
constexpr const char* kErrorText = "\"error\"";
// The form's fields are always empty: the body is the same on every request.
constexpr const char* kFormFields = "appName=&ipAddress=&timestamp=&hash=";

detail::GeoIPState& G() { return detail::GeoIPStatics(); }

// Forgotten first: a promise that succeeded cannot fail otherwise.
void Refuse(const std::string& message) {
    auto& promise = *G().s_Promise;
    promise.Forget();
    promise.FailWith(std::make_exception_ptr(UnanticipatedException(message)));
}

// Leaves the promise as it is; the caller must settle it.
void ReleaseRequest() {
    auto& s = G();
    if (!s.s_WWW) return;
    if (s.s_WWW->IsRunning()) s.s_WWW->Abort();
    s.s_WWW.reset();
}

}  // namespace

// The endpoint path starts with a slash, so trailing ones are cut from the host: "host//" becomes
// "host". A host made only of slashes ends up empty and counts as not configured.
void GeoIP::Configure(Endpoint endpoint) {
    while (!endpoint.host.empty() && endpoint.host.back() == '/') endpoint.host.pop_back();
    G().endpoint = std::move(endpoint);
}

bool GeoIP::IsConfigured() { return !G().endpoint.host.empty() && !G().endpoint.authenticator.empty(); }

std::shared_ptr<Promise<std::string>> GeoIP::SharedPromise() { return G().s_Promise; }

std::optional<std::string> GeoIP::CachedValue() {
    if (!engine::Settings::hasKey(CACHED)) return std::nullopt;
    return engine::Settings::getString(CACHED);
}

engine::DateTime GeoIP::LastFetchedAt() {
    auto& s = G();
    // The zero date-time of a missing key is remembered too, so code that writes or deletes the
    // key must also update this field.
    if (!s.s_LastFetchedAt) s.s_LastFetchedAt = DateTimes::GetPlayerPref(FETCHED_AT);
    return *s.s_LastFetchedAt;
}

// With no recorded fetch the span is counted from the zero date-time, which makes it huge and the
// stored code stale for ordinary limits.
TimeInterval GeoIP::TimeSinceLastFetched() {
    TimeInterval since((engine::DateTime::utcNow() - LastFetchedAt()).ticks());
    return since.RoundToInterval(TimeInterval::Second);
}

// Both tests matter: a promise can be completed while its request still sits in the slot, until
// the completion callback clears it.
bool GeoIP::IsFetching() { return G().s_WWW.has_value() && !G().s_Promise->IsCompleted(); }

bool GeoIP::HasFetched() { return engine::Settings::hasKey(FETCHED_AT); }

// Compares values only, so a country fact that came from another source but equals the stored code
// also gives true.
bool GeoIP::IsUsed() {
    const std::string country = DeviceSpy::CountryISOString();
    const std::optional<std::string> cached = CachedValue();
    return !country.empty() && cached && country == *cached;
}

std::shared_ptr<Promise<std::string>> GeoIP::FetchIfStale(TimeInterval staleAfter, std::int32_t timeout) {
    auto& s = G();
    if (IsFetching()) return s.s_Promise;
    // The limit itself is already stale: at 3600 seconds elapsed with a limit of 3600, a new
    // lookup starts.
    if (TimeSinceLastFetched() < staleAfter && engine::Settings::hasKey(CACHED)) {
        const std::string cached = CachedValue().value_or("");
        LittleBirdie::CountryISOString(cached);
        // The promise may still carry the outcome of an earlier lookup, which has to go before it
        // can complete again.
        s.s_Promise->Reset();
        s.s_Promise->CompleteWith(cached);
        return s.s_Promise;
    }
    auto promise = Fetch(timeout);
    promise->AwaitCoroutine();
    return promise;
}

std::shared_ptr<Promise<std::string>> GeoIP::Fetch(std::int32_t timeout) {
    auto& s = G();
    if (IsFetching()) return s.s_Promise;
    auto promise = s.s_Promise;
    promise->Reset();
    if (!IsConfigured()) {
        MConsole::WarnOnce("GeoIP: no country endpoint is configured");
        promise->FailWithBrief("GeoIP: no country endpoint is configured");
        return promise;
    }
    // No time-out would let a lookup that never answers hold its callers back for good.
    if (timeout <= 0) timeout = DEFAULT_TIMEOUT;
    engine::WebRequest request = engine::WebRequest::post(s.endpoint.host + ENDPOINT_PATH,
                                                          std::string(kFormFields) + s.endpoint.authenticator,
                                                          "application/x-www-form-urlencoded");
    request.setTimeout(timeout);
    WebRequests::Sent sent;
    WebRequests::PromiseText(std::move(request), kErrorText, promise, &sent);
    // A request that failed at once gets no callbacks and leaves the slot empty. One that has
    // already succeeded goes on, so its reply is still checked by OnReply.
    if (promise->IsCompleted() && !promise->IsSucceeded()) {
        s.s_WWW.reset();
        return promise;
    }
    // Stored before the callbacks are attached, since the completion callback empties this slot.
    s.s_WWW = std::move(sent);
    promise->AddCompleted([] { G().s_WWW.reset(); });
    promise->AddSucceeded([](const std::string& text) { OnReply(text); });
    return promise;
}

void GeoIP::OnReply(const std::string& text) {
    std::string code;
    bool found = false;
    if (JsonObjectPtr reply = JsonAuthority::ReadDictionary(text)) {
        const JsonValue& result = (*reply)["result"];
        if (const JsonObject* inner = result.GetObject()) {
            if (const std::string* value = (*inner)["countryCode"].GetString()) {
                code = *value;
                found = true;
            }
        }
    }
    const int length = engine::utf16Length(code);
    // A NUL or another control character in a code would travel on into every later reader.
    const bool printable = std::none_of(code.begin(), code.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // pass for control characters.
        return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
    });
    // Length is in UTF-16 units: "US" is accepted, "U" is refused with the code quoted, and an
    // empty code falls through to the last message.
    if (found && printable && length >= 2 && length <= 5) {
        LittleBirdie::CountryISOString(code);
        engine::Settings::setString(CACHED, code);
        const engine::DateTime now = engine::DateTime::utcNow();
        DateTimes::SetPlayerPref(now, FETCHED_AT);
        // Keeps the remembered time equal to the stored one, because LastFetchedAt doesn't read
        // the key again once it has a value.
        G().s_LastFetchedAt = now;
        engine::Settings::save();
        return;
    }
    if (found && !code.empty()) {
        // Quoted escaped, and only its start when it is long: it is a piece of the reply.
        constexpr int kQuoted = 32;
        const std::string shown = length <= kQuoted ? code : engine::utf16Substring(code, 0, kQuoted) + "...";
        Refuse("GeoIP: funky geo returned? \"" + engine::escapeText(shown, engine::EscapeMode::ControlOnly) + "\"");
        return;
    }
    Refuse("Either server returned funky json... or we forgot how to parse it.");
}

void GeoIP::AbortFetch() {
    auto& s = G();
    if (!s.s_WWW) return;
    ReleaseRequest();
    auto promise = s.s_Promise;
    if (!promise->IsCompleted()) promise->Forget();
    // Has to come before the reset, which readies the shared promise for the next lookup.
    promise->AwaitBlocking();
    promise->Reset();
}

void GeoIP::Reset() {
    // Comes first, so that a running lookup can't write the keys again after they are deleted.
    AbortFetch();
    detail::Facts().s_CountryISO3166a2.reset();
    G().s_LastFetchedAt.reset();
    engine::Settings::deleteKey(CACHED);
    engine::Settings::deleteKey(FETCHED_AT);
    engine::Settings::save();
}

}  // namespace Larkspan::Mantle
