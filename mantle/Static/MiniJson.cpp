#include "mantle/Static/MiniJson.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <typeinfo>

#include "engine/core/BlockPool.h"
#include "engine/json/JsonEscapes.h"
#include "engine/text/Number.h"
#include "engine/text/Utf16.h"
#include "mantle/Static/JsonAuthority.h"
#include "mantle/Static/TypeMembers.h"

namespace Larkspan::Mantle {

// ---------------------------------------------------------------------------------------
// Reversible doubles

void MiniJson::AppendReversible(std::string& out, double value) {
    engine::appendReversible(out, value, engine::ReversibleDigits::Shortest);
}

std::string MiniJson::ToReversible(double value) {
    std::string s;
    AppendReversible(s, value);
    return s;
}

// ---------------------------------------------------------------------------------------
// Reading

namespace {

struct EndOfInput {};
struct TooDeep {};
struct BadEscape {};

constexpr bool IsWhite(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
// The bytes that end a word: white space, the structural characters and a quote.
constexpr auto kWordBreaks = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = IsWhite(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':' || c == '"';
    return t;
}();
inline bool IsWordBreak(int c) {
    return c >= 0 && c < 256 && kWordBreaks[static_cast<std::size_t>(c)];
}

// The text of a string reader, read in place.
struct BufferSource {
    const char* p;
    const char* end;
    static constexpr bool kBuffered = true;
    bool AtEnd() const { return p == end; }
    int Peek() const {
        if (p == end) throw EndOfInput{};
        return static_cast<unsigned char>(*p);
    }
    int Read() {
        if (p == end) throw EndOfInput{};
        return static_cast<unsigned char>(*p++);
    }
};

// Any other reader, one character at a time.
struct ReaderSource {
    TextReader& r;
    static constexpr bool kBuffered = false;
    bool AtEnd() const { return r.Peek() < 0; }
    int Peek() const {
        int c = r.Peek();
        if (c < 0) throw EndOfInput{};
        return c;
    }
    int Read() {
        int c = r.Read();
        if (c < 0) throw EndOfInput{};
        return c;
    }
};

using TOKEN = MiniJson::TOKEN;

// Copies up to 16 bytes by a few fixed-size moves that read and write only inside the n bytes.
[[gnu::always_inline]] inline void CopyUpTo16(char* d, const char* p, std::size_t n) {
    if (n >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + n - 8, 8);
        std::memcpy(d, &head, 8);
        std::memcpy(d + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        std::memcpy(d, &head, 4);
        std::memcpy(d + n - 4, &tail, 4);
    } else if (n > 0) {
        d[0] = p[0];
        d[n / 2] = p[n / 2];
        d[n - 1] = p[n - 1];
    }
}

template <class Source>
class Parser {
public:
    explicit Parser(Source src) : m_Src(src) {
        m_ObjMaker = &JsonAuthority::JsonObjMaker();
        m_ArrMaker = &JsonAuthority::JsonArrMaker();
        // With the library's own dictionaries and lists nobody sees a container being made, so
        // the reader makes them itself, from the block pool and at a likely size.
        const auto* obj = m_ObjMaker->template target<JsonObjectPtr (*)(int)>();
        const auto* arr = m_ArrMaker->template target<JsonArrayPtr (*)(int)>();
        m_Whole = obj != nullptr && *obj == &JsonAuthority::DefaultObjMaker && arr != nullptr &&
                  *arr == &JsonAuthority::DefaultArrMaker;
    }

    JsonValue ParseTop() {
        if (m_Src.AtEnd()) return {};
        return ParseByToken(NextToken());
    }
    Source& Src() { return m_Src; }

private:
    void SkipWhite() {
        // The first peek is not guarded: white space at the very end inside a container is
        // the end-of-input failure, as the dialect has it.
        while (IsWhite(m_Src.Peek())) {
            m_Src.Read();
            if (m_Src.AtEnd()) break;
        }
    }

    [[gnu::always_inline]] TOKEN NextToken() {
        if constexpr (Source::kBuffered) {
            // A token right at hand, with no white space before it: what the general steps below
            // would find, without their checks.
            if (m_Src.p != m_Src.end) {
                switch (*m_Src.p) {
                    case '"': return TOKEN::STRING;
                    case ',': ++m_Src.p; return TOKEN::COMMA;
                    case '-':
                    case '0': case '1': case '2': case '3': case '4':
                    case '5': case '6': case '7': case '8': case '9': return TOKEN::NUMBER;
                    case ':': return TOKEN::COLON;
                    case '[': return TOKEN::SQUARED_OPEN;
                    case ']': ++m_Src.p; return TOKEN::SQUARED_CLOSE;
                    case '{': return TOKEN::CURLY_OPEN;
                    case '}': ++m_Src.p; return TOKEN::CURLY_CLOSE;
                    default: break;
                }
            }
        }
        SkipWhite();
        if (m_Src.AtEnd()) return TOKEN::NONE;
        switch (m_Src.Peek()) {
            case '"': return TOKEN::STRING;
            case ',': m_Src.Read(); return TOKEN::COMMA;
            case '-':
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9': return TOKEN::NUMBER;
            case ':': return TOKEN::COLON;
            case '[': return TOKEN::SQUARED_OPEN;
            case ']': m_Src.Read(); return TOKEN::SQUARED_CLOSE;
            case '{': return TOKEN::CURLY_OPEN;
            case '}': m_Src.Read(); return TOKEN::CURLY_CLOSE;
            default: break;
        }
        ReadWord(m_Word);
        if (m_Word == "false") return TOKEN::FALSE;
        if (m_Word == "true") return TOKEN::TRUE;
        if (m_Word == "null") return TOKEN::NULL_;
        // The writer puts NaN and the infinities as these words: read back, they are numbers.
        if (m_Word == "NaN" || m_Word == "Infinity") {
            m_WordIsNumber = true;
            return TOKEN::NUMBER;
        }
        return TOKEN::NONE;
    }

    void ReadWord(std::string& word) {
        word.clear();
        if constexpr (Source::kBuffered) {
            const char* start = m_Src.p;
            while (m_Src.p != m_Src.end && !IsWordBreak(static_cast<unsigned char>(*m_Src.p))) ++m_Src.p;
            word.assign(start, m_Src.p);
        } else {
            while (!m_Src.AtEnd() && !IsWordBreak(m_Src.Peek())) word += static_cast<char>(m_Src.Read());
        }
    }

    JsonValue ParseByToken(TOKEN token) {
        switch (token) {
            case TOKEN::CURLY_OPEN: return ParseObject();
            case TOKEN::SQUARED_OPEN: return ParseArray();
            case TOKEN::STRING: return JsonValue(ParseString());
            case TOKEN::NUMBER: return ParseNumber();
            case TOKEN::TRUE: return JsonValue(true);
            case TOKEN::FALSE: return JsonValue(false);
            default: return {};
        }
    }

    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) {
            if (++depth > MiniJson::MaxDepth) throw TooDeep{};
        }
        ~DepthGuard() { --depth; }
    };

    JsonValue ParseObject() {
        DepthGuard guard(m_Depth);
        if (m_Whole) return ParseObjectWhole();
        JsonObjectPtr obj = (*m_ObjMaker)(16);
        m_Src.Read();  // {
        for (;;) {
            TOKEN t = NextToken();
            if (t == TOKEN::COMMA) continue;
            if (t == TOKEN::NONE) return {};
            if (t == TOKEN::CURLY_CLOSE) return JsonValue(std::move(obj));
            std::string name = ParseString();
            if (NextToken() != TOKEN::COLON) return {};
            m_Src.Read();  // :
            JsonValue value = ParseByToken(NextToken());
            obj->Set(std::move(name), std::move(value));
        }
    }

    JsonValue ParseArray() {
        DepthGuard guard(m_Depth);
        if (m_Whole) return ParseArrayWhole();
        JsonArrayPtr arr = (*m_ArrMaker)(4);
        m_Src.Read();  // [
        for (;;) {
            TOKEN t = NextToken();
            if (t == TOKEN::COMMA) continue;
            if (t == TOKEN::NONE) return {};
            if (t == TOKEN::SQUARED_CLOSE) return JsonValue(std::move(arr));
            // The token step does not take a colon, so an array holding one would read it
            // forever; such an array is not JSON and gives none.
            if (t == TOKEN::COLON) return {};
            arr->push_back(ParseByToken(t));
        }
    }

    // The same reads as above into the library's own containers, each made at the size its
    // last sibling at the same depth had (records in a list tend to be alike), with the members
    // moved straight in.
    JsonValue ParseObjectWhole() {
        auto map = std::allocate_shared<JsonMap>(engine::PoolAllocator<JsonMap>{}, 0);
        map->Reserve(SizeHint(m_ObjectSizes));
        JsonMap::Builder members(*map);
        m_Src.Read();  // {
        for (;;) {
            TOKEN t = NextToken();
            if (t == TOKEN::COMMA) continue;
            if (t == TOKEN::NONE) return {};
            if (t == TOKEN::CURLY_CLOSE) break;
            std::string name = ParseString();
            if (NextToken() != TOKEN::COLON) return {};
            m_Src.Read();  // :
            members.Set(std::move(name), ParseByToken(NextToken()));
        }
        SizeHint(m_ObjectSizes) = map->Count();
        return JsonValue(JsonObjectPtr(std::move(map)));
    }

    JsonValue ParseArrayWhole() {
        auto arr = std::allocate_shared<JsonArray>(engine::PoolAllocator<JsonArray>{});
        arr->reserve(SizeHint(m_ArraySizes));
        m_Src.Read();  // [
        for (;;) {
            TOKEN t = NextToken();
            if (t == TOKEN::COMMA) continue;
            if (t == TOKEN::NONE || t == TOKEN::COLON) return {};
            if (t == TOKEN::SQUARED_CLOSE) break;
            arr->push_back(ParseByToken(t));
        }
        SizeHint(m_ArraySizes) = arr->size();
        return JsonValue(JsonArrayPtr(std::move(arr)));
    }

    // The size last seen at this depth (nested reads may grow the list, so it is looked up anew
    // each time).
    std::size_t& SizeHint(std::vector<std::size_t>& sizes) {
        const auto depth = static_cast<std::size_t>(m_Depth);
        if (sizes.size() <= depth) sizes.resize(depth + 1, 0);
        return sizes[depth];
    }

    std::string ParseString() {
        bool high = false;
        std::string s = ParseRawString(high);
        if (high) DecodeMalformedBytes(s);
        return s;
    }

    // The first quote or backslash at or after p (end when none), eight bytes a step; `high`
    // is set when a byte on the way (or near it) has its high bit set.
    static const char* ScanPlain(const char* p, const char* end, bool& high) {
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
        uint64_t seen = 0;
        while (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            seen |= w;
            const uint64_t q = w ^ (kOnes * '"'), b = w ^ (kOnes * '\\');
            // Zero-byte test: exact for the lowest hit, which is all that is used.
            const uint64_t hits = (((q - kOnes) & ~q) | ((b - kOnes) & ~b)) & kHighs;
            if (hits != 0) {
                high = high || (seen & kHighs) != 0;
                return p + (__builtin_ctzll(hits) >> 3);
            }
            p += 8;
        }
        while (p != end && *p != '"' && *p != '\\') seen |= static_cast<unsigned char>(*p++);
        high = high || (seen & kHighs) != 0;
        return p;
    }

    // The platform decodes text as it reads it, a malformed byte becoming U+FFFD; doing the
    // same here keeps a read tree equal to what it writes, so two names that differ only in
    // bad bytes are one name at once rather than merging on the next read.
    static void DecodeMalformedBytes(std::string& s) {
        auto firstHigh = std::find_if(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (firstHigh == s.end()) return;
        static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
        // Well-formed text (the usual case) stays as it is.
        bool wellFormed = true;
        for (std::size_t pos = static_cast<std::size_t>(firstHigh - s.begin()); pos < s.size() && wellFormed;) {
            const std::size_t start = pos;
            if (engine::decodeUtf8(s, pos) == 0xFFFD && std::string_view(s.data() + start, pos - start) != kReplacement)
                wellFormed = false;
        }
        if (wellFormed) return;
        std::string out;
        out.reserve(s.size() + 8);
        std::size_t pos = 0;
        while (pos < s.size()) {
            const std::size_t start = pos;
            const char32_t cp = engine::decodeUtf8(s, pos);
            const std::string_view raw(s.data() + start, pos - start);
            if (cp == 0xFFFD && raw != kReplacement)
                out.append(kReplacement);
            else
                out.append(raw);
        }
        s.swap(out);
    }

    // A text of n bytes; the short ones (inside the text's own storage) without a call.
    static std::string ShortCopy(const char* p, std::size_t n) {
        if (n > 15) return std::string(p, n);
        std::string s(15, '\0');  // a fixed length: filled in place, within the text's own storage
        CopyUpTo16(s.data(), p, n);
        s.resize(n);
        return s;
    }

    // `high` tells whether the text may hold bytes with the high bit set.
    std::string ParseRawString(bool& high) {
        m_Src.Read();  // the opening quote, whatever it is
        if constexpr (Source::kBuffered) {
            // Most texts end at their first quote: made from the run in one go.
            const char* start = m_Src.p;
            const char* stop = ScanPlain(start, m_Src.end, high);
            if (stop != m_Src.end && *stop == '"') {
                m_Src.p = stop + 1;
                return ShortCopy(start, static_cast<std::size_t>(stop - start));
            }
        }
        std::string s;
        for (;;) {
            if constexpr (Source::kBuffered) {
                const char* start = m_Src.p;
                m_Src.p = ScanPlain(start, m_Src.end, high);
                s.append(start, m_Src.p);
            }
            if (m_Src.AtEnd()) return s;
            int c = m_Src.Read();
            if (c == '"') return s;
            if (c != '\\') {
                high = high || c >= 0x80;
                s += static_cast<char>(c);
                continue;
            }
            if (m_Src.AtEnd()) return s;
            int e = m_Src.Read();
            if (e == 'u') {
                uint32_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    int h = engine::jsonHexValue(m_Src.Read());
                    if (h < 0) throw BadEscape{};
                    unit = unit * 16 + static_cast<uint32_t>(h);
                }
                engine::appendCodeUnit(s, static_cast<char16_t>(unit));
                high = high || unit >= 0x80;
            } else if (const char byte = engine::jsonUnescape(e)) {
                s += byte;
            }
            // An unknown escape is dropped with its backslash.
        }
    }

    JsonValue ParseNumber() {
        if (m_WordIsNumber) {
            m_WordIsNumber = false;
            return JsonValue(m_Word == "NaN" ? std::numeric_limits<double>::quiet_NaN()
                                             : std::numeric_limits<double>::infinity());
        }
        const char* b;
        const char* e;
        JsonValue plain;
        if constexpr (Source::kBuffered) {
            b = m_Src.p;
            // A plain number that a word break ends is the whole word.
            bool convert = false;
            const char* stop = ReadPlainNumber(b, m_Src.end, plain, convert);
            if (stop != nullptr && (stop == m_Src.end || IsWordBreak(static_cast<unsigned char>(*stop)))) {
                m_Src.p = stop;
                if (convert) return ConvertDouble(b, stop);
                return plain;
            }
            while (m_Src.p != m_Src.end && !IsWordBreak(static_cast<unsigned char>(*m_Src.p))) ++m_Src.p;
            e = m_Src.p;
        } else {
            ReadWord(m_Word);
            b = m_Word.data();
            e = b + m_Word.size();
            bool convert = false;
            if (ReadPlainNumber(b, e, plain, convert) == e) return convert ? ConvertDouble(b, e) : plain;
        }
        std::string_view word(b, static_cast<std::size_t>(e - b));
        if (word == "-Infinity") return JsonValue(-std::numeric_limits<double>::infinity());
        // The writer puts large and small doubles as 1E+15 or 1E-05, without a point: reading
        // an exponent as a double too keeps such values through a round trip.
        if (word.find_first_of(".eE") != std::string_view::npos) return ConvertDouble(b, e);
        int64_t i = 0;
        auto r = std::from_chars(b, e, i);
        if (r.ec != std::errc() || r.ptr != e) i = 0;
        return JsonValue(i);
    }

    static JsonValue ConvertDouble(const char* b, const char* e) {
        double d = 0;
        auto r = std::from_chars(b, e, d);
        if (r.ec != std::errc() || r.ptr != e || std::isinf(d) || std::isnan(d)) d = 0;
        return JsonValue(d);
    }

    // The usual numbers, read in one pass: an optional minus, digits, optionally a point with
    // digits and an exponent. Integers of up to 18 digits are exact; a double whose digits and
    // power of ten are exact doubles is one correctly rounded operation away, the same value the
    // full conversion gives. Gives where the number ends, with `convert` set for a double that
    // still needs the full conversion, or null for anything else (the general path).
    static const char* ReadPlainNumber(const char* p, const char* end, JsonValue& out, bool& convert) {
        static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const bool negative = p != end && *p == '-';
        if (negative) ++p;
        uint64_t digits = 0;
        int count = 0;
        auto take = [&](const char* from) {
            // Eight digits a step while they last (time stamps, long fractions).
            while (end - p >= 8) {
                uint64_t w;
                std::memcpy(&w, p, 8);
                const uint64_t v = w - 0x3030303030303030ull;
                if (((w + 0x4646464646464646ull) | v) & 0x8080808080808080ull) break;  // not eight digits
                uint64_t eight = v * 10 + (v >> 8);
                eight = ((eight & 0x000000FF000000FFull) * 0x000F424000000064ull +
                         ((eight >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull) >>
                        32;
                digits = digits * 100000000 + eight;
                count += 8;
                p += 8;
            }
            while (p != end && static_cast<unsigned>(*p - '0') < 10) {
                digits = digits * 10 + static_cast<unsigned>(*p - '0');
                ++count;
                ++p;
            }
            return p != from;
        };
        if (!take(p)) return nullptr;
        int scale = 0;
        bool isDouble = false;
        if (p != end && *p == '.') {
            isDouble = true;
            const int before = count;
            if (!take(++p)) return nullptr;
            scale = before - count;
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            isDouble = true;
            ++p;
            const bool down = p != end && *p == '-';
            if (p != end && (*p == '-' || *p == '+')) ++p;
            int exponent = 0;
            const char* from = p;
            while (p != end && static_cast<unsigned>(*p - '0') < 10 && exponent < 1000)
                exponent = exponent * 10 + (*p++ - '0');
            if (p == from) return nullptr;
            scale += down ? -exponent : exponent;
        }
        if (!isDouble) {
            if (count > 18) return nullptr;
            const auto magnitude = static_cast<int64_t>(digits);
            out = JsonValue(negative ? -magnitude : magnitude);
            return p;
        }
        if (count > 18 || digits > (uint64_t{1} << 53) || scale < -22 || scale > 22) {
            convert = true;
            return p;
        }
        double d = static_cast<double>(digits);
        d = scale < 0 ? d / kTens[-scale] : d * kTens[scale];
        out = JsonValue(negative ? -d : d);
        return p;
    }

    Source m_Src;
    const JsonAuthority::ObjMaker* m_ObjMaker;
    const JsonAuthority::ArrMaker* m_ArrMaker;
    std::string m_Word;
    bool m_WordIsNumber = false;  // the word just read is NaN or Infinity
    int m_Depth = 0;
    bool m_Whole = false;
    std::vector<std::size_t> m_ObjectSizes;
    std::vector<std::size_t> m_ArraySizes;
};

template <class Source>
JsonValue RunParse(Source src) {
    Parser<Source> parser(src);
    try {
        return parser.ParseTop();
    } catch (const EndOfInput&) {
        // Not JSON; the library reports it silenced, so nothing reaches the console.
        JsonAuthority::ReportSilencedParseFailure("end of input");
    } catch (const TooDeep&) {
        JsonAuthority::ReportSilencedParseFailure("nesting too deep");
    } catch (const BadEscape&) {
        // A \u escape without four hexadecimal digits made the parse throw to its caller;
        // a bad text is a failed read like any other here.
        JsonAuthority::ReportSilencedParseFailure("bad \\u escape");
    }
    return {};
}

}  // namespace

JsonValue MiniJson::RecursiveParser::Parse(TextReader& reader) {
    JsonValue v;
    if (auto* sr = dynamic_cast<StringReader*>(&reader)) {
        std::string_view rest = sr->Remaining();
        v = RunParse(BufferSource{rest.data(), rest.data() + rest.size()});
    } else {
        v = RunParse(ReaderSource{reader});
    }
    reader.Close();
    return v;
}

JsonValue MiniJson::RecursiveParser::Parse(std::string_view text) {
    return RunParse(BufferSource{text.data(), text.data() + text.size()});
}

JsonValue MiniJson::Deserialize(std::string_view json) {
    if (json.empty()) return {};
    return RecursiveParser::Parse(json);
}

// ---------------------------------------------------------------------------------------
// Writing

RecursiveSerializer::RecursiveSerializer(StringStream stream, bool pretty)
    : m_Stream(stream),
      m_Builder(m_Stream.Builder()),
      m_Pretty(pretty),
      m_OpenObj(pretty ? "{\n" : "{"),
      m_OpenArr(pretty ? "[\n" : "["),
      m_Comma(pretty ? ",\n" : ","),
      m_Colon(pretty ? ": " : ":") {}

// Opens a write on the builder for the outermost public call and ends it, thrown or not.
struct RecursiveSerializer::WriteScope {
    RecursiveSerializer& s;
    explicit WriteScope(RecursiveSerializer& serializer) : s(serializer) {
        if (s.m_Open++ == 0 && s.m_Builder != nullptr && s.m_At == nullptr) {
            std::string& b = *s.m_Builder;
            const std::size_t length = b.size();
            b.resize(std::max(b.capacity(), length + 64));
            s.m_At = b.data() + length;
            s.m_End = b.data() + b.size();
        }
    }
    ~WriteScope() {
        if (--s.m_Open == 0) s.Flush();
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
};

void RecursiveSerializer::Flush() {
    if (m_At == nullptr) return;
    m_Builder->resize(static_cast<std::size_t>(m_At - m_Builder->data()));
    m_At = m_End = nullptr;
}

void RecursiveSerializer::Grow(std::size_t n) {
    std::string& b = *m_Builder;
    const auto length = static_cast<std::size_t>(m_At - b.data());
    b.resize(std::max(b.size() * 2, length + n + 256));
    m_At = b.data() + length;
    m_End = b.data() + b.size();
}

inline char* RecursiveSerializer::Room(std::size_t n) {
    if (static_cast<std::size_t>(m_End - m_At) < n) Grow(n);
    return m_At;
}

[[gnu::always_inline]] inline void RecursiveSerializer::Emit(char c) {
    if (m_At != nullptr && m_At != m_End) {
        *m_At++ = c;
        return;
    }
    EmitSlow(std::string_view(&c, 1));
}

// Pieces of up to 16 bytes by a few fixed-size copies that read only inside the piece.
[[gnu::always_inline]] inline void RecursiveSerializer::Emit(std::string_view text) {
    const std::size_t n = text.size();
    if (m_At == nullptr || n > 16 || m_End - m_At < 16) {
        EmitSlow(text);
        return;
    }
    CopyUpTo16(m_At, text.data(), n);
    m_At += n;
}

void RecursiveSerializer::EmitSlow(std::string_view text) {
    if (m_At == nullptr) {
        m_Stream.Put(text);
        return;
    }
    std::memcpy(Room(text.size()), text.data(), text.size());
    m_At += text.size();
}

void RecursiveSerializer::EmitRepeated(char c, int count) {
    if (count <= 0) return;
    if (m_At == nullptr) {
        m_Stream.Put(c, count);
        return;
    }
    std::memset(Room(static_cast<std::size_t>(count)), c, static_cast<std::size_t>(count));
    m_At += count;
}

namespace {

// The bytes of w the dialect escapes (below 32, above 126, a quote, a backslash), as their high
// bits; each zero-byte test is exact for its lowest hit and the high bits are exact, so the
// lowest bit set is such a byte.
inline uint64_t EscapeHits(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const uint64_t q = w ^ (kOnes * '"'), b = w ^ (kOnes * '\\'), del = w ^ (kOnes * 0x7F);
    return ((((w - kOnes * 0x20) & ~w) | ((q - kOnes) & ~q) | ((b - kOnes) & ~b) | ((del - kOnes) & ~del)) &
            kHighs) |
           (w & kHighs);
}

// The first byte at or after p the dialect escapes, eight bytes a step; end when none.
const char* ScanUnescaped(const char* p, const char* end) {
    const char* const begin = p;
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (const uint64_t hits = EscapeHits(w)) return p + (__builtin_ctzll(hits) >> 3);
        p += 8;
    }
    // The short rest (or a short text) in one or two overlapping reads inside the text: when
    // none of those bytes is escaped, the rest is done.
    const auto total = static_cast<std::size_t>(end - begin);
    if (total >= 8 && p != end) {
        uint64_t w;
        std::memcpy(&w, end - 8, 8);
        if (EscapeHits(w) == 0) return end;
    } else if (total >= 4 && p != end) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, end - 4, 4);
        if (EscapeHits(lo | (static_cast<uint64_t>(hi) << 32)) == 0) return end;
    }
    while (p != end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 32 || c > 126 || c == '"' || c == '\\') break;
        ++p;
    }
    return p;
}

}  // namespace

void RecursiveSerializer::WriteString(std::string_view text) {
    WriteScope scope(*this);
    EmitString(text);
}

void RecursiveSerializer::EmitString(std::string_view text) {
    auto unitEscape = [this](uint32_t unit) {
        char e[6];
        engine::writeJsonUnitEscape(e, unit);
        Emit(std::string_view(e, 6));
    };
    Emit('"');
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    while (p != end) {
        const char* run = p;
        p = ScanUnescaped(p, end);
        if (p != run) Emit(std::string_view(run, static_cast<std::size_t>(p - run)));
        if (p == end) break;
        auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            ++p;
            if (std::string_view e = engine::jsonShortEscape(c); !e.empty())
                Emit(e);
            else
                unitEscape(c);
            continue;
        }
        std::size_t i = static_cast<std::size_t>(p - begin);
        uint32_t cp = engine::decodeUtf8(text, i);
        p = begin + i;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unitEscape(0xD800 + (cp >> 10));
            unitEscape(0xDC00 + (cp & 0x3FF));
        } else {
            unitEscape(cp);
        }
    }
    Emit('"');
}

void RecursiveSerializer::WriteDouble(double value) {
    WriteScope scope(*this);
    EmitDouble(value);
}

void RecursiveSerializer::EmitDouble(double value) {
    if (m_At != nullptr) {
        m_At += engine::formatReversibleTo(Room(engine::RoundTripMaxLength), value, engine::ReversibleDigits::Shortest);
        return;
    }
    std::string tmp;
    MiniJson::AppendReversible(tmp, value);
    m_Stream.Put(tmp);
}

void RecursiveSerializer::WriteInt(int64_t value) {
    WriteScope scope(*this);
    EmitInt(value);
}

void RecursiveSerializer::EmitInt(int64_t value) {
    if (m_At != nullptr) {
        char* at = Room(24);
        m_At = std::to_chars(at, at + 24, value).ptr;
        return;
    }
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    Emit(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void RecursiveSerializer::WriteUInt(uint64_t value) {
    WriteScope scope(*this);
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    Emit(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void RecursiveSerializer::OpenContainer(std::string_view opener) {
    if (++m_Depth > MaxDepth) {
        --m_Depth;
        throw std::length_error("JSON value nested too deep to write (does it contain itself?)");
    }
    m_Indent += m_IndentIncr;
    Emit(opener);
}

void RecursiveSerializer::BeginMember(bool& first) {
    if (!first) Emit(m_Comma);
    first = false;
    if (m_Pretty) EmitRepeated(' ', m_Indent);
}

void RecursiveSerializer::CloseContainer(char closer) {
    m_Indent -= m_IndentIncr;
    --m_Depth;
    if (m_Pretty) {
        Emit('\n');
        EmitRepeated(' ', m_Indent);
    }
    Emit(closer);
}

namespace {

// Where a value keeps what the writer reads next, in memory of its own: a container, or the
// characters of a long text. Null for the rest.
const void* Pointee(const JsonValue& v) {
    switch (v.kind()) {
        case JsonValue::Kind::Object: return v.AsObject().get();
        case JsonValue::Kind::Array: return v.AsArray().get();
        case JsonValue::Kind::String: return v.AsString().data();
        default: return nullptr;
    }
}

// A tree is a web of separate blocks: asking for the ones just ahead overlaps their fetches
// with the writing instead of waiting for each in turn.
inline void FetchAhead(const JsonValue& v) {
    if (const void* p = Pointee(v)) __builtin_prefetch(p);
}

}  // namespace

void RecursiveSerializer::WriteObject(const JsonObject& obj) {
    OpenContainer(m_OpenObj);
    auto member = [this, first = true](const std::string& key, const JsonValue& value) mutable {
        BeginMember(first);
        EmitString(key);
        Emit(m_Colon);
        EmitValue(value);
    };
    // The library's own dictionary is walked in place; any other through its visitor.
    if (typeid(obj) == typeid(JsonMap)) {
        const auto& entries = static_cast<const JsonMap&>(obj).Entries();
        for (const auto& entry : entries) FetchAhead(entry.second);
        for (const auto& [key, value] : entries) member(key, value);
    } else {
        obj.ForEach(&member, [](void* m, const std::string& key, const JsonValue& value) {
            (*static_cast<decltype(member)*>(m))(key, value);
        });
    }
    CloseContainer('}');
}

void RecursiveSerializer::WriteArray(const JsonArray& arr) {
    OpenContainer(m_OpenArr);
    bool first = true;
    const JsonValue* items = arr.data();
    for (std::size_t i = 0, n = arr.size(); i < n; ++i) {
        // Two ahead the element itself; one ahead, the members of a dictionary whose block
        // came in meanwhile.
        if (i + 2 < n) FetchAhead(items[i + 2]);
        if (i + 1 < n && items[i + 1].IsObject()) {
            if (const JsonObject* next = items[i + 1].AsObject().get(); typeid(*next) == typeid(JsonMap))
                __builtin_prefetch(static_cast<const JsonMap*>(next)->Entries().data());
        }
        BeginMember(first);
        EmitValue(items[i]);
    }
    CloseContainer(']');
}

void RecursiveSerializer::WriteValue(const JsonValue& value) {
    WriteScope scope(*this);
    EmitValue(value);
}

void RecursiveSerializer::EmitValue(const JsonValue& value) {
    switch (value.kind()) {
        case JsonValue::Kind::None: Emit(std::string_view("null")); return;
        case JsonValue::Kind::Bool: Emit(value.AsBool() ? std::string_view("true") : std::string_view("false")); return;
        case JsonValue::Kind::Int: EmitInt(value.AsInt()); return;
        case JsonValue::Kind::Double: EmitDouble(value.AsDouble()); return;
        case JsonValue::Kind::String: EmitString(value.AsString()); return;
        case JsonValue::Kind::Object: WriteObject(*value.AsObject()); return;
        case JsonValue::Kind::Array: WriteArray(*value.AsArray()); return;
        case JsonValue::Kind::Boxed: WriteTyped(value.AsBoxed().type(), value.AsBoxed().get()); return;
    }
}

void RecursiveSerializer::WriteEnum(const Type* type, const void* value) {
    int64_t v = 0;
    switch (type->code) {
        case TypeCode::SByte: v = *static_cast<const int8_t*>(value); break;
        case TypeCode::Byte: v = *static_cast<const uint8_t*>(value); break;
        case TypeCode::Int16: v = *static_cast<const int16_t*>(value); break;
        case TypeCode::UInt16: v = *static_cast<const uint16_t*>(value); break;
        case TypeCode::Int32: v = *static_cast<const int32_t*>(value); break;
        case TypeCode::UInt32: v = *static_cast<const uint32_t*>(value); break;
        default: v = *static_cast<const int64_t*>(value); break;
    }
    for (const auto& [name, named] : type->enumValues) {
        if (named == v) {
            WriteString(name);
            return;
        }
    }
    if (type->enumFlags && v != 0) {
        std::string names;
        int64_t rest = v;
        for (const auto& [name, named] : type->enumValues) {
            if (named != 0 && (rest & named) == named) {
                if (!names.empty()) names += ", ";
                names += name;
                rest &= ~named;
            }
        }
        if (rest == 0) {
            WriteString(names);
            return;
        }
    }
    WriteString(std::to_string(v));
}

namespace {

bool OnWhiteList(const Type* type) {
    for (const Type* allowed : JsonAuthority::s_WhiteObjectTypes()) {
        if (type->derivesFrom(allowed)) return true;
    }
    return false;
}

}  // namespace

void RecursiveSerializer::WriteReflectedFields(const void* obj, const Type* type, bool nonPublic) {
    OpenContainer(m_OpenObj);
    bool first = true;
    for (const Field* f : TypeMembers::FieldsInOrder(type, obj == nullptr)) {
        if (f->has(FieldNonSerialized)) continue;
        if (!nonPublic && !f->isPublic() && !f->has(FieldSerializeField)) continue;
        const void* at = f->isStatic() ? f->staticAddress : f->address(const_cast<void*>(obj));
        BeginMember(first);
        WriteString(f->name);
        Emit(m_Colon);
        WriteTyped(f->type, at);
    }
    if (obj == nullptr) {
        for (const StaticProperty& p : type->staticProperties) {
            if (p.flags & FieldNonSerialized) continue;
            if (!p.hasGetter || !(p.getterFlags & FieldPublic) || (p.getterFlags & FieldNonSerialized)) continue;
            Object box = detail::MakeBoxed(p.type);
            if (!box) continue;
            p.read(box.get());
            BeginMember(first);
            WriteString(p.name);
            Emit(m_Colon);
            WriteTyped(p.type, box.get());
        }
    }
    CloseContainer('}');
}

void RecursiveSerializer::WriteTypeObject(const Type* type) {
    WriteScope scope(*this);
    WriteReflectedFields(nullptr, type, true);
}

void RecursiveSerializer::WriteTyped(const Type* type, const void* value) {
    WriteScope scope(*this);
    if (type == nullptr || value == nullptr) {
        Emit("null");
        return;
    }
    if (type->writeTree) {
        type->writeTree(*this, value);
        return;
    }
    switch (type->code) {
        case TypeCode::String: WriteString(*static_cast<const std::string*>(value)); return;
        case TypeCode::Boolean:
            if (!type->isEnum()) {
                Emit(*static_cast<const bool*>(value) ? "true" : "false");
                return;
            }
            break;
        default: break;
    }
    if (type->writeJson) {
        Emit(type->writeJson(value, m_Pretty));
        return;
    }
    if (type->dictForEach) {
        OpenContainer(m_OpenObj);
        struct Ctx {
            RecursiveSerializer* self;
            const Type* valueType;
            bool first;
        } ctx{this, type->genericArgs.size() == 2 ? type->genericArgs[1] : TypeOf<JsonValue>(), true};
        type->dictForEach(value, &ctx, [](void* c, const std::string& key, const void* v) {
            auto* x = static_cast<Ctx*>(c);
            x->self->BeginMember(x->first);
            x->self->WriteString(key);
            x->self->Emit(x->self->m_Colon);
            x->self->WriteTyped(x->valueType, v);
        });
        CloseContainer('}');
        return;
    }
    if (type->listSize) {
        OpenContainer(m_OpenArr);
        bool first = true;
        for (std::size_t i = 0, n = type->listSize(value); i < n; ++i) {
            BeginMember(first);
            WriteTyped(type->elementType, type->listAt(value, i));
        }
        CloseContainer(']');
        return;
    }
    if (type->isEnum()) {
        WriteEnum(type, value);
        return;
    }
    switch (type->code) {
        case TypeCode::Char: {
            std::string one;
            if (type->size == 1) one += *static_cast<const char*>(value);
            else engine::appendCodeUnit(one, *static_cast<const char16_t*>(value));
            WriteString(one);
            return;
        }
        case TypeCode::DBNull: Emit("null"); return;
        case TypeCode::SByte: WriteInt(*static_cast<const int8_t*>(value)); return;
        case TypeCode::Byte: WriteInt(*static_cast<const uint8_t*>(value)); return;
        case TypeCode::Int16: WriteInt(*static_cast<const int16_t*>(value)); return;
        case TypeCode::UInt16: WriteInt(*static_cast<const uint16_t*>(value)); return;
        case TypeCode::Int32: WriteInt(*static_cast<const int32_t*>(value)); return;
        case TypeCode::UInt32: WriteInt(*static_cast<const uint32_t*>(value)); return;
        case TypeCode::Int64: WriteInt(*static_cast<const int64_t*>(value)); return;
        case TypeCode::UInt64: WriteUInt(*static_cast<const uint64_t*>(value)); return;
        case TypeCode::Single: WriteDouble(static_cast<double>(*static_cast<const float*>(value))); return;
        case TypeCode::Double: WriteDouble(*static_cast<const double*>(value)); return;
        case TypeCode::Decimal: WriteDouble(static_cast<double>(*static_cast<const long double*>(value))); return;
        case TypeCode::DateTime:
            WriteString(JsonAuthority::DateToISO8601(*static_cast<const DateTime*>(value)));
            return;
        default: break;
    }
    if (type == TypeOf<TimeSpan>()) {
        WriteInt(static_cast<const TimeSpan*>(value)->ticks());
        return;
    }
    if (type->is(TypeLayerMask)) {
        WriteInt(*static_cast<const int32_t*>(value));
        return;
    }
    if (type == TypeOf<TypeObject>()) {
        WriteTypeObject(static_cast<const TypeObject*>(value)->type);
        return;
    }
    if (type->isEngineObject()) {
        if (OnWhiteList(type)) WriteReflectedFields(value, type, false);
        else Emit("{}");
        return;
    }
    if (type->is(TypeSerializable)) {
        WriteReflectedFields(value, type, false);
        return;
    }
    if (type->isValueType()) {
        WriteReflectedFields(value, type, true);
        return;
    }
    if (type->textForm) {
        WriteString(type->textForm(value));
        return;
    }
    WriteString(type->ns.empty() ? type->name : type->ns + "." + type->name);
}

std::string MiniJson::Serialize(const JsonValue& obj, bool pretty) {
    RecursiveSerializer s(StringStream::ForBuilder(), pretty);
    try {
        s.WriteValue(obj);
    } catch (...) {
        s.Dispose();
        throw;
    }
    std::string text = s.Stream().TakeString();
    s.Dispose();
    return text;
}

std::string MiniJson::SerializeTyped(const Type* type, const void* obj, bool pretty) {
    RecursiveSerializer s(StringStream::ForBuilder(), pretty);
    try {
        s.WriteTyped(type, obj);
    } catch (...) {
        s.Dispose();
        throw;
    }
    std::string text = s.Stream().TakeString();
    s.Dispose();
    return text;
}

void MiniJson::SerializeTo(TextWriter& writer, const JsonValue& obj, bool pretty) {
    RecursiveSerializer s(StringStream::ForWriter(&writer), pretty);
    try {
        s.WriteValue(obj);
    } catch (...) {
        s.Abandon();  // a file writer must not commit the partial text
        throw;
    }
    s.Dispose();
}

void MiniJson::SerializeTypedTo(TextWriter& writer, const Type* type, const void* obj, bool pretty) {
    RecursiveSerializer s(StringStream::ForWriter(&writer), pretty);
    try {
        s.WriteTyped(type, obj);
    } catch (...) {
        s.Abandon();  // a file writer must not commit the partial text
        throw;
    }
    s.Dispose();
}

}  // namespace Larkspan::Mantle
