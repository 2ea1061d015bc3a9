/*
 * Answers questions about the device's hardware, system, identity, memory and frame rate from
 * engine data, the settings store and Java calls. Most answers are computed on first request and
 * kept in one shared DeviceSpyFacts through CacheOf until ClearCachedFacts empties them. Memory
 * figures take their own route through QueryMemory, which reuses a reading for some frames and
 * stops asking Java after a failure. Facts may build on each other, as IsTablet does on the
 * screen's diagonal and aspect ratio. Java failures are logged and become empty or fallback
 * answers.
 */
#include "mantle/Static/DeviceSpy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "engine/android/JavaObject.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/device/Device.h"
#include "engine/io/Files.h"
#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "engine/profiler/Profiler.h"
#include "engine/settings/Settings.h"
#include "engine/text/Unicode.h"
#include "engine/text/Utf16.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Runtime/JsonValue.h"
#include "mantle/Runtime/RecycledStringBuilder.h"
#include "mantle/Runtime/RuntimeSamplers.h"
#include "mantle/Static/AndroidBridge.h"
#include "mantle/Static/DateTimes.h"
#include "mantle/Static/DeviceSpyState.h"
#include "mantle/Static/Floats.h"
#include "mantle/Static/JsonAuthority.h"
#include "mantle/Static/Strings.h"

namespace Larkspan::Mantle {

namespace detail {

// Created on first use and shared by all the functions here. A test reset assigns a fresh set into
// the same object, so references to it stay valid.
DeviceSpyFacts& Facts() {
    static DeviceSpyFacts s;
    static engine::ResetOnTestReset reset{"Mantle.DeviceSpy", [] { s = DeviceSpyFacts{}; }};
    return s;
}

}  // namespace detail

namespace {

using detail::Facts;
using engine::JavaObject;

// A reading serves while its age is below this count: one taken on frame 100 is reused up to frame
// 137, about 0.6 s at 60 frames per second.
constexpr std::int64_t kMemoryCacheFrames = 38;

// The engine's system languages by name, in the platform's numbering (what MakeISO6391 reads).
constexpr std::array<const char*, 42> kSystemLanguages = {
    "Afrikaans", "Arabic",     "Basque",    "Belarusian", "Bulgarian",  "Catalan",  "Chinese",
    "Czech",     "Danish",     "Dutch",     "English",    "Estonian",   "Faroese",  "Finnish",
    "French",    "German",     "Greek",     "Hebrew",     "Hungarian",  "Icelandic", "Indonesian",
    "Italian",   "Japanese",   "Korean",    "Latvian",    "Lithuanian", "Norwegian", "Polish",
    "Portuguese", "Romanian",  "Russian",   "SerboCroatian", "Slovak",  "Slovenian", "Spanish",
    "Swedish",   "Thai",       "Turkish",   "Ukrainian",  "Vietnamese", "ChineseSimplified",
    "ChineseTraditional"};

// The position in the table is the language's number, so entries must not be reordered. An unknown
// name gives -1.
std::int32_t SystemLanguageNumber(std::string_view name) {
    for (std::size_t i = 0; i < kSystemLanguages.size(); ++i)
        if (name == kSystemLanguages[i]) return static_cast<std::int32_t>(i);
    return -1;
}

const engine::AppIdentity& Identity() { return engine::Application::identity(); }

// Java objects a query made are given back however the query ends.
struct Disposer {
    // Holds pointers, so the objects must be declared before the Disposer: locals are destroyed in
    // reverse order, and it then runs while they still exist. They may be listed before they are
    // filled.
    std::vector<JavaObject*> objects;
    ~Disposer() {
        for (JavaObject* o : objects) o->dispose();
    }
};

// Two hex digits per byte, counted in UTF-16 units: "more than 2n - 1" means at least 2n.
bool LongEnoughForAnId(const std::string& id) { return engine::utf16Length(id) > 2 * DeviceSpy::MIN_UUID_BYTES - 1; }

std::string Trimmed(std::string_view text) { return std::string(engine::trimWhiteSpace(text)); }

// Decimal megabytes. The division runs in double, so the byte count loses precision only in the
// final step to float.
float Megabytes(std::int64_t bytes) { return static_cast<float>(static_cast<double>(bytes) / 1e6); }

// Widened before the multiplication: 8,192 megabytes are already more bytes than 32 bits can hold.
std::int64_t SystemMemoryBytes() { return std::int64_t{Identity().systemMemoryMegabytes} * 1'000'000; }

struct MemoryInfo {
    std::int64_t total = 0;
    std::int64_t available = 0;
    std::int64_t threshold = 0;
    bool low = false;
};

// The activity manager's memory figures, reused for a few frames; false once the Java side failed
// in this run (the callers then use their own fallbacks).
bool QueryMemory(MemoryInfo& out) {
    auto& f = Facts();
    const std::int64_t frame = engine::Time::frameCount();
    // Frame 0 counts as nothing cached, so a reading taken on that frame is not reused.
    if (f.s_AndroidCacheMemInfoFrame > 0 && frame - f.s_AndroidCacheMemInfoFrame < kMemoryCacheFrames) {
        out = {f.s_AndroidCacheTotalMem, f.s_AndroidCacheAvailMem, f.s_AndroidCacheThreshold, f.s_AndroidCacheLowMemory};
        return true;
    }
    // Placeholder figures. The callers read them only after a true return, since a failure part
    // way through can leave a mixture of these and real numbers.
    out = {SystemMemoryBytes(), 400'000'000, 200'000'000, false};
    // ClearCachedFacts leaves this flag alone, so after one failure Java is not asked again until
    // the whole fact set is replaced.
    if (f.s_AndroidMemInfoBadBit) return false;
    try {
        JavaObject info;
        JavaObject manager;
        // Both objects are listed before they are created, so a throw from any call below still
        // disposes of them.
        Disposer disposer{{&info, &manager}};
        info = JavaObject::create("android.app.ActivityManager$MemoryInfo");
        manager = AndroidBridge::Activity().call<JavaObject>("getSystemService", "activity");
        manager.call("getMemoryInfo", info);
        out.total = info.get<std::int64_t>("totalMem");
        out.available = info.get<std::int64_t>("availMem");
        out.threshold = info.get<std::int64_t>("threshold");
        out.low = info.get<bool>("lowMemory");
    } catch (...) {
        f.s_AndroidMemInfoBadBit = true;
        MConsole::NFE(std::current_exception());
        return false;
    }
    // A successful query also refreshes the facts behind TotalRAM and LowRAMThreshold, so those
    // two rarely need a query of their own.
    f.s_TotalRAMMega = Megabytes(out.total);
    f.s_LowRAMThreshMega = Megabytes(out.threshold);
    f.s_AndroidCacheTotalMem = out.total;
    f.s_AndroidCacheAvailMem = out.available;
    f.s_AndroidCacheThreshold = out.threshold;
    f.s_AndroidCacheLowMemory = out.low;
    // The frame is stored last, once the figures it vouches for are in place.
    f.s_AndroidCacheMemInfoFrame = frame;
    return true;
}

// The samplers' latest batch when there is one: reading the process's figures costs a system call.
std::int64_t MemoryInUseBytes() {
    std::int64_t bytes = 0;
    if (RuntimeSamplers::SampleSystemRAM(bytes)) return bytes;
    return engine::Profiler::totalReservedMemory();
}

// Fills brand and model together, splitting at the first blank or hyphen: "Acme X-1" gives "Acme"
// and "X-1". A text without either serves as both. Each path sets both fields, because Brand and
// Model read them straight afterwards.
void ComputeBrandAndModel() {
    auto& f = Facts();
    const std::string& text = Identity().deviceModel;
    if (text == "n/a") {
        f.s_Brand = "";
        f.s_Model = "";
        return;
    }
    const std::size_t split = text.find_first_of(" -");
    if (split == std::string::npos) {
        f.s_Brand = text;
        f.s_Model = text;
    } else {
        f.s_Brand = text.substr(0, split);
        f.s_Model = text.substr(split + 1);
    }
}

// Asks the package manager which activity would open a web address and returns that activity's
// label. The address is only a probe; nothing is opened.
std::string QueryBrowser() {
    JavaObject uri, intent, flags, resolved;
    Disposer disposer{{&uri, &intent, &flags, &resolved}};
    try {
        uri = AndroidBridge::MakeUri("https://www.example.com");
        const engine::JavaArgs args{uri};
        intent = AndroidBridge::MakeIntent("android.intent.action.VIEW", &args);
        JavaObject packages = AndroidBridge::PackageManager();
        constexpr std::int32_t kMatchDefaultOnly = 65536;
        if (DeviceSpy::OSVersion().Major() <= 32) {
            resolved = packages.call<JavaObject>("resolveActivity", intent, kMatchDefaultOnly);
        } else {
            // The Java factory method takes a long, hence the explicit int64_t.
            flags = AndroidBridge::Classes::ResolveInfoFlags().callStatic<JavaObject>("of",
                                                                                       std::int64_t{kMatchDefaultOnly});
            resolved = packages.call<JavaObject>("resolveActivity", intent, flags);
        }
        if (resolved.isNull()) return {};
        JavaObject label = resolved.call<JavaObject>("loadLabel", packages);
        // The label is created after the first Disposer's list was fixed, so it gets a Disposer of
        // its own.
        Disposer labelDisposer{{&label}};
        if (label.isNull()) return {};
        return Trimmed(label.call<std::string>("toString"));
    } catch (...) {
        MConsole::NFE(std::current_exception());
        return {};
    }
}

// Only Java exceptions are turned into an empty answer here. Any other goes on to the caller, and
// CacheOf then leaves the field unset, so the next request tries again.
std::string QueryCarrier() {
    JavaObject manager;
    Disposer disposer{{&manager}};
    try {
        manager = AndroidBridge::Activity().call<JavaObject>("getSystemService", "phone");
        if (manager.isNull()) return {};
        return Trimmed(manager.call<std::string>("getNetworkOperatorName"));
    } catch (const engine::JavaException& e) {
        MConsole::NFE(e);
        return {};
    }
}

// The Disposer covers the resolver; the class handle is disposed of by hand, on the normal path
// and on a Java failure.
std::string QueryIDFV() {
    JavaObject resolver;
    engine::JavaClass secure;
    Disposer disposer{{&resolver}};
    try {
        resolver = AndroidBridge::Activity().call<JavaObject>("getContentResolver");
        secure = engine::JavaClass("android.provider.Settings$Secure");
        std::string id = secure.callStatic<std::string>("getString", resolver, "android_id");
        secure.dispose();
        return id;
    } catch (const engine::JavaException& e) {
        secure.dispose();
        MConsole::NFE(e);
        return {};
    }
}

// Reads the advertising id and, as a side effect, sets s_IsAdTrackingLimited, on which
// IsTrackingLimited relies. One family of devices keeps both in the secure settings; the others
// are asked through the Play services client.
std::string QueryIDFA() {
    auto& f = Facts();
    JavaObject resolver, info;
    engine::JavaClass source;
    Disposer disposer{{&resolver, &info}};
    try {
        std::string id;
        if (Identity().deviceModel.rfind("Amazon", 0) == 0) {
            resolver = AndroidBridge::Activity().call<JavaObject>("getContentResolver");
            source = engine::JavaClass("android.provider.Settings$Secure");
            f.s_IsAdTrackingLimited = source.callStatic<std::int32_t>("getInt", resolver, "limit_ad_tracking") != 0;
            if (!f.s_IsAdTrackingLimited) id = source.callStatic<std::string>("getString", resolver, "advertising_id");
        } else {
            source = engine::JavaClass("com.google.android.gms.ads.identifier.AdvertisingIdClient");
            info = source.callStatic<JavaObject>("getAdvertisingIdInfo", AndroidBridge::Activity());
            f.s_IsAdTrackingLimited = info.call<bool>("isLimitAdTrackingEnabled");
            // The limit flag is read first, so the id is not fetched when tracking is limited and
            // the answer stays empty.
            if (!f.s_IsAdTrackingLimited) id = info.call<std::string>("getId");
        }
        source.dispose();
        return id;
    } catch (const engine::JavaException& e) {
        source.dispose();
        MConsole::NFE(e);
        return {};
    }
}

bool QueryAndroidGO() {
    JavaObject manager;
    Disposer disposer{{&manager}};
    try {
        manager = AndroidBridge::Activity().call<JavaObject>("getSystemService", "activity");
        return !manager.isNull() && manager.call<bool>("isLowRamDevice");
    } catch (...) {
        MConsole::NFE(std::current_exception());
        return false;
    }
}

// One of the two locale answers, upper-cased; empty when Java has none or fails.
std::string LocaleAnswer(const char* method) {
    try {
        return engine::toUpperInvariant(AndroidBridge::SystemLocale().call<std::string>(method));
    } catch (const engine::JavaException& e) {
        MConsole::NFE(e);
        return {};
    }
}

// Tries the engine's language name first and asks Java only when that gives no code.
std::string ComputeLanguage() {
    std::string code = Strings::MakeISO6391(SystemLanguageNumber(Identity().systemLanguage));
    if (code.empty()) code = LocaleAnswer("getLanguage");
    // Filipino can turn up under the two-letter code of Finnish. The three-letter code settles it:
    // "FIL" becomes "TL", while Finnish keeps "FI".
    if (code == "FI" && LocaleAnswer("getISO3Language") == "FIL") return "TL";
    return code;
}

SerialVersion ComputeGLVersion() {
    std::vector<std::string_view> words;
    const std::string& text = Identity().graphicsDeviceVersion;
    std::string_view rest = text;
    // Splits at single blanks, so two in a row yield an empty word. At least one word is pushed
    // even for an empty text, which makes words[0] valid below.
    for (;;) {
        const std::size_t blank = rest.find(' ');
        words.push_back(rest.substr(0, blank));
        if (blank == std::string_view::npos) break;
        rest.remove_prefix(blank + 1);
    }
    std::string* built = nullptr;
    // The builder is on loan for this scope; the version has to be made from it before hired goes
    // away.
    RecycledStringBuilder hired(built);
    built->append(words[0]);
    if (words.size() > 1) built->append(" ").append(words[1]);
    for (std::size_t i = 2; i < words.size(); ++i) {
        if (built->size() + 1 + words[i].size() > 16) break;
        built->append(" ").append(words[i]);
    }
    return SerialVersion(*built);
}

std::string AbiName(Mantle::ABI abi) {
    switch (abi) {
        case ABI::ARMv7: return "ARMv7";
        case ABI::ARM64: return "ARM64";
        case ABI::x86: return "x86";
        case ABI::x86_64: return "x86_64";
    }
    return std::to_string(static_cast<std::int32_t>(abi));
}

// Runs compute only while the field is unset. An exception from compute passes through and leaves
// it unset. The reference points into the shared facts, so the functions here hand out copies.
template <class T, class Compute>
const T& CacheOf(std::optional<T>& field, Compute compute) {
    if (!field) field = compute();
    return *field;
}

}  // namespace

// --- the facts ----------------------------------------------------------------------------

float DeviceSpy::LowRAMThreshold() {
    auto& f = Facts();
    if (!f.s_LowRAMThreshMega) {
        MemoryInfo m;
        // Without a Java figure, half the total memory is used but no less than 250: a total of
        // 400 gives 250, and 4,000 gives 2,000.
        f.s_LowRAMThreshMega =
            QueryMemory(m) ? Megabytes(m.threshold) : std::max(TotalRAM() * 0.5f, 250.0f);
    }
    return *f.s_LowRAMThreshMega;
}

// The processor's name decides first, so an ARM64 processor gives ARM64 whatever the system's
// bitness. Bitness only separates the two x86 forms.
Mantle::ABI DeviceSpy::ABI() {
    return CacheOf(Facts().s_ABI, [] {
        const std::string& cpu = Identity().processorType;
        if (cpu.rfind("ARM64", 0) == 0) return Mantle::ABI::ARM64;
        if (cpu.rfind("ARMv7", 0) == 0) return Mantle::ABI::ARMv7;
        return Identity().operatingSystemIs64Bit ? Mantle::ABI::x86_64 : Mantle::ABI::x86;
    });
}

// Longer side over shorter, so rotation does not matter: 1080 x 2400 gives 2.22 either way up. A
// screen without size gives 1.
float DeviceSpy::AspectRatio() {
    return CacheOf(Facts().s_AspectRatio, [] {
        const engine::ScreenInfo s = engine::Device::screen();
        const float longer = static_cast<float>(std::max(s.width, s.height));
        const float shorter = static_cast<float>(std::min(s.width, s.height));
        return shorter > 0 ? longer / shorter : 1.0f;
    });
}

// Not kept as a fact, because it changes while running. The fallback subtracts only what
// MemoryInUseBytes reports from the total.
float DeviceSpy::AvailableRAM() {
    MemoryInfo m;
    if (QueryMemory(m)) return Megabytes(m.available);
    return TotalRAM() - CurrentRAM();
}

std::string DeviceSpy::Brand() {
    if (!Facts().s_Brand) ComputeBrandAndModel();
    return *Facts().s_Brand;
}

std::string DeviceSpy::Browser() { return CacheOf(Facts().s_Browser, QueryBrowser); }

std::string DeviceSpy::Carrier() { return CacheOf(Facts().s_Carrier, QueryCarrier); }

std::string DeviceSpy::CountryISOString() {
    return CacheOf(Facts().s_CountryISO3166a2, [] {
        // When GeoIP has no value yet, the placeholder "iv" is cached like a real answer.
        std::optional<std::string> cached = GeoIP::CachedValue();
        return cached && !cached->empty() ? *cached : std::string("iv");
    });
}

float DeviceSpy::CurrentRAM() { return Megabytes(MemoryInUseBytes()); }

// Uses the unscaled frame time, so slowing or pausing the game clock does not change the rate. A
// frame time of zero gives 0, not infinity.
float DeviceSpy::CurrentFPS() {
    const float frame = engine::Time::unscaledDeltaTime();
    return frame > 0 ? 1.0f / frame : 0.0f;
}

float DeviceSpy::DiagonalInches() {
    return CacheOf(Facts().s_DiagonalInches, [] {
        const engine::ScreenInfo s = engine::Device::screen();
        // A density of zero, a negative one or NaN gives 0 inches, which IsTablet takes as not a
        // tablet. For 1080 x 2400 at 400 dpi the sides are 2.7 and 6 inches and the diagonal about
        // 6.58.
        if (!(s.dpi > 0)) return 0.0f;
        const float w = static_cast<float>(s.width) / s.dpi;
        const float h = static_cast<float>(s.height) / s.dpi;
        return std::sqrt(w * w + h * h);
    });
}

float DeviceSpy::DPI() {
    return CacheOf(Facts().s_DPI, [] { return engine::Device::screen().dpi; });
}

// Makes a random id once and stores it, so later runs return the same one. A stored text that is
// too short is replaced.
std::string DeviceSpy::FallbackID() {
    return CacheOf(Facts().s_FallbackID, [] {
        std::string stored = engine::Settings::getString(PREFKEY_FBID);
        if (LongEnoughForAnId(stored)) return stored;
        std::string made = Strings::MakeGUID();
        // Kept by the store's next save.
        engine::Settings::setString(PREFKEY_FBID, made);
        return made;
    });
}

SerialVersion DeviceSpy::GLVersion() { return CacheOf(Facts().s_GLVersion, ComputeGLVersion); }

std::string DeviceSpy::IDFA() { return CacheOf(Facts().s_IDFA, QueryIDFA); }

std::string DeviceSpy::IDFV() { return CacheOf(Facts().s_IDFV, QueryIDFV); }

bool DeviceSpy::Is64Bit() {
    const Mantle::ABI abi = ABI();
    return abi == Mantle::ABI::ARM64 || abi == Mantle::ABI::x86_64;
}

bool DeviceSpy::IsAndroidGO() { return CacheOf(Facts().s_IsAndroidGO, QueryAndroidGO); }

bool DeviceSpy::IsBlueStacks() {
    return CacheOf(Facts().s_IsBlueStacks, [] {
        return engine::Files::directoryExists("/sdcard/windows/BstSharedFolder") ||
               engine::Files::directoryExists("/mnt/windows/BstSharedFolder");
    });
}

bool DeviceSpy::IsRAMLow() {
    MemoryInfo m;
    // The system's own verdict is preferred; the comparison below works on the fallback figures.
    if (QueryMemory(m)) return m.low;
    return AvailableRAM() < LowRAMThreshold();
}

bool DeviceSpy::IsT1Graphics() {
    return CacheOf(Facts().s_IsT1Graphics, [] { return Identity().graphicsTier == 1; });
}

bool DeviceSpy::IsTablet() {
    return CacheOf(Facts().s_IsTablet, [] {
        if (Model().find("iPad") != std::string::npos) return true;
        // Both tests are needed: a 6.7-inch phone at 20:9 passes the size test, but its ratio of
        // 2.22 rules it out, while a 10-inch screen at 16:10 passes both.
        return DiagonalInches() > 6.5f && AspectRatio() < 2.0f;
    });
}

bool DeviceSpy::IsTrackingLimited() {
    // The flag is only set while the advertising id is queried, so that query has to run first.
    if (!Facts().s_IDFA) IDFA();
    return Facts().s_IsAdTrackingLimited;
}

std::string DeviceSpy::LanguageISOString() { return CacheOf(Facts().s_LangISO6391, ComputeLanguage); }

std::string DeviceSpy::Model() {
    if (!Facts().s_Model) ComputeBrandAndModel();
    return *Facts().s_Model;
}

SerialVersion DeviceSpy::OSVersion() {
    return CacheOf(Facts().s_OSVersion, [] {
        const engine::AppIdentity& id = Identity();
        if (id.operatingSystemFamily == engine::OperatingSystemFamily::MacOS) return SerialVersion(id.operatingSystem);
        return SerialVersion::ExtractOSVersion(id.operatingSystem);
    });
}

// Returns the stored rate if there is one. Otherwise the screen is read on each call and the
// answer is not kept, so changes show; a reported rate below 30, zero included, counts as 30.
std::int32_t DeviceSpy::ScreenRefreshHz() {
    if (Facts().s_ScreenRefreshHz) return *Facts().s_ScreenRefreshHz;
    return std::max(engine::Device::screen().refreshRate, 30);
}

std::string DeviceSpy::TimezoneISOString() { return Strings::MakeISOTimezone(TimezoneOffset()); }

engine::TimeSpan DeviceSpy::TimezoneOffset() {
    // The offset in force at today's UTC midnight. As it is cached, a daylight-saving change
    // during the run does not show until the facts are cleared.
    return CacheOf(Facts().s_TimezoneOffset, [] { return engine::DateTime::localOffsetAt(DateTimes::Today()); });
}

float DeviceSpy::TotalRAM() {
    auto& f = Facts();
    if (!f.s_TotalRAMMega) {
        MemoryInfo m;
        const bool queried = QueryMemory(m);
        // Kept at 1 or more because CalcRAMUsagePercent divides by it.
        f.s_TotalRAMMega = std::max(queried ? Megabytes(m.total) : static_cast<float>(Identity().systemMemoryMegabytes), 1.0f);
    }
    return *f.s_TotalRAMMega;
}

// Prefers the stored id, then the engine's device id, then FallbackID. The choice is stored and
// saved at once, so it holds in later runs even if the device id changes.
std::string DeviceSpy::UDID() {
    return CacheOf(Facts().s_UDID, [] {
        std::string stored = engine::Settings::getString(PREFKEY_UDID);
        if (LongEnoughForAnId(stored)) return stored;
        std::string id = Identity().deviceId;
        if (id == "n/a" || !LongEnoughForAnId(id)) id = FallbackID();
        engine::Settings::setString(PREFKEY_UDID, id);
        engine::Settings::save();
        return id;
    });
}

// --- operations ---------------------------------------------------------------------------

bool DeviceSpy::IsSlowFrame() { return IsSlowFrame(engine::Time::unscaledDeltaTime()); }

bool DeviceSpy::IsSlowFrame(double deltaTime) {
    const double refresh = std::max(ScreenRefreshHz(), 1);
    if (!(deltaTime > 1.5 / refresh)) return false;
    const int target = engine::Application::targetFrameRate();
    return target <= 0 || deltaTime > 1.5 / target;
}

// Measures against the lower of the target and the refresh rate: 45 frames per second at 60 Hz
// give 0.75, but with a target of 30 they give 1.
float DeviceSpy::NormalizeFPS(float fps) {
    const std::int32_t refresh = std::max(ScreenRefreshHz(), 1);
    const int target = engine::Application::targetFrameRate();
    const int divisor = target > 0 && target < refresh ? target : refresh;
    return Floats::Clamp01(fps / static_cast<float>(divisor));
}

float DeviceSpy::NormalizeRAM(float megabytes) {
    // The divisor is the memory in use on the whole device: 500 with 4,000 in total and 2,000
    // available gives 0.25. Zero over zero is NaN and becomes 0.
    const float q = megabytes / (TotalRAM() - AvailableRAM());
    return std::isnan(q) ? 0.0f : Floats::Clamp01(q);
}

std::string DeviceSpy::ToJson() {
    JsonMap facts(32);
    // Reads each fact in its own try block, so one that throws is logged and written as a default
    // value while the rest still appear. Reading has side effects: it fills the caches and may
    // create and store the ids.
    auto put = [&facts](const char* name, auto read) {
        try {
            facts.Set(name, read());
        } catch (...) {
            MConsole::NFE(std::current_exception());
            facts.Set(name, JsonValue());
        }
    };
    put("LowRAMThreshold", [] { return JsonValue(LowRAMThreshold()); });
    put("ABI", [] { return JsonValue(AbiName(ABI())); });
    put("AspectRatio", [] { return JsonValue(AspectRatio()); });
    put("AvailableRAM", [] { return JsonValue(AvailableRAM()); });
    put("Brand", [] { return JsonValue(Brand()); });
    put("Browser", [] { return JsonValue(Browser()); });
    put("Carrier", [] { return JsonValue(Carrier()); });
    put("CountryISOString", [] { return JsonValue(CountryISOString()); });
    put("CurrentRAM", [] { return JsonValue(CurrentRAM()); });
    put("CurrentFPS", [] { return JsonValue(CurrentFPS()); });
    put("DiagonalInches", [] { return JsonValue(DiagonalInches()); });
    put("DPI", [] { return JsonValue(DPI()); });
    put("FallbackID", [] { return JsonValue(FallbackID()); });
    put("GLVersion", [] { return JsonValue(GLVersion().ToString()); });
    put("IDFA", [] { return JsonValue(IDFA()); });
    put("IDFV", [] { return JsonValue(IDFV()); });
    put("Is64Bit", [] { return JsonValue(Is64Bit()); });
    put("IsAndroidGO", [] { return JsonValue(IsAndroidGO()); });
    put("IsBlueStacks", [] { return JsonValue(IsBlueStacks()); });
    put("IsRAMLow", [] { return JsonValue(IsRAMLow()); });
    put("IsT1Graphics", [] { return JsonValue(IsT1Graphics()); });
    put("IsTablet", [] { return JsonValue(IsTablet()); });
    put("IsTrackingLimited", [] { return JsonValue(IsTrackingLimited()); });
    put("LanguageISOString", [] { return JsonValue(LanguageISOString()); });
    put("Model", [] { return JsonValue(Model()); });
    put("OSVersion", [] { return JsonValue(OSVersion().ToString()); });
    put("ScreenRefreshHz", [] { return JsonValue(ScreenRefreshHz()); });
    put("TimezoneISOString", [] { return JsonValue(TimezoneISOString()); });
    put("TimezoneOffset", [] { return JsonValue(TimeInterval(TimezoneOffset().ticks()).ToString()); });
    put("TotalRAM", [] { return JsonValue(TotalRAM()); });
    put("UDID", [] { return JsonValue(UDID()); });
    return JsonAuthority::Write(JsonValue(std::make_shared<JsonMap>(std::move(facts))));
}

// Forgets the answers held in memory only. The ids in the settings store remain, so UDID and
// FallbackID come back unchanged, and QueryMemory may still serve its recent reading.
void DeviceSpy::ClearCachedFacts() {
    auto& f = Facts();
    f.s_ABI.reset();
    f.s_AspectRatio.reset();
    f.s_Brand.reset();
    f.s_Browser.reset();
    f.s_Carrier.reset();
    f.s_CountryISO3166a2.reset();
    f.s_DiagonalInches.reset();
    f.s_DPI.reset();
    f.s_FallbackID.reset();
    f.s_GLVersion.reset();
    f.s_IDFA.reset();
    f.s_IDFV.reset();
    // Cleared along with the advertising id, since one query writes both.
    f.s_IsAdTrackingLimited = false;
    f.s_IsAndroidGO.reset();
    f.s_IsBlueStacks.reset();
    f.s_IsT1Graphics.reset();
    f.s_IsTablet.reset();
    f.s_LangISO6391.reset();
    f.s_LowRAMThreshMega.reset();
    f.s_Model.reset();
    f.s_OSVersion.reset();
    f.s_ScreenRefreshHz.reset();
    f.s_TimezoneOffset.reset();
    f.s_TotalRAMMega.reset();
    f.s_UDID.reset();
}

// Deletes the stored ids as well as the cached ones; either left behind would bring the old id
// back. UDID may still return the same text afterwards if the engine's device id is usable, as
// only the fallback is newly made.
void DeviceSpy::Reset() {
    engine::Settings::deleteKey(PREFKEY_UDID);
    engine::Settings::deleteKey(PREFKEY_IDFV);
    engine::Settings::deleteKey(PREFKEY_FBID);
    GeoIP::Reset();
    ClearCachedFacts();
    LittleBirdie::Explode();
}

std::int32_t DeviceSpy::CalcRAMUsageMB() { return static_cast<std::int32_t>(MemoryInUseBytes() / 1'000'000); }

// Counts in units of 1,048,576 bytes and drops the fraction: 500,000,000 bytes are 476 here and
// 500 in CalcRAMUsageMB.
std::int32_t DeviceSpy::CalcRAMUsageMiB() { return static_cast<std::int32_t>(MemoryInUseBytes() / 1'048'576); }

// Returns a fraction from 0 to 1, despite the name.
float DeviceSpy::CalcRAMUsagePercent() {
    return Floats::Clamp01(static_cast<float>(CalcRAMUsageMiB()) / TotalRAM());
}

}  // namespace Larkspan::Mantle
