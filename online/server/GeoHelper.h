#pragma once

#include "framework/core/Singleton.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {

// The device's country code as the maker's server sees it, cached in the settings store so later
// launches have it at once.
class GeoHelper : public Singleton<GeoHelper> {
public:
    static constexpr const char* TAG = "GEO";
    // Transport failures answer none, unreadable replies "".
    using CountryCallback = std::function<void(const std::optional<std::string>& countryCode)>;

    // From the cache unless refetch is set or nothing is cached; otherwise asks the server.
    void GetCountryCode(CountryCallback callback, bool refetch);
    const std::string& CountryCode() const { return countryCode; }

    void OnCountryCodeReceived(bool isSuccess, const std::string& result, const std::string& error);

private:
    static void LogFailure(const std::string& result, const std::string& error);
    void RunWaiters(const std::optional<std::string>& code, const std::string& result);

    std::string countryCode;
    std::vector<CountryCallback> onGetCountryCodeCallback;
};

}  // namespace Larkspan
