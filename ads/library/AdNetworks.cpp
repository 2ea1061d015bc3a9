/*
 * Derives a short network name from an adapter's class name. A custom-event adapter is first
 * replaced by the class named in its mapping, then the lower-cased name is searched for the
 * table's keys in order.
 */
#include "ads/library/AdNetworks.h"

#include <algorithm>

namespace Larkspan::Ads {

const std::array<std::pair<const char*, const char*>, 15>& AdMobHelper::Networks() {
    // Keys must be lower case, as they are compared with a lower-cased name. Order matters: a
    // class containing both "amazon" and "admob" gives "aps", because "amazon" comes earlier.
    static const std::array<std::pair<const char*, const char*>, 15> networks{{
        {"facebook", "facebook"},
        {"meta", "facebook"},
        {"ironsource", "ironsource"},
        {"engine", "engine"},
        {"pangle", "pangle"},
        {"mintegral", "mintegral"},
        {"vungle", "vungle"},
        {"chartboost", "chartboost"},
        {"fyber", "fyber"},
        {"applovin", "applovin"},
        {"bidmachine", "bidmachine"},
        {"premiumads", "premiumads"},
        {"bigo", "bigoads"},
        {"amazon", "aps"},
        {"admob", "admob"},
    }};
    return networks;
}

std::string AdMobHelper::AdNetworkFromClassName(const std::string& className) {
    if (className.empty()) return UNDEFINED;
    std::string lower = className;
    // Culture-independent: only ASCII letters change.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); });
    for (const auto& [key, network] : Networks())
        if (lower.find(key) != std::string::npos) return network;
    return UNDEFINED;
}

std::string AdMobHelper::ResolveCustomEventClassName(const std::string& adapterClassName,
                                                     const std::map<std::string, std::string>* adUnitMapping) {
    // Only the generic custom-event adapter is looked up; other names pass through unchanged. A
    // missing or empty "class_name" also returns the adapter's own name, which matches no key and
    // ends as "undefined".
    if (adapterClassName.empty() || adapterClassName != CUSTOM_EVENT_ADAPTER || !adUnitMapping) return adapterClassName;
    auto it = adUnitMapping->find("class_name");
    if (it == adUnitMapping->end() || it->second.empty()) return adapterClassName;
    return it->second;
}

std::string AdMobHelper::AdNetworkFromClassName(const AdapterResponseInfo* adapterResponseInfo) {
    if (!adapterResponseInfo) return UNDEFINED;
    return AdNetworkFromClassName(
        ResolveCustomEventClassName(adapterResponseInfo->AdapterClassName, &adapterResponseInfo->AdUnitMapping));
}

}  // namespace Larkspan::Ads
