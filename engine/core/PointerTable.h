#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

// A hash table keyed by pointers, open addressing in one array: what a copy of an object tree
// builds and drops each time (an entry per object and component), so no entry is a heap node.
// Null is no key. Erasing shifts the following entries back, so no tombstones build up.
template <class V>
class PointerTable {
public:
    void reserve(size_t n) {
        size_t want = 16;
        while (want < n * 2) want *= 2;
        if (want > m_Slots.size()) rehash(want);
    }
    size_t size() const { return m_Size; }
    // Slots held: clearing walks them all.
    size_t capacity() const { return m_Slots.size(); }
    bool empty() const { return m_Size == 0; }
    void clear() {
        for (Slot& s : m_Slots) s = Slot{};
        m_Size = 0;
    }

    // Inserts or overwrites.
    void set(const void* key, V value) {
        if ((m_Size + 1) * 2 > m_Slots.size()) rehash(m_Slots.empty() ? 16 : m_Slots.size() * 2);
        size_t i = home(key);
        while (m_Slots[i].key && m_Slots[i].key != key) i = (i + 1) & mask();
        if (!m_Slots[i].key) {
            m_Slots[i].key = key;
            ++m_Size;
        }
        m_Slots[i].value = std::move(value);
    }
    const V* find(const void* key) const {
        if (m_Slots.empty() || !key) return nullptr;
        for (size_t i = home(key);; i = (i + 1) & mask()) {
            if (m_Slots[i].key == key) return &m_Slots[i].value;
            if (!m_Slots[i].key) return nullptr;
        }
    }
    bool contains(const void* key) const { return find(key) != nullptr; }
    void erase(const void* key) {
        if (m_Slots.empty() || !key) return;
        size_t i = home(key);
        while (m_Slots[i].key != key) {
            if (!m_Slots[i].key) return;
            i = (i + 1) & mask();
        }
        // Each later entry of the run moves into the gap when its home does not lie between.
        for (size_t j = (i + 1) & mask(); m_Slots[j].key; j = (j + 1) & mask()) {
            const size_t h = home(m_Slots[j].key);
            const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (stays) continue;
            m_Slots[i] = std::move(m_Slots[j]);
            i = j;
        }
        m_Slots[i] = Slot{};
        --m_Size;
    }
    template <class F>
    void forEach(F&& visit) const {
        for (const Slot& s : m_Slots)
            if (s.key) visit(s.key, s.value);
    }

private:
    struct Slot {
        const void* key = nullptr;
        V value{};
    };
    size_t mask() const { return m_Slots.size() - 1; }
    size_t home(const void* key) const {
        // Objects are at least 8-aligned: the low bits carry nothing; Fibonacci hashing spreads the rest.
        const uint64_t k = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) >> 3;
        return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> 32) & mask();
    }
    void rehash(size_t capacity) {
        std::vector<Slot> old;
        old.swap(m_Slots);
        m_Slots.resize(capacity);
        m_Size = 0;
        for (Slot& s : old)
            if (s.key) set(s.key, std::move(s.value));
    }

    std::vector<Slot> m_Slots;
    size_t m_Size = 0;
};

}  // namespace engine
