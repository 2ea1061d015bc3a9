#include "engine/value/Value.h"

#include <cassert>
#include <unordered_map>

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

struct ValueMap::Index {
    std::unordered_map<std::string_view, std::size_t> positions;
};

namespace {
// Below this size a search in order beats hashing.
constexpr std::size_t IndexThreshold = 12;
}  // namespace

ValueMap::ValueMap() = default;
ValueMap::ValueMap(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
}
ValueMap::ValueMap(const ValueMap& other) : m_Entries(other.m_Entries) {}
ValueMap::ValueMap(ValueMap&& other) noexcept : m_Entries(std::move(other.m_Entries)) { other.m_Index.reset(); }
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
        m_Index.reset();
        other.m_Index.reset();
    }
    return *this;
}
ValueMap::~ValueMap() = default;

void ValueMap::rebuildIndex() const {
    m_Index = std::make_unique<Index>();
    m_Index->positions.reserve(m_Entries.size() * 2);
    for (std::size_t i = 0; i < m_Entries.size(); ++i) m_Index->positions.emplace(m_Entries[i].first, i);
}

std::ptrdiff_t ValueMap::indexOf(std::string_view key) const {
    if (m_Entries.size() < IndexThreshold) {
        for (std::size_t i = 0; i < m_Entries.size(); ++i)
            if (m_Entries[i].first == key) return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
    if (!m_Index || m_Index->positions.size() != m_Entries.size()) rebuildIndex();
    auto it = m_Index->positions.find(key);
    return it == m_Index->positions.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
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
    set(std::string(key), Value());
    return m_Entries.back().second;
}

void ValueMap::set(std::string key, Value value) {
    if (Value* v = find(key)) {
        *v = std::move(value);
        return;
    }
    // Growing the vector moves the keys the index points into: drop it, it is rebuilt on demand.
    if (m_Entries.size() == m_Entries.capacity()) m_Index.reset();
    m_Entries.emplace_back(std::move(key), std::move(value));
    if (m_Index) m_Index->positions.emplace(m_Entries.back().first, m_Entries.size() - 1);
}

bool ValueMap::erase(std::string_view key) {
    auto i = indexOf(key);
    if (i < 0) return false;
    m_Entries.erase(m_Entries.begin() + i);
    m_Index.reset();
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
