/*
 * Answers questions about the device: API level, region, country, screen size and form factor. The
 * first three come from Java classes reached through WithClass, the last two from the engine's
 * screen data. API level and region are kept in static strings where empty means not read yet,
 * while the country is asked for on every call. Version checks go through
 * IsOsVersionGreaterThanOrEqual, which compares whole numbers.
 */
#include "ads/larkads/SystemInfoUtility.h"

#include "engine/android/JavaObject.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/device/Device.h"
#include "engine/loop/Application.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

namespace Larkspan::Larkads {

std::string SystemInfoUtility::SYSTEM_VERSION;
std::string SystemInfoUtility::REGION;
std::string SystemInfoUtility::defaultCountry;

namespace {

const engine::ResetOnTestReset g_Reset{"SystemInfoUtility", [] {
                                           SystemInfoUtility::SYSTEM_VERSION.clear();
                                           SystemInfoUtility::REGION.clear();
                                           SystemInfoUtility::defaultCountry.clear();
                                       }};

bool OnAndroid() { return engine::Application::identity().platform == engine::Platform::Android; }

// The entire text must be one integer. "33" gives 33, while "8.1" gives nothing because parsing
// stops at the dot; empty text and values too large for long long also give nothing.
std::optional<long long> ParseLevel(const std::string& text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// Releases the class object whether the call returns or throws.
template <class R, class Call>
R WithClass(const char* name, Call call) {
    engine::JavaClass javaClass(name);
    try {
        R result = call(javaClass);
        javaClass.dispose();
        return result;
    } catch (...) {
        javaClass.dispose();
        throw;
    }
}

}  // namespace

std::string SystemInfoUtility::SystemVersion() {
    // Off Android nothing is looked up, so the string keeps its current value. While that is
    // empty, no version counts as compatible.
    if (SYSTEM_VERSION.empty() && OnAndroid()) {
        int level = WithClass<int>("android.os.Build$VERSION",
                                   [](engine::JavaClass& version) { return version.getStatic<int>("SDK_INT"); });
        SYSTEM_VERSION = std::to_string(level);
    }
    return SYSTEM_VERSION;
}

bool SystemInfoUtility::IsSystemVersionCompatible(const std::string& minimumVersionString) {
    return IsOsVersionGreaterThanOrEqual(minimumVersionString);
}

bool SystemInfoUtility::IsSystemVersionCompatible(const std::string& requiredVersionString,
                                                  const std::string& /*minimumUnsupportedVersionString*/) {
    return IsOsVersionGreaterThanOrEqual(requiredVersionString);
}

bool SystemInfoUtility::IsOsVersionGreaterThanOrEqual(const std::string& minimumVersion) {
    std::optional<long long> level = ParseLevel(SystemVersion());
    std::optional<long long> minimum = ParseLevel(minimumVersion);
    // Text that does not parse on either side gives false. Comparing numbers matters: level 30
    // meets a minimum of 5, although "30" sorts before "5" as text.
    return level && minimum && *level >= *minimum;
}

std::string SystemInfoUtility::GetEditorSystemVersion() {
    std::istringstream words(engine::Application::identity().operatingSystem);
    // Keeps the last word separated by white space, so "Some OS 12.3" gives "12.3" and a blank
    // name gives an empty string.
    std::string word, last;
    while (words >> word) last = word;
    return last;
}

std::string SystemInfoUtility::Region() {
    if (REGION.empty()) {
        std::string region = WithClass<std::string>(
            REGION_CLASS, [](engine::JavaClass& utils) { return utils.callStatic<std::string>("getRegion"); });
        // The fallback is cached like a real answer, so an empty region is not asked for again.
        REGION = region.empty() ? "US" : region;
    }
    return REGION;
}

std::string SystemInfoUtility::Country() {
    // Each call overwrites the static with the latest answer, which may be empty, as there is no
    // fallback here.
    defaultCountry = WithClass<std::string>(
        REGION_CLASS, [](engine::JavaClass& utils) { return utils.callStatic<std::string>("getLocaleCountry"); });
    return defaultCountry;
}

float SystemInfoUtility::DeviceDiagonalSizeInInches() {
    engine::ScreenInfo screen = engine::Device::screen();
    // Written as a negation so that NaN is caught along with zero and negative densities. A 1080
    // by 1920 screen at 480 dpi is 2.25 by 4 inches, about 4.6 across.
    if (!(screen.dpi > 0)) return 0;
    float width = static_cast<float>(screen.width) / screen.dpi;
    float height = static_cast<float>(screen.height) / screen.dpi;
    return std::sqrt(width * width + height * height);
}

MobileDeviceType SystemInfoUtility::GetDeviceType() {
    engine::ScreenInfo screen = engine::Device::screen();
    int longer = std::max(screen.width, screen.height);
    int shorter = std::min(screen.width, screen.height);
    // Guards the division below against a screen without a size.
    if (shorter <= 0) return MobileDeviceType::MobilePhone;
    // The integer division makes the test mean that the longer side is under twice the shorter.
    // 2560 by 1600 gives 1 and can be a tablet; 2400 by 1080 gives 2 and is a phone at any size.
    // An unknown density yields a diagonal of 0, hence a phone.
    return longer / shorter < 2 && DeviceDiagonalSizeInInches() > 6.5f ? MobileDeviceType::Tablet
                                                                       : MobileDeviceType::MobilePhone;
}

}  // namespace Larkspan::Larkads
