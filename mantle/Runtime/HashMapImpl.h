#pragma once

// Storage and probing of HashMap: lookup, insertion, removal, growth, re-placement, clearing.
// Included by HashMap.h.

#include <algorithm>
#include <concepts>
#include <sstream>

#include "mantle/Objects/MConsole.h"
#include "mantle/Static/Primes.h"
#include "mantle/Types/Exceptions.h"

namespace Larkspan::Mantle {

template <class K, class V>
HashMap<K, V>::HashMap(HashMapParams parms) {
    if (parms.Check()) m_Params = parms;
    AllocateSlots(static_cast<uint32_t>(m_Params.StoredSize));
    m_LoadLimit = m_Params.CalcLoadLimit();
}

template <class K, class V>
void HashMap<K, V>::AllocateSlots(uint32_t n) {
    m_Slots = std::make_unique<Slot[]>(n);
    m_Hashes = std::make_unique<uint32_t[]>(n);
    m_Tags = std::make_unique<uint8_t[]>(n);
    m_Size = n;
    m_ModN = FastMod32(n);
    m_ModJ = FastMod32(n - 1);
}

template <class K, class V>
template <class Fill>
int32_t HashMap<K, V>::PlaceIn(Slot* slots, uint32_t* hashes, uint8_t* tags, uint32_t n, const FastMod32& modN,
                               uint32_t jump, uint32_t hash31, Fill&& fill) {
    uint32_t idx = modN(hash31);
    const uint8_t bits = SlotTags::HashBits(hash31);
    for (uint32_t passed = 0; passed < n; ++passed) {
        uint8_t& tag = tags[idx];
        if ((tag & SlotTags::HASHBITS) == 0) {
            tag = static_cast<uint8_t>((tag & SlotTags::COLLIDED) | bits);
            hashes[idx] = hash31;
            fill(slots[idx]);
            return static_cast<int32_t>(passed);
        }
        tag |= SlotTags::COLLIDED;
        idx += jump;
        if (idx >= n) idx -= n;
    }
    return -1;
}

template <class K, class V>
template <class KeyRules>
int32_t HashMap<K, V>::Search(const KeyRules& keys, const K& key, int32_t hash31) {
    if (m_Count == 0 || keys.None(key)) {
        m_CachedLookup = INT32_MIN;
        return INT32_MIN;
    }
    // No look at the cached slot first: a key lies at one slot only, which the walk reaches
    // as surely, and the look would cost every search a dependent load.
    const uint32_t h = hash31 < 0 ? Hash31(keys.Hash(key)) : static_cast<uint32_t>(hash31);
    const Slot* const slots = m_Slots.get();
    const uint32_t* const hashes = m_Hashes.get();
    const uint8_t* const tags = m_Tags.get();
    const uint8_t bits = SlotTags::HashBits(h);
    const auto holds = [&](uint32_t i) {
        return (tags[i] & SlotTags::HASHBITS) == bits && (EqualMeansSameHash<KeyRules> || hashes[i] == h) &&
               keys.Equal(slots[i].Key, key);
    };
    uint32_t idx = m_ModN(h);
    // Most keys sit in the first slot of their path, so that slot is tried before anything
    // else is worked out, its entry fetched while its tag is read.
    __builtin_prefetch(&slots[idx]);
    if (holds(idx)) {
        m_CachedLookup = static_cast<int32_t>(idx);
        return m_CachedLookup;
    }
    const uint32_t n = m_Size;
    const uint32_t jump = JumpOf(h, m_ModJ);
    const auto budget = static_cast<uint32_t>(m_LongestChain) + 1;
    // Probe k - 1, at idx, did not hold the key.
    for (uint32_t k = 1;; ++k) {
        // A slot that no placement ever passed ends every path through it: never used, or
        // holding a key whose own placement stopped here.
        if ((tags[idx] & SlotTags::COLLIDED) == 0) {
            m_CachedLookup = ~static_cast<int32_t>(idx);
            return -static_cast<int32_t>(k);
        }
        idx += jump;
        if (idx >= n) idx -= n;
        if (k == budget) break;
        if (holds(idx)) {
            m_CachedLookup = static_cast<int32_t>(idx);
            return m_CachedLookup;
        }
    }
    m_CachedLookup = ~static_cast<int32_t>(idx);
    return -(m_LongestChain + 2);
}

template <class K, class V>
bool HashMap<K, V>::TryInsert(const K& key, const V& value, bool overwrite, int32_t& i) {
    if (IsNoneKey(key)) {
        i = -1;
        return false;
    }
    if (m_Count >= m_LoadLimit) {
        // Before the search: a full fixed map refuses even an overwrite of a key it holds.
        const int32_t limit = Grow();
        if (limit <= m_Count) {
            i = -1;
            return false;
        }
    }
    int32_t found = -1;
    if (m_CachedLookup >= 0 && static_cast<uint32_t>(m_CachedLookup) < m_Size) {
        const auto c = static_cast<uint32_t>(m_CachedLookup);
        if (Full(c) && KeysEqual(m_Slots[c].Key, key)) found = m_CachedLookup;
    }
    if (found < 0) {
        const uint32_t h = HashOf(key);
        const uint8_t bits = SlotTags::HashBits(h);
        uint32_t idx = m_ModN(h);
        uint32_t jump = 0;
        const auto L = static_cast<uint32_t>(m_LongestChain);
        const bool tagDecides = m_DefaultKeys && EqualMeansSameHash<DefaultKeys>;
        int64_t firstRemoved = -1;
        bool absent = false;
        uint32_t target = 0;
        for (uint32_t passed = 0;; ++passed) {
            // The tags tell full, removed and never used slots apart; a slot itself is read
            // only where its hash may match.
            uint8_t& tag = m_Tags[idx];
            if ((tag & SlotTags::HASHBITS) != 0) {
                if (!absent) {
                    if ((tag & SlotTags::HASHBITS) == bits && (tagDecides || m_Hashes[idx] == h) &&
                        KeysEqual(m_Slots[idx].Key, key)) {
                        found = static_cast<int32_t>(idx);
                        break;
                    }
                    // No key's path runs past a slot that was never passed over.
                    if ((tag & SlotTags::COLLIDED) == 0) absent = true;
                }
            } else if (tag != 0) {  // removed
                if (firstRemoved < 0) firstRemoved = idx;
                if (absent) {
                    target = static_cast<uint32_t>(firstRemoved);
                    break;
                }
            } else {  // never used
                target = firstRemoved >= 0 ? static_cast<uint32_t>(firstRemoved) : idx;
                break;
            }
            // Beyond the longest chain no stored key can lie.
            if (passed + 1 > L) absent = true;
            if (absent && firstRemoved >= 0) {
                target = static_cast<uint32_t>(firstRemoved);
                break;
            }
            tag |= SlotTags::COLLIDED;
            const uint32_t nowPassed = passed + 1;
            if (nowPassed > static_cast<uint32_t>(m_LongestChain)) m_LongestChain = static_cast<int32_t>(nowPassed);
            if (nowPassed >= m_Size) {
                std::ostringstream msg;
                msg << "HashMap.TryInsert: Too many consecutive collisions! hash31=" << h << ", jumps=" << nowPassed
                    << ", key=" << KeyText(key);
                throw UnanticipatedException(msg.str());
            }
            if (jump == 0) jump = JumpOf(h, m_ModJ);
            idx += jump;
            if (idx >= m_Size) idx -= m_Size;
        }
        if (found < 0) {
            Slot& t = m_Slots[target];
            m_Hashes[target] = h;
            m_Tags[target] = static_cast<uint8_t>((m_Tags[target] & SlotTags::COLLIDED) | bits);
            t.Key = key;
            t.Value = value;
            ++m_Count;
            Bump();
            m_CachedLookup = static_cast<int32_t>(target);
            i = m_CachedLookup;
            return true;
        }
    }
    m_CachedLookup = found;
    i = found;
    if (!overwrite) return false;
    Slot& e = m_Slots[static_cast<size_t>(found)];
    if (m_ValueComparator != nullptr && ValuesEqual(value, e.Value)) return false;
    e.Key = key;
    e.Value = value;
    Bump();
    return true;
}

template <class K, class V>
int32_t HashMap<K, V>::FindValue(const V& value) const {
    const IComparator<V>* cmp = m_ValueComparator != nullptr ? m_ValueComparator : &Comparator<V>::Default;
    int32_t seen = 0;
    for (uint32_t i = 0; i < m_Size && seen < m_Count; ++i) {
        if (!Full(i)) continue;
        ++seen;
        if (cmp->Equals(m_Slots[i].Value, value)) return static_cast<int32_t>(i);
    }
    return -1;
}

template <class K, class V>
void HashMap<K, V>::RemoveAt(uint32_t s) {
    Smear(s);
    --m_Count;
    Bump();
}

template <class K, class V>
int32_t HashMap<K, V>::Grow() {
    if (m_Params.IsFixedSize()) return -1;
    int32_t s = m_Params.CalcNextSize(static_cast<int32_t>(m_Size), Primes::MaxValue);
    s = m_Params.StoreInternalSize(s);
    if (static_cast<uint32_t>(s) > m_Size) Rehash(s);
    return m_LoadLimit;
}

template <class K, class V>
void HashMap<K, V>::Rehash(int32_t newSize) {
    if (newSize < Primes::MinValue) newSize = Primes::MinValue;
    if (m_Params.IsFixedSize() && static_cast<uint32_t>(newSize) != m_Size) {
        std::ostringstream msg;
        msg << "Oh no! A fixed HashMap is trying to change its size! oldSize=" << m_Size << ",newSize=" << newSize;
        MConsole::ErrorOnce(msg.str());
        return;
    }
    const auto n = static_cast<uint32_t>(newSize);
    m_CachedLookup = -1;
    m_LongestChain = 0;
    m_LoadLimit = m_Params.CalcLoadLimit(newSize);
    ++m_Recount;
    std::unique_ptr<Slot[]> oldSlots = std::move(m_Slots);
    std::unique_ptr<uint32_t[]> oldHashes = std::move(m_Hashes);
    const uint32_t oldSize = m_Size;
    AllocateSlots(n);
    if (m_Count == 0) return;
    int32_t placed = 0;
    for (uint32_t i = 0; i < oldSize && placed < m_Count; ++i) {
        const uint32_t h = oldHashes[i];
        if (h == 0) continue;
        Slot& from = oldSlots[i];
        // Stored hashes are reused; keys are never hashed again.
        const auto moveIn = [&](Slot& to) {
            to.Key = std::move(from.Key);
            to.Value = std::move(from.Value);
        };
        const int32_t passed =
            PlaceIn(m_Slots.get(), m_Hashes.get(), m_Tags.get(), n, m_ModN, JumpOf(h, m_ModJ), h, moveIn);
        if (passed > m_LongestChain) m_LongestChain = passed;
        ++placed;
    }
    m_Count = placed;
}

template <class K, class V>
bool HashMap<K, V>::EnsureCapacity(int32_t loadLimit) {
    if (!m_Params.IsFixedSize() && m_LoadLimit < loadLimit) Rehash(StoreFittingSize(loadLimit));
    return m_LoadLimit >= loadLimit;
}

template <class K, class V>
int32_t HashMap<K, V>::StoreFittingSize(int32_t loadLimit) {
    // The needed size's rounding can leave its limit one below the asked one (43 entries give
    // 59 slots holding 42): take the next size then, or the map answers that it has no room.
    int32_t size = m_Params.StoreLoadLimit(loadLimit);
    while (m_Params.CalcLoadLimit(size) < loadLimit && size < Primes::MaxValue)
        size = m_Params.StoreInternalSize(Primes::NextHashableSize(size + 1, m_Params.HashPrime, 0));
    return size;
}

template <class K, class V>
void HashMap<K, V>::ResetCapacity() {
    m_Params.ResetStoredSize();
    const int32_t l = m_Params.CalcLoadLimit();
    if (m_Count > 0) {
        if (m_Count > l) Rehash(StoreFittingSize(m_Count));
        else Rehash(m_Params.MinSize);
        return;
    }
    m_LongestChain = 0;
    m_LoadLimit = l;
    m_CachedLookup = -1;
    ++m_Recount;
    if (m_Size == static_cast<uint32_t>(m_Params.MinSize)) {
        std::fill_n(m_Slots.get(), m_Size, Slot{});
        std::fill_n(m_Hashes.get(), m_Size, 0u);
        std::fill_n(m_Tags.get(), m_Size, uint8_t{0});
    } else {
        AllocateSlots(static_cast<uint32_t>(m_Params.MinSize));
    }
}

template <class K, class V>
bool HashMap<K, V>::ClearNoAlloc() {
    const bool had = m_Count > 0;
    if (had) {
        std::fill_n(m_Slots.get(), m_Size, Slot{});
        std::fill_n(m_Hashes.get(), m_Size, 0u);
    }
    std::fill_n(m_Tags.get(), m_Size, uint8_t{0});  // the removed marks go too
    m_Count = 0;
    m_LongestChain = 0;
    ++m_Recount;
    if (had) Bump();
    return had;
}

template <class K, class V>
bool HashMap<K, V>::ClearAlloc() {
    const bool had = m_Count > 0;
    AllocateSlots(m_Size);
    m_Count = 0;
    m_LongestChain = 0;
    ++m_Recount;
    if (had) Bump();
    return had;
}

template <class K, class V>
bool HashMap<K, V>::PlaceAbsent(uint32_t hash31, const K& key, const V& value) {
    // Merges add without the insertion's search; the map must never be overfilled into a
    // slot array without a free slot, so a growable map grows at its limit first.
    if (m_Count >= m_LoadLimit && !m_Params.IsFixedSize()) Grow();
    const auto copyIn = [&](Slot& to) {
        to.Key = key;
        to.Value = value;
    };
    const int32_t passed =
        PlaceIn(m_Slots.get(), m_Hashes.get(), m_Tags.get(), m_Size, m_ModN, JumpOf(hash31, m_ModJ), hash31, copyIn);
    if (passed < 0) return false;
    if (passed > m_LongestChain) m_LongestChain = passed;
    ++m_Count;
    Bump();
    return true;
}

template <class K, class V>
std::string HashMap<K, V>::KeyText(const K& key) {
    if constexpr (std::is_same_v<K, std::string>) {
        return key;
    } else if constexpr (detail::IsOptionalString<K>::value) {
        return key ? *key : std::string("null");
    } else if constexpr (std::is_enum_v<K>) {
        return detail::EnumValueName(key);
    } else if constexpr (std::is_arithmetic_v<K>) {
        std::ostringstream s;
        s << +key;
        return s.str();
    } else if constexpr (requires(std::ostream& os) { os << key; }) {
        std::ostringstream s;
        s << key;
        return s.str();
    } else {
        return "?";
    }
}

}  // namespace Larkspan::Mantle
