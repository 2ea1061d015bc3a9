#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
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
    Value(std::nullptr_t) : m_Data(Null{}) {}
    Value(bool v) : m_Data(v) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Value(T v) : m_Data(static_cast<std::int64_t>(v)) {}
    Value(double v) : m_Data(v) {}
    Value(float v) : m_Data(static_cast<double>(v)) {}
    Value(std::string v) : m_Data(std::move(v)) {}
    Value(std::string_view v) : m_Data(std::string(v)) {}
    Value(const char* v) : m_Data(std::string(v)) {}
    Value(ValueList v);
    Value(ValueMap v);

    static Value null() { return Value(nullptr); }
    static Value list(std::initializer_list<Value> items = {});
    // A map from key-value pairs, in the order given (a repeated key keeps its first place and the
    // last value).
    static Value map(std::initializer_list<std::pair<std::string, Value>> entries = {});

    Value(const Value& other);
    Value(Value&&) noexcept = default;
    Value& operator=(const Value& other);
    Value& operator=(Value&&) noexcept = default;
    ~Value();

    ValueKind kind() const { return static_cast<ValueKind>(m_Data.index()); }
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
    const bool* ifBool() const { return std::get_if<bool>(&m_Data); }
    const std::int64_t* ifInt() const { return std::get_if<std::int64_t>(&m_Data); }
    const double* ifDouble() const { return std::get_if<double>(&m_Data); }
    const std::string* ifText() const { return std::get_if<std::string>(&m_Data); }
    const ValueList* ifList() const;
    ValueList* ifList();
    const ValueMap* ifMap() const;
    ValueMap* ifMap();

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
    struct Null {};
    template <class T>
    struct Box {
        std::unique_ptr<T> ptr;
    };
    std::variant<std::monostate, Null, bool, std::int64_t, double, std::string, Box<ValueList>, Box<ValueMap>>
        m_Data;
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

    std::vector<Entry> m_Entries;
    // Hash index, built only for larger maps (small maps are searched in order).
    struct Index;
    mutable std::unique_ptr<Index> m_Index;
};

}  // namespace engine
