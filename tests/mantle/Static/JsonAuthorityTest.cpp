/*
 * Drives the JSON facade through its static calls, whose settings (pretty printing, object
 * factory, white list, provider) are shared state for the whole process. Scopes change one of
 * these settings for a block and put the former value back on disposal or destruction. The tests
 * watch this through the written text, a factory that counts its calls, the white list's size and
 * the captured log. The remaining tests follow a text through reading, path lookup and CSV
 * writing, with care for what the target holds after a failure.
 */
#include "mantle/Static/JsonAuthority.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mantle/Static/MiniJson.h"
#include "mantle/Types/Exceptions.h"
#include "mantle/Types/TypeBuilder.h"
#include "tests/mantle/Static/JsonFixture.h"

namespace Larkspan::Mantle {
namespace {

class JsonAuthorityTest : public Testing::JsonFixture {};

// A dictionary that counts how often the factory made one.
int g_Made = 0;
// Forwards its calls to an inner JsonMap, so it behaves like a plain dictionary while dynamic_cast
// can still tell that this factory made it.
class CountedMap final : public JsonObject {
public:
    std::size_t Count() const override { return m.Count(); }
    const JsonValue* Find(std::string_view k) const override { return m.Find(k); }
    void Set(std::string k, JsonValue v) override { m.Set(std::move(k), std::move(v)); }
    bool Add(std::string k, JsonValue v) override { return m.Add(std::move(k), std::move(v)); }
    bool Remove(std::string_view k) override { return m.Remove(k); }
    void Clear() override { m.Clear(); }
    void ForEach(void* c, Visitor v) const override { m.ForEach(c, v); }
    JsonMap m;
};
// The argument is ignored. The counter is global and grows with each call, so a test sets it to 0
// before it starts counting.
JsonObjectPtr MakeCounted(int) {
    ++g_Made;
    return std::make_shared<CountedMap>();
}

TEST_F(JsonAuthorityTest, ScopesChangeSettingsForABlockAndNestInReverseOrder) {
    auto flat = JsonValue(MakeJsonObject({{"a", 1}}));
    EXPECT_EQ(JsonAuthority::Write(JsonValue()), "null");
    EXPECT_EQ(JsonAuthority::Write(flat), R"({"a":1})");
    {
        JsonAuthority::Scope pretty(true);
        EXPECT_EQ(JsonAuthority::Write(flat), "{\n  \"a\": 1\n}");
        {
            // Leaving this block must bring back the value of the enclosing scope, not the
            // default: PrettyPrint() is true again after it and turns false when the outer scope
            // ends.
            JsonAuthority::Scope compact(false);
            EXPECT_EQ(JsonAuthority::Write(flat), R"({"a":1})");
        }
        EXPECT_TRUE(JsonAuthority::PrettyPrint());
    }
    EXPECT_EQ(JsonAuthority::Write(flat), R"({"a":1})");

    g_Made = 0;
    {
        JsonAuthority::Scope outer(&MakeCounted, nullptr);
        {
            // The inner factory hides the counting one, so the two objects parsed below leave
            // g_Made at 0.
            JsonAuthority::Scope inner([](int cap) { return JsonAuthority::DefaultObjMaker(cap); }, nullptr);
            JsonAuthority::ReadDictionary(R"({"x":{}})");
            EXPECT_EQ(g_Made, 0);
            // Early disposal brings the outer factory back while this object is still alive. Its
            // destructor runs later and must not restore a second time.
            inner.Dispose();
            inner.Dispose();  // a second disposal changes nothing
            // The text holds three objects, the root, x and y, so the counter goes from 0 to 3.
            JsonObjectPtr d = JsonAuthority::ReadDictionary(R"({"x":{"y":{}}})");
            EXPECT_EQ(g_Made, 3);  // nested objects come from the same factory
            EXPECT_NE(dynamic_cast<CountedMap*>(d.get()), nullptr);
        }
    }
    // With both scopes gone the default factory is active again, and this object is not counted.
    JsonAuthority::ReadDictionary("{}");
    EXPECT_EQ(g_Made, 3);

    JsonAuthority::Scope nothing;  // made without a constructor: does nothing
    nothing.Dispose();
    EXPECT_FALSE(JsonAuthority::PrettyPrint());
}

TEST_F(JsonAuthorityTest, OlderNamesReadInsideAScopeOfTheirFactories) {
    g_Made = 0;
    // The factory is passed as an argument and makes both the root and the object under "a", hence
    // a count of 2.
    JsonObjectPtr d = JsonAuthority::GenericParse(R"({"a":{"b":1}})", &MakeCounted);
    EXPECT_EQ(g_Made, 2);
    EXPECT_NE(dynamic_cast<CountedMap*>(d.get()), nullptr);
    JsonAuthority::ReadDictionary("{}");
    EXPECT_EQ(g_Made, 2);  // the scope ended with the call
    // The array itself does not come from the object factory. Just the {} element does, which
    // takes the count from 2 to 3.
    EXPECT_EQ(JsonAuthority::DeserializeArray("[1,{}]", &MakeCounted)->size(), 2u);
    EXPECT_EQ(g_Made, 3);
    EXPECT_TRUE(JsonAuthority::Deserialize("[1]").IsArray());
    // A root of the wrong kind gives null here, not an exception.
    EXPECT_EQ(JsonAuthority::DeserializeObject("[1]"), nullptr);
    EXPECT_EQ(JsonAuthority::Serialize(JsonValue(MakeJsonArray({1}))), "[1]");
}

TEST_F(JsonAuthorityTest, WhiteListScopesAddAndRemoveExactlyTheirTypes) {
    class A {};
    class B {};
    class C {};
    // This scope lives to the end of the test, so A must stay listed while later scopes add and
    // remove their own types.
    JsonAuthority::Scope first(std::vector<const Type*>{TypeOf<A>()});
    {
        JsonAuthority::Scope two(std::vector<const Type*>{TypeOf<B>(), TypeOf<C>()});
        // Two types from this scope join the one from the outer scope. When the block ends, B and
        // C go and A keeps its place at index 0.
        EXPECT_EQ(JsonAuthority::s_WhiteObjectTypes().size(), 2u + 1u);
    }
    ASSERT_EQ(JsonAuthority::s_WhiteObjectTypes().size(), 1u);
    EXPECT_EQ(JsonAuthority::s_WhiteObjectTypes()[0], TypeOf<A>());
    // A scope with an empty list adds nothing, so disposing it must take nothing away: the size
    // stays 1.
    JsonAuthority::Scope empty(std::vector<const Type*>{});
    empty.Dispose();
    EXPECT_EQ(JsonAuthority::s_WhiteObjectTypes().size(), 1u);
}

TEST_F(JsonAuthorityTest, ReadsTreesAndJudgesValidity) {
    // A root of the wrong kind and an empty text both give null, whereas "{}" gives a real
    // dictionary without entries. Callers can therefore tell an empty object from a failed read.
    EXPECT_EQ(JsonAuthority::ReadDictionary("[1,2]"), nullptr);
    EXPECT_EQ(JsonAuthority::ReadDictionary(""), nullptr);
    ASSERT_NE(JsonAuthority::ReadDictionary("{}"), nullptr);
    EXPECT_EQ(JsonAuthority::ReadArray("{}"), nullptr);
    EXPECT_EQ(JsonAuthority::ReadArray("[1]")->size(), 1u);
    struct Case {
        const char* text;
        bool valid;
    };
    // Bare scalars are valid at the root. "null" is valid although it parses to none, so an empty
    // result alone does not prove bad input. The cut-off texts "nul" and "{" are refused, as is
    // the empty text.
    for (const Case& c : std::vector<Case>{{"null", true}, {"5", true}, {"[]", true}, {"{}", true},
                                           {"nul", false}, {"{", false}, {"", false}}) {
        EXPECT_EQ(JsonAuthority::IsValidJson(c.text), c.valid) << c.text;
    }
}

TEST_F(JsonAuthorityTest, ProvidersRouteOrRefuse) {
    // The return value tells whether the provider could be activated. None is an accepted provider
    // too, and the checks below run under it.
    EXPECT_FALSE(JsonAuthority::TrySetProvider(JsonProvider::NewtonsoftJson));
    EXPECT_TRUE(JsonAuthority::TrySetProvider(JsonProvider::MiniJson));
    ASSERT_TRUE(JsonAuthority::TrySetProvider(JsonProvider::None));
    EXPECT_EQ(JsonAuthority::Write(JsonValue(5)), "5");
    EXPECT_EQ(JsonAuthority::Write(JsonValue()), "null");
    // Under None the text is not parsed. The read wraps the raw text in a dictionary with the
    // single key "json".
    JsonObjectPtr d = JsonAuthority::ReadDictionary("not json at all");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Count(), 1u);
    EXPECT_EQ((*d)["json"], JsonValue("not json at all"));
    std::string text;
    // A string target receives the raw text unchanged. An int target fails even for "1", since
    // nothing parses it, and n is reset from 3 to 0.
    EXPECT_TRUE(JsonAuthority::TryRead("[1]", text));
    EXPECT_EQ(text, "[1]");
    int n = 3;
    EXPECT_FALSE(JsonAuthority::TryRead("1", n));
    EXPECT_EQ(n, 0);

    // A scope that asks for the missing library logs and keeps the active provider.
    {
        JsonAuthority::Scope s(JsonProvider::NewtonsoftJson);
        EXPECT_EQ(JsonAuthority::Provider(), JsonProvider::None);
    }
    // Set behind the facade's back: the next operation puts MiniJson back and raises.
    JsonAuthority::Provider(JsonProvider::NewtonsoftJson);
    EXPECT_THROW(JsonAuthority::Write(JsonValue(1)), UnanticipatedException);
    // Recovery goes to MiniJson and not to None, which was active before the direct set. The
    // exception is raised once, and the next write works normally.
    EXPECT_EQ(JsonAuthority::Provider(), JsonProvider::MiniJson);
    EXPECT_EQ(JsonAuthority::Write(JsonValue(1)), "1");
}

TEST_F(JsonAuthorityTest, EngineObjectsAreRefusedByTryReadButPopulated) {
    struct Gadget {
        int power = 1;
    };
    TypeBuilder<Gadget>("Gadget").EngineObject().Field("power", &Gadget::power).Register();
    Gadget g;
    g.power = 4;
    // The refusal also resets the target: power goes from 4 to 1, the member's initial value, and
    // does not take the 9 from the text.
    EXPECT_FALSE(JsonAuthority::TryRead(R"({"power":9})", g));
    EXPECT_EQ(g.power, 1);  // T's default
    EXPECT_TRUE(capture.contains("EngineEngine.Object types cannot be passed to JsonAuthority.TryRead(*). Use TryPopulate(*) instead."));
    // Populating works on the existing instance, so the same text is accepted here and sets power
    // to 9.
    EXPECT_TRUE(JsonAuthority::TryPopulate(R"({"power":9})", g));
    EXPECT_EQ(g.power, 9);
    // The untyped read refuses the type as well and answers with none.
    EXPECT_TRUE(JsonAuthority::Read("{}", TypeOf<Gadget>()).IsNone());
    EXPECT_TRUE(capture.contains("JsonAuthority.Read(*)"));

    JsonAuthority::Scope refused(JsonProvider::NewtonsoftJson);
    EXPECT_TRUE(capture.contains("Failed to set Provider to NewtonsoftJson; MiniJson will remain as the active Provider."));
}

TEST_F(JsonAuthorityTest, ResolvesDottedPathsWithIndices) {
    JsonValue tree = MiniJson::Deserialize(R"({"a":{"b":[10,20],"s":"7","f":2.5},"list":[{"k":true}]})");
    struct Case {
        const char* path;
        bool ok;
        int64_t value;
    };
    // v starts at -1 and a failed lookup must leave 0, which shows that the output is reset and
    // not left alone. For "a.b[2]" the index is one past the end of the two-item array.
    for (const Case& c : std::vector<Case>{{"a.b[1]", true, 20},
                                           {"a.b[0]", true, 10},
                                           {"a.b[2]", false, 0},
                                           {"a.x", false, 0},
                                           {"a..b[1]", true, 20},  // empty parts change nothing
                                           {"a.s", true, 7},       // converted with the invariant culture
                                           {"a.f", true, 2},       // banker's rounding of 2.5
                                           {"nope.b[1]", false, 0}}) {
        int64_t v = -1;
        EXPECT_EQ(JsonAuthority::ResolvePath(tree, c.path, v), c.ok) << c.path;
        EXPECT_EQ(v, c.value) << c.path;
    }
    bool flag = false;
    EXPECT_TRUE(JsonAuthority::ResolvePath(tree, "list[0].k", flag));
    EXPECT_TRUE(flag);
    int64_t v = 0;
    // A number has no members to step into, so the lookup fails at the first part of the path.
    EXPECT_FALSE(JsonAuthority::ResolvePath(JsonValue(5), "a", v));
}

TEST_F(JsonAuthorityTest, WritesCsvWithQuotedFieldsAndLineFeeds) {
    std::vector<JsonObjectPtr> rows = {MakeJsonObject({{"a", 1}, {"b", "x"}}),
                                       MakeJsonObject({{"b", 2.5}, {"c", true}})};
    std::vector<std::string> cols = {"a", "b"};
    // The column list sets which fields appear and in what order. "c" is not listed and is
    // dropped, and the second row has no "a", so it gets an empty quoted field.
    EXPECT_EQ(JsonAuthority::WriteCSV(&cols, rows), "\"a\",\"b\"\n\"1\",\"x\"\n\"\",\"2.5\"\n");
    // Without a column list the header comes out as "a","b", the keys of the first row. "c" occurs
    // in the second row alone and is left out.
    EXPECT_EQ(JsonAuthority::WriteCSV(rows, nullptr), "\"a\",\"b\"\n\"1\",\"x\"\n\"\",\"2.5\"\n");
    EXPECT_EQ(JsonAuthority::WriteCSV({}, nullptr), "");
    std::vector<std::string> none;
    // An empty column list differs from a null one: it gives an empty text, without even line
    // feeds for the two rows.
    EXPECT_EQ(JsonAuthority::WriteCSV(&none, rows), "");
}

}  // namespace
}  // namespace Larkspan::Mantle
