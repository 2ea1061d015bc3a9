#pragma once

#include "engine/value/Value.h"
#include "framework/core/Singleton.h"

#include <deque>
#include <map>
#include <optional>
#include <string>

namespace Larkspan {

// The game's one gate to the analytics client. Events go out only while the remote switch is on
// and the player has not opted out; those logged before the start-up sequence has run Init wait
// in order, so nothing logged early in the run is lost. Main thread only.
class HalcyonHelperBase {
public:
    static constexpr const char* TAG = "Halcyon";
    using Attributes = std::map<std::string, std::string>;

    // One event waiting for Init; its data is a copy of the caller's map, none without one.
    struct CacheData {
        CacheData(std::string name, const Attributes* attributes)
            : eventName(std::move(name)), eventData(attributes ? std::optional<Attributes>(*attributes) : std::nullopt) {}
        std::string eventName;
        std::optional<Attributes> eventData;
    };

    virtual ~HalcyonHelperBase() = default;

    virtual std::string CountryISOString();
    // The remote switch's table, column and row: the configuration's names, else the defaults.
    virtual std::string EnableFeatureFlightTable();
    virtual std::string EnableFeatureFlightColumn();
    virtual std::string EnableHalcyonCloudFlightKey();
    virtual bool EnableHalcyonCloud();
    virtual bool IsInit();
    // The switch and the opt-out, read anew at every call.
    virtual bool IsEnabled();
    virtual void Initialize() {}
    // Once, from the start-up sequence: sends what waited when enabled, else drops it.
    virtual void Init();
    virtual void ProcessCachedEvents();
    // Neither switched nor cached: stored at once under the lower-cased name.
    virtual void SetCustomDimension(const std::string& dimension, engine::Value value);
    virtual void LogEvent(const std::string& eventName, const Attributes* attributes);
    void LogEvent(const std::string& eventName, const Attributes& attributes) { LogEvent(eventName, &attributes); }
    void LogEvent(const std::string& eventName) { LogEvent(eventName, nullptr); }

    // The events waiting for Init, oldest first.
    const std::deque<CacheData>& CachedEvents() const { return cacheDataQueue; }

protected:
    void SendLog(const std::string& eventName, const std::optional<Attributes>& eventData);

    bool isInit = false;
    std::deque<CacheData> cacheDataQueue;
};

class HalcyonHelper : public HalcyonHelperBase, public Singleton<HalcyonHelper> {
public:
    void Initialize() override {}
    void Init() override { HalcyonHelperBase::Init(); }
};

}  // namespace Larkspan
