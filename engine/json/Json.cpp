#include "engine/json/Json.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <deque>
#include <limits>
#include <vector>

#include "engine/json/JsonEscapes.h"
#include "engine/text/Number.h"
#include "engine/text/Utf16.h"

namespace engine {

namespace {

// The powers of ten that are exact doubles.
constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

class Parser {
public:
    struct Scratch {
        // Deques: growing them for a deeper level keeps the outer levels' references valid.
        std::deque<std::vector<ValueMap::Entry>> maps;
        std::deque<ValueList> lists;
    };

    Parser(std::string_view text, Scratch& scratch)
        : m_P(text.data()), m_Begin(text.data()), m_End(text.data() + text.size()), m_MapScratch(scratch.maps),
          m_ListScratch(scratch.lists) {}

    bool parseDocument(Value& out) {
        skipSpace();
        if (m_P == m_End) return fail("empty JSON text");
        if (!parseValue(out, 0)) return false;
        skipSpace();
        if (m_P != m_End) return fail("unexpected text after the JSON value");
        return true;
    }

    const std::string& error() const { return m_Error; }

private:
    bool fail(const char* what) {
        if (m_Error.empty()) m_Error = std::string(what) + " at offset " + std::to_string(m_P - m_Begin);
        return false;
    }

    void skipSpace() {
        // Compact text has no white space at all: one test settles the common case.
        if (m_P == m_End || static_cast<unsigned char>(*m_P) > ' ') return;
        while (m_P < m_End && (*m_P == ' ' || *m_P == '\n' || *m_P == '\r' || *m_P == '\t')) ++m_P;
    }

    bool literal(const char* word, std::size_t n) {
        if (static_cast<std::size_t>(m_End - m_P) < n || std::memcmp(m_P, word, n) != 0) return fail("invalid literal");
        m_P += n;
        return true;
    }

    bool parseValue(Value& out, int depth) {
        if (m_P == m_End) return fail("unexpected end of JSON text");
        switch (*m_P) {
            case '{': return parseObject(out, depth + 1);
            case '[': return parseArray(out, depth + 1);
            case '"': {
                // Most texts have no escape: made straight from the input at their exact size.
                const char* start = m_P + 1;
                const char* stop = scanPlain(start, m_End);
                if (stop < m_End && *stop == '"') {
                    out = Value(std::string_view(start, static_cast<std::size_t>(stop - start)));
                    m_P = stop + 1;
                    return true;
                }
                std::string s;
                if (!parseString(s)) return false;
                out = Value(std::move(s));
                return true;
            }
            case 't':
                if (!literal("true", 4)) return false;
                out = Value(true);
                return true;
            case 'f':
                if (!literal("false", 5)) return false;
                out = Value(false);
                return true;
            case 'n':
                if (!literal("null", 4)) return false;
                out = Value::null();
                return true;
            case 'N':
                // The writer's words for the values JSON has no number for.
                if (!literal("NaN", 3)) return false;
                out = Value(std::numeric_limits<double>::quiet_NaN());
                return true;
            case 'I':
                if (!literal("Infinity", 8)) return false;
                out = Value(std::numeric_limits<double>::infinity());
                return true;
            default:
                if (*m_P == '-' || (*m_P >= '0' && *m_P <= '9')) return parseNumber(out);
                return fail("unexpected character");
        }
    }

    bool parseObject(Value& out, int depth) {
        if (depth > Json::MaxDepth) return fail("JSON nested too deeply");
        ++m_P;  // {
        skipSpace();
        if (m_P < m_End && *m_P == '}') {
            ++m_P;
            out = Value(ValueMap());
            return true;
        }
        std::vector<ValueMap::Entry>& entries = mapScratch(depth);
        entries.clear();
        for (;;) {
            skipSpace();
            if (m_P == m_End) return fail("unexpected end of JSON text");
            if (*m_P != '"') return fail("expected a member name");
            entries.emplace_back();
            const char* name = m_P + 1;
            const char* stop = scanPlain(name, m_End);
            if (stop < m_End && *stop == '"') {
                entries.back().first.assign(name, static_cast<std::size_t>(stop - name));
                m_P = stop + 1;
            } else if (!parseString(entries.back().first)) {
                return false;
            }
            skipSpace();
            if (m_P == m_End || *m_P != ':') return fail("expected ':'");
            ++m_P;
            skipSpace();
            if (!parseValue(entries.back().second, depth)) return false;
            skipSpace();
            if (m_P == m_End) return fail("unexpected end of JSON text");
            if (*m_P == ',') {
                ++m_P;
                continue;
            }
            if (*m_P == '}') {
                ++m_P;
                // A repeated name keeps its first place and takes the last value (the map sees to it).
                std::vector<ValueMap::Entry> exact(std::make_move_iterator(entries.begin()),
                                                   std::make_move_iterator(entries.end()));
                entries.clear();
                out = Value(ValueMap(std::move(exact)));
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    bool parseArray(Value& out, int depth) {
        if (depth > Json::MaxDepth) return fail("JSON nested too deeply");
        ++m_P;  // [
        skipSpace();
        if (m_P < m_End && *m_P == ']') {
            ++m_P;
            out = Value(ValueList());
            return true;
        }
        ValueList& items = listScratch(depth);
        items.clear();
        for (;;) {
            skipSpace();
            items.emplace_back();
            if (!parseValue(items.back(), depth)) return false;
            skipSpace();
            if (m_P == m_End) return fail("unexpected end of JSON text");
            if (*m_P == ',') {
                ++m_P;
                continue;
            }
            if (*m_P == ']') {
                ++m_P;
                ValueList list(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
                items.clear();
                out = Value(std::move(list));
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    // First quote or backslash at or after p (end when none).
    static const char* scanPlain(const char* p, const char* end) {
        if constexpr (std::endian::native == std::endian::little) {
            constexpr std::uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
            while (end - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                const std::uint64_t q = w ^ (Ones * '"'), b = w ^ (Ones * '\\');
                // Zero-byte test: exact for the lowest hit, which is all that is used.
                const std::uint64_t hits = (((q - Ones) & ~q) | ((b - Ones) & ~b)) & Highs;
                if (hits) return p + (__builtin_ctzll(hits) >> 3);
                p += 8;
            }
        }
        while (p < end && *p != '"' && *p != '\\') ++p;
        return p;
    }

    bool parseString(std::string& out) {
        ++m_P;  // opening quote
        for (;;) {
            const char* start = m_P;
            m_P = scanPlain(m_P, m_End);
            out.append(start, m_P);
            if (m_P == m_End) return fail("unterminated string");
            if (*m_P == '"') {
                ++m_P;
                return true;
            }
            ++m_P;  // backslash
            if (m_P == m_End) return fail("unterminated escape");
            const char e = *m_P++;
            if (e == 'u') {
                if (m_End - m_P < 4) return fail("truncated \\u escape");
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    int h = jsonHexValue(static_cast<unsigned char>(m_P[i]));
                    if (h < 0) return fail("bad \\u escape");
                    unit = unit * 16 + h;
                }
                m_P += 4;
                appendCodeUnit(out, static_cast<char16_t>(unit));
            } else if (const char byte = jsonUnescape(static_cast<unsigned char>(e))) {
                out.push_back(byte);
            } else {
                --m_P;
                return fail("bad escape");
            }
        }
    }

    // Reads the run of digits at p into mantissa (wrapping past 19 digits, which the callers
    // count and handle); time stamps and long fractions go eight digits at a time.
    static const char* gatherDigits(const char* p, const char* end, std::uint64_t& mantissa) {
        if constexpr (std::endian::native == std::endian::little) {
            while (end - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                // Every byte '0'..'9': high nibble 3, and still 3 after adding 6.
                if (((w & 0xF0F0F0F0F0F0F0F0ull) | (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) !=
                    0x3333333333333333ull)
                    break;
                w -= 0x3030303030303030ull;
                w = w * 10 + (w >> 8);  // pairs
                w = (((w & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
                     (((w >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
                    32;
                mantissa = mantissa * 100000000 + w;
                p += 8;
            }
        }
        while (p < end && static_cast<unsigned>(*p - '0') < 10) mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        return p;
    }

    bool parseNumber(Value& out) {
        const char* start = m_P;
        const char* p = m_P;
        const char* const end = m_End;
        bool negative = false;
        if (*p == '-') {
            negative = true;
            ++p;
            if (p < end && *p == 'I') {
                m_P = p;
                if (!literal("Infinity", 8)) return false;
                out = Value(-std::numeric_limits<double>::infinity());
                return true;
            }
        }
        // The digits are gathered while scanning; up to 19 of them cannot overflow 64 bits.
        std::uint64_t mantissa = 0;
        const char* digits = p;
        p = gatherDigits(p, end, mantissa);
        const std::size_t intDigits = static_cast<std::size_t>(p - digits);
        if (intDigits == 0) {
            m_P = p;
            return fail("bad number");
        }
        bool isDouble = false;
        std::size_t fracDigits = 0;
        if (p < end && *p == '.') {
            isDouble = true;
            ++p;
            const char* frac = p;
            p = gatherDigits(p, end, mantissa);
            fracDigits = static_cast<std::size_t>(p - frac);
            if (fracDigits == 0) {
                m_P = p;
                return fail("bad number");
            }
        }
        int exponent = 0;
        if (p < end && (*p == 'e' || *p == 'E')) {
            // An exponent without "." is still a double: 1E+20, as the writer produces it.
            isDouble = true;
            ++p;
            bool negativeExponent = false;
            if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
            const char* exp = p;
            while (p < end && static_cast<unsigned>(*p - '0') < 10) {
                if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
                ++p;
            }
            if (p == exp) {
                m_P = p;
                return fail("bad number");
            }
            if (negativeExponent) exponent = -exponent;
        }
        m_P = p;
        if (!isDouble) {
            if (intDigits > 18) {
                std::uint64_t magnitude = 0;
                const std::uint64_t limit = negative ? std::uint64_t{1} << 63
                                                     : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
                bool overflow = false;
                for (const char* d = digits; d < p; ++d) {
                    unsigned digit = static_cast<unsigned>(*d - '0');
                    if (magnitude > (limit - digit) / 10) {
                        overflow = true;
                        break;
                    }
                    magnitude = magnitude * 10 + digit;
                }
                // An integer beyond 64 bits reads as 0, as the save files have always read it.
                if (overflow) {
                    out = Value(std::int64_t{0});
                    return true;
                }
                mantissa = magnitude;
            }
            // "-0" is only ever written for a negative zero double: read it back as one.
            if (negative && mantissa == 0) {
                out = Value(-0.0);
                return true;
            }
            out = Value(negative ? static_cast<std::int64_t>(0 - mantissa) : static_cast<std::int64_t>(mantissa));
            return true;
        }
        // Exact fast path: a mantissa and a power of ten that are both exact doubles give the
        // correctly rounded result in one operation, the same double the full conversion finds.
        const int scale = exponent - static_cast<int>(fracDigits);
        if (intDigits + fracDigits <= 19 && mantissa <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
            double v = static_cast<double>(mantissa);
            v = scale < 0 ? v / PowersOfTen[-scale] : v * PowersOfTen[scale];
            out = Value(negative ? -v : v);
            return true;
        }
        double v = 0;
        auto r = std::from_chars(start, p, v);
        if (r.ec == std::errc::result_out_of_range) {
            auto parsed = parseDouble(std::string_view(start, p - start));
            v = parsed.ok() ? parsed.value
                            : (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
        } else if (r.ec != std::errc() || r.ptr != p) {
            return fail("bad number");
        }
        out = Value(v);
        return true;
    }

    // Members and elements are gathered on per-depth scratch stacks and moved into containers of
    // the exact size at the end, so a parsed tree holds one allocation per container.
    std::vector<ValueMap::Entry>& mapScratch(int depth) {
        if (static_cast<int>(m_MapScratch.size()) <= depth) m_MapScratch.resize(depth + 1);
        return m_MapScratch[depth];
    }
    ValueList& listScratch(int depth) {
        if (static_cast<int>(m_ListScratch.size()) <= depth) m_ListScratch.resize(depth + 1);
        return m_ListScratch[depth];
    }

    const char* m_P;
    const char* m_Begin;
    const char* m_End;
    std::string m_Error;
    std::deque<std::vector<ValueMap::Entry>>& m_MapScratch;
    std::deque<ValueList>& m_ListScratch;
};

// Output into a string grown by hand: one pointer comparison per piece, no per-character calls.
class Writer {
public:
    explicit Writer(std::string& out) : m_Out(out) { reset(out.size()); }
    ~Writer() { m_Out.resize(static_cast<std::size_t>(m_At - m_Out.data())); }

    char* room(std::size_t n) {
        if (static_cast<std::size_t>(m_Limit - m_At) < n) grow(n);
        return m_At;
    }
    void put(char c) {
        *room(1) = c;
        ++m_At;
    }
    void put(const char* text, std::size_t n) {
        char* at = room(n);
        // Member names and short texts: fixed-size moves instead of a call.
        if (n <= 16 && n >= 8) {
            std::memcpy(at, text, 8);
            std::memcpy(at + n - 8, text + n - 8, 8);
        } else if (n < 8 && n >= 4) {
            std::memcpy(at, text, 4);
            std::memcpy(at + n - 4, text + n - 4, 4);
        } else {
            std::memcpy(at, text, n);
        }
        m_At += n;
    }
    void advance(std::size_t n) { m_At += n; }
    // Back to an earlier length of the output (a failed write leaves nothing of itself).
    void rewind(std::size_t length) { m_At = m_Out.data() + length; }

    // Set when a value nests deeper than the reader takes; the write as a whole then fails.
    bool tooDeep = false;

private:
    void grow(std::size_t n) {
        const std::size_t length = static_cast<std::size_t>(m_At - m_Out.data());
        m_Out.resize(std::max(m_Out.size() * 2, length + n + 1024));
        reset(length);
    }
    void reset(std::size_t length) {
        m_At = m_Out.data() + length;
        m_Limit = m_Out.data() + m_Out.size();
    }

    std::string& m_Out;
    char* m_At = nullptr;
    char* m_Limit = nullptr;
};

// First byte at or after p that needs an escape (a quote, a backslash, a control character).
const char* scanUnescaped(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            const std::uint64_t q = w ^ (Ones * '"'), b = w ^ (Ones * '\\');
            // Bytes below 0x20 (UTF-8 bytes have their high bit set and never count), quotes and
            // backslashes; as in the reader's scan only the lowest hit is exact, and only it is used.
            const std::uint64_t hits = (((w - Ones * 0x20) & ~w) | ((q - Ones) & ~q) | ((b - Ones) & ~b)) & Highs;
            if (hits) return p + (__builtin_ctzll(hits) >> 3);
            p += 8;
        }
        // The short rest (or a short member name) in one or two overlapping reads inside the text:
        // when none of those bytes needs an escape, the rest is done.
        const std::size_t left = static_cast<std::size_t>(end - p);
        if (left >= 4) {
            std::uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, end - 4, 4);
            const std::uint64_t w = lo | (static_cast<std::uint64_t>(hi) << 32);
            const std::uint64_t q = w ^ (Ones * '"'), b = w ^ (Ones * '\\');
            if (!((((w - Ones * 0x20) & ~w) | ((q - Ones) & ~q) | ((b - Ones) & ~b)) & Highs)) return end;
        }
    }
    while (p < end && static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\') ++p;
    return p;
}

// The round-trip text of a double, with a quick way for the common ones: a value in [0.001, 1e15)
// that is exactly the nearest double to m / 10^k for some m below 10^15 has that decimal as its
// one shortest round-trip text (two decimals of at most 15 digits never share a double there), and
// that text is written in plain positional form. Everything else takes the full conversion.
std::size_t formatDouble(char* out, double value) {
    const double a = std::fabs(value);
    if (a >= 1e-3 && a < 1e15) {
        for (int k = 0; k <= 18; ++k) {
            const double scaled = a * PowersOfTen[k];
            if (scaled >= 1e15) break;
            const auto m = static_cast<std::uint64_t>(scaled + 0.5);
            if (static_cast<double>(m) / PowersOfTen[k] != a) continue;
            char digits[24];
            const std::size_t n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, m).ptr - digits);
            char* at = out;
            if (value < 0) *at++ = '-';
            const std::size_t decimals = static_cast<std::size_t>(k);
            if (decimals == 0) {
                std::memcpy(at, digits, n);
                at += n;
            } else if (n > decimals) {
                std::memcpy(at, digits, n - decimals);
                at += n - decimals;
                *at++ = '.';
                std::memcpy(at, digits + n - decimals, decimals);
                at += decimals;
            } else {
                *at++ = '0';
                *at++ = '.';
                std::memset(at, '0', decimals - n);
                at += decimals - n;
                std::memcpy(at, digits, n);
                at += n;
            }
            return static_cast<std::size_t>(at - out);
        }
    }
    return formatRoundTripTo(out, value);
}

void writeString(Writer& w, std::string_view s) {
    w.put('"');
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        const char* start = p;
        p = scanUnescaped(p, end);
        w.put(start, static_cast<std::size_t>(p - start));
        if (p == end) break;
        const unsigned char c = static_cast<unsigned char>(*p++);
        if (std::string_view e = jsonShortEscape(c); !e.empty()) {
            w.put(e.data(), e.size());
        } else {
            char u[6];
            writeJsonUnitEscape(u, c);
            w.put(u, 6);
        }
    }
    w.put('"');
}

void indent(Writer& w, int level) {
    std::size_t n = static_cast<std::size_t>(level) * 2 + 1;
    char* at = w.room(n);
    at[0] = '\n';
    std::memset(at + 1, ' ', n - 1);
    w.advance(n);
}

void writeValue(Writer& w, const Value& v, bool pretty, int level) {
    switch (v.kind()) {
        case ValueKind::Absent:
        case ValueKind::Null: w.put("null", 4); return;
        case ValueKind::Bool:
            if (*v.ifBool())
                w.put("true", 4);
            else
                w.put("false", 5);
            return;
        case ValueKind::Int: {
            char* at = w.room(24);
            auto r = std::to_chars(at, at + 24, *v.ifInt());
            w.advance(static_cast<std::size_t>(r.ptr - at));
            return;
        }
        case ValueKind::Double: w.advance(formatDouble(w.room(RoundTripMaxLength), *v.ifDouble())); return;
        case ValueKind::Text: writeString(w, *v.ifText()); return;
        case ValueKind::List: {
            const ValueList& list = *v.ifList();
            if (level >= Json::MaxDepth) {
                w.tooDeep = true;
                return;
            }
            if (list.empty()) {
                w.put("[]", 2);
                return;
            }
            w.put('[');
            bool first = true;
            const Value* items = list.data();
            for (std::size_t i = 0, n = list.size(); i < n; ++i) {
                const Value& item = items[i];
                // Nested containers live elsewhere in memory: ask for the next one early.
                if (i + 1 < n) __builtin_prefetch(items[i + 1].contentAddress());
                if (!first) w.put(',');
                first = false;
                if (pretty) indent(w, level + 1);
                writeValue(w, item, pretty, level + 1);
            }
            if (pretty) indent(w, level);
            w.put(']');
            return;
        }
        case ValueKind::Map: {
            const ValueMap& map = *v.ifMap();
            if (level >= Json::MaxDepth) {
                w.tooDeep = true;
                return;
            }
            if (map.empty()) {
                w.put("{}", 2);
                return;
            }
            w.put('{');
            bool first = true;
            const auto& entries = map.entries();
            for (std::size_t i = 0, n = entries.size(); i < n; ++i) {
                const auto& [key, item] = entries[i];
                if (i + 1 < n) __builtin_prefetch(entries[i + 1].second.contentAddress());
                if (!first) w.put(',');
                first = false;
                if (pretty) indent(w, level + 1);
                writeString(w, key);
                if (pretty)
                    w.put(": ", 2);
                else
                    w.put(':');
                writeValue(w, item, pretty, level + 1);
            }
            if (pretty) indent(w, level);
            w.put('}');
            return;
        }
    }
}

}  // namespace

Outcome<Value> Json::parse(std::string_view text) {
    // The scratch stacks outlive one parse so that reading many texts does not grow them anew
    // each time; a stack grown past a large document is let go again.
    thread_local Parser::Scratch scratch;
    Parser parser(text, scratch);
    Value out;
    const bool ok = parser.parseDocument(out);
    constexpr std::size_t KeptCapacity = 1 << 16;
    for (auto& level : scratch.maps) {
        level.clear();  // a failed parse leaves partial members behind
        if (level.capacity() > KeptCapacity) std::vector<ValueMap::Entry>().swap(level);
    }
    for (auto& level : scratch.lists) {
        level.clear();
        if (level.capacity() > KeptCapacity) ValueList().swap(level);
    }
    if (!ok) return Outcome<Value>::failure(parser.error());
    return out;
}

Outcome<std::string> Json::write(const Value& value, bool pretty) {
    std::string out;
    if (!writeTo(out, value, pretty))
        return Outcome<std::string>::failure("JSON nested deeper than " + std::to_string(MaxDepth) + " levels");
    return out;
}

bool Json::writeTo(std::string& out, const Value& value, bool pretty) {
    const std::size_t start = out.size();
    Writer w(out);
    writeValue(w, value, pretty, 0);
    if (w.tooDeep) w.rewind(start);
    return !w.tooDeep;
}

std::string Json::quote(std::string_view text) {
    std::string out;
    {
        Writer w(out);
        writeString(w, text);
    }
    return out;
}

}  // namespace engine
