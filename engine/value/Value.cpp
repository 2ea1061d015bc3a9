#include "engine/value/Value.h"

#include <cassert>
#include <cstring>

#include "engine/text/Unicode.h"
#include "engine/value/EnumNames.h"

namespace engine {

const char* kindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Absent: return "absent";
        case ValueKind::Null: return "null";
        case ValueKind::Bool: return "bool";
        case ValueKind::Int: return "int";
        case ValueKind::Double: return "double";
        case ValueKind::Text: return "text";
        case ValueKind::List: return "list";
        case ValueKind::Map: return "map";
    }
    return "?";
}

Value::Value(ValueList v) : m_Kind(ValueKind::List), m_List(new ValueList(std::move(v))) {}
Value::Value(ValueMap v) : m_Kind(ValueKind::Map), m_Map(new ValueMap(std::move(v))) {}

void Value::destroy() noexcept {
    switch (m_Kind) {
        case ValueKind::Text: delete m_Text; break;
        case ValueKind::List: delete m_List; break;
        case ValueKind::Map: delete m_Map; break;
        default: break;
    }
    m_Kind = ValueKind::Absent;
}

Value::Value(const Value& other) { *this = other; }

Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    Value copy;
    switch (other.m_Kind) {
        case ValueKind::Text: copy = Value(*other.m_Text); break;
        case ValueKind::List: copy = Value(*other.m_List); break;
        case ValueKind::Map: copy = Value(*other.m_Map); break;
        default:
            copy.m_Kind = other.m_Kind;
            copy.m_Int = other.m_Int;
            break;
    }
    *this = std::move(copy);
    return *this;
}

Value Value::list(std::initializer_list<Value> items) { return Value(ValueList(items)); }

Value Value::map(std::initializer_list<std::pair<std::string, Value>> entries) {
    ValueMap m;
    for (const auto& e : entries) m.set(e.first, e.second);
    return Value(std::move(m));
}

bool Value::asBool() const {
    assert(isBool());
    const bool* b = ifBool();
    return b && *b;
}

std::int64_t Value::asInt() const {
    assert(isInt());
    const std::int64_t* i = ifInt();
    return i ? *i : 0;
}

double Value::asDouble() const {
    assert(isDouble());
    const double* d = ifDouble();
    return d ? *d : 0.0;
}

double Value::asNumber() const {
    if (const double* d = ifDouble()) return *d;
    if (const std::int64_t* i = ifInt()) return static_cast<double>(*i);
    assert(false && "asNumber of a value that is no number");
    return 0;
}

const std::string& Value::asText() const {
    assert(isText());
    static const std::string empty;
    const std::string* s = ifText();
    return s ? *s : empty;
}



const ValueList& Value::asList() const {
    assert(isList());
    static const ValueList empty;
    const ValueList* l = ifList();
    return l ? *l : empty;
}
ValueList& Value::asList() {
    assert(isList());
    if (!isList()) *this = Value(ValueList());
    return *ifList();
}
const ValueMap& Value::asMap() const {
    assert(isMap());
    static const ValueMap empty;
    const ValueMap* m = ifMap();
    return m ? *m : empty;
}
ValueMap& Value::asMap() {
    assert(isMap());
    if (!isMap()) *this = Value(ValueMap());
    return *ifMap();
}

const Value& Value::absent() {
    static const Value none{};
    return none;
}

const Value& Value::operator[](std::string_view key) const {
    const ValueMap* m = ifMap();
    return m ? m->get(key) : absent();
}

const Value& Value::operator[](std::size_t index) const {
    const ValueList* l = ifList();
    return l && index < l->size() ? (*l)[index] : absent();
}

std::size_t Value::size() const {
    if (const ValueList* l = ifList()) return l->size();
    if (const ValueMap* m = ifMap()) return m->size();
    return 0;
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case ValueKind::Absent:
        case ValueKind::Null: return true;
        case ValueKind::Bool: return a.asBool() == b.asBool();
        case ValueKind::Int: return a.asInt() == b.asInt();
        case ValueKind::Double: {
            double x = a.asDouble(), y = b.asDouble();
            return x == y || (x != x && y != y);
        }
        case ValueKind::Text: return a.asText() == b.asText();
        case ValueKind::List: return a.asList() == b.asList();
        case ValueKind::Map: return a.asMap() == b.asMap();
    }
    return false;
}

// ---- ValueMap ----

namespace {
// Below this size a search in order beats hashing.
constexpr std::size_t IndexThreshold = 12;

// Keys are short member names: their length and first and last eight bytes, mixed with two
// multiplications, tell them apart well enough for probing (equal hashes are compared in full).
std::uint64_t hashKey(std::string_view key) {
    const char* p = key.data();
    const std::size_t n = key.size();
    std::uint64_t a = 0, b = 0;
    if (n >= 8) {
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + n - 8, 8);
        // The middle of a longer key counts too.
        for (std::size_t i = 8; i + 8 < n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            a = (a ^ w) * 0xFF51AFD7ED558CCDull;
            a ^= a >> 32;
        }
    } else if (n >= 4) {
        // Two overlapping four-byte reads cover four to seven bytes without a loop.
        std::uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        a = lo | (static_cast<std::uint64_t>(hi) << 32);
    } else if (n > 0) {
        a = static_cast<unsigned char>(p[0]) | (static_cast<unsigned>(static_cast<unsigned char>(p[n / 2])) << 8) |
            (static_cast<unsigned>(static_cast<unsigned char>(p[n - 1])) << 16);
    }
    std::uint64_t h = (a ^ (n * 0x9E3779B97F4A7C15ull)) * 0xC4CEB9FE1A85EC53ull;
    h ^= (b + (h >> 31)) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 29);
}
}  // namespace

// Open addressing with linear probing. A slot holds an entry's position, not a view of its key:
// growing or shifting the entries (short keys live inside the entry) leaves the index valid, so
// only an erase touches it, and only to close the gap and renumber the positions after it.
struct ValueMap::Index {
    struct Slot {
        std::uint64_t hash;
        std::size_t position;  // entry position + 1; 0 marks an empty slot
    };
    std::vector<Slot> slots;
    std::size_t count = 0;

    std::size_t mask() const { return slots.size() - 1; }

    void reserve(std::size_t entries) {
        std::size_t want = 32;
        while (want < entries * 2) want *= 2;
        if (want <= slots.size()) return;
        std::vector<Slot> old(want, Slot{0, 0});
        old.swap(slots);
        for (const Slot& s : old)
            if (s.position) place(s);
    }
    void place(Slot s) {
        std::size_t i = s.hash & mask();
        while (slots[i].position) i = (i + 1) & mask();
        slots[i] = s;
    }
    void add(std::uint64_t hash, std::size_t position) {
        reserve(count + 1);
        place(Slot{hash, position + 1});
        ++count;
    }
    // Slot of the entry with this key, or the empty slot that ends its probe run.
    std::size_t locate(const std::vector<Entry>& entries, std::string_view key, std::uint64_t hash) const {
        std::size_t i = hash & mask();
        while (slots[i].position) {
            if (slots[i].hash == hash && entries[slots[i].position - 1].first == key) return i;
            i = (i + 1) & mask();
        }
        return i;
    }
    void remove(std::size_t slot) {
        const std::size_t gone = slots[slot].position;
        // Backward shift: later members of the probe run move up so that no lookup stops short.
        std::size_t hole = slot;
        for (std::size_t i = (slot + 1) & mask(); slots[i].position; i = (i + 1) & mask()) {
            std::size_t home = slots[i].hash & mask();
            // Move the slot into the hole unless its home lies cyclically in (hole, i].
            bool stays = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (!stays) {
                slots[hole] = slots[i];
                hole = i;
            }
        }
        slots[hole] = Slot{0, 0};
        --count;
        for (Slot& s : slots)
            if (s.position > gone) --s.position;
    }
};

ValueMap::ValueMap() = default;
ValueMap::ValueMap(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
}
ValueMap::ValueMap(std::vector<Entry>&& entries) : m_Entries(std::move(entries)) {
    const std::size_t n = m_Entries.size();
    if (n < 2) return;
    bool repeated = false;
    if (n < IndexThreshold) {
        // One bit per hash remembers what was seen; only a key whose bit is taken is compared.
        std::uint64_t hashes[IndexThreshold];
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < n && !repeated; ++i) {
            hashes[i] = hashKey(m_Entries[i].first);
            const std::uint64_t bit = std::uint64_t{1} << (hashes[i] >> 58);
            if (seen & bit) {
                for (std::size_t j = 0; j < i; ++j)
                    if (hashes[j] == hashes[i] && m_Entries[j].first == m_Entries[i].first) {
                        repeated = true;
                        break;
                    }
            }
            seen |= bit;
        }
    } else {
        m_Index = std::make_unique<Index>();
        m_Index->reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t h = hashKey(m_Entries[i].first);
            const std::size_t slot = m_Index->locate(m_Entries, m_Entries[i].first, h);
            if (m_Index->slots[slot].position) {
                repeated = true;
                break;
            }
            m_Index->slots[slot] = Index::Slot{h, i + 1};
            ++m_Index->count;
        }
    }
    if (!repeated) return;
    // Rare: a repeated key keeps its first place and takes the last value, as set() does.
    std::vector<Entry> given = std::move(m_Entries);
    m_Entries.clear();
    m_Index.reset();
    m_Entries.reserve(given.size());
    for (auto& e : given) set(std::move(e.first), std::move(e.second));
}
ValueMap::ValueMap(const ValueMap& other) : m_Entries(other.m_Entries) {}
ValueMap::ValueMap(ValueMap&& other) noexcept : m_Entries(std::move(other.m_Entries)), m_Index(std::move(other.m_Index)) {}
ValueMap& ValueMap::operator=(const ValueMap& other) {
    if (this != &other) {
        m_Entries = other.m_Entries;
        m_Index.reset();
    }
    return *this;
}
ValueMap& ValueMap::operator=(ValueMap&& other) noexcept {
    if (this != &other) {
        m_Entries = std::move(other.m_Entries);
        m_Index = std::move(other.m_Index);
        other.m_Entries.clear();
    }
    return *this;
}
ValueMap::~ValueMap() = default;

void ValueMap::rebuildIndex() const {
    m_Index = std::make_unique<Index>();
    m_Index->reserve(m_Entries.size());
    for (std::size_t i = 0; i < m_Entries.size(); ++i) m_Index->add(hashKey(m_Entries[i].first), i);
}

std::ptrdiff_t ValueMap::indexOf(std::string_view key) const {
    if (m_Entries.size() < IndexThreshold) {
        for (std::size_t i = 0; i < m_Entries.size(); ++i)
            if (m_Entries[i].first == key) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    // Entries reached through the mutable iterators can be added or removed behind the index's
    // back; a count that no longer matches is the sign to rebuild.
    if (!m_Index || m_Index->count != m_Entries.size()) rebuildIndex();
    const std::size_t slot = m_Index->locate(m_Entries, key, hashKey(key));
    return static_cast<std::ptrdiff_t>(m_Index->slots[slot].position) - 1;
}

const Value* ValueMap::find(std::string_view key) const {
    auto i = indexOf(key);
    return i < 0 ? nullptr : &m_Entries[i].second;
}

Value* ValueMap::find(std::string_view key) {
    auto i = indexOf(key);
    return i < 0 ? nullptr : &m_Entries[i].second;
}

const Value& ValueMap::get(std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : Value::absent();
}

Value& ValueMap::operator[](std::string_view key) {
    if (Value* v = find(key)) return *v;
    append(std::string(key), Value());
    return m_Entries.back().second;
}

void ValueMap::set(std::string key, Value value) {
    if (Value* v = find(key)) {
        *v = std::move(value);
        return;
    }
    append(std::move(key), std::move(value));
}

void ValueMap::append(std::string key, Value value) {
    m_Entries.emplace_back(std::move(key), std::move(value));
    if (m_Index) {
        if (m_Index->count + 1 == m_Entries.size())
            m_Index->add(hashKey(m_Entries.back().first), m_Entries.size() - 1);
        else
            m_Index.reset();  // out of step already: rebuilt on the next lookup
    }
}

bool ValueMap::erase(std::string_view key) {
    auto i = indexOf(key);
    if (i < 0) return false;
    // The slot goes first: the key may well be a view of the entry about to be erased.
    if (m_Index) {
        if (m_Entries.size() <= IndexThreshold)
            m_Index.reset();
        else
            m_Index->remove(m_Index->locate(m_Entries, key, hashKey(key)));
    }
    m_Entries.erase(m_Entries.begin() + i);
    return true;
}

void ValueMap::clear() {
    m_Entries.clear();
    m_Index.reset();
}

namespace detail {
bool enumNameEquals(std::string_view a, std::string_view b, bool ignoreCase) {
    return ignoreCase ? equalsIgnoreCase(a, b) : a == b;
}
}  // namespace detail

}  // namespace engine
