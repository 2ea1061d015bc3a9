/*
 * Builds the condition from JSON settings and compares a live impression count with their
 * threshold.
 */
#include "ads/units/FirstImpressionConditionKv.h"

#include "engine/json/JsonMapper.h"
#include "engine/log/Log.h"

#include <string>

namespace Larkspan::Ads {

std::shared_ptr<FirstImpressionConditionKv> FirstImpressionConditionKv::Create(ImpressionCountFunc impressionCountFunc,
                                                                                std::string_view metadata) {
    auto data = engine::JsonMapper::fromJson<FirstImpressionConditionKvData>(metadata);
    if (!data) {
        engine::Log::error("Ads: the FIRST_IMPRESSION condition does not read (" + data.error() + ")", "Ads");
        return nullptr;
    }
    return std::make_shared<FirstImpressionConditionKv>(std::move(impressionCountFunc), *data);
}

bool FirstImpressionConditionKv::IsSatisfied() {
    if (_data.ImpressionCount() <= 0) return false;
    // Without a count function the condition fails. The count is read anew on each call: with a
    // threshold of 3, counts 0 to 2 pass and 3 fails.
    return _impressionCountFunc && _impressionCountFunc() < _data.ImpressionCount();
}

}  // namespace Larkspan::Ads
