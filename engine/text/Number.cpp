/*
 * Turns numbers into text and text into numbers, and holds the rounding, narrowing and
 * overflow-aware integer helpers. Most formatting goes through Digits: a value becomes a decimal
 * digit string with a point position, is rounded on that string, and is then laid out in general,
 * fixed, exponent or custom form. The round-trip and reversible forms of a double take a shorter
 * path that writes straight into a character buffer. A format string is tried first as a letter
 * with up to two precision digits, then as a custom pattern. Parsers report malformed input and
 * overflow through a status rather than by throwing.
 */
#include "engine/text/Number.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

namespace {

// A decimal number as the formatters see it: value = 0.DIGITS x 10^point, digits without
// leading or trailing zeros (empty for zero).
struct Digits {
    // 12.5 is "125" with point 2, and 0.00125 is "125" with point -2.
    std::string digits;
    int point = 0;
    bool negative = false;
};

// Reads "d.ddde+XX" (std::to_chars scientific output) into Digits: its first `maxDigits` digits,
// or every one when `maxDigits` is negative.
Digits fromScientific(const char* begin, const char* end, bool negative, int maxDigits = -1) {
    Digits d;
    d.negative = negative;
    const char* p = begin;
    int exponent = 0;
    const char* mantissaEnd = std::find(begin, end, 'e');
    // The length up to the 'e' also counts the decimal point, so it is an upper bound on the
    // digits to store.
    d.digits.reserve(static_cast<std::size_t>(maxDigits >= 0 ? std::min<std::ptrdiff_t>(maxDigits, mantissaEnd - begin)
                                                                 : mantissaEnd - begin));
    // Digits past maxDigits are skipped rather than ending the loop, because p has to reach the
    // 'e' for the exponent to be read.
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && (maxDigits < 0 || static_cast<int>(d.digits.size()) < maxDigits))
            d.digits.push_back(*p);
    if (p < end) {
        ++p;
        bool neg = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        for (; p < end; ++p) exponent = exponent * 10 + (*p - '0');
        if (neg) exponent = -exponent;
    }
    // strip leading zeros (only for zero) and trailing zeros
    std::size_t first = d.digits.find_first_not_of('0');
    // Nothing but zeros means the value is zero, which is kept as an empty string with point 0;
    // the sign set above survives, so negative zero can still be told apart.
    if (first == std::string::npos) {
        d.digits.clear();
        d.point = 0;
        return d;
    }
    d.digits.erase(0, first);
    exponent -= static_cast<int>(first);
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    // Scientific text has one digit before its point while Digits has none, hence the extra one:
    // "1.25e+01" gives "125" with point 2.
    d.point = exponent + 1;
    return d;
}

// Without a precision, std::to_chars writes the fewest digits that read back as the same double.
// The sign comes from signbit because a comparison with zero would miss -0.0.
Digits shortestDigits(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    return fromScientific(buf, r.ptr, std::signbit(value));
}

// std::fabs keeps the float type here, so the digits are the shortest for a float: 0.1f gives "1",
// where the same value widened to double would need many more digits to read back.
Digits shortestDigits(float value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    return fromScientific(buf, r.ptr, std::signbit(value));
}

using Wide = unsigned __int128;

// Used for powers 0 to 22; 10^22 takes 74 bits, so it leaves room to be multiplied by a 53-bit
// mantissa within 128.
constexpr Wide wideTen(int n) {
    Wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// The first `count` (1..17) digits of the exact value of a magnitude from 1e-5 up to 2^63, cut
// off rather than rounded, as one integer, with the place of its decimal point
// (10^(point-1) <= magnitude < 10^point). The magnitude is m x 2^q with m below 2^53, and
// floor(m x 2^q x 10^(count-point)) stays within 128 bits over that range. False outside it.
bool leadingDigits(double magnitude, int count, std::uint64_t& digits, int& point) {
    // The range test is written as a negated "inside" so that NaN, which fails both comparisons,
    // is turned away too. With at most 17 digits the result also fits in 64 bits.
    if (!(magnitude >= 1e-5 && magnitude < 0x1p63) || count < 1 || count > 17) return false;
    // The largest index is needed at the bottom of the range: for 1e-5 the first estimate of the
    // point is -5, and 17 digits then ask for 10^22.
    static constexpr auto kTen = [] {
        std::array<Wide, 23> t{};
        for (int i = 0; i < 23; ++i) t[static_cast<std::size_t>(i)] = wideTen(i);
        return t;
    }();
    int e2 = 0;
    const double fraction = std::frexp(magnitude, &e2);
    // frexp gives a fraction from 0.5 up to 1, and a double has 53 significant bits, so scaling by
    // 2^53 yields a whole number with nothing lost. The magnitude is then exactly m x 2^q.
    const auto m = static_cast<Wide>(static_cast<std::uint64_t>(std::ldexp(fraction, 53)));
    const int q = e2 - 53;
    // From the binary exponent: 2^(e2-1) <= magnitude < 2^e2, so the place is this estimate or
    // one more (78913 / 2^18 is log10(2) to six digits, floored right over this range); the
    // bounds below settle it.
    point = ((e2 - 1) * 78913 >> 18) + 1;
    // Each pass cuts the value to `count` digits with the current point and moves the point if
    // there is one digit too many or too few. For 12.5 and count 3 the estimate is 1, which gives
    // 1250; that is not below 1000, so the point becomes 2 and the next pass gives 125.
    for (int tries = 0; tries < 3; ++tries) {
        const int j = count - point;
        if (j > 22 || j < -22) return false;
        Wide t;
        if (j >= 0) {
            // Multiplying before the right shift keeps the fraction bits that the wanted digits
            // depend on; the shift then cuts off the rest.
            const Wide scaled = m * kTen[static_cast<std::size_t>(j)];
            t = q >= 0 ? scaled << q : scaled >> -q;
        } else {
            // Here the value has more integer digits than are wanted. Dropping its fraction before
            // the division does not change the result, since floor(floor(x) / n) equals floor(x /
            // n) for a whole n.
            t = (q >= 0 ? m << q : m >> -q) / kTen[static_cast<std::size_t>(-j)];
        }
        if (t >= kTen[static_cast<std::size_t>(count)]) {
            ++point;
        } else if (t < kTen[static_cast<std::size_t>(count - 1)]) {
            --point;
        } else {
            digits = static_cast<std::uint64_t>(t);
            return true;
        }
    }
    return false;
}

// All digits of the exact binary value (a double has a finite decimal expansion), or its first
// `maxDigits`: rounding at a digit looks at that digit alone, so one past the rounding point is
// all a rounding needs, and a few digits fit the string without a heap allocation. A few digits
// of a value of the usual range are worked out in integers rather than by spelling out the
// whole expansion (hundreds of digits for a small value).
Digits exactDigits(double value, int maxDigits = -1) {
    // leadingDigits() does not take zero, and zero has no digits to list; only its sign is worth
    // keeping.
    if (value == 0) {
        Digits zero;
        zero.negative = std::signbit(value);
        return zero;
    }
    std::uint64_t leading = 0;
    int point = 0;
    // When leadingDigits() declines, because of the magnitude or the count, control falls to the
    // full expansion below, which covers the remaining finite values.
    if (maxDigits > 0 && leadingDigits(std::fabs(value), maxDigits, leading, point)) {
        Digits d;
        d.negative = std::signbit(value);
        char text[24];
        auto r = std::to_chars(text, text + sizeof text, leading);
        while (r.ptr > text + 1 && r.ptr[-1] == '0') --r.ptr;
        d.digits.assign(text, r.ptr);
        // The point counts from the first digit, so the trailing zeros dropped above leave it
        // unchanged.
        d.point = point;
        return d;
    }
    char buf[1100];
    // A double has at most 767 significant decimal digits, so 770 digits after the first spell it
    // out exactly, with zeros at the end.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 770);
    return fromScientific(buf, r.ptr, std::signbit(value), maxDigits);
}

// Keeps `keep` leading digits, rounding half away from zero on the digit string.
void roundAt(Digits& d, int keep) {
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // With no digit beyond the rounding place there is nothing to round, and a short string is not
    // padded.
    if (static_cast<int>(d.digits.size()) <= keep) return;
    // The digits come from a cut-off expansion, not a rounded one, so 5 or more here means the
    // dropped part is at least half a unit.
    bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        // Carries through a run of nines. 9.96 kept to two digits is "996" with point 1: the 6
        // rounds up, "99" turns to "00", a 1 goes in front and the point moves to 2. Once the
        // zeros are stripped this is "1" with point 2, which is 10.
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[i];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.point = 0;
}

void roundSignificant(Digits& d, int count) { roundAt(d, count); }
void roundDecimals(Digits& d, int decimals) {
    if (d.digits.empty()) return;
    // The number of digits in front of the rounding place. For 12.345 and two decimals it is 4;
    // for 0.00125 (point -2) and three decimals it is 1, which leaves 0.001.
    int keep = d.point + decimals;
    // The value is below a tenth of the last kept unit and cannot round up to it: 0.004 to one
    // decimal has point -2, so keep is -1 and the result is zero.
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    if (keep == 0) {
        // Only a first digit of 5 or more rounds up to one unit at that position.
        bool up = d.digits[0] >= '5';
        d.digits.clear();
        if (up) {
            d.digits.assign(1, '1');
            // One unit at the last decimal is 0.1 x 10^(1 - decimals). 0.05 to one decimal has
            // keep 0 and a first digit of 5, so it becomes "1" with point 0, which is 0.1.
            d.point = -decimals + 1;
        } else {
            d.point = 0;
        }
        return;
    }
    roundAt(d, keep);
}

void appendExponent(std::string& out, int exponent, int minDigits, bool plusSign) {
    if (exponent < 0) {
        out.push_back('-');
        exponent = -exponent;
    } else if (plusSign) {
        out.push_back('+');
    }
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, exponent);
    // Pads with zeros after the sign: exponent 7 with three digits and a plus sign gives "+007",
    // while a longer exponent is written in full.
    for (int n = static_cast<int>(r.ptr - buf); n < minDigits; ++n) out.push_back('0');
    out.append(buf, r.ptr);
}

// The general form: scientific when the point position is beyond maxDigits or below -3.
std::string general(const Digits& d, int maxDigits) {
    std::string out;
    if (d.negative) out.push_back('-');
    // The sign is already written at this point, so negative zero comes out as "-0" here, unlike
    // in fixed().
    if (d.digits.empty()) {
        out.push_back('0');
        return out;
    }
    int pos = d.point;
    // The point is one more than the scientific exponent, so 0.0001 (point -3) stays positional
    // and 0.00001 (point -4) becomes "1E-05".
    bool scientific = pos > maxDigits || pos < -3;
    // A position of 1 makes the code below put one digit before the decimal point; the real place
    // goes into the exponent.
    if (scientific) pos = 1;
    std::size_t i = 0;
    if (pos > 0) {
        // Zeros stand in once the digits run out: "12" with point 4 gives "1200".
        for (int k = 0; k < pos; ++k) out.push_back(i < d.digits.size() ? d.digits[i++] : '0');
    } else {
        out.push_back('0');
    }
    if (i < d.digits.size() || pos < 0) {
        out.push_back('.');
        // A negative point stands for zeros between the decimal point and the first digit: "125"
        // with point -2 gives "0.00125".
        for (int k = pos; k < 0; ++k) out.push_back('0');
        out.append(d.digits, i, std::string::npos);
    }
    if (scientific) {
        out.push_back('E');
        appendExponent(out, d.point - 1, 2, true);
    }
    return out;
}

// Call it only for a value that is not finite; it does not test for that, and a finite number
// would be named as an infinity.
std::string special(double value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "Infinity" : "-Infinity";
}

// Plain digits with `decimals` fraction digits (zero-padded), optional group separators.
std::string fixed(Digits d, int decimals, bool groups, int minInteger = 1) {
    // Does no rounding of its own: digits past `decimals` are simply not written, so the caller
    // has to run roundDecimals() first. A value below one has no integer digits, and minInteger
    // supplies its "0".
    std::string intPart;
    for (int k = 0; k < d.point; ++k)
        intPart.push_back(k < static_cast<int>(d.digits.size()) ? d.digits[k] : '0');
    while (static_cast<int>(intPart.size()) < minInteger) intPart.insert(intPart.begin(), '0');
    if (groups && intPart.size() > 3) {
        std::string grouped;
        // The length of the short first group. "1234567" has lead 1, so commas go before indexes 1
        // and 4; "123456" has lead 0, and the k > 0 test keeps a comma off the front.
        int lead = static_cast<int>(intPart.size()) % 3;
        for (std::size_t k = 0; k < intPart.size(); ++k) {
            if (k > 0 && (static_cast<int>(k) - lead) % 3 == 0) grouped.push_back(',');
            grouped.push_back(intPart[k]);
        }
        intPart = grouped;
    }
    std::string out;
    // A negative value that has rounded to zero drops its sign, so -0.001 with two decimals reads
    // "0.00".
    bool allZero = d.digits.empty();
    if (d.negative && !allZero) out.push_back('-');
    out += intPart;
    if (decimals > 0) {
        out.push_back('.');
        for (int k = 0; k < decimals; ++k) {
            // The index is negative for zeros right after the decimal point. 0.05 is "5" with
            // point -1, so the first decimal has index -1 and gives '0', and the second gives '5'.
            int idx = d.point + k;
            out.push_back(idx >= 0 && idx < static_cast<int>(d.digits.size()) ? d.digits[idx] : '0');
        }
    }
    return out;
}

// Parses "<letter><digits>" standard format specifiers; precision -1 when absent.
bool standardFormat(std::string_view format, char& letter, int& precision) {
    if (format.empty()) {
        letter = 'G';
        precision = -1;
        return true;
    }
    char c = format[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    // Allows at most two precision digits, so up to 99. Anything longer is left for parseCustom()
    // to read as a pattern.
    if (format.size() > 3) return false;
    precision = -1;
    if (format.size() > 1) {
        int p = 0;
        for (char ch : format.substr(1)) {
            if (ch < '0' || ch > '9') return false;
            p = p * 10 + (ch - '0');
        }
        precision = p;
    }
    letter = c;
    return true;
}

// Custom numeric pattern: [literal prefix] [0#,]+ [. [0#]+] [literal suffix]; quotes and
// backslashes make literals.
struct Custom {
    // "$#,##0.0#" gives prefix "$", groups on, minInteger 1, minDecimals 1 and maxDecimals 2, so
    // 1234.5 is written as "$1,234.5".
    std::string prefix, suffix;
    int minInteger = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool groups = false;
    bool percent = false;
};

bool parseCustom(std::string_view format, Custom& c) {
    // Only the first section counts; sections for negatives and zero are not used by the game.
    std::size_t semicolon = format.find(';');
    if (semicolon != std::string_view::npos) format = format.substr(0, semicolon);
    int state = 0;  // 0 prefix, 1 integer, 2 fraction, 3 suffix
    bool sawDigit = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char ch = format[i];
        // The state only moves forward. A literal after the number moves it to 3, and from then on
        // even '0' and '#' are plain suffix text, so the pattern "0 0" has one placeholder and the
        // suffix " 0".
        std::string* lit = state == 0 ? &c.prefix : &c.suffix;
        if (ch == '\'' || ch == '"') {
            std::size_t close = format.find(ch, i + 1);
            // A quote without a partner takes the rest of the pattern as its literal.
            if (close == std::string_view::npos) close = format.size();
            if (state == 1 || state == 2) state = 3, lit = &c.suffix;
            lit->append(format.substr(i + 1, close - i - 1));
            i = close;
            continue;
        }
        // A backslash at the very end has nothing to escape; it falls through and is kept as an
        // ordinary character.
        if (ch == '\\' && i + 1 < format.size()) {
            if (state == 1 || state == 2) state = 3, lit = &c.suffix;
            lit->push_back(format[++i]);
            continue;
        }
        if (ch == '%') {
            c.percent = true;
            if (state == 1 || state == 2) state = 3, lit = &c.suffix;
            lit->push_back('%');
            continue;
        }
        bool numeric = ch == '0' || ch == '#' || ch == ',' || ch == '.';
        if (numeric && state <= 2) {
            if (state == 0) state = 1;
            if (ch == '.') {
                // A second decimal point rejects the pattern, and the callers then use their
                // default form.
                if (state == 2) return false;
                state = 2;
            } else if (ch == ',') {
                if (state == 1) c.groups = true;
            } else if (state == 1) {
                sawDigit = true;
                // Once a '0' has been seen, each later integer placeholder also forces a digit:
                // "0##" needs three, "#00" needs two.
                if (ch == '0' || c.minInteger > 0) ++c.minInteger;
            } else {
                sawDigit = true;
                ++c.maxDecimals;
                // The last '0' sets the minimum, including any '#' before it, so "0.#0" writes two
                // decimals.
                if (ch == '0') c.minDecimals = c.maxDecimals;
            }
            continue;
        }
        if (state == 1 || state == 2) state = 3, lit = &c.suffix;
        (state == 0 ? c.prefix : c.suffix).push_back(ch);
    }
    return sawDigit;
}

std::string formatCustom(Digits d, const Custom& c) {
    if (c.percent) d.point += 2;
    // Rounding comes after the percent shift, so the pattern's decimals apply to the percentage:
    // 0.1234 with "0.0%" is 12.34 here and is written as "12.3%".
    roundDecimals(d, c.maxDecimals);
    std::string number = fixed(d, c.maxDecimals, c.groups, c.minInteger);
    // Optional fraction digits drop when zero.
    if (c.maxDecimals > 0) {
        std::size_t dot = number.find('.');
        // Zeros are removed only down to the required decimals, and a bare decimal point goes with
        // them: with "0.##", 2 is first "2.00", then "2." and finally "2".
        std::size_t keep = dot + 1 + c.minDecimals;
        while (number.size() > keep && number.back() == '0') number.pop_back();
        if (number.back() == '.') number.pop_back();
    }
    if (c.minInteger == 0) {
        // "#.##" writes no leading zero ("" for zero, ".5" for 0.5).
        std::size_t start = (!number.empty() && number[0] == '-') ? 1 : 0;
        if (number.compare(start, 1, "0") == 0 &&
            (number.size() == start + 1 || number[start + 1] == '.'))
            number.erase(start, 1);
    }
    return c.prefix + number + c.suffix;
}

std::string formatDigitsStandard(const Digits& source, char letter, int precision, int generalDefault,
                                 const Digits* shortest, int shortestMax, double value) {
    Digits d = source;
    switch (letter) {
        case 'R':
        case 'r': {
            // This form needs a non-null `shortest`. formatInteger() passes null, but it has
            // already turned R into D by then.
            Digits s = *shortest;
            return general(s, std::max(static_cast<int>(s.digits.size()), shortestMax));
        }
        case 'G':
        case 'g': {
            if (precision <= 0) {
                if (shortest && generalDefault < 0) {
                    Digits s = *shortest;
                    return general(s, std::max(static_cast<int>(s.digits.size()), shortestMax));
                }
                precision = generalDefault;
            }
            // The same precision sets the rounding and the switch to scientific form: 1234.5 with
            // "G3" rounds to "123" with point 4, which is beyond 3, so it becomes "1.23E+03".
            roundSignificant(d, precision);
            std::string out = general(d, precision);
            if (letter == 'g')
                for (char& ch : out)
                    if (ch == 'E') ch = 'e';
            return out;
        }
        case 'F':
        case 'f':
            // Without a precision this form and the ones with groups or percent use two decimals.
            // Rounding and layout must get the same number, since fixed() cuts without rounding.
            roundDecimals(d, precision < 0 ? 2 : precision);
            return fixed(d, precision < 0 ? 2 : precision, false);
        case 'N':
        case 'n':
            roundDecimals(d, precision < 0 ? 2 : precision);
            return fixed(d, precision < 0 ? 2 : precision, true);
        case 'P':
        case 'p':
            d.point += 2;
            roundDecimals(d, precision < 0 ? 2 : precision);
            return fixed(d, precision < 0 ? 2 : precision, true) + " %";
        case 'E':
        case 'e': {
            int p = precision < 0 ? 6 : precision;
            // One digit stands before the point, so p decimals need p + 1 significant digits:
            // 1234.5 with "E2" gives "1.23E+003".
            roundSignificant(d, p + 1);
            std::string out;
            if (d.negative && !d.digits.empty()) out.push_back('-');
            std::string digits = d.digits;
            // Puts back zeros that Digits does not store, and gives zero, whose digit string is
            // empty, a first digit to print.
            digits.resize(p + 1, '0');
            out.push_back(digits[0]);
            if (p > 0) {
                out.push_back('.');
                out.append(digits, 1, std::string::npos);
            }
            out.push_back(letter);
            appendExponent(out, d.digits.empty() ? 0 : d.point - 1, 3, true);
            return out;
        }
        default: {
            (void)value;
            if (shortest && generalDefault < 0) {
                Digits s = *shortest;
                return general(s, std::max(static_cast<int>(s.digits.size()), shortestMax));
            }
            // A letter without a form of its own gets here only from formatInteger(), whose limit
            // of 1000 keeps each digit, so 42 with "Z" stays "42".
            roundSignificant(d, generalDefault);
            return general(d, generalDefault);
        }
    }
}

Digits integerDigits(std::uint64_t magnitude, bool negative) {
    Digits d;
    d.negative = negative;
    if (magnitude == 0) return d;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
    d.digits.assign(buf, r.ptr);
    // Set before the trailing zeros go, since it must count them: 1200 becomes "12" with point 4.
    d.point = static_cast<int>(d.digits.size());
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// The decimal forms use the magnitude and the sign, the hexadecimal ones the two's complement
// bits, so the smallest negative value never has to be negated as a signed number.
std::string formatInteger(std::uint64_t magnitude, bool negative, std::uint64_t bits, int width,
                          std::string_view format) {
    char letter;
    int precision;
    if (standardFormat(format, letter, precision)) {
        if (letter == 'D' || letter == 'd') {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
            std::string digits(buf, r.ptr);
            while (static_cast<int>(digits.size()) < precision) digits.insert(digits.begin(), '0');
            // The precision counts digits without the sign: -5 with "D3" is "-005".
            return negative ? "-" + digits : digits;
        }
        if (letter == 'X' || letter == 'x') {
            // The bits arrive sign-extended to 64, so a 32-bit -1 has to be cut back to print as
            // "FFFFFFFF". Width 64 is left out because shifting a 64-bit value by 64 is undefined.
            if (width < 64) bits &= (std::uint64_t{1} << width) - 1;
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, bits, 16);
            std::string digits(buf, r.ptr);
            if (letter == 'X')
                for (char& ch : digits) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            while (static_cast<int>(digits.size()) < precision) digits.insert(digits.begin(), '0');
            return digits;
        }
        Digits d = integerDigits(magnitude, negative);
        if (letter == 'R' || letter == 'r' || ((letter == 'G' || letter == 'g') && precision <= 0))
            return formatInteger(magnitude, negative, bits, width, "D");
        return formatDigitsStandard(d, letter, precision, 1000, nullptr, 0, 0);
    }
    Custom c;
    // A string that is no usable format at all is written as plain "D", which standardFormat()
    // accepts, so the recursion is one level deep.
    if (!parseCustom(format, c)) return formatInteger(magnitude, negative, bits, width, "D");
    return formatCustom(integerDigits(magnitude, negative), c);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trimAscii(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

template <class T>
Parsed<T> parseIntegerText(std::string_view text) {
    Parsed<T> out;
    text = trimAscii(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Blank text and a sign on its own both end here with the untouched default result.
    if (text.empty()) return out;
    // The characters are checked before anything is added up, so a long number with a stray letter
    // counts as malformed and not as an overflow.
    for (char c : text)
        if (c < '0' || c > '9') return out;
    // Accumulate the magnitude in 128 bits-worth of care: stop as soon as it leaves the range.
    std::uint64_t limit = negative ? static_cast<std::uint64_t>(std::numeric_limits<T>::max()) +
                                         (std::numeric_limits<T>::is_signed ? 1u : 0u)
                                   : static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    std::uint64_t magnitude = 0;
    for (char c : text) {
        unsigned digit = static_cast<unsigned>(c - '0');
        // This is magnitude * 10 + digit > limit rearranged so that it cannot wrap. For a limit of
        // 255 and magnitude 25, digit 5 compares 25 with 250 / 10 = 25 and passes, while digit 6
        // compares it with 249 / 10 = 24 and overflows.
        if (magnitude > (limit - digit) / 10) {
            out.status = ParseStatus::Overflow;
            return out;
        }
        magnitude = magnitude * 10 + digit;
    }
    // Unsigned types accept "-0" as zero; any other negative number is out of range.
    if (negative && !std::numeric_limits<T>::is_signed) {
        if (magnitude != 0) {
            out.status = ParseStatus::Overflow;
            return out;
        }
    }
    // The negation is done in unsigned arithmetic, so the smallest value, whose magnitude does not
    // fit the signed type, still comes out right.
    if (negative)
        out.value = static_cast<T>(0 - magnitude);
    else
        out.value = static_cast<T>(magnitude);
    out.status = ParseStatus::Ok;
    return out;
}

}  // namespace

namespace {

// A finite magnitude's decimal digits as std::to_chars gives them in scientific form (shortest
// when precision is negative, else precision + 1 significant digits): without the point,
// trailing zeros dropped (a lone "0" for zero), and the decimal exponent of the first digit.
struct ScientificDigits {
    // Holds up to 17 digits without a terminator. The exponent belongs to the first digit, so it
    // is one less than the point in Digits: 12.5 is "125" with exponent 1.
    char digits[24];
    int count = 0;
    int exponent = 0;
};

ScientificDigits scientificDigits(double magnitude, int precision) {
    // The longest text asked for here has 17 digits, a point and an exponent such as "e-308", 23
    // characters in all.
    char buf[40];
    auto r = precision < 0 ? std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific)
                           : std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision);
    // buf holds "d[.ddd]e[+-]XX"
    ScientificDigits d;
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') d.digits[d.count++] = *p;
    // Steps over the 'e'. In scientific form std::to_chars writes a sign after it for positive
    // exponents too, so the next character is never a digit.
    ++p;
    const bool negative = *p == '-';
    ++p;
    for (; p < r.ptr; ++p) d.exponent = d.exponent * 10 + (*p - '0');
    if (negative) d.exponent = -d.exponent;
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

// The general layout of the round-trip forms: positional, or "d.dddE+XX" (a sign and at least
// two exponent digits) when the exponent is below -4 or at least maxDigits.
char* writeGeneral(char* out, const ScientificDigits& d, int maxDigits) {
    // Copies the text and moves the write position on; no terminator is written, and the returned
    // end pointer gives the length.
    auto put = [&](const char* text, std::size_t n) {
        std::memcpy(out, text, n);
        out += n;
    };
    const int count = d.count;
    const int point = d.exponent + 1;
    if (point > maxDigits || point < -3) {
        *out++ = d.digits[0];
        if (count > 1) {
            *out++ = '.';
            put(d.digits + 1, static_cast<std::size_t>(count - 1));
        }
        *out++ = 'E';
        int e = d.exponent;
        *out++ = e < 0 ? '-' : '+';
        if (e < 0) e = -e;
        char ebuf[8];
        auto er = std::to_chars(ebuf, ebuf + sizeof ebuf, e);
        // An exponent of one digit gets a leading zero, so 1E+5 would be written with "+05".
        if (er.ptr - ebuf < 2) *out++ = '0';
        put(ebuf, static_cast<std::size_t>(er.ptr - ebuf));
    } else if (point <= 0) {
        // For 0.00125 the digits are "125" and the point is -2: two zeros follow "0." before the
        // digits.
        put("0.", 2);
        for (int k = 0; k < -point; ++k) *out++ = '0';
        put(d.digits, static_cast<std::size_t>(count));
    } else if (point >= count) {
        // A whole number may have lost trailing zeros: "12" with point 4 gets two back and reads
        // "1200".
        put(d.digits, static_cast<std::size_t>(count));
        for (int k = 0; k < point - count; ++k) *out++ = '0';
    } else {
        put(d.digits, static_cast<std::size_t>(point));
        *out++ = '.';
        put(d.digits + point, static_cast<std::size_t>(count - point));
    }
    return out;
}

std::size_t writeSpecial(char* buffer, double value) {
    // The buffer needs room for the nine characters of "-Infinity".
    std::string_view text = std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
    std::memcpy(buffer, text.data(), text.size());
    return text.size();
}

}  // namespace

// The caller provides a buffer of RoundTripMaxLength characters, as appendRoundTrip() does, and
// must use the returned length because the text is not null-terminated.
std::size_t formatRoundTripTo(char* buffer, double value) {
    if (!std::isfinite(value)) return writeSpecial(buffer, value);
    char* out = buffer;
    // signbit also catches -0.0, which is written as "-0" here but as "0" by formatReversibleTo().
    if (std::signbit(value)) *out++ = '-';
    const ScientificDigits d = scientificDigits(std::fabs(value), -1);
    if (d.count == 1 && d.digits[0] == '0') {
        *out++ = '0';
        return static_cast<std::size_t>(out - buffer);
    }
    // The positional limit is 15, or more when the value needs more digits. 1e15 has point 16 and
    // becomes "1E+15", while 1234567890123456 has 16 digits, which raises the limit to 16 and
    // keeps it positional.
    return static_cast<std::size_t>(writeGeneral(out, d, std::max(d.count, 15)) - buffer);
}

std::size_t formatReversibleTo(char* buffer, double value, ReversibleDigits pick) {
    if (!std::isfinite(value)) return writeSpecial(buffer, value);
    // Either zero is "0".
    if (value == 0) {
        buffer[0] = '0';
        return 1;
    }
    char* out = buffer;
    if (value < 0) *out++ = '-';
    const double magnitude = std::fabs(value);
    // A 15-digit rounding reads back exactly when the shortest digits that do have at most 15;
    // where 15-digit steps are wider than the double's (every normal value) it is those digits
    // with zeros after them. Only subnormal values can tell the two forms apart.
    ScientificDigits d = scientificDigits(magnitude, -1);
    int n = 15;
    if (d.count > 15) {
        // The layout limit goes up to 17 along with the digits. One third has 16 shortest digits
        // and is worked out again with 17, so it is written as 0.33333333333333331.
        n = 17;
        // Seventeen shortest digits already are the 17-digit rounding: of the 17-digit decimals
        // that read back, the shortest form takes the one nearest the value, which the rounding is.
        if (d.count < 17) d = scientificDigits(magnitude, 16);
    } else if (pick == ReversibleDigits::Rounded && magnitude < DBL_MIN) {
        // The smallest double has the single shortest digit 5 (5E-324); rounded to 15 digits it is
        // 4.94065645841247E-324.
        d = scientificDigits(magnitude, 14);
    }
    return static_cast<std::size_t>(writeGeneral(out, d, n) - buffer);
}

void appendReversible(std::string& out, double value, ReversibleDigits pick) {
    char buffer[RoundTripMaxLength];
    out.append(buffer, formatReversibleTo(buffer, value, pick));
}

void appendRoundTrip(std::string& out, double value) {
    char buffer[RoundTripMaxLength];
    out.append(buffer, formatRoundTripTo(buffer, value));
}

std::string formatRoundTrip(double value) {
    std::string out;
    appendRoundTrip(out, value);
    return out;
}

std::string formatRoundTrip(float value) {
    if (!std::isfinite(value)) return special(value);
    // The float overload is chosen, so 0.1f reads "0.1". With the limit of 7 below, 1e7f becomes
    // "1E+07", while 16777216f needs eight digits and stays positional.
    Digits d = shortestDigits(value);
    return general(d, std::max(static_cast<int>(d.digits.size()), 7));
}

std::string formatReversible(double value) {
    std::string out;
    appendReversible(out, value);
    return out;
}

std::string formatGeneral(double value, int precision) {
    if (!std::isfinite(value)) return special(value);
    if (precision <= 0) precision = 15;
    // Rounding starts from the exact value, so it happens only once. The sum 0.1 + 0.2 prints as
    // "0.3" at 15 digits, so this form does not always read back as the same double.
    Digits d = exactDigits(value);
    roundSignificant(d, precision);
    return general(d, precision);
}

// Widening a float to double is exact, so the seven digits are those of the float's own value.
std::string formatGeneral(float value) { return formatGeneral(static_cast<double>(value), 7); }
std::string formatGeneral(double value) { return formatGeneral(value, 15); }
std::string formatBool(bool value) { return value ? "True" : "False"; }

namespace {
// A float arrives widened to double; isFloat then selects seven default digits instead of 15 and
// the shortest digits of the float type.
std::string formatFloating(double value, std::string_view format, bool isFloat) {
    if (!std::isfinite(value)) return special(value);
    char letter;
    int precision;
    const int defaultDigits = isFloat ? 7 : 15;
    if (standardFormat(format, letter, precision)) {
        // The cast back loses nothing, since with isFloat set the value came from a float.
        Digits shortest = isFloat ? shortestDigits(static_cast<float>(value)) : shortestDigits(value);
        if (letter == 'R' || letter == 'r')
            return general(shortest, std::max(static_cast<int>(shortest.digits.size()), defaultDigits));
        Digits exact = exactDigits(value);
        // An empty format also lands here, because standardFormat() reports it as G without a
        // precision.
        if ((letter == 'G' || letter == 'g') && precision <= 0) {
            roundSignificant(exact, defaultDigits);
            return general(exact, defaultDigits);
        }
        // The integer-only letters have no floating form, so the value is written in general form
        // and their precision is ignored.
        if (letter == 'D' || letter == 'd' || letter == 'X' || letter == 'x') return formatGeneral(value, defaultDigits);
        switch (letter) {
            case 'G': case 'g':
                return formatDigitsStandard(exact, letter, precision, defaultDigits, &shortest, defaultDigits, value);
            case 'F': case 'f': case 'N': case 'n': case 'P': case 'p': case 'E': case 'e':
                // Fixed forms round the value's general digits (15, or 7 for a float), so 2.675
                // gives 2.68 as the player expects, not the 2.67 of its binary value.
                roundSignificant(exact, defaultDigits);
                return formatDigitsStandard(exact, letter, precision, defaultDigits, &shortest, defaultDigits, value);
            default:
                // Any other letter is tried as a custom pattern, where it has no digit
                // placeholder, and so ends in the general form.
                break;
        }
    }
    Custom c;
    if (!parseCustom(format, c)) return formatGeneral(value, defaultDigits);
    // Custom patterns start from the value's general digits (15, or 7 for a float), then round.
    Digits d = exactDigits(value, defaultDigits + 1);
    // One digit more than needed was fetched above, which is enough because roundAt() looks at a
    // single digit past the cut.
    roundSignificant(d, defaultDigits);
    return formatCustom(d, c);
}
}  // namespace

std::string formatNumber(double value, std::string_view format) { return formatFloating(value, format, false); }
std::string formatNumber(float value, std::string_view format) {
    return formatFloating(static_cast<double>(value), format, true);
}

std::string formatNumber(std::int64_t value, std::string_view format) {
    std::uint64_t bits = static_cast<std::uint64_t>(value);
    // Negating the unsigned bits gives 2^63 for the smallest value, which the signed type could
    // not hold.
    std::uint64_t magnitude = value < 0 ? 0 - bits : bits;
    return formatInteger(magnitude, value < 0, bits, 64, format);
}

std::string formatNumber(std::int32_t value, std::string_view format) {
    // Going through int64 extends the sign to 64 bits, so the subtraction below yields the true
    // magnitude; width 32 makes formatInteger() cut the bits back for hexadecimal.
    std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    std::uint64_t magnitude = value < 0 ? 0 - bits : bits;
    return formatInteger(magnitude, value < 0, bits, 32, format);
}

std::string formatNumber(std::uint64_t value, std::string_view format) {
    return formatInteger(value, false, value, 64, format);
}

// One malformed or out-of-range item makes the whole result empty; the text built so far is thrown
// away.
std::optional<std::string> formatComposite(std::string_view pattern, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    const FormatArg* argv = args.begin();
    const std::size_t argc = args.size();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        // A closing brace outside an item is valid only when doubled, and then stands for one
        // brace.
        if (c == '}') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '}') {
                out.push_back('}');
                ++i;
                continue;
            }
            return std::nullopt;
        }
        if (c != '{') {
            out.push_back(c);
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out.push_back('{');
            ++i;
            continue;
        }
        // The first closing brace ends the item, so a format inside it cannot contain one.
        std::size_t close = pattern.find('}', i);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view item = pattern.substr(i + 1, close - i - 1);
        i = close;
        std::string_view format;
        // The colon is split off before the comma is looked for, so in "{0:#,##0}" the comma
        // belongs to the format and not to an alignment.
        if (auto colon = item.find(':'); colon != std::string_view::npos) {
            format = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        int alignment = 0;
        if (auto comma = item.find(','); comma != std::string_view::npos) {
            // parseInt32() accepts surrounding blanks and a sign, which is how a negative
            // alignment such as "{0,-8}" gets through.
            auto a = parseInt32(item.substr(comma + 1));
            if (!a) return std::nullopt;
            alignment = a.value;
            item = item.substr(0, comma);
        }
        item = trimAscii(item);
        if (item.empty()) return std::nullopt;
        // parseInt32() alone would also accept a signed index such as "+1", so the digits are
        // checked first.
        for (char d : item)
            if (d < '0' || d > '9') return std::nullopt;
        auto index = parseInt32(item);
        if (!index || index.value < 0 || static_cast<std::size_t>(index.value) >= argc) return std::nullopt;
        const FormatArg& arg = argv[index.value];
        // Strings and booleans ignore the format, and an argument without a value gives empty
        // text. Floating values without a format use the general form; integers are left to the
        // last branch.
        std::string text = std::visit(
            [&](const auto& v) -> std::string {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>) return {};
                else if constexpr (std::is_same_v<V, std::string_view>) return std::string(v);
                else if constexpr (std::is_same_v<V, bool>) return formatBool(v);
                else if constexpr (std::is_same_v<V, double>) return format.empty() ? formatGeneral(v) : formatNumber(v, format);
                else if constexpr (std::is_same_v<V, float>) return format.empty() ? formatGeneral(v) : formatNumber(v, format);
                else return formatNumber(v, format);
            },
            arg.value);
        int width = alignment < 0 ? -alignment : alignment;
        // Shorter text is padded and longer text is never cut: 42 is "   42" for width 5 and "42
        // " for -5. The width counts bytes, not displayed characters.
        if (static_cast<int>(text.size()) < width) {
            std::string pad(width - text.size(), ' ');
            text = alignment < 0 ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

Parsed<std::int64_t> parseInt64(std::string_view text) { return parseIntegerText<std::int64_t>(text); }
Parsed<std::int32_t> parseInt32(std::string_view text) { return parseIntegerText<std::int32_t>(text); }
Parsed<std::uint8_t> parseUInt8(std::string_view text) { return parseIntegerText<std::uint8_t>(text); }
Parsed<std::uint64_t> parseUInt64(std::string_view text) { return parseIntegerText<std::uint64_t>(text); }

Parsed<std::int64_t> parseHex64(std::string_view text) {
    Parsed<std::int64_t> out;
    text = trimAscii(text);
    if (text.empty()) return out;
    // More than 16 characters are fine while the extra ones are leading zeros. Beyond that it is
    // an overflow if the text is all hex digits, and malformed otherwise.
    if (text.size() > 16) {
        std::size_t nonZero = text.find_first_not_of('0');
        if (nonZero != std::string_view::npos && text.size() - nonZero > 16) {
            for (char c : text)
                if (!std::isxdigit(static_cast<unsigned char>(c))) return out;
            out.status = ParseStatus::Overflow;
            return out;
        }
    }
    std::uint64_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return out;
        v = (v << 4) | static_cast<unsigned>(d);
    }
    // The 16 digits fill the sign bit as well, so "FFFFFFFFFFFFFFFF" reads as -1. A sign or an
    // "0x" prefix is not accepted.
    out.value = static_cast<std::int64_t>(v);
    out.status = ParseStatus::Ok;
    return out;
}

Parsed<double> parseDouble(std::string_view text) {
    Parsed<double> out;
    text = trimAscii(text);
    // These names are matched exactly, including case, and are the same ones the formatters write.
    if (text == "NaN") {
        out.value = std::numeric_limits<double>::quiet_NaN();
        out.status = ParseStatus::Ok;
        return out;
    }
    if (text == "Infinity" || text == "-Infinity") {
        out.value = text[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        out.status = ParseStatus::Ok;
        return out;
    }
    // std::from_chars accepts neither a leading plus sign nor group separators, so the number is
    // copied without them. The copy also checks the syntax.
    std::string clean;
    clean.reserve(text.size());
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (negative) clean.push_back('-');
    int intDigits = 0, fracDigits = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            clean.push_back(c);
            ++intDigits;
        } else if (c == ',' && intDigits > 0) {
            // group separator, ignored
        } else {
            break;
        }
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        clean.push_back('.');
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            clean.push_back(text[i]);
            ++fracDigits;
            ++i;
        }
    }
    // A digit on either side of the point is enough: ".5" and "5." pass, a lone "." does not.
    if (intDigits + fracDigits == 0) return out;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        clean.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) clean.push_back(text[i++]);
        int expDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            clean.push_back(text[i++]);
            ++expDigits;
        }
        // An 'e' has to be followed by digits, so "1e" and "1e+" are malformed.
        if (expDigits == 0) return out;
    }
    // Text left over after the number rejects the whole input.
    if (i != text.size()) return out;
    double v = 0;
    const char* begin = clean.data();
    auto r = std::from_chars(begin, clean.data() + clean.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars reports both directions; only a value too large is an overflow.
        std::size_t e = clean.find('e');
        long long exponent = 0;
        if (e != std::string::npos) {
            std::string_view ex(clean.data() + e + 1, clean.size() - e - 1);
            bool neg = !ex.empty() && ex[0] == '-';
            if (!ex.empty() && (ex[0] == '-' || ex[0] == '+')) ex.remove_prefix(1);
            // The cap keeps a very long exponent from overflowing the accumulator; it is far
            // beyond the range of a double, so it still decides the direction.
            for (char c : ex) exponent = std::min<long long>(exponent * 10 + (c - '0'), 100000);
            if (neg) exponent = -exponent;
        }
        std::string_view mantissa(clean.data(), e == std::string::npos ? clean.size() : e);
        // Becomes the place of the first nonzero digit, counted like the point in Digits: 3 for
        // "123" and -2 for "0.001".
        long long lead = -1;
        std::size_t firstSig = mantissa.find_first_of("123456789");
        std::size_t dot = mantissa.find('.');
        if (dot == std::string_view::npos) dot = mantissa.size();
        if (firstSig != std::string_view::npos)
            lead = firstSig < dot ? static_cast<long long>(dot - firstSig) : -static_cast<long long>(firstSig - dot - 1);
        // Together they give the decimal size of the number. "1e400" gives 401 and is an overflow;
        // "1e-400" gives -399 and is accepted as zero with its sign.
        if (exponent + lead > 0) {
            out.status = ParseStatus::Overflow;
            return out;
        }
        out.value = negative ? -0.0 : 0.0;
        out.status = ParseStatus::Ok;
        return out;
    }
    if (r.ec != std::errc() || r.ptr != clean.data() + clean.size()) return out;
    out.value = v;
    out.status = ParseStatus::Ok;
    return out;
}

Parsed<float> parseFloat(std::string_view text) {
    Parsed<float> out;
    auto d = parseDouble(text);
    out.status = d.status;
    if (!d) return out;
    if (std::isfinite(d.value)) {
        float f = narrowToFloat(d.value);
        // A finite number such as 1e39 that turns infinite on narrowing is an overflow, whereas
        // the text "Infinity" takes the other branch and is a valid value.
        if (std::isinf(f)) {
            out.status = ParseStatus::Overflow;
            return out;
        }
        out.value = f;
    } else {
        out.value = static_cast<float>(d.value);
    }
    return out;
}

double roundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    double r = std::round(value);
    // std::round sends ties away from zero, so exact ties are redone at half scale, where they are
    // no longer ties: 2.5 becomes 1.25, rounds to 1 and doubles to 2; 3.5 becomes 1.75, rounds to
    // 2 and doubles to 4.
    if (std::fabs(value - std::trunc(value)) == 0.5) r = 2.0 * std::round(value / 2.0);
    return r;
}

double roundHalfAway(double value) { return std::round(value); }

namespace {
template <class T>
std::optional<T> checkedFromIntegral(double r) {
    // NaN would pass the range test below, as both comparisons are false for it, and converting it
    // to an integer is undefined.
    if (std::isnan(r)) return std::nullopt;
    // Exact bounds: min is a power of two; max + 1 is one too.
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    // The largest int64 has no exact double, so the bound is built as 2^62 doubled, exactly 2^63,
    // and excluded; for int32 it is 2^31.
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    if (r < lo || r >= hiExclusive) return std::nullopt;
    return static_cast<T>(r);
}
}  // namespace

std::optional<std::int32_t> roundToInt32(double value) { return checkedFromIntegral<std::int32_t>(roundHalfEven(value)); }
std::optional<std::int64_t> roundToInt64(double value) { return checkedFromIntegral<std::int64_t>(roundHalfEven(value)); }
std::optional<std::uint8_t> roundToUInt8(double value) {
    double r = roundHalfEven(value);
    // The range is tested after rounding: 255.4 becomes 255 and is accepted, 255.5 becomes 256 and
    // is not, and -0.5 becomes zero and is accepted.
    if (std::isnan(r) || r < 0 || r > 255) return std::nullopt;
    return static_cast<std::uint8_t>(r);
}
std::optional<std::int32_t> truncateToInt32(double value) { return checkedFromIntegral<std::int32_t>(std::trunc(value)); }
std::optional<std::int64_t> truncateToInt64(double value) { return checkedFromIntegral<std::int64_t>(std::trunc(value)); }

std::int32_t castToInt32(double value) {
    // NaN and values out of range give the smallest int32, so that result cannot be told from a
    // real -2147483648; use truncateToInt32() where the difference matters.
    return truncateToInt32(value).value_or(std::numeric_limits<std::int32_t>::min());
}
std::int64_t castToInt64(double value) {
    return truncateToInt64(value).value_or(std::numeric_limits<std::int64_t>::min());
}
std::int32_t roundToIntUnchecked(double value) { return castToInt32(roundHalfEven(value)); }

float narrowToFloat(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    // FLT_MAX plus half an ulp: at or beyond it the nearest float is infinity.
    constexpr double limit = 3.4028235677973366e38;
    if (value >= limit) return std::numeric_limits<float>::infinity();
    if (value <= -limit) return -std::numeric_limits<float>::infinity();
    // Values between FLT_MAX and the limit are nearest to FLT_MAX. Settling them here means the
    // final cast sees only values inside the float range, where the conversion is defined.
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    // Unsigned arithmetic wraps by definition while signed overflow is undefined, so the sum is
    // formed unsigned: 2147483647 + 1 gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    // The low 32 bits of a product are the same for signed and unsigned operands, so the result is
    // right for negative factors too.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// Negating the smallest int32 gives the same value back.
std::int32_t wrapNeg(std::int32_t a) { return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)); }
std::int64_t wrapAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrapSub(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t wrapMul(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
std::optional<std::int32_t> checkedAdd(std::int32_t a, std::int32_t b) {
    std::int32_t r;
    // The compiler builtin works out the exact sum and returns true when it does not fit in r.
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}
std::optional<std::int32_t> checkedMul(std::int32_t a, std::int32_t b) {
    std::int32_t r;
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}
std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}
std::optional<std::int64_t> checkedMul(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}
std::optional<std::int32_t> toInt32Checked(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}
std::int32_t toInt32Wrapped(std::int64_t value) {
    // Keeps the low 32 bits, so 4294967297 (2^32 + 1) becomes 1; toInt32Checked() gives no value
    // for it.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace engine
