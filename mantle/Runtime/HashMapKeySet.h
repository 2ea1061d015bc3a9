/*
 * Offers set operations and iteration over the keys of a map held by raw pointer, so the map must
 * outlive its views and their iterators. Membership goes straight to the map's lookup, and a key
 * walk opens an enumerator on the map. Writes first pass a flag that starts out read-only, then
 * change the map itself, giving new keys a default value. Comparisons pick their path from what
 * the other range offers: a count or a shared comparator allows early answers, otherwise a pass
 * over the other range looks its elements up in the map.
 */
#pragma once

// The keys of a HashMap as a set: membership, set algebra and comparisons with any range of
// keys. Holds no keys of its own. Included by HashMap.h.

#include <algorithm>
#include <ranges>
#include <span>

namespace Larkspan::Mantle {

namespace detail {

template <class R, class K>
bool RangeContains(const R& range, const K& key) {
    // The range's own membership test goes first, so its own rules of equality apply. Only a range
    // with no such test is scanned with ==, which costs a pass over it for each key asked about.
    if constexpr (requires { range.Contains(key); }) {
        return range.Contains(key);
    } else if constexpr (requires { range.contains(key); }) {
        return range.contains(key);
    } else if constexpr (requires { range.find(key) != range.end(); }) {
        return range.find(key) != range.end();
    } else {
        return std::find(std::begin(range), std::end(range), key) != std::end(range);
    }
}

template <class R>
int64_t RangeCount(const R& range) {
    // Count() is tried first because a KeySet has it but no size().
    if constexpr (requires { range.Count(); }) return range.Count();
    else return static_cast<int64_t>(std::ranges::size(range));
}

// A counted collection knows its size and can answer membership itself.
template <class R>
concept Counted = std::ranges::sized_range<const R> || requires(const R& r) { r.Count(); };

}  // namespace detail

template <class K, class V>
class HashMap<K, V>::KeySet : public IUseComparator<K> {
public:
    static constexpr const char* READ_ONLY_MSG = "KeySet is read only.";

    // The iterator of a view: it opens the map's walk at its first step, not when made.
    class KeySetIterator {
    public:
        using value_type = K;
        using difference_type = std::ptrdiff_t;

        // Holds the view's map, not the view, so an iterator may outlive a temporary view.
        explicit KeySetIterator(const KeySet* view) : m_Map(view->m_Parent) {}
        // The state is copied, not reset, but the moved-from enumerator loses its map. A source
        // that was mid-walk therefore ends at its next step, and destroying it touches nothing.
        KeySetIterator(KeySetIterator&&) noexcept = default;
        KeySetIterator& operator=(KeySetIterator&&) noexcept = default;
        ~KeySetIterator() { Dispose(); }

        bool MoveNext() {
            try {
                if (m_State == State::NotStarted) {
                    // Finished is set before the walk opens, so if opening throws, the iterator
                    // stays ended and later steps return false. The map's version is taken here
                    // too, so changes made between creating the iterator and its first step do no
                    // harm.
                    m_State = State::Finished;
                    m_Enum = m_Map->GetEnumerator();
                    m_State = State::Walking;
                } else if (m_State == State::Suspended) {
                    m_State = State::Walking;
                } else if (m_State == State::Finished) {
                    return false;
                }
                if (m_Enum.MoveNext()) {
                    // The key is copied, so Current stays readable after the map changes or the
                    // walk closes, where it still gives the last key.
                    m_Current = m_Enum.CurrentKey();
                    m_State = State::Suspended;
                    return true;
                }
                m_State = State::Finished;
                m_Enum.Dispose();
                return false;
            } catch (...) {
                // A step throws when the map was changed during the walk. Closing the walk first
                // makes any later step return false instead of throwing again.
                Dispose();
                throw;
            }
        }
        const K& Current() const { return m_Current; }
        void Dispose() {
            // Only an open walk has anything to close, so a second call, or the destructor after a
            // finished walk, does nothing.
            if (m_State == State::Walking || m_State == State::Suspended) {
                m_State = State::Finished;
                m_Enum.Dispose();
            }
        }
        [[noreturn]] void Reset() { throw NotSupportedException(); }

        // Range-for.
        const K& operator*() const { return m_Current; }
        KeySetIterator& operator++() {
            MoveNext();
            return *this;
        }
        void operator++(int) { MoveNext(); }
        // Only a finished walk equals the end. An iterator that has not stepped yet compares
        // unequal and would yield a default key, which is why begin() steps once before returning.
        bool operator==(std::default_sentinel_t) const { return m_State == State::Finished; }

    private:
        enum class State { NotStarted, Walking, Suspended, Finished };
        State m_State = State::NotStarted;
        K m_Current{};
        HashMap* m_Map;
        Enumerator m_Enum;
    };

    explicit KeySet(HashMap* forMap) : m_Parent(forMap) {}

    int32_t Count() const { return m_Parent->Count(); }
    bool IsReadOnly() const { return m_ReadOnly; }
    bool IsSynchronized() const { return false; }
    const HashMap* SyncRoot() const { return m_Parent; }
    const IComparator<K>* Comparator() const override { return m_Parent->KeyComparator(); }
    const HashMap* Parent() const { return m_Parent; }

    // Unlocks this very view and returns it; no second view is made, so every holder of a
    // reference to it can write from then on.
    KeySet& MakeWriteProxy() {
        m_ReadOnly = false;
        return *this;
    }

    KeySetIterator GetEnumerator() const { return KeySetIterator(this); }
    KeySetIterator begin() const {
        KeySetIterator it(this);
        it.MoveNext();
        return it;
    }
    std::default_sentinel_t end() const { return {}; }

    bool Contains(const K& key) const { return m_Parent->ContainsKey(key); }

    // Copies keys from the highest slot down into array[startIndex...]; what does not fit is
    // left out.
    void CopyTo(std::span<K> array, int32_t startIndex) const {
        if (startIndex < 0) throw std::out_of_range("startIndex");
        KeySetIterator it(this);
        // Room is checked before stepping. With 4 keys, an array of 5 and startIndex 3, two keys
        // are copied; a startIndex at or past the array's size copies nothing and does not throw.
        while (static_cast<size_t>(startIndex) < array.size() && it.MoveNext()) {
            array[static_cast<size_t>(startIndex++)] = it.Current();
        }
    }

    // The collection's add: no result.
    void CollectionAdd(const K& key) {
        CheckWritable();
        m_Parent->Add(key, V{});
    }
    // The set's add: whether the key was added.
    bool Add(const K& item) {
        CheckWritable();
        return m_Parent->Map(item, V{});
    }
    bool Remove(const K& key) {
        CheckWritable();
        return m_Parent->Unmap(key);
    }
    void Clear() {
        CheckWritable();
        m_Parent->Clear();
    }

    template <class R>
    void UnionWith(const R& other) {
        CheckWritable();
        for (const auto& k : other) m_Parent->Add(k, V{});
    }

    template <class R>
    void ExceptWith(const R& other) {
        CheckWritable();
        if (m_Parent->Count() == 0) return;
        // Taking a view's keys from itself leaves nothing, and looping instead would change the
        // map under its own walk.
        if (IsThisView(other)) {
            m_Parent->Clear();
            return;
        }
        for (const auto& k : other) m_Parent->Unmap(k);
    }

    template <class R>
    void IntersectWith(const R& other) {
        CheckWritable();
        if (m_Parent->Count() == 0) return;
        if constexpr (detail::Counted<R>) {
            if (detail::RangeCount(other) == 0) {
                m_Parent->Clear();
                return;
            }
            if (IsThisView(other)) return;
            // Removal goes through the enumerator because it takes over each version change it
            // causes, so the walk can go on. The map's count still includes the removed entries
            // until e is destroyed at the end of this block. Membership here follows the rules of
            // other, not the map's comparator.
            Enumerator e = m_Parent->GetEnumerator();
            while (e.MoveNext()) {
                if (!detail::RangeContains(other, e.CurrentKey())) e.UnmapCurrent();
            }
        } else {
            // A range without a count is read just once, into a set using the map's comparator,
            // and the map's keys are then tested against that set.
            HashMap<K, char> keep = TemporarySet();
            for (const auto& k : other) keep.Map(k, 1);
            Enumerator e = m_Parent->GetEnumerator();
            while (e.MoveNext()) {
                if (!keep.ContainsKey(e.CurrentKey())) e.UnmapCurrent();
            }
        }
    }

    template <class R>
    void SymmetricExceptWith(const R& other) {
        CheckWritable();
        if (IsThisView(other)) {
            m_Parent->Clear();
            return;
        }
        if (m_Parent->Count() == 0) {
            UnionWith(other);
            return;
        }
        // Each distinct key may flip membership only once. With map {1, 2} and other {2, 2, 3},
        // the first 2 is removed, the second is skipped and 3 is added, giving {1, 3}; without
        // this set the second 2 would be put back.
        HashMap<K, char> handled = TemporarySet();
        for (const auto& k : other) {
            if (!handled.Map(k, 1)) continue;  // seen already in this call, or None
            const int32_t i = m_Parent->FindBucket(k, -1);
            if (i >= 0) {
                // The slot just found is used directly, which saves a second search.
                m_Parent->RemoveAt(static_cast<uint32_t>(i));
            } else {
                int32_t slot;
                m_Parent->TryInsert(k, V{}, false, slot);
            }
        }
    }

    // (found, unfound): distinct keys of the map met in `other`, and elements of `other` the
    // map lacks; with scUnfound the walk stops at the first element the map lacks.
    template <class R>
    std::pair<int32_t, int32_t> CountUniqueAndUnfoundKeys(const R& other, bool scUnfound) const {
        if (m_Parent->Count() == 0) {
            // The first element settles it: the 1 means at least one, not a total, even without
            // scUnfound. Callers may only test unfound against zero.
            for ([[maybe_unused]] const auto& k : other) return {0, 1};
            return {0, 0};
        }
        // One flag per slot, since a key is identified by the slot it lies in. With map {1, 2, 3}
        // and other {2, 2, 5, 5}, found is 1 but unfound is 2: repeats are dropped only among the
        // hits.
        std::vector<bool> seen(static_cast<size_t>(m_Parent->SlotCount()), false);
        int32_t found = 0, unfound = 0;
        for (const auto& k : other) {
            const int32_t i = m_Parent->FindBucket(k, -1);
            if (i < 0) {
                ++unfound;
                if (scUnfound) return {found, 1};
                continue;
            }
            if (!seen[static_cast<size_t>(i)]) {
                seen[static_cast<size_t>(i)] = true;
                ++found;
            }
        }
        return {found, unfound};
    }

    template <class R>
    bool IsSubsetOf(const R& other) const {
        if (IsThisView(other)) return true;
        const int32_t count = Count();
        if (count == 0) return true;
        if constexpr (detail::Counted<R>) {
            // An element matches at most one key of the map, so fewer elements than keys cannot
            // cover them all, whatever the comparators.
            if (detail::RangeCount(other) < count) return false;
            if (SharesComparator(other)) return AllOfViewIn(other);
        }
        return CountUniqueAndUnfoundKeys(other, false).first == count;
    }

    template <class R>
    bool IsProperSubsetOf(const R& other) const {
        if (IsThisView(other)) return false;
        const int32_t count = Count();
        if constexpr (detail::Counted<R>) {
            const int64_t theirs = detail::RangeCount(other);
            if (count == 0) return theirs > 0;
            if (count >= theirs) return false;
            if (SharesComparator(other)) return AllOfViewIn(other);
        }
        // The full walk is needed: stopping at the first unknown element could leave found too
        // low.
        auto [found, unfound] = CountUniqueAndUnfoundKeys(other, false);
        return found == count && unfound > 0;
    }

    template <class R>
    bool IsSupersetOf(const R& other) const {
        if (IsThisView(other)) return true;
        if constexpr (detail::Counted<R>) {
            const int64_t theirs = detail::RangeCount(other);
            if (theirs == 0) return true;
            // The size test needs a shared comparator, under which the elements of other are
            // distinct. A list {a, a, b} has 3 elements, yet a map {a, b} with 2 keys is its
            // superset.
            if (SharesComparator(other) && Count() < theirs) return false;
        }
        return AllOfOtherInMap(other);
    }

    template <class R>
    bool IsProperSupersetOf(const R& other) const {
        if (IsThisView(other)) return false;
        const int32_t count = Count();
        if (count == 0) return false;
        if constexpr (detail::Counted<R>) {
            const int64_t theirs = detail::RangeCount(other);
            if (theirs == 0) return true;
            if (SharesComparator(other)) {
                // With distinct elements on both sides, a proper superset must hold strictly more
                // keys; after that, finding each element in the map is enough.
                if (theirs >= count) return false;
                return AllOfOtherInMap(other);
            }
        }
        // One element the map lacks already rules the answer out, so the walk may stop there.
        auto [found, unfound] = CountUniqueAndUnfoundKeys(other, true);
        return found < count && unfound == 0;
    }

    template <class R>
    bool Overlaps(const R& other) const {
        if (Count() == 0) return false;
        if (IsThisView(other)) return true;
        for (const auto& k : other) {
            if (m_Parent->ContainsKey(k)) return true;
        }
        return false;
    }

    template <class R>
    bool SetEquals(const R& other) const {
        if (IsThisView(other)) return true;
        const int32_t count = Count();
        if constexpr (std::is_same_v<R, KeySet>) {
            if (other.m_Parent == m_Parent) return true;
            // Both sides hold distinct keys under one comparator object, so equal counts and
            // one-way containment prove equality.
            if (other.Count() != count || other.Comparator() != Comparator()) return false;
            return AllOfOtherInMap(other);
        } else {
            if constexpr (std::is_base_of_v<IUseComparator<K>, R>) {
                // A key view of a map with another value type, compared otherwise: never equal.
                if (!SharesComparator(other)) return false;
                if (detail::RangeCount(other) != count) return false;
                return AllOfOtherInMap(other);
            }
            // Repeats in other do no harm here: {1, 1, 2} equals a map {1, 2}, with found 2 and
            // unfound 0.
            auto [found, unfound] = CountUniqueAndUnfoundKeys(other, true);
            return found == count && unfound == 0;
        }
    }

private:
    template <class R>
    bool IsThisView(const R& other) const {
        // Compares addresses, so a second view of the same map does not count as this one.
        if constexpr (std::is_same_v<R, KeySet>) return &other == this;
        else return false;
    }

    template <class R>
    bool SharesComparator(const R& other) const {
        if constexpr (std::is_base_of_v<IUseComparator<K>, R>) {
            return m_Parent->KeyComparator()->Equals(other.Comparator());
        } else {
            // A plain range does not tell how it compares keys, so shortcuts relying on distinct
            // elements stay closed to it.
            return false;
        }
    }

    template <class R>
    bool AllOfViewIn(const R& other) const {
        KeySetIterator it(this);
        while (it.MoveNext()) {
            // Asks other by its own rules, so callers first make sure the comparators match.
            if (!detail::RangeContains(other, it.Current())) return false;
        }
        return true;
    }

    template <class R>
    bool AllOfOtherInMap(const R& other) const {
        for (const auto& k : other) {
            if (!m_Parent->ContainsKey(k)) return false;
        }
        // An empty range ends here too, and counts as contained.
        return true;
    }

    HashMap<K, char> TemporarySet() const {
        HashMap<K, char> set;
        // The comparator is set while the set is still empty, so each key is hashed and compared
        // by the map's rules from the start.
        set.KeyComparator(m_Parent->KeyComparator());
        return set;
    }

    void CheckWritable() const {
        if (m_ReadOnly) throw NotSupportedException(READ_ONLY_MSG);
    }

    bool m_ReadOnly = true;
    HashMap* m_Parent;
};

}  // namespace Larkspan::Mantle
