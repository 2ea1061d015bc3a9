#pragma once

#include "engine/value/Record.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace Larkspan::Ads {

class IConditionKv {
public:
    virtual ~IConditionKv() = default;
    virtual bool IsSatisfied() = 0;
};

struct FirstImpressionConditionKvData {
    int32_t _impressionCount = 0;
    int32_t ImpressionCount() const { return _impressionCount; }

    LS_RECORD(FirstImpressionConditionKvData, LS_FIELD(_impressionCount))
};

// The "FIRST_IMPRESSION" condition of a unit: satisfied while its format has had fewer paid
// impressions in this run than the threshold of the unit's settings.
class FirstImpressionConditionKv final : public IConditionKv {
public:
    using ImpressionCountFunc = std::function<int32_t()>;

    // None (and an error line) when the settings are not a JSON object.
    static std::shared_ptr<FirstImpressionConditionKv> Create(ImpressionCountFunc impressionCountFunc,
                                                               std::string_view metadata);

    FirstImpressionConditionKv(ImpressionCountFunc impressionCountFunc, FirstImpressionConditionKvData data)
        : _impressionCountFunc(std::move(impressionCountFunc)), _data(data) {}

    // A threshold of 0 or less is never satisfied.
    bool IsSatisfied() override;
    const FirstImpressionConditionKvData& Data() const { return _data; }

private:
    ImpressionCountFunc _impressionCountFunc;
    FirstImpressionConditionKvData _data;
};

}  // namespace Larkspan::Ads
