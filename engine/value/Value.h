#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Value;
class ValueMap;
using ValueList = std::vector<Value>;

enum class ValueKind { Absent, Null, Bool, Int, Double, Text, List, Map };

// Name of a kind for messages: "absent", "null", "bool", "int", "double", "text", "list", "map".
const char* kindName(ValueKind kind);

// The one loose value of the engine: what JSON readers, remote-configuration tables and server
// replies deliver. Absent (no value at all) and null (a JSON null) are different kinds.
// Integers are 64-bit and floating numbers doubles; the kind tests are exact (an Int is never
// isDouble). Copies are deep.
class Value {
public:
    Value() = default;  // absent
    Value(std::nullptr_t) : m_Kind(ValueKind::Null) {}
    Value(bool v) : m_Kind(ValueKind::Bool), m_Bool(v) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Value(T v) : m_Kind(ValueKind::Int), m_Int(static_cast<std::int64_t>(v)) {}
    Value(double v) : m_Kind(ValueKind::Double), m_Double(v) {}
    Value(float v) : m_Kind(ValueKind::Double), m_Double(static_cast<double>(v)) {}
    Value(std::string v) : m_Kind(ValueKind::Text), m_Text(new std::string(std::move(v))) {}
    Value(std::string_view v) : m_Kind(ValueKind::Text), m_Text(new std::string(v)) {}
    Value(const char* v) : m_Kind(ValueKind::Text), m_Text(new std::string(v)) {}
    Value(ValueList v);
    Value(ValueMap v);

    static Value null() { return Value(nullptr); }
    static Value list(std::initializer_list<Value> items = {});
    // A map from key-value pairs, in the order given (a repeated key keeps its first place and the
    // last value).
    static Value map(std::initializer_list<std::pair<std::string, Value>> entries = {});

    Value(const Value& other);
    Value(Value&& other) noexcept : m_Kind(other.m_Kind), m_Int(other.m_Int) { other.m_Kind = ValueKind::Absent; }
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            if (m_Kind >= ValueKind::Text) destroy();
            m_Kind = other.m_Kind;
            m_Int = other.m_Int;
            other.m_Kind = ValueKind::Absent;
        }
        return *this;
    }
    ~Value() {
        if (m_Kind >= ValueKind::Text) destroy();
    }

    ValueKind kind() const { return m_Kind; }
    bool isAbsent() const { return kind() == ValueKind::Absent; }
    bool isNull() const { return kind() == ValueKind::Null; }
    // Absent or null.
    bool isNone() const { return isAbsent() || isNull(); }
    bool isBool() const { return kind() == ValueKind::Bool; }
    bool isInt() const { return kind() == ValueKind::Int; }
    bool isDouble() const { return kind() == ValueKind::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isText() const { return kind() == ValueKind::Text; }
    bool isList() const { return kind() == ValueKind::List; }
    bool isMap() const { return kind() == ValueKind::Map; }

    // Typed reads. Each needs the matching kind (checked with an assertion in debug builds; use the
    // kind tests or the ifX forms first). asNumber() takes an Int or a Double as a double.
    bool asBool() const;
    std::int64_t asInt() const;
    double asDouble() const;
    double asNumber() const;
    const std::string& asText() const;
    const ValueList& asList() const;
    ValueList& asList();
    const ValueMap& asMap() const;
    ValueMap& asMap();

    // Pointer to the content when of that kind, else nullptr.
    const bool* ifBool() const { return m_Kind == ValueKind::Bool ? &m_Bool : nullptr; }
    const std::int64_t* ifInt() const { return m_Kind == ValueKind::Int ? &m_Int : nullptr; }
    const double* ifDouble() const { return m_Kind == ValueKind::Double ? &m_Double : nullptr; }
    const std::string* ifText() const { return m_Kind == ValueKind::Text ? m_Text : nullptr; }
    const ValueList* ifList() const { return m_Kind == ValueKind::List ? m_List : nullptr; }
    ValueList* ifList() { return m_Kind == ValueKind::List ? m_List : nullptr; }
    const ValueMap* ifMap() const { return m_Kind == ValueKind::Map ? m_Map : nullptr; }
    ValueMap* ifMap() { return m_Kind == ValueKind::Map ? m_Map : nullptr; }
    // Address of a text, list or map's content (nullptr for other kinds), for readers that walk
    // large trees and fetch ahead.
    const void* contentAddress() const { return m_Kind >= ValueKind::Text ? static_cast<const void*>(m_Text) : nullptr; }

    // Member of a map / element of a list; an absent value for any other kind, a missing key or an
    // index out of range (so lookups chain: v["a"]["b"][0]).
    const Value& operator[](std::string_view key) const;
    const Value& operator[](std::size_t index) const;
    const Value& operator[](int index) const { return (*this)[static_cast<std::size_t>(index < 0 ? -1 : index)]; }
    // Element count of a list or map, 0 otherwise.
    std::size_t size() const;

    // Exact comparison: same kind and equal content (1 and 1.0 differ; maps compare in order).
    friend bool operator==(const Value& a, const Value& b);

    static const Value& absent();

private:
    void destroy() noexcept;
    // Sixteen bytes: a kind and one word; texts, lists and maps live behind their pointer, so a
    // parsed tree stays small and quick to walk.
    ValueKind m_Kind = ValueKind::Absent;
    union {
        bool m_Bool;
        std::int64_t m_Int = 0;
        double m_Double;
        std::string* m_Text;
        ValueList* m_List;
        ValueMap* m_Map;
    };
};

// A map from text to loose values that keeps insertion order. Setting an existing key replaces
// its value in place; erasing keeps the order of the rest.
class ValueMap {
public:
    using Entry = std::pair<std::string, Value>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    ValueMap();
    ValueMap(std::initializer_list<Entry> entries);
    // Takes the entries over whole; a repeated key keeps its first place and the last value.
    explicit ValueMap(std::vector<Entry>&& entries);
    ValueMap(const ValueMap& other);
    ValueMap(ValueMap&&) noexcept;
    ValueMap& operator=(const ValueMap& other);
    ValueMap& operator=(ValueMap&&) noexcept;
    ~ValueMap();

    std::size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // The value under key, or an absent value.
    const Value& get(std::string_view key) const;
    // The value under key, inserted as absent at the end when missing.
    Value& operator[](std::string_view key);
    void set(std::string key, Value value);
    bool erase(std::string_view key);
    void clear();
    void reserve(std::size_t n) { m_Entries.reserve(n); }

    iterator begin() { return m_Entries.begin(); }
    iterator end() { return m_Entries.end(); }
    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }
    const std::vector<Entry>& entries() const { return m_Entries; }

    friend bool operator==(const ValueMap& a, const ValueMap& b) { return a.m_Entries == b.m_Entries; }

private:
    std::ptrdiff_t indexOf(std::string_view key) const;
    void rebuildIndex() const;
    void append(std::string key, Value value);

    std::vector<Entry> m_Entries;
    // Hash index of positions, built on the first lookup in a larger map (small maps are searched
    // in order) and kept in step by set and erase.
    struct Index;
    mutable std::unique_ptr<Index> m_Index;
};

}  // namespace engine
