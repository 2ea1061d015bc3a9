/*
 * Turns text into bytes, Base64 and back, writes signatures, identifiers, time offsets and byte
 * sizes as text, and compares, counts and rewrites text. Overloads without an encoding ask
 * Filesystem for its default on each call and forward to the overload that takes one, so changing
 * the default here changes it for Filesystem too. Both Base64 directions go through ToBytes and
 * FromBytes, which hold the null encoding check. Functions that look at characters first convert
 * UTF-8 to UTF-16, except RemoveHypertextTags, which scans bytes.
 */
#include "mantle/Static/Strings.h"

#include <array>
#include <stdexcept>

#include "engine/crypto/Crypto.h"
#include "engine/random/Random.h"
#include "engine/text/Number.h"
#include "engine/text/Unicode.h"
#include "engine/text/Utf16.h"
#include "mantle/Static/Bitwise.h"
#include "mantle/Static/Filesystem.h"
#include "mantle/Static/TypeMembers.h"

namespace Larkspan::Mantle {

namespace {

bool inSet(char16_t c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; }

// The platform's system languages 0 to 41, in its numbering. Belarusian is "BY", not "BE".
constexpr std::array<const char*, 42> kIso6391 = {
    "AF", "AR", "EU", "BY", "BG", "CA", "ZH", "CS", "DA", "NL", "EN", "ET", "FO", "FI",
    "FR", "DE", "EL", "HE", "HU", "IS", "ID", "IT", "JA", "KO", "LV", "LT", "NB", "PL",
    "PT", "RO", "RU", "SH", "SK", "SL", "ES", "SV", "TH", "TR", "UK", "VI", "ZH-CN", "ZH-TW"};

// The limits are decimal and shared by both unit systems; only the divisor k differs. With k =
// 1024, 4999 stays in bytes while 5000 becomes 4.88 and takes units[1]. Negative counts fall under
// the first limit and stay in bytes. The space before the unit comes from the format, as in the
// default "0.# ".
std::string formatBytes(int64_t bytes, std::string_view format, double k, const char* const units[4]) {
    if (bytes <= 4999) return engine::formatNumber(bytes, format) + units[0];
    const auto b = static_cast<double>(bytes);
    if (bytes <= 1199999) return engine::formatNumber(b / k, format) + units[1];
    if (bytes <= 1199999999) return engine::formatNumber(b / (k * k), format) + units[2];
    return engine::formatNumber(b / (k * k * k), format) + units[3];
}

}  // namespace

const Encoding* Strings::DefaultEncoding() { return Filesystem::DefaultEncoding(); }

void Strings::DefaultEncoding(const Encoding* encoding) { Filesystem::DefaultEncoding(encoding); }

std::vector<uint8_t> Strings::ToBytes(const Text& text) { return ToBytes(text, DefaultEncoding()); }

std::vector<uint8_t> Strings::ToBytes(const Text& text, const Encoding* encoding) {
    // Emptiness is tested before the encoding, so an empty text with a null encoding returns no
    // bytes instead of throwing.
    if (IsEmpty(text)) return {};
    if (encoding == nullptr) throw std::invalid_argument("encoding");
    return encoding->GetBytes(*text);
}

std::string Strings::FromBytes(const std::vector<uint8_t>* bytes) { return FromBytes(bytes, DefaultEncoding()); }

std::string Strings::FromBytes(const std::vector<uint8_t>* bytes, const Encoding* encoding) {
    if (bytes == nullptr || bytes->empty()) return {};
    if (encoding == nullptr) throw std::invalid_argument("encoding");
    return encoding->GetString(*bytes);
}

std::string Strings::ToBase64(const Text& text) { return ToBase64(text, DefaultEncoding()); }

std::string Strings::ToBase64(const Text& text, const Encoding* encoding) {
    if (IsEmpty(text)) return {};
    return engine::base64Encode(ToBytes(text, encoding));
}

std::string Strings::FromBase64(const Text& text) { return FromBase64(text, DefaultEncoding()); }

std::string Strings::FromBase64(const Text& text, const Encoding* encoding) {
    if (IsEmpty(text)) return {};
    // Decoding comes before the encoding is looked at, so malformed input is reported first. Input
    // that decodes to no bytes returns "" from FromBytes even when the encoding is null.
    auto decoded = engine::base64Decode(*text);
    if (!decoded) throw std::invalid_argument("The input is not a valid Base-64 string: " + decoded.error());
    const std::vector<uint8_t> bytes(decoded.value().begin(), decoded.value().end());
    return FromBytes(&bytes, encoding);
}

std::string& Strings::AppendSignature(std::string& builder, const MethodDescription& method) {
    const std::string& name = method.name;
    if (!name.empty() && name[0] == '<') {
        // A body the language generates for an anonymous function: "<Enclosing>b__0_1".
        const Type* outer = method.declaringType != nullptr ? method.declaringType->declaringType : nullptr;
        // The generated body sits in a helper type, so the readable owner is one level further
        // out. Without such a level NiceName receives null and writes "null".
        builder += TypeMembers::NiceName(outer);
        builder += '.';
        // Takes the text between the angle brackets: for "<Jump>b__0_1" close is 5, so four
        // characters from index 1 give "Jump". Without a closing bracket the rest of the name is
        // used.
        const std::size_t close = name.find('>');
        builder.append(name, 1, close == std::string::npos ? std::string::npos : close - 1);
        builder += ".<Anonymous>(";
    } else {
        builder += TypeMembers::NiceName(method.declaringType);
        builder += '.';
        // Keeps only what follows the last dot, so a qualified name such as "IActor.Jump" is
        // written as "Jump" after the declaring type.
        const std::size_t dot = name.rfind('.');
        builder.append(dot == std::string::npos ? name : name.substr(dot + 1));
        builder += '(';
    }
    for (std::size_t i = 0; i < method.parameters.size(); ++i) {
        AppendParameterName(builder, method.parameters[i], i + 1 < method.parameters.size());
    }
    builder += ')';
    return builder;
}

// The separator goes inside the brackets of an optional parameter: "times" with a default gives
// "[times,] " before another parameter and "[times]" at the end. isOut is tested before isIn, and
// both count only together with isByRef.
void Strings::AppendParameterName(std::string& builder, const ParameterDescription& p, bool comma) {
    if (p.hasDefault) builder += '[';
    if (p.isByRef) builder += p.isOut ? "out " : (p.isIn ? "in " : "ref ");
    builder += p.name.empty() ? std::string("_ ") : p.name;
    if (p.isArray) builder += "[]";
    if (comma) builder += p.hasDefault ? ",] " : ", ";
    else if (p.hasDefault) builder += ']';
}

std::string Strings::MakeGUID() {
    std::array<uint8_t, 16> bytes{};
    // Four 32-bit draws fill the array, low byte first. The two masks below must come after this
    // loop, since they overwrite six of the random bits and leave 122.
    for (int i = 0; i < 4; ++i) {
        const uint32_t v = engine::Random::nextUInt();
        for (int j = 0; j < 4; ++j) bytes[static_cast<size_t>(i * 4 + j)] = static_cast<uint8_t>(v >> (j * 8));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Bitwise::ToHexString(bytes);
}

std::string Strings::MakeISOTimezone(engine::TimeSpan offset) {
    const int64_t ticks = offset.ticks();
    // Negating in unsigned arithmetic keeps the smallest int64 value, whose positive counterpart
    // does not fit in int64, from overflowing.
    const uint64_t magnitude = ticks < 0 ? 0ull - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
    // Leftover seconds are dropped by the division. An offset of 198000000000 ticks gives 330
    // minutes, hence 5 hours and 30 minutes, written as "+0530".
    const uint64_t totalMinutes = magnitude / 600000000ull;
    const auto hours = static_cast<int>(totalMinutes / 60 % 24);
    const auto minutes = static_cast<int>(totalMinutes % 60);
    std::string s(1, ticks < 0 ? '-' : '+');
    s.push_back(static_cast<char>('0' + hours / 10));
    s.push_back(static_cast<char>('0' + hours % 10));
    s.push_back(static_cast<char>('0' + minutes / 10));
    s.push_back(static_cast<char>('0' + minutes % 10));
    return s;
}

std::string Strings::MakeISO6391(int32_t language) {
    if (language < 0 || language >= static_cast<int32_t>(kIso6391.size())) return {};
    return kIso6391[static_cast<size_t>(language)];
}

std::string Strings::FormatBytesKibi(int64_t bytes, std::string_view format) {
    static const char* const units[4] = {"B", "KiB", "MiB", "GiB"};
    return formatBytes(bytes, format, 1024.0, units);
}

std::string Strings::FormatBytesSI(int64_t bytes, std::string_view format) {
    static const char* const units[4] = {"B", "KB", "MB", "GB"};
    return formatBytes(bytes, format, 1000.0, units);
}

// Two cursors skip ignored code units independently, so "a b" equals "ab" when spaces are ignored.
// The result is the difference of the first unequal code units, not just -1, 0 or 1: "ac" against
// "ab" gives 1, "ad" gives 2. Callers should rely on its sign. An absent text counts as empty.
int32_t Strings::Compare(const Text& a, const Text& b, std::u16string_view ignore) {
    const std::u16string ua = a ? engine::toUtf16(*a) : std::u16string();
    const std::u16string ub = b ? engine::toUtf16(*b) : std::u16string();
    auto onlyIgnored = [&](const std::u16string& s) {
        for (char16_t c : s) {
            if (!inSet(c, ignore)) return false;
        }
        return true;
    };
    if (ua.empty()) return onlyIgnored(ub) ? 0 : -1;
    if (ub.empty()) return onlyIgnored(ua) ? 0 : 1;
    std::size_t i = 0, j = 0;
    for (;;) {
        while (i < ua.size() && inSet(ua[i], ignore)) ++i;
        while (j < ub.size() && inSet(ub[j], ignore)) ++j;
        const bool aLeft = i < ua.size(), bLeft = j < ub.size();
        if (aLeft && bLeft) {
            if (ua[i] != ub[j]) return static_cast<int32_t>(ua[i]) - static_cast<int32_t>(ub[j]);
            ++i;
            ++j;
            continue;
        }
        // One side ran out first, so the shorter text sorts before the longer one: "ab" against
        // "abc" gives -1.
        if (!aLeft && bLeft) return -1;
        if (aLeft && !bLeft) return 1;
        return 0;
    }
}

// The set must be ascending, because the inner search stops at the first entry above the
// character: '/' is rejected as soon as it meets '0' in DIGITS. An empty text is accepted only by
// an empty set.
bool Strings::ContainsOnly(std::string_view text, std::u16string_view presorted) {
    if (text.empty()) return presorted.empty();
    if (presorted.empty()) return false;
    for (char16_t c : engine::toUtf16(text)) {
        bool accepted = false;
        for (char16_t entry : presorted) {
            if (entry == c) {
                accepted = true;
                break;
            }
            if (entry > c) break;  // the set is ascending: nothing later can match
        }
        if (!accepted) return false;
    }
    return true;
}

Strings::Text Strings::ExpandCamelCase(const Text& text) {
    if (!text) return std::nullopt;
    const std::u16string u = engine::toUtf16(*text);
    if (u.size() < 2) return text;
    auto lower = [](char16_t c) { return engine::isLower(c); };
    auto upper = [](char16_t c) { return engine::isUpper(c); };
    std::size_t start = 0;
    if (u[1] == u'_') {
        // Returning here keeps u[start] in range below, since start = 2 needs at least three code
        // units.
        if (u.size() == 2) return text;
        start = 2;  // a one-letter prefix with an underscore, as in m_Speed
    } else if (lower(u[0]) && upper(u[1])) {
        start = 1;  // a one-letter prefix, as in sNext
    }
    std::u16string out;
    out.reserve(u.size() + 8);
    // flag means a lower-case letter or digit has been seen since the last inserted space. A space
    // goes in only while it is set, so capitals in a row stay together: "maxHP2" becomes "Max HP2"
    // and "m_SpeedMax" becomes "Speed Max". An underscore can cause the space but is itself
    // dropped, as is anything else that is neither letter nor digit.
    bool flag = lower(u[start]);
    if (flag) {
        out.append(engine::toUtf16(engine::toUpperInvariant(engine::fromUtf16(std::u16string_view(&u[start], 1)))));
        ++start;
    }
    for (std::size_t i = start; i < u.size(); ++i) {
        const char16_t c = u[i];
        if (lower(c) || engine::isDigit(c)) {
            flag = true;
        } else if (flag && (upper(c) || c == u'_')) {
            out.push_back(u' ');
            flag = false;
        }
        if (engine::isLetter(c) || engine::isDigit(c)) out.push_back(c);
    }
    return engine::fromUtf16(out);
}

int32_t Strings::CountAny(std::string_view text, std::u16string_view set) {
    int32_t n = 0;
    for (char16_t c : engine::toUtf16(text)) n += inSet(c, set) ? 1 : 0;
    return n;
}

int32_t Strings::CountDigits(std::string_view text) {
    int32_t n = 0;
    for (char16_t c : engine::toUtf16(text)) n += engine::isDigit(c) ? 1 : 0;
    return n;
}

// A dot neither counts nor ends a run, so "1.234" gives 4, while "12a345" gives 3.
int32_t Strings::CountContiguousDigits(std::string_view text) {
    int32_t best = 0, run = 0;
    for (char16_t c : engine::toUtf16(text)) {
        if (engine::isDigit(c)) {
            ++run;
        } else if (c != u'.' && run >= 1) {
            best = std::max(best, run);
            run = 0;
        }
    }
    // A run that reaches the end of the text was not yet folded into best.
    return std::max(best, run);
}

// Removes an opening tag only once a closing tag follows it, so "a<b>c</b>d" becomes "acd" while a
// lone "<b>" stays. Tag names are not compared: the first closing tag ends the pair, and an
// opening tag met in between is kept as content.
Strings::Text Strings::RemoveHypertextTags(const Text& text) {
    if (!text) return std::nullopt;
    const std::string& s = *text;
    if (engine::utf16Length(s) < 3) return text;
    // '<', '>' and '/' are single bytes that never occur inside another UTF-8 character, so the
    // scan can walk bytes.
    std::string out;
    out.reserve(s.size() / 2);
    std::size_t pending = 0;
    bool open = false;
    std::size_t openTagStart = 0, contentStart = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        // A '<' in the last byte has no successor to inspect, so it is passed over as plain text.
        if (s[i] != '<' || i + 1 >= s.size()) {
            ++i;
            continue;
        }
        const bool closing = s[i + 1] == '/';
        if (!open && !closing) {
            const std::size_t gt = s.find('>', i + 1);
            if (gt == std::string::npos) break;  // the rest is plain text
            open = true;
            openTagStart = i;
            contentStart = gt + 1;
            i = gt + 1;
        } else if (open && closing) {
            const std::size_t gt = s.find('>', i + 2);
            if (gt == std::string::npos) {
                ++i;
                continue;
            }
            // pending marks the first byte not yet copied. Copying up to the opening tag and then
            // the content, and moving pending past the closing '>', is what leaves both tags out.
            out.append(s, pending, openTagStart - pending);
            out.append(s, contentStart, i - contentStart);
            pending = gt + 1;
            open = false;
            i = gt + 1;
        } else {
            ++i;
        }
    }
    // An opening tag never closed: everything from the end of the last pair stays as it was.
    out.append(s, pending, std::string::npos);
    return out;
}

}  // namespace Larkspan::Mantle
