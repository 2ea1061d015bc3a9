#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/BlockPool.h"
#include "mantle/Types/Type.h"

namespace Larkspan::Mantle {

class JsonObject;
class JsonArray;
using JsonObjectPtr = std::shared_ptr<JsonObject>;
using JsonArrayPtr = std::shared_ptr<JsonArray>;

// One value of the untyped JSON tree: none, a bool, a 64-bit integer, a 64-bit float, a text,
// a string-keyed dictionary, a list, or (for values a caller puts into a dictionary to be
// written) any other described value in a box.
class JsonValue {
public:
    enum class Kind : uint8_t { None, Bool, Int, Double, String, Object, Array, Boxed };

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool b) : m_V(b) {}
    JsonValue(int v) : m_V(int64_t(v)) {}
    JsonValue(unsigned v) : m_V(int64_t(v)) {}
    JsonValue(long v) : m_V(int64_t(v)) {}
    JsonValue(long long v) : m_V(int64_t(v)) {}
    // Unsigned 64-bit values beyond the signed range are not kept (they read back as 0 anyway).
    JsonValue(unsigned long v) : m_V(int64_t(v)) {}
    JsonValue(unsigned long long v) : m_V(int64_t(v)) {}
    JsonValue(double d) : m_V(d) {}
    JsonValue(float f) : m_V(double(f)) {}
    JsonValue(std::string s) : m_V(std::move(s)) {}
    JsonValue(std::string_view s) : m_V(std::string(s)) {}
    JsonValue(const char* s) : m_V(std::string(s)) {}
    JsonValue(JsonObjectPtr o) : m_V(std::move(o)) {
        if (!std::get<JsonObjectPtr>(m_V)) m_V = std::monostate{};
    }
    JsonValue(JsonArrayPtr a) : m_V(std::move(a)) {
        if (!std::get<JsonArrayPtr>(m_V)) m_V = std::monostate{};
    }
    JsonValue(Mantle::Object boxed) : m_V(std::move(boxed)) {
        if (!std::get<Mantle::Object>(m_V)) m_V = std::monostate{};
    }
    // Any other described value (dates, enumerations, records) is boxed.
    template <class T, class = std::enable_if_t<!std::is_convertible_v<T, std::string_view> &&
                                                !std::is_arithmetic_v<std::decay_t<T>> &&
                                                !std::is_same_v<std::decay_t<T>, JsonValue>>>
    static JsonValue From(T value) {
        return JsonValue(Mantle::Object::Box(std::move(value)));
    }

    Kind kind() const { return static_cast<Kind>(m_V.index()); }
    bool IsNone() const { return kind() == Kind::None; }
    bool IsBool() const { return kind() == Kind::Bool; }
    bool IsInt() const { return kind() == Kind::Int; }
    bool IsDouble() const { return kind() == Kind::Double; }
    bool IsString() const { return kind() == Kind::String; }
    bool IsObject() const { return kind() == Kind::Object; }
    bool IsArray() const { return kind() == Kind::Array; }
    bool IsBoxed() const { return kind() == Kind::Boxed; }

    bool AsBool() const { return std::get<bool>(m_V); }
    int64_t AsInt() const { return std::get<int64_t>(m_V); }
    double AsDouble() const { return std::get<double>(m_V); }
    const std::string& AsString() const { return std::get<std::string>(m_V); }
    const JsonObjectPtr& AsObject() const { return std::get<JsonObjectPtr>(m_V); }
    const JsonArrayPtr& AsArray() const { return std::get<JsonArrayPtr>(m_V); }
    const Mantle::Object& AsBoxed() const { return std::get<Mantle::Object>(m_V); }

    // Null when the value is of another kind.
    const bool* GetBool() const { return std::get_if<bool>(&m_V); }
    const int64_t* GetInt() const { return std::get_if<int64_t>(&m_V); }
    const double* GetDouble() const { return std::get_if<double>(&m_V); }
    const std::string* GetString() const { return std::get_if<std::string>(&m_V); }
    JsonObject* GetObject() const {
        auto* p = std::get_if<JsonObjectPtr>(&m_V);
        return p ? p->get() : nullptr;
    }
    JsonArray* GetArray() const {
        auto* p = std::get_if<JsonArrayPtr>(&m_V);
        return p ? p->get() : nullptr;
    }

    // Deep equality of trees (dictionaries compare as sets of members).
    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, JsonObjectPtr, JsonArrayPtr, Mantle::Object> m_V;
};

// A string-keyed dictionary of the tree. The reader makes them through the object factory
// of the JSON facade, so callers can hand in pooled or otherwise special dictionaries.
class JsonObject {
public:
    using Visitor = void (*)(void* ctx, const std::string& key, const JsonValue& value);

    virtual ~JsonObject() = default;
    virtual std::size_t Count() const = 0;
    virtual const JsonValue* Find(std::string_view key) const = 0;
    // Inserts or overwrites.
    virtual void Set(std::string key, JsonValue value) = 0;
    // Inserts only; a present key is left as it is and the answer is false.
    virtual bool Add(std::string key, JsonValue value) = 0;
    virtual bool Remove(std::string_view key) = 0;
    virtual void Clear() = 0;
    // Members in the dictionary's own enumeration order.
    virtual void ForEach(void* ctx, Visitor visit) const = 0;

    bool ContainsKey(std::string_view key) const { return Find(key) != nullptr; }
    // The member, or none when missing (as the core map answers a missing key).
    const JsonValue& operator[](std::string_view key) const;
    template <class F>
    void Each(F&& f) const {
        ForEach(&f, [](void* ctx, const std::string& k, const JsonValue& v) { (*static_cast<F*>(ctx))(k, v); });
    }
};

// The default dictionary: members in insertion order, with a hash index once it grows.
class JsonMap final : public JsonObject {
public:
    explicit JsonMap(std::size_t capacity = 16) { m_Entries.reserve(capacity < 64 ? capacity : 64); }
    JsonMap(std::initializer_list<std::pair<std::string, JsonValue>> members);
    // The index views the keys it was built over: a copy builds its own. A move keeps the
    // entries' storage, and so the index.
    JsonMap(const JsonMap& other);
    JsonMap& operator=(const JsonMap& other);
    JsonMap(JsonMap&&) noexcept = default;
    JsonMap& operator=(JsonMap&&) noexcept = default;

    std::size_t Count() const override { return m_Entries.size(); }
    const JsonValue* Find(std::string_view key) const override;
    void Set(std::string key, JsonValue value) override;
    bool Add(std::string key, JsonValue value) override;
    bool Remove(std::string_view key) override;
    void Clear() override;
    void ForEach(void* ctx, Visitor visit) const override;

    using Member = std::pair<std::string, JsonValue>;
    using EntryList = std::vector<Member, engine::PoolAllocator<Member>>;
    const EntryList& Entries() const { return m_Entries; }
    // Room for this many members in all.
    void Reserve(std::size_t members);

    // Fills a dictionary with Set's results, searching for an earlier member only when one
    // shares the new key's length and first byte; the reader fills new dictionaries this way.
    class Builder {
    public:
        explicit Builder(JsonMap& map) : m_Map(map) {}
        void Set(std::string&& key, JsonValue&& value) {
            const std::size_t first = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
            const uint64_t bit = uint64_t{1} << ((key.size() * 31 + first) & 63);
            const bool maybeThere = (m_Seen & bit) != 0;
            m_Seen |= bit;
            auto& entries = m_Map.m_Entries;
            // A new key of a small dictionary with room: appended in place.
            if (!maybeThere && entries.size() < kIndexFrom && entries.size() < entries.capacity())
                entries.emplace_back(std::move(key), std::move(value));
            else
                SetSlow(maybeThere, std::move(key), std::move(value));
        }

    private:
        void SetSlow(bool maybeThere, std::string&& key, JsonValue&& value);
        JsonMap& m_Map;
        uint64_t m_Seen = 0;
    };

private:
    // Dictionaries of up to this many members are searched in order; beyond, by a hash index.
    static constexpr std::size_t kIndexFrom = 12;

    long IndexOf(std::string_view key) const;
    void Append(std::string&& key, JsonValue&& value);
    void Reindex();

    EntryList m_Entries;
    bool Indexed() const { return m_Index != nullptr && !m_Index->empty(); }

    // Small dictionaries are searched in order; larger ones keep an index by key. Held apart,
    // so the many small dictionaries of a parsed tree stay small.
    std::unique_ptr<std::unordered_map<std::string_view, std::size_t>> m_Index;
};

// A list of the tree.
class JsonArray : public std::vector<JsonValue, engine::PoolAllocator<JsonValue>> {
public:
    using std::vector<JsonValue, engine::PoolAllocator<JsonValue>>::vector;
    JsonArray() = default;
};

// The tree's types describe themselves (the "object" type is JsonValue).
template <>
struct TypeDescriber<JsonValue> {
    static const Type* Describe();
};
template <>
struct TypeDescriber<JsonObjectPtr> {
    static const Type* Describe();
};
template <>
struct TypeDescriber<JsonArrayPtr> {
    static const Type* Describe();
};

JsonObjectPtr MakeJsonObject(std::initializer_list<std::pair<std::string, JsonValue>> members);
JsonArrayPtr MakeJsonArray(std::initializer_list<JsonValue> elements);

}  // namespace Larkspan::Mantle
