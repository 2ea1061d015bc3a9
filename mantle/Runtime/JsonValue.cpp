/*
 * Keeps a string-keyed dictionary as a vector of entries in insertion order and gives the JSON
 * tree its deep equality. Lookups go through IndexOf, which scans the entries while they are few
 * and asks a hash index beyond kIndexFrom. That index views the keys in place and stores
 * positions, so an operation that moves or renumbers entries has to run Reindex before the next
 * lookup.
 */
#include "mantle/Runtime/JsonValue.h"

#include "mantle/Runtime/Comparator.h"
#include "mantle/Static/MiniJson.h"

namespace Larkspan::Mantle {

namespace {

const JsonValue& NoneValue() {
    static const JsonValue s_None;
    return s_None;
}

}  // namespace

// Kinds must match first, so an Int 1 and a Double 1.0 are unequal. Arrays compare element by
// element in order, boxed values by the address they hold.
bool operator==(const JsonValue& a, const JsonValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case JsonValue::Kind::None: return true;
        case JsonValue::Kind::Bool: return a.AsBool() == b.AsBool();
        case JsonValue::Kind::Int: return a.AsInt() == b.AsInt();
        case JsonValue::Kind::Double: return a.AsDouble() == b.AsDouble();
        case JsonValue::Kind::String: return a.AsString() == b.AsString();
        case JsonValue::Kind::Array: return *a.AsArray() == *b.AsArray();
        case JsonValue::Kind::Boxed: return a.AsBoxed().get() == b.AsBoxed().get();
        case JsonValue::Kind::Object: {
            const JsonObject& x = *a.AsObject();
            const JsonObject& y = *b.AsObject();
            // With equal counts and unique keys, finding each member of x in y is enough; no
            // second pass from y is needed.
            if (x.Count() != y.Count()) return false;
            bool same = true;
            x.Each([&](const std::string& k, const JsonValue& v) {
                const JsonValue* other = y.Find(k);
                if (other == nullptr || !(*other == v)) same = false;
            });
            return same;
        }
    }
    return false;
}

const JsonValue& JsonObject::operator[](std::string_view key) const {
    const JsonValue* v = Find(key);
    return v ? *v : NoneValue();
}

JsonMap::JsonMap(std::initializer_list<std::pair<std::string, JsonValue>> members) {
    // Set lets a key listed twice keep its first place and take its last value.
    for (const auto& [k, v] : members) Set(k, v);
}

JsonMap::JsonMap(const JsonMap& other) : JsonObject(other), m_Entries(other.m_Entries) { Reindex(); }

JsonMap& JsonMap::operator=(const JsonMap& other) {
    if (this != &other) {
        m_Entries = other.m_Entries;
        Reindex();
    }
    return *this;
}

long JsonMap::IndexOf(std::string_view key) const {
    if (Indexed()) {
        auto it = m_Index->find(key);
        return it == m_Index->end() ? -1 : static_cast<long>(it->second);
    }
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        if (detail::SameText(m_Entries[i].first, key)) return static_cast<long>(i);
    }
    return -1;
}

// At 12 members the index is dropped, at 13 it is built. Of equal keys emplace keeps the first,
// the one the linear scan would find.
void JsonMap::Reindex() {
    if (m_Entries.size() <= kIndexFrom) {
        m_Index.reset();
        return;
    }
    if (m_Index == nullptr) m_Index = std::make_unique<std::unordered_map<std::string_view, std::size_t>>();
    m_Index->clear();
    m_Index->reserve(m_Entries.size() * 2);
    for (std::size_t i = 0; i < m_Entries.size(); ++i) m_Index->emplace(m_Entries[i].first, i);
}

const JsonValue* JsonMap::Find(std::string_view key) const {
    long i = IndexOf(key);
    return i < 0 ? nullptr : &m_Entries[static_cast<std::size_t>(i)].second;
}

void JsonMap::Set(std::string key, JsonValue value) {
    long i = IndexOf(key);
    if (i >= 0) {
        m_Entries[static_cast<std::size_t>(i)].second = std::move(value);
        return;
    }
    Append(std::move(key), std::move(value));
}

bool JsonMap::Add(std::string key, JsonValue value) {
    if (IndexOf(key) >= 0) return false;
    Append(std::move(key), std::move(value));
    return true;
}

void JsonMap::Append(std::string&& key, JsonValue&& value) {
    const void* before = m_Entries.data();
    m_Entries.emplace_back(std::move(key), std::move(value));
    // The index views the stored keys; a reallocation moves them, so it is rebuilt then.
    if (m_Entries.size() > kIndexFrom) {
        // The 13th member finds no index and gets one built over all entries; later ones add just
        // themselves while the storage stays put.
        if (!Indexed() || m_Entries.data() != before) Reindex();
        else m_Index->emplace(m_Entries.back().first, m_Entries.size() - 1);
    }
}

bool JsonMap::Remove(std::string_view key) {
    long i = IndexOf(key);
    if (i < 0) return false;
    m_Entries.erase(m_Entries.begin() + i);
    // Erasing shifted the later entries down, which changed both their positions and the addresses
    // the index views.
    Reindex();
    return true;
}

void JsonMap::Reserve(std::size_t members) {
    const void* before = m_Entries.data();
    m_Entries.reserve(members);
    if (m_Entries.data() != before && Indexed()) Reindex();
}

// The Builder's bit only hints at an earlier key: "ab" and "ac" both give (2 * 31 + 97) & 63 = 31,
// so the second goes through Set and its search. An unseen bit proves a key new only if the map
// was empty when the Builder was made.
void JsonMap::Builder::SetSlow(bool maybeThere, std::string&& key, JsonValue&& value) {
    if (maybeThere || m_Map.Indexed()) m_Map.Set(std::move(key), std::move(value));
    else m_Map.Append(std::move(key), std::move(value));
}

void JsonMap::Clear() {
    m_Entries.clear();
    m_Index.reset();
}

void JsonMap::ForEach(void* ctx, Visitor visit) const {
    for (const auto& [k, v] : m_Entries) visit(ctx, k, v);
}

JsonObjectPtr MakeJsonObject(std::initializer_list<std::pair<std::string, JsonValue>> members) {
    return std::make_shared<JsonMap>(members);
}

JsonArrayPtr MakeJsonArray(std::initializer_list<JsonValue> elements) {
    return std::make_shared<JsonArray>(elements);
}

}  // namespace Larkspan::Mantle
