#pragma once

#include "ads/library/AdRecords.h"

#include <array>
#include <map>
#include <string>
#include <utility>

namespace Larkspan::Ads {

// The short network name of the first ad SDK's mediation adapters, read from their class names.
// Read from the SDK's threads too: the table is constant.
class AdMobHelper {
public:
    static constexpr const char* CUSTOM_EVENT_ADAPTER = "com.google.ads.mediation.customevent.CustomEventAdapter";
    static constexpr const char* UNDEFINED = "undefined";

    // Key looked for in the lower-cased class name, and the name it gives; the first match wins.
    static const std::array<std::pair<const char*, const char*>, 15>& Networks();

    static std::string AdNetworkFromClassName(const std::string& className);
    // The class that actually served a custom-event ad, from the adapter's mapping.
    static std::string ResolveCustomEventClassName(const std::string& adapterClassName,
                                                   const std::map<std::string, std::string>* adUnitMapping);
    // The network of the adapter that served an ad; "undefined" without one.
    static std::string AdNetworkFromClassName(const AdapterResponseInfo* adapterResponseInfo);
};

}  // namespace Larkspan::Ads
