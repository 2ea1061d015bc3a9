#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "mantle/Runtime/Comparator.h"
#include "mantle/Types/Type.h"

namespace Larkspan::Mantle {

// The default comparator's hash and equality as the live set's, for element types that have
// no standard hash of their own (engine objects, boxed objects).
template <class T>
struct RulesHash {
    std::size_t operator()(const T& v) const { return static_cast<uint32_t>(Comparator<T>::Rules::Hash(v)); }
};
template <class T>
struct RulesEqual {
    bool operator()(const T& a, const T& b) const { return Comparator<T>::Rules::Equal(a, b); }
};

// A set that can be a serialised field: a live hash set answers every question, and the
// stored array (the form the engine writes) is rewritten from it just before serialising,
// only when the set changed since the two were last in step; after the engine has read the
// array, the live set is rebuilt from it.
template <class T, class Hash = std::hash<T>, class Eq = std::equal_to<T>>
class SerialSet {
public:
    using Set = std::unordered_set<T, Hash, Eq>;

    SerialSet() = default;
    template <class Range>
    explicit SerialSet(const Range& items) {
        for (const auto& item : items) m_Set.insert(item);
        m_Dirty = !m_Set.empty() || std::begin(items) != std::end(items);
    }
    SerialSet(std::initializer_list<T> items) : SerialSet(std::vector<T>(items)) {}
    virtual ~SerialSet() = default;

    int32_t Count() const { return static_cast<int32_t>(m_Set.size()); }
    bool IsReadOnly() const { return false; }
    bool Add(const T& item) {
        const bool added = m_Set.insert(item).second;
        m_Dirty |= added;
        return added;
    }
    bool Remove(const T& item) {
        const bool removed = m_Set.erase(item) == 1;
        m_Dirty |= removed;
        return removed;
    }
    void Clear() {
        m_Dirty |= !m_Set.empty();
        m_Set.clear();
    }
    bool Contains(const T& item) const { return m_Set.count(item) == 1; }
    auto begin() const { return m_Set.begin(); }
    auto end() const { return m_Set.end(); }
    const Set& Live() const { return m_Set; }
    const std::vector<T>& StoredItems() const { return m_Items; }
    std::vector<T>& StoredItems() { return m_Items; }
    bool IsDirty() const { return m_Dirty; }

    template <class Range>
    void UnionWith(const Range& other) {
        for (const auto& item : other) Add(item);
    }
    template <class Range>
    void IntersectWith(const Range& other) {
        const Set keep = MakeSet(other);
        for (auto it = m_Set.begin(); it != m_Set.end();) {
            if (keep.count(*it) == 0) {
                it = m_Set.erase(it);
                m_Dirty = true;
            } else {
                ++it;
            }
        }
    }
    template <class Range>
    void ExceptWith(const Range& other) {
        for (const auto& item : other) Remove(item);
    }
    template <class Range>
    void SymmetricExceptWith(const Range& other) {
        for (const auto& item : MakeSet(other)) {
            if (!Remove(item)) Add(item);
        }
    }
    template <class Range>
    bool IsSubsetOf(const Range& other) const {
        const Set o = MakeSet(other);
        for (const auto& item : m_Set) {
            if (o.count(item) == 0) return false;
        }
        return true;
    }
    template <class Range>
    bool IsSupersetOf(const Range& other) const {
        for (const auto& item : other) {
            if (!Contains(item)) return false;
        }
        return true;
    }
    template <class Range>
    bool IsProperSubsetOf(const Range& other) const {
        return IsSubsetOf(other) && MakeSet(other).size() > m_Set.size();
    }
    template <class Range>
    bool IsProperSupersetOf(const Range& other) const {
        return IsSupersetOf(other) && MakeSet(other).size() < m_Set.size();
    }
    template <class Range>
    bool Overlaps(const Range& other) const {
        for (const auto& item : other) {
            if (Contains(item)) return true;
        }
        return false;
    }
    template <class Range>
    bool SetEquals(const Range& other) const {
        const Set o = MakeSet(other);
        return o.size() == m_Set.size() && IsSupersetOf(o);
    }

    // Both forms in step from the stored array: repeats collapse, unwritten live changes are
    // dropped.
    void TrimSerialList() {
        Rebuild();
        m_Items.assign(m_Set.begin(), m_Set.end());
        m_Dirty = false;
    }

    // The engine's serialisation callbacks.
    void OnBeforeSerialize() {
        if (!m_Dirty) return;  // the stored array may still hold repeats read earlier
        m_Items.assign(m_Set.begin(), m_Set.end());
        m_Dirty = false;
    }
    void OnAfterDeserialize() {
        Rebuild();
        m_Dirty = false;
    }

private:
    template <class Range>
    static Set MakeSet(const Range& r) {
        return Set(std::begin(r), std::end(r));
    }
    void Rebuild() {
        m_Set.clear();
        m_Set.insert(m_Items.begin(), m_Items.end());
    }

    std::vector<T> m_Items;
    Set m_Set;
    bool m_Dirty = false;
};

enum class GreyListType : int32_t { NoFilter = 0, Blacklist = 1, Whitelist = 2 };

// A serialisable set that filters: an allow-list, a deny-list, or no filter at all.
template <class T, class Hash = std::hash<T>, class Eq = std::equal_to<T>>
class GreyList : public SerialSet<T, Hash, Eq> {
public:
    GreyList() = default;
    template <class Range>
    GreyList(GreyListType type, const Range& items) : SerialSet<T, Hash, Eq>(items), m_Type(type) {}
    GreyList(GreyListType type, std::initializer_list<T> items) : SerialSet<T, Hash, Eq>(items), m_Type(type) {}

    GreyListType Type() const { return m_Type; }
    void Type(GreyListType type) { m_Type = type; }

    bool Accepts(const T& item) const {
        if (m_Type == GreyListType::NoFilter) return true;
        return this->Contains(item) != (m_Type != GreyListType::Whitelist);
    }
    bool Rejects(const T& item) const {
        if (m_Type == GreyListType::NoFilter) return false;
        return this->Contains(item) != (m_Type != GreyListType::Blacklist);
    }
    void FlipType() {
        if (m_Type == GreyListType::Blacklist) m_Type = GreyListType::Whitelist;
        else if (m_Type == GreyListType::Whitelist) m_Type = GreyListType::Blacklist;
    }

private:
    GreyListType m_Type = GreyListType::NoFilter;
};

class Int32Set : public SerialSet<int32_t> {
public:
    using SerialSet<int32_t>::SerialSet;
};

class StringSet : public SerialSet<std::string> {
public:
    using SerialSet<std::string>::SerialSet;
};

class StringGreyList : public GreyList<std::string> {
public:
    using GreyList<std::string>::GreyList;
};

// Engine objects of any kind (assets or scene objects), held by handle. A handle's hash is its
// object's instance id, which the handle keeps after the object is destroyed, so a destroyed
// entry can still be found and removed.
using ObjectHandle = engine::Handle<engine::Object>;
using SceneObjectHandle = engine::Handle<engine::SceneObject>;

class ObjectSet : public SerialSet<ObjectHandle, RulesHash<ObjectHandle>, RulesEqual<ObjectHandle>> {
public:
    using SerialSet<ObjectHandle, RulesHash<ObjectHandle>, RulesEqual<ObjectHandle>>::SerialSet;
};

class SceneObjectSet
    : public SerialSet<SceneObjectHandle, RulesHash<SceneObjectHandle>, RulesEqual<SceneObjectHandle>> {
public:
    using SerialSet<SceneObjectHandle, RulesHash<SceneObjectHandle>, RulesEqual<SceneObjectHandle>>::SerialSet;
};

class ObjectGreyList : public GreyList<ObjectHandle, RulesHash<ObjectHandle>, RulesEqual<ObjectHandle>> {
public:
    using GreyList<ObjectHandle, RulesHash<ObjectHandle>, RulesEqual<ObjectHandle>>::GreyList;
};

// Any boxed object, by the boxed-object comparator's rules. Not a serialised field: the
// engine's serialiser cannot write arbitrary boxes.
class BoxedGreyList : public GreyList<Object, RulesHash<Object>, RulesEqual<Object>> {
public:
    using GreyList<Object, RulesHash<Object>, RulesEqual<Object>>::GreyList;
};

}  // namespace Larkspan::Mantle
