/*
 * Reads a version text into integer parts and an optional tag, then compares, hashes, prints and
 * splits the result. Parse fills three fields that must agree: the trimmed text, the parts, and
 * the position in the text where the tag starts. When there is a tag, its hash is stored as one
 * extra element at the end of the parts. Length and the indexer leave that element out, so code
 * that wants version numbers should go through them and not through the vector's own size.
 */
#include "mantle/Types/SerialVersion.h"

#include <algorithm>
#include <functional>

#include "engine/text/Unicode.h"
#include "engine/text/Utf16.h"
#include "mantle/Runtime/JsonValue.h"
#include "mantle/Static/Parsing.h"

namespace Larkspan::Mantle {

// Counts as valid, since it has both a text and a part; IsNone recognises it by the text "0".
const SerialVersion SerialVersion::None{std::vector<int32_t>{0}};

namespace {

int32_t TextHash(std::string_view text) {
    // Any stable hash serves: nothing compares the stored tag hash.
    uint32_t h = 2166136261u;
    // FNV-1a over the bytes, in unsigned arithmetic so that overflow wraps.
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return static_cast<int32_t>(h);
}

// Returns a view into the given text, which must outlive it. A leading v goes, and so does a
// trailing dash, which therefore cannot end up as a delimiter with nothing after it.
std::string_view Trim(std::string_view s) {
    auto isTrim = [](char c) { return SerialVersion::TRIM_CHARS.find(c) != std::string_view::npos; };
    while (!s.empty() && isTrim(s.front())) s.remove_prefix(1);
    while (!s.empty() && isTrim(s.back())) s.remove_suffix(1);
    return s;
}

// The count lets a caller stop before the tag hash at the end of the parts.
std::string Join(const std::vector<int32_t>& parts, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i > 0) s += '.';
        s += std::to_string(parts[i]);
    }
    return s;
}

}  // namespace

SerialVersion::SerialVersion(std::string_view version) {
    Parse(version);
}

// An empty list leaves a version without text or parts, which is not valid.
SerialVersion::SerialVersion(std::vector<int32_t> versionParts) {
    if (versionParts.empty()) return;
    m_Vers = std::move(versionParts);
    m_String = Join(m_Vers, m_Vers.size());
}

SerialVersion SerialVersion::FromRuntimeVersion(int32_t major, int32_t minor, int32_t build, int32_t revision) {
    std::vector<int32_t> parts = {major, minor};
    if (build >= 0) parts.push_back(build);
    // The revision packs two 16-bit halves, so 131075 adds the parts 2 and 3. The low half is read
    // as signed and is left out when negative: 65535 adds just 0.
    if (revision >= 0) {
        parts.push_back(revision >> 16);
        auto low = static_cast<int16_t>(revision & 0xFFFF);
        if (low >= 0) parts.push_back(low);
    }
    return SerialVersion(std::move(parts));
}

void SerialVersion::Parse(std::string_view text) {
    m_String.clear();
    m_Vers.clear();
    m_TagIndex = -1;
    std::string_view t = Trim(text);
    if (t.empty()) return;
    m_String = std::string(t);
    const std::string& s = m_String;
    std::size_t first = s.find_first_of("0123456789");
    // Text without a digit counts as version 1 and has no tag.
    if (first == std::string::npos) {
        m_Vers = {1};
        return;
    }
    std::size_t start = first;
    // Skips the 3D of a graphics driver's name such as Direct3D 11.0.
    if (start + 4 < s.size() && s[start] == '3' && s[start + 1] == 'D') start += 3;
    std::size_t end = s.size();
    // The first delimiter after the leading digit ends the numbers. In 2021.3.5f1 that is the f at
    // index 8, which gives the parts 2021, 3 and 5 and the tag "1".
    std::size_t d = s.find_first_of(TAG_DELIMS, start + 1);
    if (d != std::string::npos) {
        end = d;
        // A delimiter in last place ends the numbers but starts no tag, so 1.2f has none.
        if (d + 1 < s.size()) m_TagIndex = static_cast<int>(d + 1);
    }
    std::string_view run = std::string_view(s).substr(start, end - start);
    std::size_t pos = 0;
    for (;;) {
        std::size_t dot = run.find('.', pos);
        std::string_view piece = run.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        int32_t v = 0;
        // A piece that is not a 32-bit integer becomes -1, so the parts after it keep their
        // positions: 1.x.3 gives 1, -1, 3.
        m_Vers.push_back(Parsing::TryParseInt32(piece, v) ? v : -1);
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
    // Must be pushed last, because Length drops the final element when there is a tag.
    if (HasTag()) m_Vers.push_back(TextHash(Tag()));
}

int SerialVersion::Length() const {
    int n = static_cast<int>(m_Vers.size());
    return HasTag() ? n - 1 : n;
}

std::string SerialVersion::ToString(bool stripExtras) const {
    // Rebuilding from the parts drops a prefix as well as the tag: API-30 gives 30.
    if (stripExtras && !m_Vers.empty()) return Join(m_Vers, static_cast<std::size_t>(Length()));
    return m_String;
}

std::string SerialVersion::ToSemverString(bool stripExtras) const {
    // Absent parts read as 0 and those past the third are dropped, so 1.4 becomes 1.4.0.
    std::string base = std::to_string(Major()) + "." + std::to_string(Minor()) + "." + std::to_string(Patch());
    if (stripExtras || !HasTag()) return base;
    return base + TagWithDelimiter();
}

int SerialVersion::DeepCompareTo(const SerialVersion& other, bool ignoreTag) const {
    if (this == &other) return 0;
    // The shorter side is padded with zeros by the indexer, so 1.4 and 1.4.0 compare as equal.
    int n = std::max(Length(), other.Length());
    for (int i = 0; i < n; ++i) {
        if ((*this)[i] < other[i]) return -1;
        if ((*this)[i] > other[i]) return 1;
    }
    if (ignoreTag) return 0;
    std::string mine = TagWithDelimiter(), theirs = other.TagWithDelimiter();
    // Tested with the delimiter, since the tag itself no longer holds the dash. Thus 1.0.0-pre.2
    // sorts below 1.0.0, though a plain text comparison would put the empty tag first.
    bool minePre = mine.rfind("-pre", 0) == 0, theirsPre = theirs.rfind("-pre", 0) == 0;
    if (minePre && !theirsPre) return -1;
    if (theirsPre && !minePre) return 1;
    // Byte order, not numeric: pre.10 sorts below pre.2.
    return Tag().compare(other.Tag());
}

bool SerialVersion::DeepEquals(const SerialVersion& other, bool ignoreTag) const {
    if (this == &other) return true;
    int n = std::max(Length(), other.Length());
    for (int i = 0; i < n; ++i) {
        if ((*this)[i] != other[i]) return false;
    }
    // Tags are compared without their delimiter, so 1.0-5 equals 1.0+5.
    return ignoreTag || Tag() == other.Tag();
}

bool SerialVersion::Equals(const SerialVersion* other) const {
    // Null stands for an invalid version, such as one made from empty text.
    if (other == nullptr) return !IsValid();
    return DeepEquals(*other, false);
}

int32_t SerialVersion::GetHashCode() const {
    uint32_t h = 6619136u;
    for (std::size_t i = 3; i < m_Vers.size(); ++i) {
        uint32_t part = static_cast<uint32_t>((*this)[static_cast<int>(i)]);
        h = part ^ (h + ((h << 5) | (h >> 27)));
    }
    // Major takes the top 8 bits, minor and patch 4 bits each, and the mix of later elements the
    // low 16. A plain 1.4.2 gives 0x01420000.
    uint32_t r = (static_cast<uint32_t>(Major()) << 24) | ((static_cast<uint32_t>(Minor()) & 15u) << 20) |
                 ((static_cast<uint32_t>(Patch()) & 15u) << 16) | (h & 0xFFFFu);
    return static_cast<int32_t>(r);
}

bool SerialVersion::Eq(const SerialVersion* a, const SerialVersion* b) {
    if (a != nullptr) return a->Equals(b);
    return b == nullptr || !b->IsValid();
}

bool SerialVersion::Lt(const SerialVersion* a, const SerialVersion* b) {
    if (a == nullptr) return b != nullptr;
    if (b == nullptr) return false;
    return a->DeepCompareTo(*b) < 0;
}

bool SerialVersion::Le(const SerialVersion* a, const SerialVersion* b) {
    if (a == nullptr) return true;
    if (b == nullptr) return false;
    return a->DeepCompareTo(*b) <= 0;
}

std::string SerialVersion::WriteJson(bool) const {
    return "\"" + m_String + "\"";
}

bool SerialVersion::ReadJson(const JsonValue& json) {
    const std::string* text = json.GetString();
    if (text == nullptr) {
        // Also accepts an object that holds the text under m_String.
        if (const JsonObject* o = json.GetObject()) text = (*o)["m_String"].GetString();
    }
    if (text != nullptr) {
        std::string copy = *text;
        Parse(copy);
        // Empty text is accepted and leaves an invalid version, while text that trims away
        // entirely, such as "v", is reported as a failure.
        return copy.empty() || !m_String.empty();
    }
    if (const int64_t* n = json.GetInt()) {
        m_String = std::to_string(*n);
        m_Vers = {static_cast<int32_t>(*n)};
        m_TagIndex = -1;
        return true;
    }
    return false;
}

SerialVersion SerialVersion::ExtractOSVersion(std::string_view from) {
    std::vector<std::string> words;
    std::size_t pos = 0;
    std::string word;
    while (pos < from.size()) {
        std::size_t at = pos;
        char32_t cp = engine::decodeUtf8(from, pos);
        if (engine::isWhiteSpace(cp)) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word.append(from.substr(at, pos - at));
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    if (words.empty()) return SerialVersion(std::vector<int32_t>{1});
    bool windows = words.front().rfind("Win", 0) == 0;
    bool mac = !windows && words.front().rfind("Mac", 0) == 0;
    // Goes from the last word to the first, so that in "Windows 10 (10.0.19042) 64bit" the
    // bracketed number is met before the plain 10, and the result is "Windows 10.0.19042".
    for (std::size_t k = words.size(); k-- > 0;) {
        const std::string& w = words[k];
        if (engine::utf16Length(w) > 20) continue;
        if (w.rfind("(", 0) == 0) {
            if (windows && w.size() >= 2) return SerialVersion("Windows " + w.substr(1, w.size() - 2));
            continue;
        }
        if (!windows && !mac && w.rfind("API-", 0) == 0) {
            // When one word follows the API level, it is kept and becomes the tag: "Android OS 10
            // / API-29 (abc)" gives "Android API-29 (abc)", with the single part 29.
            if (k + 2 == words.size()) return SerialVersion("Android " + w + " " + words.back());
            return SerialVersion(w);
        }
        if (w.find_first_not_of(BASIC_CHARSET) == std::string::npos) {
            return SerialVersion(mac ? "MacOSX " + w : w);
        }
    }
    return SerialVersion(std::vector<int32_t>{1});
}

int SerialVersion::SplitParts(std::vector<std::pair<std::string, int>>& parts) const {
    parts.clear();
    const std::string& s = m_String;
    if (s.empty()) return 0;
    std::size_t first = s.find_first_of("0123456789");
    if (first == std::string::npos) {
        parts.emplace_back(s, -static_cast<int>(s.size()));
        return 1;
    }
    if (first > 0) parts.emplace_back(s.substr(0, first), -1);
    std::size_t d = s.find_first_of(TAG_DELIMS, first);
    std::size_t end = d == std::string::npos ? s.size() : d;
    std::size_t pos = first;
    for (;;) {
        std::size_t dot = s.find('.', pos);
        // Dots past the delimiter belong to the tag and do not split it.
        if (dot == std::string::npos || dot > end) dot = end;
        std::string piece = s.substr(pos, dot - pos);
        int32_t v = 0;
        int index = static_cast<int>(pos);
        parts.emplace_back(piece, Parsing::TryParseInt32(piece, v) ? index : -index);
        if (dot >= end) break;
        pos = dot + 1;
    }
    if (end < s.size()) parts.emplace_back(s.substr(end), -static_cast<int>(s.size()));
    return static_cast<int>(parts.size());
}

}  // namespace Larkspan::Mantle
