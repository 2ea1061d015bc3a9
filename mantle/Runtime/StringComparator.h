#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mantle/Runtime/Comparator.h"

namespace Larkspan::Mantle {

// A small seeded two-word state that doubles as a text equality comparer; the words do not
// enter the text hash.
struct EntropicHasher {
    uint32_t Lo = 0;
    uint32_t Hi = 0;

    EntropicHasher() = default;
    // Seeded from the state's own hash.
    explicit EntropicHasher(int32_t stateHash)
        : Lo(static_cast<uint32_t>(stateHash)), Hi(static_cast<uint32_t>(stateHash) ^ 0xDEADFACEu) {}

    void RotLoHi() {
        const uint32_t lo1 = Hi + rotl(Lo, 20);
        const uint32_t hi1 = lo1 ^ rotl(Hi, 9);
        Lo = hi1 + rotl(lo1, 27);
        Hi = rotl(hi1, 19);
    }

    bool Equals(const std::optional<std::string>& a, const std::optional<std::string>& b) const { return a == b; }
    int32_t GetHashCode(const std::optional<std::string>& s) const {
        return (!s || s->empty()) ? 0 : static_cast<int32_t>(detail::HashText(*s));
    }

private:
    static uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
};

// A text comparator whose hash maps the empty text (and an absent one) to 0.
template <class Text>
class BasicStringComparator : public Comparator<Text> {
public:
    BasicStringComparator();
    int32_t GetHashCode(const Text& str) const override {
        if constexpr (std::is_same_v<Text, std::string>) {
            return str.empty() ? 0 : static_cast<int32_t>(detail::HashText(str));
        } else {
            return m_Hasher.GetHashCode(str);
        }
    }
    const EntropicHasher& Hasher() const { return m_Hasher; }

private:
    EntropicHasher m_Hasher;
};

// Over absent-or-present texts, as the game's own text type is.
class StringComparator final : public BasicStringComparator<std::optional<std::string>> {};
// Over plain texts, for maps keyed by std::string.
class PlainStringComparator final : public BasicStringComparator<std::string> {};

// The seed is the engine random generator's current state, taken as one value.
int32_t EngineRandomStateHash();

template <class Text>
BasicStringComparator<Text>::BasicStringComparator() : m_Hasher(EngineRandomStateHash()) {}

}  // namespace Larkspan::Mantle
