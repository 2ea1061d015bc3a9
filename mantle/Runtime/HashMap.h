#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/value/Value.h"
#include "mantle/Abstract/IComparator.h"
#include "mantle/Abstract/IUseComparator.h"
#include "mantle/Runtime/Comparator.h"
#include "mantle/Runtime/HashMapBucket.h"
#include "mantle/Runtime/HashMapParams.h"
#include "mantle/Types/CollectionExceptions.h"
#include "mantle/Types/Type.h"

namespace Larkspan::Mantle {

// The core library's map: open addressing with double hashing over a prime slot count, a
// collision bit per slot so lookups stop early and removals free slots, and a one-entry cache
// of the last slot found. Keys and values are compared only through comparators; a None key
// is never stored. Comparators are shared objects that outlive every map using them.
template <class K, class V>
class HashMap {
public:
    using Bucket = HashMapBucket<K, V>;
    using KeyType = K;
    using ValueType = V;
    class Enumerator;
    class KeySet;
    class ValueCollection;
    class Iterator;

    static constexpr const char* MODIFIED_MSG = "HashMap was modified elsewhere while iterating through it.";

    // Construction: every constructor starts from a complete default map.
    HashMap() : HashMap(HashMapParams{}) {}
    HashMap(HashMapParams parms);  // NOLINT(google-explicit-constructor): a bare capacity converts
    template <class KeyRange, class ValueRange>
    HashMap(const KeyRange& keys, const ValueRange& values);
    // A copy keeps the source's key comparator: its stored hashes are only valid under it.
    HashMap(const HashMap& other);
    HashMap(HashMap&& other) noexcept;
    HashMap& operator=(const HashMap& other);
    HashMap& operator=(HashMap&& other) noexcept;
    ~HashMap() = default;
    // From any map-like range of pairs (std::map, std::unordered_map, ...).
    template <class Dictionary>
        requires requires(const Dictionary& d) { d.begin()->first; d.begin()->second; d.size(); }
    static HashMap FromDictionary(const Dictionary& dict);
    static HashMap FixedCapacity(int32_t capacity);

    // Properties.
    const IComparator<K>* KeyComparator() const { return m_KeyComparator; }
    void KeyComparator(const IComparator<K>* cmp);
    const IComparator<V>* ValueComparator() const { return m_ValueComparator; }
    void ValueComparator(const IComparator<V>* cmp) { m_ValueComparator = cmp; }
    int32_t Count() const { return m_Count; }
    int32_t Capacity() const { return m_LoadLimit; }
    void Capacity(int32_t value) { EnsureCapacity(value); }
    HashMapParams Parameters() const { return m_Params; }
    int32_t Version() const { return static_cast<int32_t>(m_Version); }
    bool IsFixedSize() const { return m_Params.IsFixedSize(); }
    bool IsReadOnly() const { return false; }
    bool IsSynchronized() const { return false; }
    // The slot array's length; read by tests and the views.
    int32_t SlotCount() const { return static_cast<int32_t>(m_Size); }

    // Lookups.
    bool ContainsKey(const K& key) { return FindBucket(key, -1) >= 0; }
    bool ContainsValue(const V& value) const { return FindValue(value) >= 0; }
    bool Find(const K& key, V& value);
    // True and the stored value as VCasted when the key is present and its value is of that
    // type (loose values by their kind, shared objects by their dynamic type; a null value is
    // of no type); otherwise false and VCasted's default.
    template <class VCasted>
    bool FindAs(const K& key, VCasted& value);
    bool TryGetValue(const K& key, V& value) { return Find(key, value); }
    V& FindRef(const K& key, bool& found);
    // The indexer: the default value for a missing or None key; never throws.
    V operator[](const K& key);
    // The indexer's set: inserts or replaces; a None key or a full fixed-size map is ignored.
    void Set(const K& key, const V& value);

    // Insertion and replacement.
    bool Map(const K& key, const V& value);
    bool Map(const K& key, const V& value, bool overwrite);
    std::optional<bool> Map(const K& key, const V& value, V& preexisting);
    bool OverMap(const K& key, const V& value);
    bool Remap(const K& key, const V& value);
    void Add(const K& key, const V& value) { Map(key, value); }
    void Add(const std::pair<K, V>& pair) { Map(pair.first, pair.second); }
    template <class KeyRange, class ValueRange>
    int32_t MapAll(const KeyRange& keys, const ValueRange* values);
    template <class KeyRange, class ValueRange>
    int32_t MapAll(const KeyRange& keys, const ValueRange& values) { return MapAll(keys, &values); }

    // Removal.
    bool Unmap(const K& key);
    bool Pop(const K& key, V& oldVal);
    bool Remove(const K& key) { return Unmap(key); }
    bool Remove(const std::pair<K, V>& pair);
    bool Contains(const std::pair<K, V>& pair);
    template <class Pred>
    int32_t UnmapAllKeys(Pred&& where);
    template <class Pred>
    int32_t UnmapAllValues(Pred&& where);
    int32_t UnmapNulls();
    bool Clear() { return ClearNoAlloc(); }
    bool ClearAlloc();
    bool ClearNoAlloc();

    // Algebra: each returns the number of changes (the rise of the version).
    int32_t Union(const HashMap& other, bool overwrite = false);
    int32_t Intersect(HashMap& other, bool overwrite = false);
    int32_t Except(const HashMap& other);
    int32_t SymmetricExcept(const HashMap& other, bool overwrite = false);

    // Capacity.
    bool EnsureCapacity(int32_t loadLimit);
    void TrimExcess() { ResetCapacity(); }
    void Rehash() { Rehash(static_cast<int32_t>(m_Size)); }

    // Enumeration: from the highest slot down.
    Enumerator GetEnumerator();
    Iterator begin();
    std::default_sentinel_t end() { return {}; }
    KeySet Keys() { return KeySet(this); }
    ValueCollection Values() { return ValueCollection(this); }

    // The pair-collection face: pairs cannot be copied out into an array.
    [[noreturn]] void CopyTo(std::span<std::pair<K, V>> array, int32_t start);

    // The untyped dictionary face: keys and values arrive boxed. An empty object is a missing
    // key or value; a key or value of another type is an invalid cast for the get and the set
    // and is ignored by the rest.
    Object UntypedGet(const Object& key);
    void UntypedSet(const Object& key, const Object& value);
    bool UntypedContains(const Object& key);
    void UntypedAdd(const Object& key, const Object& value);
    void UntypedRemove(const Object& key);
    void UntypedClear() { Clear(); }
    KeySet UntypedKeys() { return Keys(); }
    ValueCollection UntypedValues() { return Values(); }
    // An array of pairs goes to the pair-collection CopyTo; any other array is left alone.
    template <class Array>
    void UntypedCopyTo(Array& array, int32_t start);
    HashMap* SyncRoot() { return this; }

    // Storage operations.
    bool TryInsert(const K& key, const V& value, bool overwrite, int32_t& i);
    // Kept inline in every caller for the default comparator: a search that waits on memory
    // is bounded by how many fit in the processor's window, so a call's frame costs as much
    // as the search's own arithmetic.
    [[gnu::always_inline]] int32_t FindBucket(const K& key, int32_t hash31) {
        return m_DefaultKeys ? Search(DefaultKeys{}, key, hash31) : SearchByComparator(key, hash31);
    }
    int32_t FindValue(const V& value) const;
    int32_t Grow();
    void Rehash(int32_t newSize);
    void ResetCapacity();
    // The parameters' size for a load limit, stored; the next size when rounding leaves that
    // one short of the limit.
    int32_t StoreFittingSize(int32_t loadLimit);

    // Read-only looks at the storage, for tests and diagnostics: a copy of slot i.
    Bucket BucketAt(int32_t i) const {
        const auto s = static_cast<size_t>(i);
        Bucket b;
        b.DirtyHash = m_Hashes[s] | ((m_Tags[s] & SlotTags::COLLIDED) != 0 ? SlotBits::COLLIDED : 0u);
        b.Key = m_Slots[s].Key;
        b.Value = m_Slots[s].Value;
        return b;
    }
    int32_t LongestChain() const { return m_LongestChain; }
    int32_t CachedLookup() const { return m_CachedLookup; }
    int32_t Hash31Of(const K& key) const { return static_cast<int32_t>(HashOf(key)); }

private:
    friend class Enumerator;

    bool IsNoneKey(const K& key) const {
        return m_DefaultKeys ? Comparator<K>::Rules::None(key) : m_KeyComparator->IsNone(key);
    }
    bool KeysEqual(const K& a, const K& b) const {
        return m_DefaultKeys ? Comparator<K>::Rules::Equal(a, b) : m_KeyComparator->Equals(a, b);
    }
    uint32_t HashOf(const K& key) const {
        return Hash31(m_DefaultKeys ? Comparator<K>::Rules::Hash(key) : m_KeyComparator->GetHashCode(key));
    }
    static uint32_t Hash31(int32_t h) {
        const uint32_t h31 = static_cast<uint32_t>(h) & SlotBits::HASHBITS;
        return h31 != 0 ? h31 : SlotBits::ZERO_HASH;
    }
    // The key rules a search is compiled with: the default comparator's own rules, so the
    // usual map makes no virtual call per probe, or the map's comparator.
    struct DefaultKeys {
        static bool None(const K& k) { return Comparator<K>::Rules::None(k); }
        static bool Equal(const K& a, const K& b) { return Comparator<K>::Rules::Equal(a, b); }
        static int32_t Hash(const K& k) { return Comparator<K>::Rules::Hash(k); }
    };
    struct ComparatorKeys {
        const IComparator<K>* Cmp;
        bool None(const K& k) const { return Cmp->IsNone(k); }
        bool Equal(const K& a, const K& b) const { return Cmp->Equals(a, b); }
        int32_t Hash(const K& k) const { return Cmp->GetHashCode(k); }
    };
    template <class KeyRules>
    [[gnu::always_inline]] inline int32_t Search(const KeyRules& keys, const K& key, int32_t hash31);
    [[gnu::noinline]] int32_t SearchByComparator(const K& key, int32_t hash31) {
        return Search(ComparatorKeys{m_KeyComparator}, key, hash31);
    }
    uint32_t JumpOf(uint32_t hash31, const FastMod32& modJ) const {
        return 1u + modJ((hash31 * static_cast<uint32_t>(m_Params.HashPrime)) & Bucket::HASHBITS);
    }
    bool ValuesEqual(const V& a, const V& b) const { return m_ValueComparator->Equals(a, b); }
    bool SameKeyHashing(const HashMap& other) const { return m_KeyComparator == other.m_KeyComparator; }
    // A slot holds the entry only. Its key's hash31 lives in a parallel array, read when entries
    // are placed anew and by the merges, and by a lookup only where equal keys may hash apart
    // (a comparator's rules); so a probe fetches the entry and nothing more, and an entry of two
    // 64-bit words fills a quarter of a cache line exactly.
    struct Slot {
        K Key{};
        V Value{};
    };
    // Whether equal keys always hash alike under the rules: then a lookup that finds the tag's
    // bits matching need not look at the stored hash.
    template <class KeyRules>
    static constexpr bool EqualMeansSameHash =
        std::is_same_v<KeyRules, DefaultKeys> &&
        (std::is_same_v<K, std::string> || std::is_integral_v<K> || std::is_enum_v<K>);
    bool Full(uint32_t i) const { return (m_Tags[i] & SlotTags::HASHBITS) != 0; }
    // Empties slot i: a slot that no placement passed becomes never used again, any other
    // becomes removed.
    void Smear(uint32_t i) {
        Slot& s = m_Slots[i];
        s.Key = K{};
        s.Value = V{};
        m_Hashes[i] = 0;
        m_Tags[i] &= SlotTags::COLLIDED;
    }
    // Places an entry known to be absent along its probe path into the first free slot and
    // returns the number of slots passed; -1 when the array has no free slot (nothing is
    // overwritten then).
    template <class Fill>
    static int32_t PlaceIn(Slot* slots, uint32_t* hashes, uint8_t* tags, uint32_t n, const FastMod32& modN,
                           uint32_t jump, uint32_t hash31, Fill&& fill);
    void AllocateSlots(uint32_t n);
    void RemoveAt(uint32_t s);
    // Adds an entry known to be absent, for the merges: grows a growable map at its load
    // limit, and refuses (false) when a fixed map has no free slot left.
    bool PlaceAbsent(uint32_t hash31, const K& key, const V& value);
    void Bump() { ++m_Version; }
    static std::string KeyText(const K& key);

    HashMapParams m_Params = HashMapParams::Default;
    const IComparator<K>* m_KeyComparator = &Comparator<K>::Default;
    const IComparator<V>* m_ValueComparator = nullptr;
    std::unique_ptr<Slot[]> m_Slots;
    // Each slot's hash31, 0 for a free slot.
    std::unique_ptr<uint32_t[]> m_Hashes;
    // One byte a slot (SlotTags), so walks go over a small array and read a slot only where its
    // hash may match.
    std::unique_ptr<uint8_t[]> m_Tags;
    uint32_t m_Size = 0;
    FastMod32 m_ModN;
    FastMod32 m_ModJ;
    Bucket m_BadBucket;
    int32_t m_Count = 0;
    int32_t m_LoadLimit = 0;
    int32_t m_LongestChain = 0;
    uint32_t m_Version = 0;
    int32_t m_CachedLookup = INT32_MIN;
    // Raised whenever the count is recomputed or reset (rebuilds and clears), so an open
    // enumerator knows its pending removals no longer apply.
    uint32_t m_Recount = 0;
    bool m_DefaultKeys = true;
};

}  // namespace Larkspan::Mantle

#include "mantle/Runtime/HashMapImpl.h"
#include "mantle/Runtime/HashMapEnumerator.h"
#include "mantle/Runtime/HashMapOperations.h"
#include "mantle/Runtime/HashMapKeySet.h"
#include "mantle/Runtime/HashMapValueCollection.h"
#include "mantle/Runtime/HashMapUntyped.h"
