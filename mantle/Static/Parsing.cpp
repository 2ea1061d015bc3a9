/*
 * Reads numbers, hex, bracketed indices, time offsets and colours out of text and finds single
 * lines in it, mostly returning success as a bool and the result by reference. General numbers
 * take two stages: ScanAny strips the decoration and records sign, digits and exponent in a
 * Scanned, then ScannedToFloat or ScannedToInt builds the value and checks its range. Hex and
 * plain integers have stricter loops of their own, and the index readers build on the latter. No
 * state is kept between calls.
 */
#include "mantle/Static/Parsing.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/text/Unicode.h"
#include "engine/text/Utf16.h"

namespace Larkspan::Mantle {

namespace {

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The invariant culture's currency sign.
constexpr std::string_view kCurrency = "\xC2\xA4";

// The value is the digits times ten to the power of exponent minus fractionDigits. "-1,234.50"
// becomes negative, "123450", 2 and 0.
struct Scanned {
    bool negative = false;
    std::string digits;  // integer digits then fraction digits, no separators
    int fractionDigits = 0;
    long exponent = 0;
};

// The permissive number grammar of the platform's "any" style, in the invariant culture.
bool ScanAny(std::string_view s, Scanned& out) {
    // Decoration is peeled off both ends of s before any digit is read, so the order of the steps
    // below decides which layouts pass. The flag sign lets through one sign marker at most.
    s = TrimBlanks(s);
    bool sign = false;
    auto takeCurrency = [&](bool front) {
        if (front && s.substr(0, kCurrency.size()) == kCurrency) {
            s.remove_prefix(kCurrency.size());
            s = TrimBlanks(s);
        } else if (!front && s.size() >= kCurrency.size() && s.substr(s.size() - kCurrency.size()) == kCurrency) {
            s.remove_suffix(kCurrency.size());
            s = TrimBlanks(s);
        }
    };
    // Parentheses mean a negative number and count as the sign: "(12)" is -12 and "(-12)" is
    // refused. A lone "(" fails the test on the last character, so the length given to substr
    // never drops below zero.
    if (!s.empty() && s.front() == '(') {
        if (s.back() != ')') return false;
        s = TrimBlanks(s.substr(1, s.size() - 2));
        out.negative = true;
        sign = true;
    }
    takeCurrency(true);
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        if (sign) return false;
        out.negative = s.front() == '-';
        sign = true;
        // Blanks are not trimmed after the sign, so "- 5" finds no digit and fails, unless a
        // currency sign stands between them.
        s.remove_prefix(1);
        takeCurrency(true);
    }
    // Tried here and again after a trailing sign, so the currency sign may stand on either side of
    // it.
    takeCurrency(false);
    if (!s.empty() && (s.back() == '-' || s.back() == '+')) {
        if (sign) return false;
        out.negative = s.back() == '-';
        s.remove_suffix(1);
        s = TrimBlanks(s);
        takeCurrency(false);
    }
    std::size_t i = 0;
    bool anyDigit = false;
    // Commas after the first digit are dropped wherever they stand, so "1,234" and "12,34" both
    // give "1234". A leading comma ends the loop and the scan fails for want of a digit.
    while (i < s.size()) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            out.digits += c;
            anyDigit = true;
        } else if (c == ',' && anyDigit) {
            // thousands separator
        } else {
            break;
        }
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            out.digits += s[i++];
            ++out.fractionDigits;
            anyDigit = true;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (!anyDigit) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        bool eneg = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) eneg = s[j++] == '-';
        if (j >= s.size() || s[j] < '0' || s[j] > '9') return false;
        long e = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            // Stops growing once it has six digits but still consumes the rest, so a very long
            // exponent cannot overflow the long: "1e99999999" is kept as 999999.
            if (e < 100000) e = e * 10 + (s[j] - '0');
            ++j;
        }
        out.exponent = eneg ? -e : e;
        i = j;
    }
    return i == s.size();
}

template <class F>
bool ScannedToFloat(const Scanned& sc, F& value) {
    // The number is rewritten without a point, "-12.5" as "-125e-1", so that from_chars does the
    // rounding in one step. A result out of range fails and leaves value alone.
    std::string text;
    if (sc.negative) text += '-';
    text += sc.digits.empty() ? std::string("0") : sc.digits;
    text += 'e';
    text += std::to_string(sc.exponent - sc.fractionDigits);
    F v{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || std::isinf(v)) return false;
    value = v;
    return true;
}

template <class I>
bool ScannedToInt(const Scanned& sc, I& value) {
    // Digits beyond the point must be zeros once the exponent has moved it.
    long point = static_cast<long>(sc.digits.size()) - sc.fractionDigits + sc.exponent;
    // point is how many digits lie left of the decimal point once the exponent is applied.
    // "12.5e1" has 3 - 1 + 1 = 3, so all of "125" counts; "12.5" has 2, and the leftover 5 makes
    // it fail.
    unsigned __int128 acc = 0;
    const unsigned __int128 limit =
        static_cast<unsigned __int128>(std::numeric_limits<I>::max()) + (sc.negative ? 1 : 0);
    // The limit is tested after each digit, so acc cannot wrap. For a negative number it is one
    // higher, which lets the type's minimum through.
    for (long k = 0; k < static_cast<long>(sc.digits.size()); ++k) {
        int d = sc.digits[static_cast<std::size_t>(k)] - '0';
        if (k < point) {
            acc = acc * 10 + static_cast<unsigned>(d);
            if (acc > limit) return false;
        } else if (d != 0) {
            return false;
        }
    }
    // An exponent past the last digit appends zeros: "12e3" has point 5 and gains three, giving
    // 12000. Zero leaves at once, so a huge exponent costs no long loop.
    for (long k = static_cast<long>(sc.digits.size()); k < point; ++k) {
        if (acc == 0) break;
        acc *= 10;
        if (acc > limit) return false;
    }
    if (sc.negative) {
        value = static_cast<I>(-static_cast<__int128>(acc));
    } else {
        value = static_cast<I>(acc);
    }
    return true;
}

// Gathers the digits in the unsigned type, so all bits can be set: "FFFFFFFF" gives -1 for
// int32_t. Neither a sign nor a 0x prefix is accepted.
template <class I>
bool ParseHex(std::string_view s, I& value) {
    using U = std::make_unsigned_t<I>;
    value = 0;
    s = TrimBlanks(s);
    if (s.empty()) return false;
    U acc = 0;
    for (char c : s) {
        int h = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (h < 0) return false;
        // The top four bits must be free before the shift. Leading zeros therefore do not count
        // towards the width, but a ninth significant digit fails for 32 bits.
        if (acc > (std::numeric_limits<U>::max() >> 4)) return false;
        acc = static_cast<U>((acc << 4) | static_cast<U>(h));
    }
    value = static_cast<I>(acc);
    return true;
}

}  // namespace

bool Parsing::TryParseFloat(std::string_view str, float& value) {
    // Set first, so a failed parse leaves zero. The text is converted directly to float, not
    // through double, which avoids rounding twice.
    value = 0;
    Scanned sc;
    return ScanAny(str, sc) && ScannedToFloat(sc, value);
}

bool Parsing::TryParseDouble(std::string_view str, double& value) {
    value = 0;
    Scanned sc;
    return ScanAny(str, sc) && ScannedToFloat(sc, value);
}

bool Parsing::TryParseInt32(std::string_view str, int32_t& value) {
    value = 0;
    Scanned sc;
    if (!ScanAny(str, sc) || !ScannedToInt(sc, value)) {
        value = 0;
        return false;
    }
    return true;
}

bool Parsing::TryParseInt64(std::string_view str, int64_t& value) {
    value = 0;
    Scanned sc;
    if (!ScanAny(str, sc) || !ScannedToInt(sc, value)) {
        value = 0;
        return false;
    }
    return true;
}

bool Parsing::TryParseHex(std::string_view str, int32_t& value) {
    if (!ParseHex(str, value)) {
        value = 0;
        return false;
    }
    return true;
}

bool Parsing::TryParseHex(std::string_view str, int64_t& value) {
    if (!ParseHex(str, value)) {
        value = 0;
        return false;
    }
    return true;
}

bool Parsing::TryParseHexNybble(char c, uint8_t& write) {
    int h = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (h < 0) return false;
    // Replaces only the low four bits and keeps the high ones: 0xA0 with 'f' becomes 0xAF. A bad
    // character changes nothing.
    write = static_cast<uint8_t>((write & 0xF0) | h);
    return true;
}

bool Parsing::TryParseHexByte(char hi, char lo, uint8_t& write) {
    uint8_t h = 0;
    if (!TryParseHexNybble(hi, h)) return false;
    // Stored before the low digit is read, so after a failure there write holds the high half: '7'
    // then 'g' leaves 0x70.
    write = static_cast<uint8_t>(h * 16);
    uint8_t l = 0;
    if (!TryParseHexNybble(lo, l)) return false;
    write = static_cast<uint8_t>(h * 16 + l);
    return true;
}

bool Parsing::TryParseIntegerStyle(std::string_view str, int32_t& value) {
    value = 0;
    std::string_view s = TrimBlanks(str);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    int64_t acc = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        acc = acc * 10 + (c - '0');
        // Lets 2147483648 through because its negative is valid; the positive form is caught after
        // the sign has been applied.
        if (acc > 2147483648LL) return false;
    }
    if (negative) acc = -acc;
    if (acc > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(acc);
    return true;
}

bool Parsing::TryParseNextIndex(std::string_view str, int& idx) {
    idx = -1;
    std::size_t open = str.find('[');
    if (open == std::string_view::npos) return false;
    std::size_t close = str.find(']', open + 1);
    long n = (close == std::string_view::npos ? -1L : static_cast<long>(close)) - static_cast<long>(open) - 1;
    // Holds the length between the brackets until a number is parsed, so after a failure idx is
    // not an index: "a[xy]" leaves 2. Only the returned bool tells them apart.
    idx = static_cast<int>(n);
    if (n <= 0) return false;
    int parsed = 0;
    if (!TryParseIntegerStyle(str.substr(open + 1, static_cast<std::size_t>(n)), parsed)) return false;
    idx = parsed;
    return idx >= 0;
}

bool Parsing::TryParseLastIndex(std::string_view str, int& idx) {
    int end = -1;
    return TryParseLastIndex(str, idx, end);
}

bool Parsing::TryParseLastIndex(std::string_view str, int& idx, int& end) {
    idx = -1;
    end = -1;
    std::size_t open = str.rfind('[');
    if (open == std::string_view::npos) return false;
    // The position of the bracket, which is also the length of the text before it. It is set even
    // if the index then fails to parse.
    end = static_cast<int>(open);
    // Takes the last character of the text as the closing bracket: "list[7]" has 7 - 4 - 2 = 1
    // character inside.
    long n = static_cast<long>(str.size()) - static_cast<long>(open) - 2;
    idx = static_cast<int>(n);
    if (n <= 0) return false;
    int parsed = 0;
    if (!TryParseIntegerStyle(str.substr(open + 1, static_cast<std::size_t>(n)), parsed)) return false;
    idx = parsed;
    return idx >= 0;
}

// Returns how many digits were read, at most len, so the caller can go on from there. Zero means
// no digit or a number above ceil, and val is then not to be used.
int Parsing::PartialParsePositive(std::string_view str, int start, int len, int ceil, int& val) {
    val = 0;
    int count = 0;
    for (long i = start; i < static_cast<long>(start) + len && i < static_cast<long>(str.size()); ++i) {
        char c = str[static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') break;
        if (val > 268435455) return 0;
        val = val * 10 + (c - '0');
        if (val < 0 || val > ceil) return 0;
        ++count;
    }
    return count;
}

// Looks for the first digit and reads hours, then optional minutes: "UTC-05:30" has its digit at
// 4, gives 5 + 30/60, and is negated to -5.5.
bool Parsing::TryParseTimezoneOffset(std::string_view str, float& hours) {
    hours = 0;
    std::size_t pos = 0;
    std::size_t digitAt = std::string_view::npos;
    bool minusBefore = false;
    while (pos < str.size()) {
        std::size_t here = pos;
        char32_t cp = engine::decodeUtf8(str, pos);
        if (engine::isDigit(cp)) {
            digitAt = here;
            break;
        }
        if (cp == U'-') {
            std::size_t peek = pos;
            if (peek >= str.size()) return false;
            char32_t next = engine::decodeUtf8(str, peek);
            // A minus must be followed directly by a digit, otherwise the whole text is refused,
            // as with "UTC - 5".
            if (!engine::isDigit(next)) return false;
            minusBefore = true;
        } else {
            minusBefore = false;
        }
    }
    if (digitAt == std::string_view::npos) return false;
    int h = 0;
    int read = PartialParsePositive(str, static_cast<int>(digitAt), 2, 23, h);
    if (read == 0) return false;
    float result = static_cast<float>(h);
    std::size_t after = digitAt + static_cast<std::size_t>(read);
    if (after < str.size()) {
        // The colon is optional, so "0530" splits into 05 and 30. Minutes that are missing or
        // above 59 are ignored and the hours stand alone.
        if (str[after] == ':') ++after;
        int m = 0;
        int mread = PartialParsePositive(str, static_cast<int>(after), 2, 59, m);
        if (mread > 0 && m >= 1) result += static_cast<float>(m) / 60.0f;
    }
    hours = minusBefore ? -result : result;
    return true;
}

bool Parsing::TryParseTimezoneOffset(std::string_view str, engine::TimeSpan& offset) {
    float hours = 0;
    offset = engine::TimeSpan::zero();
    if (!TryParseTimezoneOffset(str, hours)) return false;
    if (auto span = engine::TimeSpan::fromHours(hours)) offset = *span;
    return true;
}

bool Parsing::TryParseColor32(const char* hex, Color32& color) {
    if (hex == nullptr) {
        color = DefaultColor32;
        return false;
    }
    return TryParseColor32(std::string_view(hex), color);
}

// Reads up to four channels in the order of the colour's index. Missing or bad digits end the
// reading without failing: "ff80" gives 255, 128, 0 with alpha 255.
bool Parsing::TryParseColor32(std::string_view hex, Color32& color) {
    color = DefaultColor32;
    if (hex.size() < 2) return false;
    const bool hash = hex[0] == '#';
    std::size_t p = hash ? 1 : 0;
    if (p + 1 < hex.size() && hex[p] == '0' && (hex[p + 1] == 'x' || hex[p + 1] == 'X')) {
        if (hex.size() <= (hash ? 4u : 3u)) return false;
        p += 2;
    }
    // The short form needs the hash and at most four digits. Each digit is doubled, so "#f80"
    // gives ff, 88, 00, while "f80" without the hash is read in pairs.
    const bool oneDigit = hash && hex.size() - p <= 4;
    Color32 out{0, 0, 0, 255};
    bool alphaRead = false;
    for (int channel = 0; channel < 4; ++channel) {
        uint8_t v = 0;
        if (oneDigit) {
            if (p >= hex.size()) break;
            if (!TryParseHexByte(hex[p], hex[p], v)) break;
            p += 1;
        } else {
            if (p + 1 >= hex.size()) break;
            if (!TryParseHexByte(hex[p], hex[p + 1], v)) break;
            p += 2;
        }
        out[channel] = v;
        if (channel == 3) alphaRead = true;
    }
    if (!alphaRead) out.a = 255;
    color = out;
    return true;
}

// Hands each line to the predicate and copies out the first it accepts. Lines split at '\n' only,
// so a '\r' before it stays in the piece. An empty predicate accepts nothing.
bool Parsing::FindLine(std::string_view rawtext, const std::function<bool(std::string_view)>& where,
                       std::optional<std::string>& line) {
    line.reset();
    if (rawtext.empty()) return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t lf = rawtext.find('\n', start);
        std::string_view piece = rawtext.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        if (where && where(piece)) {
            line = std::string(piece);
            return true;
        }
        if (lf == std::string_view::npos) return false;
        // After a final '\n' this equals the text's size, so the predicate also sees one last
        // empty line.
        start = lf + 1;
    }
}

}  // namespace Larkspan::Mantle
