#pragma once

// The walk over a HashMap's entries, from the highest slot down. Included by HashMap.h.

#include <stdexcept>

namespace Larkspan::Mantle {

// Move-only: a copy would carry the same pending removals and apply them twice, so there is
// exactly one owner of a walk, and it applies them once (Dispose, or its destructor).
template <class K, class V>
class HashMap<K, V>::Enumerator {
public:
    Enumerator() = default;
    explicit Enumerator(HashMap* forMap)
        : m_Parent(forMap),
          m_Pos(static_cast<int32_t>(forMap->m_Size)),
          m_Count(forMap->m_Count),
          m_Version(forMap->m_Version),
          m_Recount(forMap->m_Recount),
          m_Size(forMap->m_Size) {}
    Enumerator(const Enumerator&) = delete;
    Enumerator& operator=(const Enumerator&) = delete;
    Enumerator(Enumerator&& other) noexcept { Take(other); }
    Enumerator& operator=(Enumerator&& other) noexcept {
        if (this != &other) {
            Dispose();
            Take(other);
        }
        return *this;
    }
    ~Enumerator() { Dispose(); }

    bool MoveNext() {
        if (m_Parent == nullptr) return false;
        if (--m_Count < 0) return false;
        if (--m_Pos < 0) return false;
        CheckModified();
        for (;;) {
            const auto p = static_cast<uint32_t>(m_Pos);
            if (m_Parent->Full(p)) {
                m_Bucket = m_Parent->m_Slots[p];
                return true;
            }
            if (m_Pos == 0) {
                m_Pos = -1;
                return false;
            }
            --m_Pos;
        }
    }

    std::pair<const K&, const V&> Current() const { return {m_Bucket.Key, m_Bucket.Value}; }
    const K& CurrentKey() const { return m_Bucket.Key; }
    const V& CurrentValue() const { return m_Bucket.Value; }
    std::pair<K, V> CurrentPair() const { return {m_Bucket.Key, m_Bucket.Value}; }
    // The stored value itself: a write changes the map at once, without a version change.
    V& CurrentValueRef() {
        if (m_Parent == nullptr) throw InvalidOperationException("HashMap.Enumerator.CurrentValueRef cannot be used after disposal.");
        return m_Parent->m_Slots[SlotAtPos()].Value;
    }

    void UnmapCurrent() {
        if (m_Count < 0 || m_Pos < 0 || m_Parent == nullptr) return;
        CheckModified();
        const uint32_t p = SlotAtPos();
        if (!m_Parent->Full(p)) return;
        m_Parent->Smear(p);
        ++m_Parent->m_Version;
        m_Version = m_Parent->m_Version;
        ++m_Unmapped;
    }

    void RemapCurrent(const V& value) {
        if (m_Count < 0 || m_Pos < 0 || m_Parent == nullptr) {
            throw InvalidOperationException("HashMap.Enumerator.RemapCurrent(V) cannot be called after disposal.");
        }
        CheckModified();
        m_Parent->m_Slots[SlotAtPos()].Value = value;
        ++m_Parent->m_Version;
        m_Version = m_Parent->m_Version;
    }

    void Reset() {
        if (m_Parent == nullptr) {
            throw InvalidOperationException("HashMap.Enumerator.Reset() cannot be called after disposal.");
        }
        ProcessChangedBuckets();
        m_Pos = static_cast<int32_t>(m_Parent->m_Size);
        m_Count = m_Parent->m_Count;
        m_Version = m_Parent->m_Version;
        m_Recount = m_Parent->m_Recount;
        m_Size = m_Parent->m_Size;
        m_Bucket = Slot{};
    }

    void Dispose() {
        ProcessChangedBuckets();
        m_Parent = nullptr;
        m_Bucket = Slot{};
    }

    bool IsDisposed() const { return m_Parent == nullptr; }
    int32_t PendingRemovals() const { return m_Unmapped; }

private:
    void Take(Enumerator& other) {
        m_Parent = other.m_Parent;
        m_Bucket = std::move(other.m_Bucket);
        m_Pos = other.m_Pos;
        m_Count = other.m_Count;
        m_Version = other.m_Version;
        m_Unmapped = other.m_Unmapped;
        m_Recount = other.m_Recount;
        m_Size = other.m_Size;
        other.m_Parent = nullptr;
        other.m_Unmapped = 0;
    }

    // A rebuild keeps the version but replaces the slot array; a walk over the old positions
    // could read outside the new one or see entries twice, so it counts as a change too.
    void CheckModified() const {
        if (m_Version != m_Parent->m_Version || m_Recount != m_Parent->m_Recount || m_Size != m_Parent->m_Size) {
            throw InvalidOperationException(MODIFIED_MSG);
        }
    }

    uint32_t SlotAtPos() const {
        if (m_Pos < 0 || static_cast<uint32_t>(m_Pos) >= m_Parent->m_Size) {
            throw std::out_of_range("Index was outside the bounds of the array.");
        }
        return static_cast<uint32_t>(m_Pos);
    }

    void ProcessChangedBuckets() {
        if (m_Parent == nullptr) return;
        // After a rebuild or clear the map has counted its entries afresh, and the removals
        // made here are already out of that count.
        if (m_Recount == m_Parent->m_Recount) {
            if (m_Parent->m_Count == m_Unmapped) {
                m_Parent->ClearNoAlloc();
                if (m_Recount + 1 == m_Parent->m_Recount) m_Recount = m_Parent->m_Recount;
            } else if (m_Unmapped > 0) {
                m_Parent->m_Count -= m_Unmapped;
            }
        }
        m_Unmapped = 0;
    }

    HashMap* m_Parent = nullptr;
    Slot m_Bucket{};
    int32_t m_Pos = -1;
    int32_t m_Count = -1;
    uint32_t m_Version = 0;
    int32_t m_Unmapped = 0;
    uint32_t m_Recount = 0;
    uint32_t m_Size = 0;
};

// Range-for over a map: for (auto [key, value] : map). Holds the walk's enumerator.
template <class K, class V>
class HashMap<K, V>::Iterator {
public:
    using value_type = std::pair<const K&, const V&>;
    using difference_type = std::ptrdiff_t;

    explicit Iterator(HashMap* map) : m_Enum(map) { m_Done = !m_Enum.MoveNext(); }
    Iterator(Iterator&&) noexcept = default;
    Iterator& operator=(Iterator&&) noexcept = default;

    value_type operator*() const { return m_Enum.Current(); }
    Iterator& operator++() {
        m_Done = !m_Enum.MoveNext();
        return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(std::default_sentinel_t) const { return m_Done; }
    Enumerator& Walk() { return m_Enum; }

private:
    Enumerator m_Enum;
    bool m_Done = true;
};

template <class K, class V>
typename HashMap<K, V>::Enumerator HashMap<K, V>::GetEnumerator() {
    return Enumerator(this);
}

template <class K, class V>
typename HashMap<K, V>::Iterator HashMap<K, V>::begin() {
    return Iterator(this);
}

}  // namespace Larkspan::Mantle
