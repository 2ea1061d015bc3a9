/*
 * Checks version texts from parsing through comparison, JSON and operating system descriptions.
 * The constructor trims the text and derives number parts and an optional tag from it. Comparison
 * then uses those parts and the tag, not the text, so differently written versions can be equal.
 * The tables hold the odd inputs, and their expected values define the parsing rules.
 */
#include "mantle/Types/SerialVersion.h"

#include <gtest/gtest.h>

#include <vector>

#include "mantle/Runtime/JsonValue.h"
#include "mantle/Static/JsonAuthority.h"
#include "mantle/Static/MiniJson.h"

namespace Larkspan::Mantle {
namespace {

TEST(SerialVersion, ParsesPartsAndTagsFromVersionTexts) {
    struct Case {
        const char* text;
        const char* kept;
        std::vector<int32_t> parts;
        const char* tag;
    };
    // A leading v is dropped. An empty piece between or after dots becomes -1, so "1..3" gives 1,
    // -1, 3. Text without a number, such as "beta", becomes the single part 1 and is still valid.
    // The 3 in "Direct3D" belongs to a word and is skipped, and the comma in "1,000" is ignored.
    // In "5f1" the letter ends the number, and the tag is what follows it.
    const std::vector<Case> cases = {
        {"v1.2.3", "1.2.3", {1, 2, 3}, ""},
        {"2021.3.5f1", "2021.3.5f1", {2021, 3, 5}, "1"},
        {"1.2.3-pre1", "1.2.3-pre1", {1, 2, 3}, "pre1"},
        {"1..3", "1..3", {1, -1, 3}, ""},
        {"1.2.", "1.2.", {1, 2, -1}, ""},
        {"beta", "beta", {1}, ""},
        {"API-30", "API-30", {30}, ""},
        {"Direct3D 11.0", "Direct3D 11.0", {11, 0}, ""},
        {"1.2-", "1.2", {1, 2}, ""},  // trimmed before the tag search
        {" 7 ", "7", {7}, ""},
        {"1,000.2", "1,000.2", {1000, 2}, ""},
    };
    for (const Case& c : cases) {
        SerialVersion v(c.text);
        EXPECT_EQ(v.ToString(), c.kept) << c.text;
        ASSERT_EQ(v.Length(), static_cast<int>(c.parts.size())) << c.text;
        for (int i = 0; i < v.Length(); ++i) EXPECT_EQ(v[i], c.parts[static_cast<std::size_t>(i)]) << c.text;
        EXPECT_EQ(v.Tag(), c.tag) << c.text;
        EXPECT_TRUE(v.IsValid()) << c.text;
    }
    EXPECT_FALSE(SerialVersion("").IsValid());
    // Once the v is dropped nothing is left, so this is as invalid as an empty text.
    EXPECT_FALSE(SerialVersion("v").IsValid());
    EXPECT_TRUE(SerialVersion("").IsNone());
    EXPECT_TRUE(SerialVersion::None.IsNone());
    // Reading past the last part gives 0 instead of failing, in line with "1.2" and "1.2.0"
    // comparing equal below.
    EXPECT_EQ(SerialVersion("5")[7], 0);
    EXPECT_EQ(SerialVersion("2021.3.5f1").ToSemverString(), "2021.3.5f1");
    // With true the suffix goes too: "2021.3.5f1" becomes "2021.3.5".
    EXPECT_EQ(SerialVersion("2021.3.5f1").ToSemverString(true), "2021.3.5");
    EXPECT_EQ(SerialVersion("Android 1.2").ToString(true), "1.2");
    EXPECT_EQ(SerialVersion("7").ToSemverString(), "7.0.0");
    // The last argument packs two 16-bit numbers: 65578 is 1 in the high half and 42 in the low
    // half, which become the fourth and fifth parts.
    EXPECT_EQ(SerialVersion::FromRuntimeVersion(4, 0, 30319, (1 << 16) | 42).ToString(), "4.0.30319.1.42");
}

TEST(SerialVersion, ComparesPartByPartWithPreReleasesBelow) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Parts compare as numbers, so 1.10 is above 1.9. A tag starting with "pre" puts a version
    // below the untagged one, while "rc1" puts it above. Tags after a dash compare with each
    // other, but "1.2.3a" and "1.2.3b" are equal.
    const std::vector<Case> cases = {
        {"1.2.3-pre1", "1.2.3", -1}, {"1.2.3-pre1", "1.2.3-rc1", -1}, {"1.2.3-rc1", "1.2.3", 1},
        {"1.2", "1.2.0", 0},          {"1.10", "1.9", 1},              {"2", "10", -1},
        {"1.2.3-a", "1.2.3-b", -1}, {"1.2.3a", "1.2.3b", 0},     {"1.2.3", "1.2.3-pre", 1},
    };
    // Reduces the result to -1, 0 or 1, so that the table depends on the sign and not on the size
    // of the difference.
    auto sign = [](int x) { return x < 0 ? -1 : x > 0 ? 1 : 0; };
    for (const Case& c : cases) {
        SerialVersion a(c.a), b(c.b);
        EXPECT_EQ(sign(a.CompareTo(&b)), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(a < b, c.sign < 0) << c.a << " < " << c.b;
        EXPECT_EQ(a == b, c.sign == 0) << c.a << " == " << c.b;
    }
    // Equal versions must hash alike, even when their texts and lengths differ.
    EXPECT_EQ(SerialVersion("1.2").GetHashCode(), SerialVersion("1.2.0").GetHashCode());
    // With true as the second argument the tag is left out of the comparison.
    EXPECT_EQ(SerialVersion("1.2.3-pre1").DeepCompareTo(SerialVersion("1.2.3"), true), 0);

    SerialVersion v("1.0"), empty("");
    // Null ranks below a real version and equal to another null, so Lt is false and Ge is true for
    // two nulls.
    EXPECT_TRUE(SerialVersion::Lt(nullptr, &v));
    EXPECT_TRUE(SerialVersion::Le(nullptr, &v));
    EXPECT_FALSE(SerialVersion::Lt(&v, nullptr));
    EXPECT_FALSE(SerialVersion::Lt(nullptr, nullptr));
    EXPECT_TRUE(SerialVersion::Gt(&v, nullptr));
    EXPECT_TRUE(SerialVersion::Ge(nullptr, nullptr));
    EXPECT_FALSE(SerialVersion::Ge(nullptr, &v));
    EXPECT_TRUE(SerialVersion::Eq(nullptr, &empty));  // missing equals an empty version
    EXPECT_FALSE(SerialVersion::Eq(nullptr, &v));
    EXPECT_TRUE(empty.Equals(nullptr));
    EXPECT_EQ(v.CompareTo(nullptr), 1);
}

TEST(SerialVersion, TravelsAsJsonText) {
    struct Case {
        const char* json;
        bool ok;
        const char* text;
    };
    // A value of the wrong kind leaves the earlier "9.9" in place. The text "v" is different: the
    // read reports failure, yet the target has already become empty.
    const std::vector<Case> cases = {
        {"7", true, "7"},        {"\"\"", true, ""},          {"\"v\"", false, ""},
        {"\"1.2b3\"", true, "1.2b3"}, {R"({"m_String":"3.4"})", true, "3.4"}, {"true", false, "9.9"},
        {"[1]", false, "9.9"},
    };
    for (const Case& c : cases) {
        SerialVersion v("9.9");
        EXPECT_EQ(v.ReadJson(MiniJson::Deserialize(c.json)), c.ok) << c.json;
        EXPECT_EQ(v.ToString(), c.text) << c.json;
    }
    auto tree = MakeJsonObject({{"os", JsonValue::From(SerialVersion("API-30"))}});
    EXPECT_EQ(JsonAuthority::Write(JsonValue(tree)), R"({"os":"API-30"})");
    SerialVersion read;
    EXPECT_TRUE(JsonAuthority::TryRead("\"1.4.2\"", read));
    EXPECT_EQ(read.Minor(), 4);
}

TEST(SerialVersion, ExtractsTheOperatingSystemVersionFromItsDescription) {
    struct Case {
        const char* description;
        const char* text;
    };
    // For Windows the build in parentheses replaces the 10 before it. "Android API-29 x" keeps its
    // name because text follows the level, while "API-29" alone loses it. A description without a
    // usable version gives "1".
    const std::vector<Case> cases = {
        {"Windows 10  (10.0.19041) 64bit", "Windows 10.0.19041"},
        {"Android OS 11 / API-30 (RP1A.200720.012/7005)", "Android API-30 (RP1A.200720.012/7005)"},
        {"Android OS API-29", "API-29"}, {"Android OS API-29 x", "Android API-29 x"},
        {"Mac OS X 10.15.7", "MacOSX 10.15.7"},
        {"iOS 14.4", "14.4"},
        {"SomethingVeryLongWithoutSpaces1234567890 zzz", "1"},
        {"", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SerialVersion::ExtractOSVersion(c.description).ToString(), c.text) << c.description;
    }
}

TEST(SerialVersion, SplitsIntoPiecesWithTheirIndices) {
    std::vector<std::pair<std::string, int>> parts;
    EXPECT_EQ(SerialVersion("v1.x.3-rc").SplitParts(parts), 4);
    // Numbers carry their offset in the trimmed text "1.x.3-rc", so 3 has 4. Other pieces carry a
    // negative value: x at offset 2 has -2, and the closing "-rc" has minus the text length, -8.
    EXPECT_EQ(parts, (std::vector<std::pair<std::string, int>>{{"1", 0}, {"x", -2}, {"3", 4}, {"-rc", -8}}));
    EXPECT_EQ(SerialVersion("beta").SplitParts(parts), 1);
    // The vector is reused, and finding "beta" at index 0 shows that earlier pieces were removed.
    EXPECT_EQ(parts[0], (std::pair<std::string, int>{"beta", -4}));
    EXPECT_EQ(SerialVersion("").SplitParts(parts), 0);
}

}  // namespace
}  // namespace Larkspan::Mantle
