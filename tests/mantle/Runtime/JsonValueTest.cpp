#include "mantle/Runtime/JsonValue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace Larkspan::Mantle {
namespace {

// Past the size from which a map keeps a hash index of its keys.
std::unique_ptr<JsonMap> IndexedMap(int members) {
    auto map = std::make_unique<JsonMap>();
    for (int i = 0; i < members; ++i) map->Set("member-with-a-long-name-" + std::to_string(i), i);
    return map;
}

void ExpectMembers(const JsonMap& map, int members) {
    ASSERT_EQ(map.Count(), static_cast<std::size_t>(members));
    for (int i = 0; i < members; ++i) {
        const JsonValue* v = map.Find("member-with-a-long-name-" + std::to_string(i));
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(*v, JsonValue(i));
    }
    EXPECT_EQ(map.Find("member-with-a-long-name-x"), nullptr);
}

TEST(JsonMapCopies, FindTheirOwnMembersOnceTheSourceIsGone) {
    for (int members : {5, 12, 13, 40}) {
        SCOPED_TRACE(members);
        auto source = IndexedMap(members);
        JsonMap copied(*source);
        JsonMap assigned;
        assigned.Set("old", 1);
        assigned = *source;
        source.reset();  // the index of a copy once viewed these keys
        ExpectMembers(copied, members);
        ExpectMembers(assigned, members);

        // Each copy goes on by itself.
        copied.Set("extra", true);
        EXPECT_TRUE(copied.Remove("member-with-a-long-name-0"));
        EXPECT_EQ(assigned.Find("extra"), nullptr);
        ExpectMembers(assigned, members);
        JsonMap moved(std::move(assigned));
        ExpectMembers(moved, members);
    }
}

}  // namespace
}  // namespace Larkspan::Mantle
