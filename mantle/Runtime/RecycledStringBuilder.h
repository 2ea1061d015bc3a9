#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Larkspan::Mantle {

// A handle on a text builder hired from a static pool of four, so code that builds one text
// at a time does not allocate a builder each time. The handle owns its builder until it is
// disposed (or destroyed) and is move-only: a builder goes back to the pool exactly once, so it
// can never reach two users.
class RecycledStringBuilder {
public:
    static constexpr int32_t DEFAULT_BOB_SIZE = 64;
    static constexpr int32_t MAX_RET_BOB_SIZE = 131072;
    static constexpr int32_t FIXED_POOL_SIZE = 4;

    explicit RecycledStringBuilder(std::string*& builder);
    RecycledStringBuilder(int32_t capacity, std::string*& builder);
    RecycledStringBuilder(std::string_view initial, std::string*& builder);
    RecycledStringBuilder(std::string_view initial, int32_t capacity, std::string*& builder);
    RecycledStringBuilder(RecycledStringBuilder&& other) noexcept = default;
    RecycledStringBuilder& operator=(RecycledStringBuilder&& other) noexcept;
    RecycledStringBuilder(const RecycledStringBuilder&) = delete;
    RecycledStringBuilder& operator=(const RecycledStringBuilder&) = delete;
    ~RecycledStringBuilder() { Dispose(); }

    // Gives the builder back to the pool; take its text first.
    void Dispose();
    std::string* Builder() const { return m_Builder.get(); }

    static std::unique_ptr<std::string> Borrow();
    static void Return(std::unique_ptr<std::string> builder);

    // Pool inspection, for tests and diagnostics.
    static int32_t PoolTop();
    static int32_t IdleCount();
    static const std::string* PoolSlot(int32_t i);

private:
    static std::unique_ptr<std::string> HireBuilder(std::string_view initial, int32_t capacity);
    static void FireBuilder(std::unique_ptr<std::string> builder);
    static void OnLowMemory();
    friend struct RecycledStringBuilderPool;

    std::unique_ptr<std::string> m_Builder;
};

}  // namespace Larkspan::Mantle
