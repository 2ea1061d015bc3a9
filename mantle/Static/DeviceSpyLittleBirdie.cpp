/*
 * Changes cached device facts and tells subscribed listeners which property changed. A setter
 * compares the new value with the stored one, stores it, then announces it, so an equal value is
 * silent and a listener that reads the fact already finds the new one. Most setters share SetHeld
 * for plain values and SetText for optional strings. Listeners sit in a shared list that is copied
 * and swapped on every change, so an announcement walks its own snapshot while callbacks add or
 * remove entries.
 */
#include <utility>

#include "engine/core/ProcessRegistry.h"
#include "engine/settings/Settings.h"
#include "mantle/Static/DeviceSpy.h"
#include "mantle/Static/DeviceSpyState.h"

namespace Larkspan::Mantle {

namespace detail {

// The list is empty rather than null both at the start and after a test reset, because readers
// dereference the loaded pointer without a check.
std::atomic<std::shared_ptr<const BirdieListeners>>& BirdieListenerList() {
    static std::atomic<std::shared_ptr<const BirdieListeners>> s{std::make_shared<const BirdieListeners>()};
    static engine::ResetOnTestReset reset{"Mantle.DeviceSpy.LittleBirdie",
                                          [] { s.store(std::make_shared<const BirdieListeners>()); }};
    return s;
}

}  // namespace detail

namespace {

using detail::Facts;
using Birdie = DeviceSpy::LittleBirdie;

// Incremented before use, so the first id is 1 and 0 stays free to mean that nothing was
// registered. A test reset clears the list but not this counter, so an id from before the reset
// cannot match a later listener.
std::atomic<Birdie::ListenerId> s_NextListenerId{0};

// Copy, change, swap in; retried when another thread swapped first.
template <class Change>
void ChangeListeners(Change change) {
    auto& list = detail::BirdieListenerList();
    std::shared_ptr<const detail::BirdieListeners> seen = list.load();
    for (;;) {
        // A failed exchange puts the current list into seen, and the copy is rebuilt from it. The
        // change may therefore run several times and must not use up what it captured.
        auto next = std::make_shared<detail::BirdieListeners>(*seen);
        change(*next);
        if (list.compare_exchange_weak(seen, std::shared_ptr<const detail::BirdieListeners>(std::move(next)))) return;
    }
}

void Announce(const char* propertyName, const Object& value) {
    // The snapshot keeps its listeners alive for the whole loop. One removed by an earlier
    // callback still hears this announcement, and one added meanwhile first hears the next.
    const auto listeners = detail::BirdieListenerList().load();
    if (listeners->empty()) return;
    const std::string name(propertyName);
    for (const auto& listener : *listeners) listener.action(name, value);
}

Object BoxText(const std::optional<std::string>& text) { return text ? Object::Box(*text) : Object(); }

// A holder that is empty equals nothing but a missing value, which a plain value never is.
template <class T>
bool Holds(const std::optional<T>& field, const T& value) {
    return field && *field == value;
}

// The first value for an empty holder is announced even when it is false or 0. A float NaN never
// equals itself, so setting it again announces again.
template <class T>
void SetHeld(const char* name, std::optional<T>& field, T value) {
    if (Holds(field, value)) return;
    field = value;
    Announce(name, Object::Box(std::move(value)));
}

// A missing value and an empty string are different here: going from "a" to "" stores and
// announces "", while going from "a" to nothing empties the holder and announces an empty Object.
// Both delete the settings key if one is given. A non-empty value is not written to the settings
// here, and an unchanged value returns before the key is touched.
void SetText(const char* name, std::optional<std::string>& field, std::optional<std::string> value,
             const char* settingsKey = nullptr) {
    if (field == value) return;
    if (settingsKey && (!value || value->empty())) engine::Settings::deleteKey(settingsKey);
    field = value;
    Announce(name, BoxText(value));
}

}  // namespace

Birdie::ListenerId Birdie::AddOnCheepCheep(PropertyAction action) {
    if (!action) return 0;
    const ListenerId id = ++s_NextListenerId;
    // The action is copied, not moved, since a retry needs it again.
    ChangeListeners([&](detail::BirdieListeners& list) { list.push_back({id, action}); });
    return id;
}

// An id that is not in the list, 0 included, leaves the same listeners in place.
void Birdie::RemoveOnCheepCheep(ListenerId id) {
    ChangeListeners([id](detail::BirdieListeners& list) {
        std::erase_if(list, [id](const detail::BirdieListener& l) { return l.id == id; });
    });
}

bool Birdie::HasListeners() { return !detail::BirdieListenerList().load()->empty(); }

void Birdie::ABI(Mantle::ABI value) { SetHeld("ABI", Facts().s_ABI, value); }
void Birdie::AspectRatio(float value) { SetHeld("AspectRatio", Facts().s_AspectRatio, value); }
void Birdie::Brand(std::optional<std::string> value) { SetText("Brand", Facts().s_Brand, std::move(value)); }
void Birdie::Browser(std::optional<std::string> value) { SetText("Browser", Facts().s_Browser, std::move(value)); }
void Birdie::Carrier(std::optional<std::string> value) { SetText("Carrier", Facts().s_Carrier, std::move(value)); }
void Birdie::CountryISOString(std::optional<std::string> value) {
    SetText("CountryISOString", Facts().s_CountryISO3166a2, std::move(value));
}
void Birdie::DPI(float value) { SetHeld("DPI", Facts().s_DPI, value); }
void Birdie::FallbackID(std::optional<std::string> value) {
    SetText("FallbackID", Facts().s_FallbackID, std::move(value), DeviceSpy::PREFKEY_FBID);
}
void Birdie::GLVersion(SerialVersion value) { SetHeld("GLVersion", Facts().s_GLVersion, std::move(value)); }
void Birdie::IDFA(std::optional<std::string> value) { SetText("IDFA", Facts().s_IDFA, std::move(value)); }
void Birdie::IDFV(std::optional<std::string> value) {
    SetText("IDFV", Facts().s_IDFV, std::move(value), DeviceSpy::PREFKEY_IDFV);
}
void Birdie::IsAndroidGO(bool value) { SetHeld("IsAndroidGO", Facts().s_IsAndroidGO, value); }
void Birdie::IsBlueStacks(bool value) { SetHeld("IsBlueStacks", Facts().s_IsBlueStacks, value); }
void Birdie::IsT1Graphics(bool value) { SetHeld("IsT1Graphics", Facts().s_IsT1Graphics, value); }
void Birdie::IsTablet(bool value) { SetHeld("IsTablet", Facts().s_IsTablet, value); }
// This fact is a plain bool that starts as false, not an optional, so a first call with false
// announces nothing, unlike IsTablet and the other held flags.
void Birdie::IsTrackingLimited(bool value) {
    if (Facts().s_IsAdTrackingLimited == value) return;
    Facts().s_IsAdTrackingLimited = value;
    Announce("IsTrackingLimited", Object::Box(value));
}
void Birdie::LanguageISOString(std::optional<std::string> value) {
    SetText("LanguageISOString", Facts().s_LangISO6391, std::move(value));
}
void Birdie::LowRAMThreshold(float value) { SetHeld("LowRAMThreshold", Facts().s_LowRAMThreshMega, value); }
void Birdie::Model(std::optional<std::string> value) { SetText("Model", Facts().s_Model, std::move(value)); }
void Birdie::OSVersion(SerialVersion value) { SetHeld("OSVersion", Facts().s_OSVersion, std::move(value)); }
void Birdie::ScreenRefreshHz(std::int32_t value) { SetHeld("ScreenRefreshHz", Facts().s_ScreenRefreshHz, value); }
void Birdie::TimezoneOffset(engine::TimeSpan value) { SetHeld("TimezoneOffset", Facts().s_TimezoneOffset, value); }
void Birdie::TotalRAM(float value) { SetHeld("TotalRAM", Facts().s_TotalRAMMega, value); }
void Birdie::UDID(std::optional<std::string> value) {
    SetText("UDID", Facts().s_UDID, std::move(value), DeviceSpy::PREFKEY_UDID);
}

// Announces an empty Object for each listed name without changing the facts or settings itself.
// Listeners must therefore accept an empty value even for numbers and flags.
void Birdie::Explode() {
    static constexpr const char* kForgotten[] = {
        "ABI",          "AspectRatio",       "Brand",        "Browser",         "Carrier",     "CountryISOString",
        "DPI",          "FallbackID",        "GLVersion",    "IDFA",            "IDFV",        "IsAndroidGO",
        "IsBlueStacks", "IsT1Graphics",      "IsTablet",     "IsTrackingLimited", "LanguageISOString", "Model",
        "OSVersion",    "ScreenRefreshHz",   "TimezoneOffset", "TotalRAM",      "UDID"};
    // Listeners may leave while they hear it: the rest of the list goes only to those still there.
    for (const char* name : kForgotten) {
        if (!HasListeners()) return;
        Announce(name, Object());
    }
}

}  // namespace Larkspan::Mantle
