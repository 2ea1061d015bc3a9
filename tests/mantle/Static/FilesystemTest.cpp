#include "mantle/Static/Filesystem.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/mantle/Static/JsonFixture.h"

namespace Larkspan::Mantle {
namespace {

class FilesystemTest : public Testing::JsonFixture {};

TEST_F(FilesystemTest, DefaultEncodingIsUtf8AndNoneMeansUtf8) {
    EXPECT_EQ(Filesystem::DefaultEncoding(), Encoding::UTF8());
    Filesystem::DefaultEncoding(Encoding::Unicode());
    EXPECT_EQ(Filesystem::DefaultEncoding(), Encoding::Unicode());
    Filesystem::DefaultEncoding(nullptr);
    EXPECT_EQ(Filesystem::DefaultEncoding(), Encoding::UTF8());
}

TEST_F(FilesystemTest, EncodingsTurnTextIntoBytesWithoutPreamble) {
    struct Case {
        const Encoding* encoding;
        std::vector<uint8_t> bytes;
    };
    const std::string text = "A\xC3\xA9\xF0\x9F\x98\x80";  // A, é, and a character outside the basic plane
    const std::vector<Case> cases = {
        {Encoding::UTF8(), {0x41, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}},
        {Encoding::Unicode(), {0x41, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE}},
        {Encoding::BigEndianUnicode(), {0x00, 0x41, 0x00, 0xE9, 0xD8, 0x3D, 0xDE, 0x00}},
        {Encoding::ASCII(), {0x41, '?', '?', '?'}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.encoding->GetBytes(text), c.bytes) << c.encoding->Name();
        if (c.encoding != Encoding::ASCII()) {
            EXPECT_EQ(c.encoding->GetString(c.bytes), text) << c.encoding->Name();
        }
    }
    EXPECT_TRUE(Encoding::UTF8()->GetBytes("").empty());
    std::vector<uint8_t> withBom = {0xEF, 0xBB, 0xBF, 'h', 'i'};
    EXPECT_EQ(Encoding::DecodeWithBom(withBom, Encoding::ASCII()), "hi");
    EXPECT_EQ(Encoding::DecodeWithBom({0xFF, 0xFE, 'h', 0}, Encoding::UTF8()), "h");
    EXPECT_EQ(Encoding::DecodeWithBom({'h', 'i'}, nullptr), "hi");
}

}  // namespace
}  // namespace Larkspan::Mantle
