/*
 * Turns keys into slot indexes and acts on those slots. Lookups and single removals ask
 * FindBucket, where a negative index means the key is absent, while inserts go through TryInsert.
 * The map algebra walks one map's slot array from the top down, skips empty slots and stops once
 * it has met as many entries as that map holds. FindBucket also leaves its result in
 * m_CachedLookup, which Remove depends on, so even a lookup changes the map object. Changes to the
 * entries move m_Version, by which open walks notice them and some set operations count them.
 */
#pragma once

// The public operations of HashMap: construction, lookups, the insert and remove families,
// bulk removals and the map algebra. Included by HashMap.h.

namespace Larkspan::Mantle {

// Pairs keys with values by position, under the default parameters. MapAll does not overwrite, so
// the first of two equal keys keeps its value.
template <class K, class V>
template <class KeyRange, class ValueRange>
HashMap<K, V>::HashMap(const KeyRange& keys, const ValueRange& values) : HashMap(HashMapParams{}) {
    MapAll(keys, &values);
}

template <class K, class V>
HashMap<K, V>::HashMap(const HashMap& other) : HashMap(HashMapParams{}) {
    // The copy hashes like its source: Union reuses the source's stored hashes, which are
    // only valid under the source's key comparator.
    m_KeyComparator = other.m_KeyComparator;
    m_DefaultKeys = other.m_DefaultKeys;
    // Makes room for all the entries at once, so Union need not grow the table step by step.
    EnsureCapacity(other.m_Count);
    Union(other, false);
}

template <class K, class V>
HashMap<K, V>::HashMap(HashMap&& other) noexcept
    : m_Params(other.m_Params),
      m_KeyComparator(other.m_KeyComparator),
      m_ValueComparator(other.m_ValueComparator),
      m_Slots(std::move(other.m_Slots)),
      m_Hashes(std::move(other.m_Hashes)),
      m_Tags(std::move(other.m_Tags)),
      m_Size(other.m_Size),
      m_ModN(other.m_ModN),
      m_ModJ(other.m_ModJ),
      m_Count(other.m_Count),
      m_LoadLimit(other.m_LoadLimit),
      m_LongestChain(other.m_LongestChain),
      m_Version(other.m_Version),
      m_CachedLookup(other.m_CachedLookup),
      m_Recount(other.m_Recount),
      m_DefaultKeys(other.m_DefaultKeys) {
    // The source stays a working (empty, default) map.
    other.m_Params = HashMapParams::Default;
    // The vectors were just moved away, so the source needs slots of its own before it can be used
    // again. The default size of 17 gives a load limit of 0.72 * 17 + 0.5 = 12.74, cut to 12.
    other.AllocateSlots(static_cast<uint32_t>(HashMapParams::Default.StoredSize));
    other.m_Count = 0;
    other.m_LoadLimit = other.m_Params.CalcLoadLimit();
    other.m_LongestChain = 0;
    other.m_CachedLookup = INT32_MIN;
    ++other.m_Version;
    ++other.m_Recount;
}

template <class K, class V>
HashMap<K, V>& HashMap<K, V>::operator=(const HashMap& other) {
    if (this != &other) {
        // The copy is built aside first. If that throws, this map still has its old entries.
        HashMap copy(other);
        *this = std::move(copy);
    }
    return *this;
}

template <class K, class V>
HashMap<K, V>& HashMap<K, V>::operator=(HashMap&& other) noexcept {
    if (this != &other) {
        // Both counters go on from this map's own numbers. The source's could happen to equal the
        // number that a walk open on this map remembers.
        const uint32_t version = m_Version + 1, recount = m_Recount + 1;
        m_Params = other.m_Params;
        m_KeyComparator = other.m_KeyComparator;
        m_ValueComparator = other.m_ValueComparator;
        m_Slots = std::move(other.m_Slots);
        m_Hashes = std::move(other.m_Hashes);
        m_Tags = std::move(other.m_Tags);
        m_Size = other.m_Size;
        m_ModN = other.m_ModN;
        m_ModJ = other.m_ModJ;
        m_Count = other.m_Count;
        m_LoadLimit = other.m_LoadLimit;
        m_LongestChain = other.m_LongestChain;
        m_CachedLookup = other.m_CachedLookup;
        m_DefaultKeys = other.m_DefaultKeys;
        // Walks open on this map must notice that its entries were replaced.
        m_Version = version;
        m_Recount = recount;
        other.m_Params = HashMapParams::Default;
        other.AllocateSlots(static_cast<uint32_t>(HashMapParams::Default.StoredSize));
        other.m_Count = 0;
        other.m_LoadLimit = other.m_Params.CalcLoadLimit();
        other.m_LongestChain = 0;
        other.m_CachedLookup = INT32_MIN;
        ++other.m_Version;
        ++other.m_Recount;
    }
    return *this;
}

template <class K, class V>
template <class Dictionary>
    requires requires(const Dictionary& d) { d.begin()->first; d.begin()->second; d.size(); }
// Splits the pairs into two parallel vectors, since the range constructor matches keys and values
// by position. A source with repeated keys, such as a multimap, keeps the first value met for
// each.
HashMap<K, V> HashMap<K, V>::FromDictionary(const Dictionary& dict) {
    std::vector<K> keys;
    std::vector<V> values;
    keys.reserve(dict.size());
    values.reserve(dict.size());
    for (const auto& [k, v] : dict) {
        keys.push_back(k);
        values.push_back(v);
    }
    return HashMap(keys, values);
}

// These parameters carry a grow factor of 1, which makes CalcNextSize hand back the size it was
// given.
template <class K, class V>
HashMap<K, V> HashMap<K, V>::FixedCapacity(int32_t capacity) {
    return HashMap(HashMapParams::FixedCapacity(capacity, HashMapParams::LOADFACTOR_DEFAULT));
}

// Null stands for the default comparator and is replaced before the check, so passing null to a
// filled map that already uses the default is allowed. A different comparator needs an empty map,
// because the stored hashes were made under the old one.
template <class K, class V>
void HashMap<K, V>::KeyComparator(const IComparator<K>* cmp) {
    if (cmp == nullptr) cmp = &Comparator<K>::Default;
    if (cmp != m_KeyComparator && m_Count > 0) {
        throw InvalidOperationException(
            "Changing the key comparator of a non-empty HashMap will result in undefined behavior.");
    }
    m_KeyComparator = cmp;
    m_DefaultKeys = cmp == &Comparator<K>::Default;
    m_CachedLookup = -1;
}

template <class K, class V>
bool HashMap<K, V>::Find(const K& key, V& value) {
    const int32_t i = FindBucket(key, -1);
    if (i < 0) {
        // A miss clears value, so a caller cannot take its earlier content for a result.
        value = V{};
        return false;
    }
    value = m_Slots[static_cast<size_t>(i)].Value;
    return true;
}

// The branch is picked at compile time from V and VCasted. False can mean that the key is absent,
// but also that its value is null, None or of another type; value is then VCasted's default. Plain
// types are not converted: an int32_t map asked for an int64_t gives false even when the key is
// there.
template <class K, class V>
template <class VCasted>
bool HashMap<K, V>::FindAs(const K& key, VCasted& value) {
    value = VCasted{};
    const int32_t i = FindBucket(key, -1);
    if (i < 0) return false;
    const V& stored = m_Slots[static_cast<size_t>(i)].Value;
    if constexpr (std::is_same_v<V, engine::Value>) {
        const VCasted* got = nullptr;
        if constexpr (std::is_same_v<VCasted, bool>) got = stored.ifBool();
        else if constexpr (std::is_same_v<VCasted, int64_t>) got = stored.ifInt();
        else if constexpr (std::is_same_v<VCasted, double>) got = stored.ifDouble();
        else if constexpr (std::is_same_v<VCasted, std::string>) got = stored.ifText();
        else if constexpr (std::is_same_v<VCasted, engine::Value>) got = stored.isNone() ? nullptr : &stored;
        if (got == nullptr) return false;
        value = *got;
        return true;
    } else if constexpr (detail::IsSharedPtr<V>::value && detail::IsSharedPtr<VCasted>::value) {
        value = std::dynamic_pointer_cast<typename detail::IsSharedPtr<VCasted>::Element>(stored);
        return value != nullptr;
    } else if constexpr (std::is_same_v<V, VCasted>) {
        if constexpr (detail::IsReference<V>) {
            if (stored == nullptr) return false;
        }
        value = stored;
        return true;
    } else {
        return false;
    }
}

// Writing through the reference does not move m_Version, so open walks do not notice it. The
// reference is good only while the slots stay where they are.
template <class K, class V>
V& HashMap<K, V>::FindRef(const K& key, bool& found) {
    const int32_t i = FindBucket(key, -1);
    found = i >= 0;
    // A miss hands out the spare slot, so a write through it touches no entry.
    return found ? m_Slots[static_cast<size_t>(i)].Value : m_BadBucket.Value;
}

// Returns a copy, and unlike std::map it inserts nothing when the key is absent.
template <class K, class V>
V HashMap<K, V>::operator[](const K& key) {
    const int32_t i = FindBucket(key, -1);
    return i >= 0 ? m_Slots[static_cast<size_t>(i)].Value : V{};
}

template <class K, class V>
void HashMap<K, V>::Set(const K& key, const V& value) {
    int32_t i;
    TryInsert(key, value, true, i);
}

template <class K, class V>
bool HashMap<K, V>::Map(const K& key, const V& value) {
    int32_t i;
    return TryInsert(key, value, false, i);
}

template <class K, class V>
bool HashMap<K, V>::Map(const K& key, const V& value, bool overwrite) {
    int32_t i;
    return TryInsert(key, value, overwrite, i);
}

// Three outcomes. True: the pair was added and preexisting equals value. False: the key was there
// and keeps its value, so mapping 5 over a stored 3 puts 3 in preexisting. Empty: TryInsert gave
// no slot, and preexisting still equals value.
template <class K, class V>
std::optional<bool> HashMap<K, V>::Map(const K& key, const V& value, V& preexisting) {
    preexisting = value;
    int32_t i;
    if (TryInsert(key, value, false, i)) return true;
    if (i < 0) return std::nullopt;
    preexisting = m_Slots[static_cast<size_t>(i)].Value;
    return false;
}

template <class K, class V>
bool HashMap<K, V>::OverMap(const K& key, const V& value) {
    int32_t i;
    return TryInsert(key, value, true, i);
}

// Replaces the value of a key already present and never adds one. Unlike Union it does not compare
// first, so writing an equal value also counts as a change.
template <class K, class V>
bool HashMap<K, V>::Remap(const K& key, const V& value) {
    const int32_t i = FindBucket(key, -1);
    if (i < 0) return false;
    m_Slots[static_cast<size_t>(i)].Value = value;
    Bump();
    return true;
}

// Returns how many keys were new. When values run out, the remaining keys get V{}: three keys with
// two values leave the third at its default. Surplus values are ignored.
template <class K, class V>
template <class KeyRange, class ValueRange>
int32_t HashMap<K, V>::MapAll(const KeyRange& keys, const ValueRange* values) {
    const auto keyCount = static_cast<int64_t>(std::size(keys));
    // The sum is taken in 64 bits and capped, so a huge range cannot overflow the 32-bit capacity.
    // Repeated or known keys are counted too, so this may reserve more than is needed.
    if (!EnsureCapacity(static_cast<int32_t>(std::min<int64_t>(m_Count + keyCount, INT32_MAX)))) return 0;
    int32_t added = 0;
    auto v = values != nullptr ? std::begin(*values) : decltype(std::begin(*values)){};
    const auto vEnd = values != nullptr ? std::end(*values) : decltype(std::end(*values)){};
    for (const auto& key : keys) {
        int32_t i;
        if (values != nullptr && v != vEnd) {
            if (TryInsert(key, *v, false, i)) ++added;
            // Advances even when the key was already present; otherwise later keys would get their
            // neighbours' values.
            ++v;
        } else if (TryInsert(key, V{}, false, i)) {
            ++added;
        }
    }
    return added;
}

template <class K, class V>
bool HashMap<K, V>::Unmap(const K& key) {
    const int32_t i = FindBucket(key, -1);
    if (i < 0) return false;
    RemoveAt(static_cast<uint32_t>(i));
    return true;
}

template <class K, class V>
bool HashMap<K, V>::Pop(const K& key, V& oldVal) {
    const int32_t i = FindBucket(key, -1);
    if (i < 0) {
        oldVal = V{};
        return false;
    }
    // The value has to be taken out before RemoveAt gives up the slot.
    oldVal = std::move(m_Slots[static_cast<size_t>(i)].Value);
    RemoveAt(static_cast<uint32_t>(i));
    return true;
}

// Without a value comparator the key alone decides: a map holding (a, 1) then also reports (a, 2)
// as contained.
template <class K, class V>
bool HashMap<K, V>::Contains(const std::pair<K, V>& pair) {
    const int32_t i = FindBucket(pair.first, -1);
    if (i < 0) return false;
    return m_ValueComparator == nullptr || ValuesEqual(pair.second, m_Slots[static_cast<size_t>(i)].Value);
}

template <class K, class V>
bool HashMap<K, V>::Remove(const std::pair<K, V>& pair) {
    if (!Contains(pair)) return false;
    // Contains has just left the key's slot in m_CachedLookup. Another lookup between the two
    // calls would make this remove a different entry.
    RemoveAt(static_cast<uint32_t>(m_CachedLookup));
    return true;
}

template <class K, class V>
template <class Pred>
int32_t HashMap<K, V>::UnmapAllKeys(Pred&& where) {
    if (m_Count == 0) return 0;
    const int32_t before = m_Count;
    {
        Enumerator e(this);  // disposed also when the predicate throws
        while (e.MoveNext()) {
            // Removal goes through the enumerator, since changing the map behind its back would
            // upset the open walk.
            if (where(e.CurrentKey())) e.UnmapCurrent();
        }
    }
    return before - m_Count;
}

template <class K, class V>
template <class Pred>
int32_t HashMap<K, V>::UnmapAllValues(Pred&& where) {
    if (m_Count == 0) return 0;
    const int32_t before = m_Count;
    {
        Enumerator e(this);
        while (e.MoveNext()) {
            if (where(e.CurrentValue())) e.UnmapCurrent();
        }
    }
    return before - m_Count;
}

// IsNone of the map's value comparator decides what counts as null, or that of the default
// comparator when none is set.
template <class K, class V>
int32_t HashMap<K, V>::UnmapNulls() {
    const IComparator<V>* cmp = m_ValueComparator != nullptr ? m_ValueComparator : &Comparator<V>::Default;
    return UnmapAllValues([cmp](const V& v) { return cmp->IsNone(v); });
}

// Returns how far m_Version moved, so both added entries and replaced values count. The unsigned
// difference survives a wrap of the counter: from 0xFFFFFFFE, three steps lead to 1, and 1 -
// 0xFFFFFFFE is 3.
template <class K, class V>
int32_t HashMap<K, V>::Union(const HashMap& other, bool overwrite) {
    if (&other == this || other.m_Count == 0) return 0;
    const uint32_t start = m_Version;
    // The other map's stored hashes serve only when both hash keys alike.
    const bool reuse = SameKeyHashing(other);
    int32_t visited = 0;
    for (uint32_t s = other.m_Size; s-- > 0 && visited < other.m_Count;) {
        const uint32_t stored = other.m_Hashes[s];
        // A stored hash of zero marks an empty slot.
        if (stored == 0) continue;
        const Slot& b = other.m_Slots[s];
        ++visited;
        const uint32_t h = reuse ? stored : HashOf(b.Key);
        const int32_t i = FindBucket(b.Key, static_cast<int32_t>(h));
        if (i < 0) {
            PlaceAbsent(h, b.Key, b.Value);
        } else if (overwrite) {
            Slot& mine = m_Slots[static_cast<size_t>(i)];
            // With a value comparator, equal values are left alone and not counted. Without one,
            // every shared key is rewritten.
            if (m_ValueComparator == nullptr || !ValuesEqual(b.Value, mine.Value)) {
                mine.Value = b.Value;
                Bump();
            }
        }
    }
    return static_cast<int32_t>(m_Version - start);
}

// Keys are looked up in the other map, so its comparator decides which ones match. That lookup
// updates its m_CachedLookup, which is why other is not const.
template <class K, class V>
int32_t HashMap<K, V>::Intersect(HashMap& other, bool overwrite) {
    if (&other == this || m_Count == 0) return 0;
    if (other.m_Count == 0) {
        const int32_t had = m_Count;
        ClearNoAlloc();
        return had;
    }
    const uint32_t start = m_Version;
    // Fixed before the walk, because RemoveAt lowers m_Count. With four entries and the first two
    // removed, a bound of m_Count would be 2 after two visits and end the walk with two entries
    // unchecked.
    const int32_t total = m_Count;
    int32_t visited = 0;
    for (uint32_t s = m_Size; s-- > 0 && visited < total;) {
        if (!Full(s)) continue;
        Slot& b = m_Slots[s];
        ++visited;
        const int32_t j = other.FindBucket(b.Key, -1);
        if (j < 0) {
            RemoveAt(s);
        } else if (overwrite) {
            const V& theirs = other.m_Slots[static_cast<size_t>(j)].Value;
            if (m_ValueComparator == nullptr || !ValuesEqual(theirs, b.Value)) {
                b.Value = theirs;
                Bump();
            }
        }
    }
    return static_cast<int32_t>(m_Version - start);
}

template <class K, class V>
int32_t HashMap<K, V>::Except(const HashMap& other) {
    // Self needs its own path: each Unmap would lower the very count that bounds the walk below
    // and stop it halfway.
    if (&other == this) {
        const int32_t had = m_Count;
        ClearNoAlloc();
        return had;
    }
    if (other.m_Count == 0) return 0;
    int32_t removed = 0;
    int32_t visited = 0;
    for (uint32_t s = other.m_Size; s-- > 0 && visited < other.m_Count;) {
        if (!other.Full(s)) continue;
        ++visited;
        if (Unmap(other.m_Slots[s].Key)) ++removed;
    }
    return removed;
}

// Toggles each key of the other map: present ones are removed, absent ones added with the other's
// value. {a, b} with {b, c} becomes {a, c}.
template <class K, class V>
int32_t HashMap<K, V>::SymmetricExcept(const HashMap& other, bool /*overwrite: no effect*/) {
    if (&other == this) {
        const int32_t had = m_Count;
        ClearNoAlloc();
        return had;
    }
    if (other.m_Count == 0) return 0;
    const uint32_t start = m_Version;
    const bool reuse = SameKeyHashing(other);
    int32_t visited = 0;
    for (uint32_t s = other.m_Size; s-- > 0 && visited < other.m_Count;) {
        const uint32_t stored = other.m_Hashes[s];
        if (stored == 0) continue;
        const Slot& b = other.m_Slots[s];
        ++visited;
        const uint32_t h = reuse ? stored : HashOf(b.Key);
        const int32_t i = FindBucket(b.Key, static_cast<int32_t>(h));
        if (i >= 0) RemoveAt(static_cast<uint32_t>(i));
        else PlaceAbsent(h, b.Key, b.Value);
    }
    return static_cast<int32_t>(m_Version - start);
}

}  // namespace Larkspan::Mantle
