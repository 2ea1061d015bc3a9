#pragma once

#include "engine/value/Record.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Larkspan::Ads {

enum class PreloaderType : int32_t { Fixed = 0, Dynamic = 1 };
enum class LoaderType : int32_t { None = 0, Single = 1, Preload = 2 };

// The JSON settings of one unit of the first ad SDK (its row's metadata): how it loads, how many
// ads its preload buffer holds (optionally by the device's memory class), the key-value pairs of
// its requests and the conditions on it.
class AdMobAdUnitConfig {
public:
    struct KeyValuePairData {
        std::string Key;
        std::string Value;
        LS_RECORD(KeyValuePairData, LS_FIELD(Key), LS_FIELD(Value))
    };

    // Larger buffers are taken for a bad value: the default buffer is used instead.
    static constexpr uint32_t MAX_BUFFER_SIZE = 20;

    Larkspan::Ads::PreloaderType PreloaderType = Larkspan::Ads::PreloaderType::Fixed;
    uint32_t BufferSize = 2;
    std::vector<uint32_t> BufferSizes;
    // RAM thresholds in MB, one per device class.
    std::vector<int32_t> DeviceSegments;
    std::vector<KeyValuePairData> ConditionalKVs;
    std::vector<KeyValuePairData> StaticKVs;
    Larkspan::Ads::LoaderType LoaderType = Larkspan::Ads::LoaderType::None;
    // Accepted; nothing reads it.
    std::string AmazonSlotID;

    LS_RECORD(AdMobAdUnitConfig, LS_FIELD(PreloaderType), LS_FIELD(BufferSize), LS_FIELD(BufferSizes),
              LS_FIELD(DeviceSegments), LS_FIELD(ConditionalKVs), LS_FIELD(StaticKVs), LS_FIELD(LoaderType),
              LS_FIELD(AmazonSlotID))

    // A unit's settings from its row's metadata. An empty text gives the initial values; one that
    // does not read gives them too, with a log line.
    static AdMobAdUnitConfig FromMetadata(std::string_view metadata);

    void OnBeforeSerialize() {}
    void OnAfterDeserialize();

    // The device-class size for Dynamic, else BufferSize.
    uint32_t PreloadBufferSize();
    // The size of the device's class by its total memory, chosen once (a 0 is chosen again).
    uint32_t DeviceSegmentedBufferSize();
    // The rule itself, for a device of `memoryMegabytes`.
    uint32_t BufferSizeForMemory(int64_t memoryMegabytes) const;

    const std::map<std::string, std::string>& ConditionalKVsDictionary() const { return _conditionalKVsDictionary; }
    const std::map<std::string, std::string>& StaticKVsDictionaryDictionary() const { return _staticKVsDictionary; }

private:
    static void Rebuild(std::map<std::string, std::string>& map, const std::vector<KeyValuePairData>& pairs);

    std::map<std::string, std::string> _conditionalKVsDictionary;
    std::map<std::string, std::string> _staticKVsDictionary;
    uint32_t _targetBufferSize = 0;
};

// What a loader is made with: the unit's id and its buffer size.
struct AdMobAdLoaderConfig {
    AdMobAdLoaderConfig() = default;
    AdMobAdLoaderConfig(std::string adUnitId, uint32_t bufferSize) : AdUnitId(std::move(adUnitId)), BufferSize(bufferSize) {}
    static AdMobAdLoaderConfig Default() { return AdMobAdLoaderConfig(); }

    std::string AdUnitId;
    uint32_t BufferSize = 0;
};

}  // namespace Larkspan::Ads
