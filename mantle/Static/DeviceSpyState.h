#pragma once

// The shared state of DeviceSpy and its nested classes; only their sources include it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mantle/Static/DeviceSpy.h"
#include "mantle/Static/WebRequests.h"

namespace Larkspan::Mantle::detail {

struct DeviceSpyFacts {
    // The memory query and its cache; both survive DeviceSpy::Reset.
    bool s_AndroidMemInfoBadBit = false;
    std::int64_t s_AndroidCacheMemInfoFrame = -1;
    std::int64_t s_AndroidCacheTotalMem = 0;
    std::int64_t s_AndroidCacheAvailMem = 0;
    std::int64_t s_AndroidCacheThreshold = 0;
    bool s_AndroidCacheLowMemory = false;

    // The cached facts; an empty holder is a fact not computed yet.
    std::optional<ABI> s_ABI;
    std::optional<float> s_AspectRatio;
    std::optional<std::string> s_Brand;
    std::optional<std::string> s_Browser;
    std::optional<std::string> s_Carrier;
    std::optional<std::string> s_CountryISO3166a2;
    std::optional<float> s_DiagonalInches;
    std::optional<float> s_DPI;
    std::optional<std::string> s_FallbackID;
    std::optional<SerialVersion> s_GLVersion;
    std::optional<std::string> s_IDFA;
    std::optional<std::string> s_IDFV;
    bool s_IsAdTrackingLimited = false;
    std::optional<bool> s_IsAndroidGO;
    std::optional<bool> s_IsBlueStacks;
    std::optional<bool> s_IsT1Graphics;
    std::optional<bool> s_IsTablet;
    std::optional<std::string> s_LangISO6391;
    std::optional<float> s_LowRAMThreshMega;
    std::optional<std::string> s_Model;
    std::optional<SerialVersion> s_OSVersion;
    std::optional<std::int32_t> s_ScreenRefreshHz;
    std::optional<engine::TimeSpan> s_TimezoneOffset;
    std::optional<float> s_TotalRAMMega;
    std::optional<std::string> s_UDID;
};

struct GeoIPState {
    DeviceSpy::GeoIP::Endpoint endpoint;
    std::optional<WebRequests::Sent> s_WWW;
    std::shared_ptr<Promise<std::string>> s_Promise = Promise<std::string>::Make();
    std::optional<engine::DateTime> s_LastFetchedAt;
};

struct BirdieListener {
    DeviceSpy::LittleBirdie::ListenerId id = 0;
    DeviceSpy::LittleBirdie::PropertyAction action;
};
using BirdieListeners = std::vector<BirdieListener>;

DeviceSpyFacts& Facts();
GeoIPState& GeoIPStatics();
// The listener list is replaced as a whole, so adding and removing are atomic.
std::atomic<std::shared_ptr<const BirdieListeners>>& BirdieListenerList();

}  // namespace Larkspan::Mantle::detail
