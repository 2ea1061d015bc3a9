/*
 * Compares hashing, Base64 and AES-256 results with known answers, then checks that encrypted text
 * can be read back and that bad input is reported as a failed result. The binary vectors are
 * written as hex and turned into raw bytes before use. The text cipher is tested on top of the
 * block cipher, since its output is Base64 and has to pass through both layers on the way back.
 */
#include "engine/crypto/Crypto.h"

#include <gtest/gtest.h>

namespace {

// Reads two digits at a time, so "8e" becomes the single byte 142. A last unpaired digit is
// dropped, and std::stoi throws if a pair does not start with a hex digit.
std::string fromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

TEST(Md5, MatchesTheReferenceVectors) {
    struct Case {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The 62 and 80 character inputs need a second 64-byte MD5 block: 62 bytes plus the marker
    // byte and the 8-byte length come to 71.
    for (const auto& c : cases) {
        EXPECT_EQ(engine::md5Hex(c.input), c.digest) << c.input;
        std::string upper = c.digest;
        // The cast to unsigned char matters because std::toupper is undefined for negative char
        // values.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(engine::md5HexUpper(c.input), upper);
    }
}

TEST(Base64, MatchesTheReferenceVectorsBothWays) {
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {"\xFF\xFE\xFD", "//79"}, {"\xC3\xA9t\xC3\xA9", "w6l0w6k="},
    };
    for (const auto& c : cases) {
        // The view is built from a C string and ends at the first zero byte, so a case with an
        // embedded zero would need an explicit length.
        EXPECT_EQ(engine::base64Encode(std::string_view(c.plain)), c.encoded);
        auto back = engine::base64Decode(c.encoded);
        ASSERT_TRUE(back.ok()) << c.encoded;
        EXPECT_EQ(*back, c.plain);
    }
    EXPECT_EQ(*engine::base64Decode("Zm9v\r\nYmFy"), "foobar");
    // In order: a length that is not a multiple of four, data after padding, too much padding, a
    // character outside the alphabet, and padding at the front.
    for (const char* bad : {"Zm9", "Zm=v", "Z===", "Zm9v!A==", "=Zm9"})
        EXPECT_FALSE(engine::base64Decode(bad).ok()) << bad;
}

TEST(Aes, MatchesTheNistEcbVector) {
    // AES-256 known-answer block: the FIPS-197 appendix key and plaintext.
    std::string key = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    std::string plain = fromHex("00112233445566778899aabbccddeeff");
    auto sealed = engine::aes256EcbEncrypt(plain, key);
    ASSERT_TRUE(sealed.ok()) << sealed.error();
    ASSERT_EQ(sealed->size(), 32u);  // the block plus a full block of PKCS7 padding
    std::string first(sealed->begin(), sealed->begin() + 16);
    EXPECT_EQ(engine::toHex(first), "8ea2b7ca516745bfeafc49904b496089");
    auto opened = engine::aes256EcbDecrypt(std::string(sealed->begin(), sealed->end()), key);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(std::string(opened->begin(), opened->end()), plain);
}

TEST(Aes, TextCipherRoundTripsNonAsciiTextThroughBase64) {
    const std::string key = "0123456789abcdef0123456789ABCDEF";
    // The empty text still has to produce a cipher text that opens again, and 1000 bytes is no
    // multiple of 16, so the last block is partly padding.
    const std::string texts[] = {"", "{\"a\":1}", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 \xE4\xB8\xAD", std::string(1000, 'x')};
    for (const auto& text : texts) {
        auto sealed = engine::aesEncryptText(text, key);
        ASSERT_TRUE(sealed.ok());
        EXPECT_EQ(sealed->size() % 4, 0u);
        EXPECT_EQ(sealed->find('\n'), std::string::npos);
        auto opened = engine::aesDecryptText(*sealed, key);
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(*opened, text);
    }
    // Same text and key, same cipher text (ECB): the stored form is stable.
    EXPECT_EQ(*engine::aesEncryptText("abc", key), *engine::aesEncryptText("abc", key));
}

TEST(Aes, BadKeysAndDamagedTextAreFailures) {
    const std::string key(32, 'k');
    auto sealed = engine::aesEncryptText("secret", key);
    ASSERT_TRUE(sealed.ok());
    struct Case {
        std::string text;
        std::string key;
    } cases[] = {
        {*sealed, "short"},
        {*sealed, std::string(33, 'k')},
        {*sealed, std::string(32, 'x')},  // wrong key: padding check fails (or, rarely, garbage)
        {"not base64!", key},
        {"QUJD", key},                    // 3 bytes: not a whole block
        {"", key},
    };
    for (const auto& c : cases) {
        auto r = engine::aesDecryptText(c.text, c.key);
        // A wrong key can by chance leave valid padding, so success is accepted here as long as
        // the original text does not come back.
        if (r.ok()) {
            EXPECT_NE(*r, "secret");
        } else {
            EXPECT_FALSE(r.error().empty());
        }
    }
    // The loop tolerates a success, so the inputs that must fail outright are asserted again here.
    EXPECT_FALSE(engine::aesDecryptText(*sealed, "short").ok());
    EXPECT_FALSE(engine::aesEncryptText("x", "").ok());
    EXPECT_FALSE(engine::aesDecryptText("QUJD", key).ok());
}

}  // namespace
