#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Larkspan::Mantle {

// A text encoding of the platform. Texts are UTF-8 inside the program; an encoding turns them
// into the bytes of a file and back.
class Encoding {
public:
    enum class Kind { UTF8, Unicode, BigEndianUnicode, ASCII };

    // UTF-8; its preamble is the byte-order mark EF BB BF, which text writers put first.
    static const Encoding* UTF8();
    // UTF-16 little endian (preamble FF FE) and big endian (FE FF).
    static const Encoding* Unicode();
    static const Encoding* BigEndianUnicode();
    // 7-bit ASCII: every other UTF-16 code unit becomes "?".
    static const Encoding* ASCII();

    Kind kind() const { return m_Kind; }
    std::string_view Name() const;
    // The text's bytes, without a preamble.
    std::vector<uint8_t> GetBytes(std::string_view text) const;
    // The bytes as text; a leading preamble of this encoding is not dropped here.
    std::string GetString(const uint8_t* data, std::size_t size) const;
    std::string GetString(const std::vector<uint8_t>& bytes) const { return GetString(bytes.data(), bytes.size()); }
    std::vector<uint8_t> GetPreamble() const;

    // Reads file bytes as text the way a text reader does: a byte-order mark (UTF-8 or
    // UTF-16 of either order) chooses the encoding and is dropped; otherwise `fallback` reads.
    static std::string DecodeWithBom(const std::vector<uint8_t>& bytes, const Encoding* fallback);

private:
    explicit Encoding(Kind kind) : m_Kind(kind) {}
    Kind m_Kind;
};

}  // namespace Larkspan::Mantle
