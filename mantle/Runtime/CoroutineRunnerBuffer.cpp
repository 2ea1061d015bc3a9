/*
 * Holds routines with their keys in a queue until another buffer adopts them; no method here
 * resumes a routine. The Run methods append, Halt removes by key, and Adopt moves a whole queue
 * over in order.
 */
#include "mantle/Runtime/CoroutineRunnerBuffer.h"

#include <random>


namespace Larkspan::Mantle {

// For display only: a destroyed owner and an empty key both read "null", so compare keys with ==,
// not by this text.
std::string CoroutineKey::Describe() const {
    switch (m_Kind) {
        case Kind::None: return "null";
        case Kind::Text: return m_Text;
        case Kind::Owner: return m_Owner.alive() ? m_Owner.get()->name() : std::string("null");
        case Kind::Runner: return "CoroutineRunner";
    }
    return "null";
}

std::string ICoroutineRunner::MakeGuidKey() {
    // Keys only need to be unique for the run, not secret; a per-process generator seeded from
    // the device is plenty and stays out of the game's seeded engine generator.
    static std::mt19937_64 s_Generator{std::random_device{}()};
    // Two 64-bit numbers fill 32 digits, lowest four bits first: a value ending in 1F starts its
    // half with "f1".
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key(32, '0');
    std::uint64_t a = s_Generator(), b = s_Generator();
    for (int i = 0; i < 16; ++i) {
        key[i] = kHex[(a >> (i * 4)) & 0xF];
        key[16 + i] = kHex[(b >> (i * 4)) & 0xF];
    }
    return key;
}

// Being queued counts as running here.
bool CoroutineRunnerBuffer::IsRunning(const CoroutineKey& key) {
    if (key.IsNone()) return false;
    for (auto it = m_Queue.rbegin(); it != m_Queue.rend(); ++it)
        if (it->key == key) return true;
    return false;
}

bool CoroutineRunnerBuffer::Run(engine::Routine routine) {
    m_Queue.push_back({std::move(routine), SelfKey()});
    return true;
}

// Does not look for the key first, so several routines can share one.
bool CoroutineRunnerBuffer::Run(engine::Routine routine, const CoroutineKey& key) {
    m_Queue.push_back({std::move(routine), key});
    return true;
}

bool CoroutineRunnerBuffer::RunWithGuid(engine::Routine routine, std::string& guidKey) {
    guidKey = MakeGuidKey();
    m_Queue.push_back({std::move(routine), CoroutineKey(guidKey)});
    return true;
}

bool CoroutineRunnerBuffer::Halt(const CoroutineKey& key) {
    if (key.IsNone()) return false;
    bool removed = false;
    // Walks backwards so that an erase does not shift entries still to be visited; every match
    // goes, and the rest keep their order.
    for (std::size_t i = m_Queue.size(); i-- > 0;) {
        if (m_Queue[i].key == key) {
            m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    return removed;
}

void CoroutineRunnerBuffer::Adopt(CoroutineRunnerBuffer& other) {
    // Adopting itself would append to the queue being walked and then clear it.
    if (&other == this) return;
    m_Queue.reserve(m_Queue.size() + other.m_Queue.size() + 3);
    for (auto& pair : other.m_Queue) {
        // Pairs the other buffer kept for "whoever adopts me" now mean this buffer.
        if (pair.key == other.SelfKey()) pair.key = SelfKey();
        m_Queue.push_back(std::move(pair));
    }
    other.m_Queue.clear();
}

}  // namespace Larkspan::Mantle
