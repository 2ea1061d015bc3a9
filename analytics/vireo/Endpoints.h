#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/http/WebRequest.h"
#include "mantle/Runtime/Promise.h"

namespace Larkspan::Vireo {

// The client's view of the analytics service: four addresses, a time-out and the key, and the
// few requests made with them. An empty address is one that is not set.
struct Endpoints {
    static constexpr const char* VERIFY_PATH = "/analytics/verifyApiKey";
    static constexpr const char* POST_LOG_PATH = "/analytics/sendRawData";
    static constexpr const char* POST_BATCH_PATH = "/analytics/sendRawDataBatch";
    static constexpr const char* USER_DATABASE_PATH = "/analytics/getBirthdate";
    static constexpr const char* EDITOR_POST_LOG_PATH = "/analytics/sendTest";
    static constexpr const char* EDITOR_POST_BATCH_PATH = "/analytics/sendBatchTest";
    static constexpr const char* API_KEY_HEADER = "x-halcyon-cloud-api-key";
    // Bodies shorter than this are never sent.
    static constexpr std::size_t MIN_BODY_LENGTH = 4;

    std::string VerifyAPI;
    std::string PostLog;
    std::string PostLogBatch;
    std::string UserDatabase;
    int32_t Timeout = 0;
    std::string m_APIKey;

    // The service's paths under a base address ("https://host").
    static Endpoints ForService(std::string_view baseAddress);
    static Endpoints ForEditor(std::string_view baseAddress);

    bool CanSend() const { return !m_APIKey.empty() && (!PostLog.empty() || !PostLogBatch.empty()); }
    void SetKey(std::string apiKey) { m_APIKey = std::move(apiKey); }
    // Each address that is no well-formed URI (absolute or relative) is cleared.
    void PreValidateURIs();
    static bool IsWellFormedUri(std::string_view uri);

    // A started request, or none when nothing was sent. The completion runs on the main thread.
    std::optional<engine::WebRequestHandle> ValidateClient(engine::WebCompletion completion) const;
    std::optional<engine::WebRequestHandle> SendLog(const std::string& data, engine::WebCompletion completion) const;
    std::optional<engine::WebRequestHandle> SendBatch(const std::string& data, engine::WebCompletion completion) const;
    // The service's record of the install's birth date: the promise of the reply text.
    std::shared_ptr<Mantle::Promise<std::string>> GetUserBirthdate(const std::string& deviceUuid,
                                                                  int64_t birthDate) const;
    // The birth-date request's body, written by the JSON writer.
    static std::string BirthdateBody(const std::string& deviceUuid, int64_t birthDate);

private:
    std::optional<engine::WebRequestHandle> Send(const std::string& url, const std::string& data,
                                                 engine::WebCompletion completion) const;
};

}  // namespace Larkspan::Vireo
