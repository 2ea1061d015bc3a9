/*
 * Follows an event from its builder to the log in the queue: how attributes are evaluated, who
 * owns the maps they sit in, and how templates share or copy them. Builders and templates hold
 * maps from the pool, so many tests check both the JSON that was queued, through Last(), and
 * whether a map went back. A template keeps its maps between events until it is replaced or
 * deleted. The last two fixtures cover logging before the queue exists, which defers the event,
 * and logging without a client, which drops it.
 */
#include "analytics/vireo/EventBuilder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "analytics/vireo/HalcyonCloud.h"
#include "tests/analytics/vireo/support/VireoFixture.h"

namespace Larkspan::Vireo {
namespace {

using Testing::VireoAppTest;

// A booted client whose queue keeps every log (no cap, no upload) for the tests to read.
class EventBuilderTest : public Testing::VireoHeldQueueTest {
protected:
    // Turns the batched performance events off, since one arriving in the middle of a test would
    // become the newest log and upset Last() and Count().
    void ConfigureMore(HalcyonCloud& asset) override {
        asset.m_BatchedPerfEventInterval = Mantle::TimeInterval::Zero;
    }
    // Writes the newest log with the project's own JSON writer and parses it again, so tests
    // compare final values and not stored ones. An empty queue gives null.
    static nlohmann::json Last() {
        const auto logs = HalcyonCloud::LogQueueLogs();
        if (logs.empty()) return nullptr;
        Mantle::JsonAuthority::Scope compact(false);
        return nlohmann::json::parse(Mantle::JsonAuthority::Write(JsonValue(logs.back())));
    }
    static std::size_t Count() { return HalcyonCloud::LogQueueLogs().size(); }
};

// An empty name is reported when the builder is made and again at each use, but never throws.
// Nothing has opened a session in this test, so the count of 0 is exact.
TEST_F(EventBuilderTest, AnEmptyNameIsReportedAndNothingIsQueued) {
    EventBuilder nameless("");
    EXPECT_TRUE(capture->contains("only non-empty strings are valid event names"));
    nameless.LogNow();
    EXPECT_TRUE(capture->contains("HalcyonCloud package error: EventBuilder.called LogNow() with empty/default EventName"));
    nameless.SetAsTemplate();
    EXPECT_TRUE(capture->contains("HalcyonCloud package error: EventBuilder.called SetAsTemplate() with empty/default EventName"));
    EXPECT_EQ(Count(), 0u);
}

// Functions run inside LogNow, so "live" is 3 although level becomes 99 afterwards. An empty
// optional leaves its key out, and of the two "text" values the later one wins.
TEST_F(EventBuilderTest, AttributesOfEveryFormAreEvaluatedWhenLogged) {
    int level = 3;
    EventBuilder("level_start")
        .Attribute("text", JsonValue("a"))
        .Attribute("live", Getter([&] { return JsonValue(level); }))
        .Attribute("f", [] { return 1.5f; })
        .Attribute("absent", [] { return std::optional<int>(); })
        .Attribute("present", [] { return std::optional<int>(8); })
        .Attribute("text", JsonValue("b"))
        .LogNow();
    level = 99;
    EXPECT_EQ(Last()["custom"], nlohmann::json({{"text", "b"}, {"live", 3}, {"f", 1.5}, {"present", 8}}));
    EXPECT_EQ(Last()["nth"], 1);
}

TEST_F(EventBuilderTest, ALoggedBuildersPooledMapsGoBackAndACallersDictionaryStaysItsOwn) {
    EventBuilder pooled = EventBuilder("p").Attribute("a", JsonValue(1));
    // Taken before LogNow, so that the map can still be checked once the builder has given it up.
    VireoMap* map = AsPooledMap(pooled.Attributes);
    ASSERT_NE(map, nullptr);
    pooled.LogNow();
    EXPECT_TRUE(map->IsPooled());
    Dict own = Mantle::MakeJsonObject({{"mine", JsonValue(1)}});
    // A caller's dictionary is read but not taken over: it still has its entry after the event is
    // queued.
    HalcyonCloud::LogEvent("o", own);
    EXPECT_EQ(own->Count(), 1u);
    EXPECT_EQ(Last()["custom"], nlohmann::json({{"mine", 1}}));
}

TEST_F(EventBuilderTest, RegisteringATemplateTwiceIsSilentWithTheSameMapsAndWarnsWithOthers) {
    EventBuilder first = EventBuilder("tpl").Attribute("a", JsonValue(1)).Attribute("b", JsonValue(2));
    first.SetAsTemplate();
    // Registering the same maps again must do nothing. Treating them as a replacement would return
    // to the pool the very maps the template is using.
    first.SetAsTemplate();
    EXPECT_FALSE(capture->contains("Clobbering"));
    EventBuilder second = EventBuilder("tpl").Attribute("c", JsonValue(3));
    // Other maps under the same name do replace the template. The warning counts what is lost,
    // here a and b, and the old maps go back to the pool.
    second.SetAsTemplate();
    EXPECT_TRUE(capture->contains(
        "Clobbering previous \"tpl\" event template containing 2 attributes and 0 dimension values."));
    EXPECT_TRUE(AsPooledMap(first.Attributes)->IsPooled()) << "the old template's maps go back";
    HalcyonCloud::LogEvent("tpl");
    EXPECT_EQ(Last()["custom"], nlohmann::json({{"c", 3}}));
}

// A different name gets a copy with its own attribute map, so setting x to 100 in b leaves a's x
// at 1. The same name gets the template itself, and changes made through that builder would change
// the template.
TEST_F(EventBuilderTest, BuildEventClonesATemplateAndTheSameNameGivesTheTemplateItself) {
    EventBuilder a = EventBuilder("a").Attribute("x", JsonValue(1)).Attribute("y", JsonValue(2));
    a.SetAsTemplate();
    EventBuilder b = HalcyonCloud::BuildEvent("b", std::optional<std::string>("a"));
    EXPECT_EQ(b.EventName, "b");
    EXPECT_FALSE(b.IsTemplate);
    EXPECT_NE(b.Attributes, a.Attributes);
    EXPECT_EQ(b["x"], JsonValue(1));
    b.Attribute("x", JsonValue(100));
    EXPECT_EQ(a["x"], JsonValue(1)) << "the template is unchanged";
    EventBuilder same = HalcyonCloud::BuildEvent("a", std::optional<std::string>("a"));
    EXPECT_EQ(same.Attributes, a.Attributes);
    EXPECT_TRUE(same.IsTemplate);
    // An unknown template name is no error: the builder just starts without attributes, as it does
    // from a default builder below.
    EventBuilder fresh = HalcyonCloud::BuildEvent("c", std::optional<std::string>("missing"));
    EXPECT_EQ(fresh.Attributes, nullptr);
    EventBuilder fromBuilder = HalcyonCloud::BuildEvent("d", a);
    EXPECT_EQ(fromBuilder["y"], JsonValue(2));
    EXPECT_EQ(HalcyonCloud::BuildEvent("e", EventBuilder()).Attributes, nullptr);
}

// Attributes passed to LogEvent are written into a template that already has some, so "added"
// appears again in the second event, which passes none. On equal keys the new value wins: kept
// goes from 1 to 2.
TEST_F(EventBuilderTest, LogEventMergesAttributesIntoATemplateForLaterEvents) {
    EventBuilder x = HalcyonCloud::GetEventTemplate("x");
    x.Attribute("kept", JsonValue(1));
    HalcyonCloud::LogEvent("x", Mantle::MakeJsonObject({{"added", JsonValue("plain dictionary")}}));
    EXPECT_EQ(Last()["custom"], nlohmann::json({{"kept", 1}, {"added", "plain dictionary"}}));
    HalcyonCloud::LogEvent("x");
    EXPECT_EQ(Last()["custom"], nlohmann::json({{"kept", 1}, {"added", "plain dictionary"}})) << "stays in the template";
    MapPtr pooled = InternalPools::GetMap();
    pooled->Set("kept", JsonValue(2));
    HalcyonCloud::LogEvent("x", pooled);
    EXPECT_EQ(Last()["custom"]["kept"], 2) << "merged over equal keys";
}

// The opposite of the test above: while the template has no attributes, the caller's are used for
// that one event and not stored, so the second event has no "custom" at all.
TEST_F(EventBuilderTest, AnEmptyTemplateTakesTheCallersAttributesWithoutKeepingThem) {
    HalcyonCloud::GetEventTemplate("y");
    HalcyonCloud::LogEvent("y", Mantle::MakeJsonObject({{"once", JsonValue(1)}}));
    EXPECT_EQ(Last()["custom"], nlohmann::json({{"once", 1}}));
    HalcyonCloud::LogEvent("y");
    EXPECT_FALSE(Last().contains("custom")) << "the template itself stayed empty";
}

// The builder t shares its maps with the template. After the deletion they belong to the pool, so
// t must not be used any more. Deleting a name that is gone returns false.
TEST_F(EventBuilderTest, DeletingATemplateGivesItsMapsBack) {
    EventBuilder t = HalcyonCloud::GetEventTemplate("t");
    EXPECT_TRUE(HalcyonCloud::HasEventTemplate("t"));
    EXPECT_TRUE(HalcyonCloud::DeleteEventTemplate("t"));
    EXPECT_TRUE(AsPooledMap(t.Attributes)->IsPooled());
    EXPECT_TRUE(AsPooledMap(t.Dimensions)->IsPooled());
    EXPECT_FALSE(HalcyonCloud::DeleteEventTemplate("t"));
}

// The id and the running number are given at each LogNow and not when the builder is made, so one
// builder can log many events.
TEST_F(EventBuilderTest, ALoggedBuilderCanBeLoggedAgainWithANewIdAndNumber) {
    EventBuilder t = HalcyonCloud::GetEventTemplate("again");
    t.LogNow();
    const auto first = Last();
    t.LogNow();
    EXPECT_NE(Last()["uuid"], first["uuid"]);
    EXPECT_EQ(Last()["nth"], first["nth"].get<int>() + 1);
}

// A client that starts only at its load hook, before the app has booted: no queue exists yet.
class BeforeLoadTest : public Testing::VireoHeldQueueTest {
protected:
    void Prepare(HalcyonCloud& asset) override { asset.m_AutoInitialize = false; }
    // Leaves booting to the test, which needs to log an event first.
    bool BootOnSetUp() override { return false; }
};

// The instance exists but its queue does not, so the event waits. The event count stays 0 until
// the event is really queued, then becomes 1.
TEST_F(BeforeLoadTest, AnEventLoggedBeforeTheQueueExistsIsQueuedOnTheNextFrame) {
    ASSERT_NE(HalcyonCloud::Instance(), nullptr);
    ASSERT_EQ(HalcyonCloud::Queue(), nullptr);
    EventBuilder("early").Attribute("at", JsonValue("start-up")).LogNow();
    EXPECT_EQ(HalcyonCloud::SessionMan().m_EventCount, 0) << "numbered only once queued";
    Boot();
    ASSERT_NE(HalcyonCloud::Queue(), nullptr);
    ASSERT_TRUE(Until([] { return HalcyonCloud::SessionMan().m_EventCount == 1; }, 10));
    const std::vector<std::string> queued = Queued();
    EXPECT_EQ(std::count(queued.begin(), queued.end(), "e:early"), 1) << ::testing::PrintToString(queued);
    // Extra frames would reveal a deferred step that ran again and queued the event twice.
    app->runFrames(10);
    EXPECT_EQ(HalcyonCloud::SessionMan().m_EventCount, 1) << "queued once";
}

class NoClientTest : public VireoAppTest {
protected:
    bool MakesClient() override { return false; }
};

// Unlike the case before loading there is no instance to wait for. The ten frames give a wrongly
// deferred event the chance to show up.
TEST_F(NoClientTest, AnEventWithoutAClientIsDroppedAndNothingIsScheduled) {
    ASSERT_EQ(HalcyonCloud::Instance(), nullptr);
    ASSERT_EQ(HalcyonCloud::Queue(), nullptr);
    HalcyonCloud::LogEvent("nowhere");
    app->runFrames(10);
    EXPECT_TRUE(HalcyonCloud::LogQueueLogs().empty());
    EXPECT_EQ(HalcyonCloud::SessionMan().m_EventCount, 0) << "not even numbered";
}

}  // namespace
}  // namespace Larkspan::Vireo
