/*
 * Checks how an interval is read from each kind of JSON value. The kind of the value decides the
 * unit, and the result says whether the value was usable. Every row starts from a given interval,
 * so that the table can also show what a read leaves untouched.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/core/ProcessRegistry.h"
#include "mantle/Runtime/JsonValue.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Mantle {
namespace {

JsonValue Obj(std::initializer_list<std::pair<std::string, JsonValue>> members) {
    return JsonValue(std::static_pointer_cast<JsonObject>(std::make_shared<JsonMap>(members)));
}

TEST(TimeIntervalJson, ReadsIntegersAsTicksRealsAsSecondsAndTexts) {
    engine::ProcessRegistry::resetAll();
    struct Case {
        const char* name;
        JsonValue json;
        TimeInterval start;
        bool read;
        TimeInterval expected;
    };
    // The number kind matters: integer 1 is one tick, real 1.0 is one second or 10,000,000 ticks.
    // An object without m_AsFrames keeps the target's flag, and its keys are case-sensitive, so
    // "ticks" is not found. Each refused value leaves the interval as it was.
    const Case cases[] = {
        {"integer", JsonValue(1), TimeInterval::Zero, true, TimeInterval(1)},
        {"real", JsonValue(1.0), TimeInterval::Zero, true, TimeInterval(10'000'000)},
        {"text", JsonValue("30f"), TimeInterval::Zero, true, TimeInterval::OfFrames(30)},
        {"object keeps the earlier flag", Obj({{"Ticks", JsonValue(5)}}), TimeInterval(9, true), true, TimeInterval(5, true)},
        {"object with flag", Obj({{"Ticks", JsonValue(5)}, {"m_AsFrames", JsonValue(true)}}), TimeInterval::Zero, true,
         TimeInterval(5, true)},
        {"object ticks as text", Obj({{"Ticks", JsonValue("-12")}}), TimeInterval::Zero, true, TimeInterval(-12)},
        {"object without ticks", Obj({{"ticks", JsonValue(5)}}), TimeInterval(3), false, TimeInterval(3)},
        {"object ticks of another kind", Obj({{"Ticks", JsonValue(1.5)}}), TimeInterval(3), false, TimeInterval(3)},
        {"null", JsonValue(), TimeInterval(3), false, TimeInterval(3)},
        {"bool", JsonValue(true), TimeInterval(3), false, TimeInterval(3)},
    };
    for (const auto& tc : cases) {
        TimeInterval t = tc.start;
        EXPECT_EQ(t.ReadJson(tc.json), tc.read) << tc.name;
        EXPECT_EQ(t, tc.expected) << tc.name;
    }
    TimeInterval t;
    // Text under Ticks that is not a number throws instead of returning false.
    EXPECT_THROW(t.ReadJson(Obj({{"Ticks", JsonValue("soon")}})), std::invalid_argument);
}

}  // namespace
}  // namespace Larkspan::Mantle
