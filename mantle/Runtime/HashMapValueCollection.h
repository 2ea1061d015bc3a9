/*
 * Presents the map's values through a view that stores only a pointer to the map, so the map must
 * outlive the view and its iterators. An iterator opens the map's Enumerator on its first
 * MoveNext, copies out one value per step and releases the enumerator at the end, on an exception
 * or on destruction. Range loops use the same path: begin takes the first step, and reaching end
 * means the state is Finished.
 */
#pragma once

// The values of a HashMap as a read-only collection, one per entry, in the map's walk order.
// Included by HashMap.h.

#include <span>

namespace Larkspan::Mantle {

template <class K, class V>
class HashMap<K, V>::ValueCollection {
public:
    static constexpr const char* READ_ONLY_MSG = "ValueCollection is read only.";

    class ValueCollectionIterator {
    public:
        using value_type = V;
        using difference_type = std::ptrdiff_t;

        // Holds the view's map, not the view, so an iterator may outlive a temporary view.
        explicit ValueCollectionIterator(const ValueCollection* view) : m_Map(view->m_Parent) {}
        ValueCollectionIterator(ValueCollectionIterator&&) noexcept = default;
        ValueCollectionIterator& operator=(ValueCollectionIterator&&) noexcept = default;
        ~ValueCollectionIterator() { Dispose(); }

        bool MoveNext() {
            try {
                if (m_State == State::NotStarted) {
                    // Finished holds until the enumerator exists. If GetEnumerator throws, the
                    // Dispose in the handler then has nothing to release.
                    m_State = State::Finished;
                    m_Enum = m_Map->GetEnumerator();
                    m_State = State::Walking;
                } else if (m_State == State::Suspended) {
                    m_State = State::Walking;
                } else if (m_State == State::Finished) {
                    return false;
                }
                if (m_Enum.MoveNext()) {
                    // A copy, so Current keeps its value even if the entry changes before the next
                    // step.
                    m_Current = m_Enum.CurrentValue();
                    m_State = State::Suspended;
                    return true;
                }
                m_State = State::Finished;
                m_Enum.Dispose();
                return false;
            } catch (...) {
                Dispose();
                throw;
            }
        }
        const V& Current() const { return m_Current; }
        void Dispose() {
            if (m_State == State::Walking || m_State == State::Suspended) {
                // Set first, so that a second Dispose, such as the destructor's, does nothing.
                m_State = State::Finished;
                m_Enum.Dispose();
            }
        }
        [[noreturn]] void Reset() { throw NotSupportedException(); }

        const V& operator*() const { return m_Current; }
        ValueCollectionIterator& operator++() {
            MoveNext();
            return *this;
        }
        void operator++(int) { MoveNext(); }
        bool operator==(std::default_sentinel_t) const { return m_State == State::Finished; }

    private:
        // Walking applies only during a step and Suspended between steps; both mean that the
        // enumerator is open.
        enum class State { NotStarted, Walking, Suspended, Finished };
        State m_State = State::NotStarted;
        V m_Current{};
        HashMap* m_Map;
        Enumerator m_Enum;
    };

    explicit ValueCollection(HashMap* forMap) : m_Parent(forMap) {}

    int32_t Count() const { return m_Parent->Count(); }
    bool IsReadOnly() const { return true; }
    bool IsSynchronized() const { return false; }
    // The view itself (the key view answers with the map instead).
    const ValueCollection* SyncRoot() const { return this; }

    // Unlike begin, this returns an iterator before its first value: call MoveNext before reading
    // Current.
    ValueCollectionIterator GetEnumerator() const { return ValueCollectionIterator(this); }
    ValueCollectionIterator begin() const {
        ValueCollectionIterator it(this);
        it.MoveNext();
        return it;
    }
    std::default_sentinel_t end() const { return {}; }

    bool Contains(const V& value) const { return m_Parent->ContainsValue(value); }

    // Stops at whichever ends first, the values or the array, without reporting values that did
    // not fit. Five values into an array of four from index 2 fill only indexes 2 and 3. A start
    // past the end copies nothing.
    void CopyTo(std::span<V> array, int32_t startIndex) const {
        if (startIndex < 0) throw std::out_of_range("startIndex");
        ValueCollectionIterator it(this);
        while (static_cast<size_t>(startIndex) < array.size() && it.MoveNext()) {
            array[static_cast<size_t>(startIndex++)] = it.Current();
        }
    }

    [[noreturn]] void Add(const V&) const { throw NotSupportedException(READ_ONLY_MSG); }
    [[noreturn]] void Clear() const { throw NotSupportedException(READ_ONLY_MSG); }
    [[noreturn]] bool Remove(const V&) const { throw NotSupportedException(READ_ONLY_MSG); }

private:
    HashMap* m_Parent;
};

}  // namespace Larkspan::Mantle
