#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/time/DateTime.h"
#include "mantle/Runtime/Promise.h"
#include "mantle/Types/SerialVersion.h"
#include "mantle/Types/TimeInterval.h"
#include "mantle/Types/Type.h"

namespace Larkspan::Mantle {

// The processor's instruction set, with its synonyms.
enum class ABI : std::int32_t { ARMv7 = 0, ARM64 = 1, x86 = 2, x86_64 = 3, ARM = 0, ARM32 = 0, ARMv8 = 1 };

// What device the app runs on and how it is doing. Each fact computes its value on first read
// (mostly through the Android bridge or the engine's system information) and keeps it for the
// run; the live facts (memory in use, available memory, the low-memory state, the frame rate,
// the refresh rate) are computed on every read. Memory facts are in MB of 10^6 bytes.
// No read fails because of the Java side: a failed query is logged and gives its fallback.
// Main thread only.
class DeviceSpy {
public:
    static constexpr const char* PREFKEY_UDID = "VENDOR_UDID";
    static constexpr const char* PREFKEY_FBID = "VENDOR_FBID";
    static constexpr const char* PREFKEY_IDFV = "VENDOR_IDFV";
    // A stored or platform id counts only with more than 2 * MIN_UUID_BYTES - 1 characters.
    static constexpr std::int32_t MIN_UUID_BYTES = 8;

    // --- the facts, in declaration order (the key order of ToJson) --------------------------
    static float LowRAMThreshold();
    static Mantle::ABI ABI();
    static float AspectRatio();
    static float AvailableRAM();
    static std::string Brand();
    static std::string Browser();
    static std::string Carrier();
    static std::string CountryISOString();
    static float CurrentRAM();
    static float CurrentFPS();
    static float DiagonalInches();
    static float DPI();
    static std::string FallbackID();
    static SerialVersion GLVersion();
    static std::string IDFA();
    static std::string IDFV();
    static bool Is64Bit();
    static bool IsAndroidGO();
    static bool IsBlueStacks();
    static bool IsRAMLow();
    static bool IsT1Graphics();
    static bool IsTablet();
    static bool IsTrackingLimited();
    static std::string LanguageISOString();
    static std::string Model();
    static SerialVersion OSVersion();
    static std::int32_t ScreenRefreshHz();
    static std::string TimezoneISOString();
    static engine::TimeSpan TimezoneOffset();
    static float TotalRAM();
    static std::string UDID();

    // --- operations -------------------------------------------------------------------------
    // Of the unscaled duration of the last frame.
    static bool IsSlowFrame();
    // Longer than 1.5 refresh periods and, when the app sets a target frame rate, than 1.5 of its
    // periods too.
    static bool IsSlowFrame(double deltaTime);
    // 0 to 1: the frame rate over the rate the app can reach (the target when it is below the
    // refresh rate).
    static float NormalizeFPS(float fps);
    static float NormalizeRAM(float megabytes);
    // Every fact as one JSON object (reading them all computes and stores the ids too).
    static std::string ToJson();
    // Forgets every cached fact, the stored ids and the country lookup, then announces it
    // through the mirror. The memory query's cache survives.
    static void Reset();
    static std::int32_t CalcRAMUsageMB();
    static std::int32_t CalcRAMUsageMiB();
    static float CalcRAMUsagePercent();

    // The writable face of the facts: setting a property overwrites the cached fact and tells
    // every listener which fact changed and to what (a null value announces a forgotten fact).
    class LittleBirdie {
    public:
        using PropertyAction = std::function<void(const std::string& propertyName, const Object& value)>;
        using ListenerId = std::uint64_t;

        // Adding and removing are atomic (safe from any thread); listeners run on the thread that
        // sets the property.
        static ListenerId AddOnCheepCheep(PropertyAction action);
        static void RemoveOnCheepCheep(ListenerId id);
        static bool HasListeners();

        static Mantle::ABI ABI() { return DeviceSpy::ABI(); }
        static void ABI(Mantle::ABI value);
        static float AspectRatio() { return DeviceSpy::AspectRatio(); }
        static void AspectRatio(float value);
        static std::string Brand() { return DeviceSpy::Brand(); }
        static void Brand(std::optional<std::string> value);
        static std::string Browser() { return DeviceSpy::Browser(); }
        static void Browser(std::optional<std::string> value);
        static std::string Carrier() { return DeviceSpy::Carrier(); }
        static void Carrier(std::optional<std::string> value);
        static std::string CountryISOString() { return DeviceSpy::CountryISOString(); }
        static void CountryISOString(std::optional<std::string> value);
        static float DPI() { return DeviceSpy::DPI(); }
        static void DPI(float value);
        static std::string FallbackID() { return DeviceSpy::FallbackID(); }
        // An empty or null id deletes its settings key; a non-empty one is not stored there.
        static void FallbackID(std::optional<std::string> value);
        static SerialVersion GLVersion() { return DeviceSpy::GLVersion(); }
        static void GLVersion(SerialVersion value);
        static std::string IDFA() { return DeviceSpy::IDFA(); }
        static void IDFA(std::optional<std::string> value);
        static std::string IDFV() { return DeviceSpy::IDFV(); }
        static void IDFV(std::optional<std::string> value);
        static bool IsAndroidGO() { return DeviceSpy::IsAndroidGO(); }
        static void IsAndroidGO(bool value);
        static bool IsBlueStacks() { return DeviceSpy::IsBlueStacks(); }
        static void IsBlueStacks(bool value);
        static bool IsT1Graphics() { return DeviceSpy::IsT1Graphics(); }
        static void IsT1Graphics(bool value);
        static bool IsTablet() { return DeviceSpy::IsTablet(); }
        static void IsTablet(bool value);
        static bool IsTrackingLimited() { return DeviceSpy::IsTrackingLimited(); }
        static void IsTrackingLimited(bool value);
        static std::string LanguageISOString() { return DeviceSpy::LanguageISOString(); }
        static void LanguageISOString(std::optional<std::string> value);
        static float LowRAMThreshold() { return DeviceSpy::LowRAMThreshold(); }
        static void LowRAMThreshold(float value);
        static std::string Model() { return DeviceSpy::Model(); }
        static void Model(std::optional<std::string> value);
        static SerialVersion OSVersion() { return DeviceSpy::OSVersion(); }
        static void OSVersion(SerialVersion value);
        static std::int32_t ScreenRefreshHz() { return DeviceSpy::ScreenRefreshHz(); }
        // Sticks: DeviceSpy otherwise reads the refresh rate live.
        static void ScreenRefreshHz(std::int32_t value);
        static engine::TimeSpan TimezoneOffset() { return DeviceSpy::TimezoneOffset(); }
        static void TimezoneOffset(engine::TimeSpan value);
        static float TotalRAM() { return DeviceSpy::TotalRAM(); }
        static void TotalRAM(float value);
        static std::string UDID() { return DeviceSpy::UDID(); }
        static void UDID(std::optional<std::string> value);

        // Announces every fact but LowRAMThreshold as forgotten (23 calls), when anyone listens.
        static void Explode();
    };

    // The device's country by its network address, from the maker's country endpoint; the code
    // is kept in the settings store with the time of the fetch and serves later runs until it is
    // older than the caller's limit. Every call returns the one shared promise: Succeeded (the
    // reply text, or the stored code), Failed (refused: worth no retry) or Forgotten (offline or
    // aborted: worth a retry later).
    class GeoIP {
    public:
        static constexpr std::int32_t DEFAULT_TIMEOUT = 30;
        static constexpr const char* FETCHED_AT = "DeviceSpy.GeoIP.FetchedAt";
        static constexpr const char* CACHED = "DeviceSpy.GeoIP.Cached";
        static constexpr const char* ENDPOINT_PATH = "/larkspanPlatform2/getCountryWithIP.php";

        // Where the endpoint is and the authenticator that ends the request's body: deployment
        // values from the configuration, installed at start-up. The authenticator is never logged.
        struct Endpoint {
            std::string host;
            std::string authenticator;
        };
        static void Configure(Endpoint endpoint);
        static bool IsConfigured();

        // None when the key is missing.
        static std::optional<std::string> CachedValue();
        // The zero date-time when the fetch time is missing or unreadable.
        static engine::DateTime LastFetchedAt();
        // Rounded to whole seconds.
        static TimeInterval TimeSinceLastFetched();
        static bool IsFetching();
        static bool HasFetched();
        static bool IsUsed();

        // A fresh stored code succeeds at once without a request; otherwise a lookup is made (or
        // the running one joined) and stepped on the shared runner.
        static std::shared_ptr<Promise<std::string>> FetchIfStale(TimeInterval staleAfter,
                                                                 std::int32_t timeout = DEFAULT_TIMEOUT);
        // Starts a request unless one runs; the caller steps the promise.
        static std::shared_ptr<Promise<std::string>> Fetch(std::int32_t timeout = DEFAULT_TIMEOUT);
        // Stops a running request: the promise ends forgotten and its completion callbacks run
        // before this returns.
        static void AbortFetch();
        // Forgets everything, as on a first install.
        static void Reset();

        static std::shared_ptr<Promise<std::string>> SharedPromise();

    private:
        static void OnReply(const std::string& text);
    };

private:
    friend class LittleBirdie;
    friend class GeoIP;
    static void ClearCachedFacts();
};

}  // namespace Larkspan::Mantle
