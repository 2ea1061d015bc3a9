/*
 * Reads a unit's JSON settings, turns their key-value lists into lookup maps and works out the
 * preload buffer size. The size is either fixed or picked by the device's memory, and that pick is
 * cached in _targetBufferSize.
 */
#include "ads/admob/AdMobAdUnitConfig.h"

#include "engine/json/JsonMapper.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"

namespace Larkspan::Ads {

AdMobAdUnitConfig AdMobAdUnitConfig::FromMetadata(std::string_view metadata) {
    if (metadata.empty()) return AdMobAdUnitConfig();
    auto config = engine::JsonMapper::fromJson<AdMobAdUnitConfig>(metadata);
    if (!config) {
        engine::Log::error("Ads: a unit's settings do not read (" + config.error() + "); it takes the defaults", "Ads");
        return AdMobAdUnitConfig();
    }
    return *config;
}

// Clearing first keeps a repeated read from mixing old and new pairs. Empty keys are skipped, and
// the last of two equal keys wins.
void AdMobAdUnitConfig::Rebuild(std::map<std::string, std::string>& map, const std::vector<KeyValuePairData>& pairs) {
    map.clear();
    for (const auto& pair : pairs)
        if (!pair.Key.empty()) map[pair.Key] = pair.Value;
}

void AdMobAdUnitConfig::OnAfterDeserialize() {
    Rebuild(_conditionalKVsDictionary, ConditionalKVs);
    Rebuild(_staticKVsDictionary, StaticKVs);
}

uint32_t AdMobAdUnitConfig::PreloadBufferSize() {
    uint32_t size = PreloaderType == Larkspan::Ads::PreloaderType::Dynamic ? DeviceSegmentedBufferSize() : BufferSize;
    // A size of 20 passes; 21 is logged and becomes 2.
    if (size > MAX_BUFFER_SIZE) {
        engine::Log::error("Ads: a preload buffer of " + std::to_string(size) + " ads is out of range; it holds 2",
                           "Ads");
        return 2;
    }
    return size;
}

uint32_t AdMobAdUnitConfig::BufferSizeForMemory(int64_t memoryMegabytes) const {
    if (BufferSizes.empty() || DeviceSegments.empty() || BufferSizes.size() != DeviceSegments.size()) return BufferSize;
    size_t index = BufferSizes.size() - 1;
    if (memoryMegabytes >= 1) {
        // The first threshold above the memory picks the size. With segments 2000, 4000, 8000 and
        // sizes 1, 2, 4, a device of 3000 MB gets 2, one of exactly 4000 gets 4, and one of 9000
        // keeps the last size, 4.
        for (size_t i = 0; i < DeviceSegments.size(); ++i) {
            if (DeviceSegments[i] > memoryMegabytes) {
                index = i;
                break;
            }
        }
    }
    return BufferSizes[index];
}

uint32_t AdMobAdUnitConfig::DeviceSegmentedBufferSize() {
    if (_targetBufferSize != 0) return _targetBufferSize;
    _targetBufferSize = BufferSizeForMemory(engine::Application::identity().systemMemoryMegabytes);
    return _targetBufferSize;
}

}  // namespace Larkspan::Ads
