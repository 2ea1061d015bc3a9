/*
 * Keeps up to four idle strings in a static array and lends them out, so their buffers are used
 * again. A hire takes the builder at index s_Next and moves the index down to the next filled
 * slot; a return moves it up to a free slot and stores the cleared builder there. An empty pool
 * hands out new strings, and a full one lets the returned string be freed. The handle class wraps
 * the same two paths that Borrow and Return expose directly. Nothing here locks, so the pool must
 * not be used from two threads at once.
 */
#include "mantle/Runtime/RecycledStringBuilder.h"

#include <cassert>

#include "engine/core/ProcessRegistry.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"

namespace Larkspan::Mantle {

// Idle builders fill the slots from 0 up to s_Next. When s_Next is 0, slot 0 itself may be filled
// or empty, so a hire has to test the slot as well as the index.
struct RecycledStringBuilderPool {
    std::array<std::unique_ptr<std::string>, RecycledStringBuilder::FIXED_POOL_SIZE> UNEMPLOYED;
    int32_t s_Next = 0;
    bool listening = false;

    void start() {
        for (auto& slot : UNEMPLOYED) slot.reset();
        UNEMPLOYED[0] = std::make_unique<std::string>();
        UNEMPLOYED[0]->reserve(RecycledStringBuilder::DEFAULT_BOB_SIZE);
        s_Next = 0;
        listening = false;
    }

    static RecycledStringBuilderPool& get() {
        static RecycledStringBuilderPool pool = [] {
            RecycledStringBuilderPool p;
            p.start();
            return p;
        }();
        // start() also clears the listening flag, which makes the next get() register the
        // low-memory listener again.
        static engine::ResetOnTestReset reset{"RecycledStringBuilder", [] { pool.start(); }};
        if (!pool.listening) {
            // Registered on first use for the rest of the run (again after a test reset, which
            // clears the engine's listeners too).
            pool.listening = true;
            engine::Application::addLowMemoryListener([] { RecycledStringBuilder::OnLowMemory(); });
        }
        return pool;
    }
};

namespace {

bool slotInRange(int32_t i) { return i >= 0 && i < RecycledStringBuilder::FIXED_POOL_SIZE; }

std::unique_ptr<std::string> makeBuilder(std::string_view initial, int32_t capacity) {
    auto b = std::make_unique<std::string>();
    // Callers have raised capacity to at least DEFAULT_BOB_SIZE, so the cast never sees a negative
    // number.
    b->reserve(static_cast<size_t>(capacity));
    b->append(initial);
    return b;
}

}  // namespace

std::unique_ptr<std::string> RecycledStringBuilder::HireBuilder(std::string_view initial, int32_t capacity) {
    if (capacity < DEFAULT_BOB_SIZE) capacity = DEFAULT_BOB_SIZE;
    auto& pool = RecycledStringBuilderPool::get();
    if (!slotInRange(pool.s_Next)) {
        engine::Log::warning("Pool index invalid (s_Next=" + std::to_string(pool.s_Next) +
                             "), falling back: index out of range");
        pool.s_Next = 0;
        return makeBuilder(initial, capacity);
    }
    auto& top = pool.UNEMPLOYED[static_cast<size_t>(pool.s_Next)];
    // Nothing idle: the new builder joins the pool only if it is returned later.
    if (!top) return makeBuilder(initial, capacity);
    std::unique_ptr<std::string> b = std::move(top);
    // Moves down to the next filled slot. With slots 0 to 2 filled, a hire empties slot 2 and
    // leaves s_Next at 1; a hire from slot 0 leaves it at 0.
    while (pool.s_Next >= 1) {
        --pool.s_Next;
        if (pool.UNEMPLOYED[static_cast<size_t>(pool.s_Next)]) break;
    }
    // Grows a builder that is too small and leaves a larger one its buffer. The append then starts
    // from empty text, because FireBuilder clears builders before storing them.
    if (b->capacity() < static_cast<size_t>(capacity)) b->reserve(static_cast<size_t>(capacity));
    b->append(initial);
    return b;
}

void RecycledStringBuilder::FireBuilder(std::unique_ptr<std::string> builder) {
    if (!builder) return;
    auto& pool = RecycledStringBuilderPool::get();
    for (const auto& slot : pool.UNEMPLOYED) {
        // Ownership makes a double return impossible through this API; a builder smuggled
        // back in twice would reach two users, so it is refused here.
        if (slot.get() == builder.get()) {
            assert(false && "builder returned to the pool twice");
            (void)builder.release();
            return;
        }
    }
    // Finds the slot to store into. Three returns to an empty pool fill slots 0, 1 and 2 and leave
    // s_Next at 2.
    while (slotInRange(pool.s_Next) && pool.UNEMPLOYED[static_cast<size_t>(pool.s_Next)]) {
        if (pool.s_Next == FIXED_POOL_SIZE - 1) return;  // no free slot: the builder is dropped
        ++pool.s_Next;
    }
    if (!slotInRange(pool.s_Next)) {
        engine::Log::warning("Pool index invalid on return (s_Next=" + std::to_string(pool.s_Next) +
                             "), dropping builder: index out of range");
        pool.s_Next = 0;
        return;
    }
    builder->clear();
    // clear() keeps the buffer, so an oversized one is cut back here. A builder grown to 200000
    // characters is shrunk and reserved at 131072, while one of 100000 keeps what it has.
    if (builder->capacity() > static_cast<size_t>(MAX_RET_BOB_SIZE)) {
        builder->shrink_to_fit();
        builder->reserve(static_cast<size_t>(MAX_RET_BOB_SIZE));
    }
    pool.UNEMPLOYED[static_cast<size_t>(pool.s_Next)] = std::move(builder);
}

// Frees slots 1 to 3 and trims slot 0 to the default size. A pool whose top is already 0 is left
// as it stands.
void RecycledStringBuilder::OnLowMemory() {
    auto& pool = RecycledStringBuilderPool::get();
    if (pool.s_Next == 0) return;
    for (size_t i = 1; i < pool.UNEMPLOYED.size(); ++i) pool.UNEMPLOYED[i].reset();
    if (auto& first = pool.UNEMPLOYED[0]) {
        first->clear();
        first->shrink_to_fit();
        first->reserve(DEFAULT_BOB_SIZE);
    }
    pool.s_Next = 0;
}

RecycledStringBuilder::RecycledStringBuilder(std::string*& builder)
    : RecycledStringBuilder(std::string_view(), DEFAULT_BOB_SIZE, builder) {}

RecycledStringBuilder::RecycledStringBuilder(int32_t capacity, std::string*& builder)
    : RecycledStringBuilder(std::string_view(), capacity, builder) {}

RecycledStringBuilder::RecycledStringBuilder(std::string_view initial, std::string*& builder)
    : RecycledStringBuilder(initial, DEFAULT_BOB_SIZE, builder) {}

// The other constructors delegate here. The pointer handed out does not own the string: it must
// not be used after the handle is disposed, destroyed or assigned over.
RecycledStringBuilder::RecycledStringBuilder(std::string_view initial, int32_t capacity, std::string*& builder)
    : m_Builder(HireBuilder(initial, capacity)) {
    builder = m_Builder.get();
}

RecycledStringBuilder& RecycledStringBuilder::operator=(RecycledStringBuilder&& other) noexcept {
    // The current builder goes back to the pool before the other one is taken over. Without the
    // self test, moving a handle onto itself would give its own builder away.
    if (this != &other) {
        Dispose();
        m_Builder = std::move(other.m_Builder);
    }
    return *this;
}

void RecycledStringBuilder::Dispose() {
    // The move leaves m_Builder null, so disposing twice, or disposing and then destroying,
    // returns the builder once.
    if (m_Builder) FireBuilder(std::move(m_Builder));
}

std::unique_ptr<std::string> RecycledStringBuilder::Borrow() { return HireBuilder({}, DEFAULT_BOB_SIZE); }

void RecycledStringBuilder::Return(std::unique_ptr<std::string> builder) { FireBuilder(std::move(builder)); }

// 0 stands both for an empty pool and for one idle builder; IdleCount tells them apart.
int32_t RecycledStringBuilder::PoolTop() { return RecycledStringBuilderPool::get().s_Next; }

int32_t RecycledStringBuilder::IdleCount() {
    int32_t n = 0;
    for (const auto& slot : RecycledStringBuilderPool::get().UNEMPLOYED) n += slot ? 1 : 0;
    return n;
}

// The index is not checked, so i must be 0 to 3. An empty slot gives null.
const std::string* RecycledStringBuilder::PoolSlot(int32_t i) {
    return RecycledStringBuilderPool::get().UNEMPLOYED[static_cast<size_t>(i)].get();
}

}  // namespace Larkspan::Mantle
