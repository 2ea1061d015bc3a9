#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mantle/Interface/ICoroutineRunner.h"

namespace Larkspan::Mantle {

// The runner contract without a component: an ordered queue of (routine, key) pairs that a
// runner later adopts and starts. Never refuses; accepts any key, alive or not.
class CoroutineRunnerBuffer final : public ICoroutineRunner {
public:
    struct Pair {
        engine::Routine routine;
        CoroutineKey key;
    };

    bool IsRunning(const CoroutineKey& key) override;
    bool Run(engine::Routine routine) override;
    bool Run(engine::Routine routine, const CoroutineKey& key) override;
    bool RunWithGuid(engine::Routine routine, std::string& guidKey) override;
    bool Halt(const CoroutineKey& key) override;
    void HaltAll() { m_Queue.clear(); }
    // Moves the other buffer's pairs to the end of this one, in order.
    void Adopt(CoroutineRunnerBuffer& other);

    int Count() const { return static_cast<int>(m_Queue.size()); }
    // The key that stands for "keyed by whoever adopts this buffer".
    CoroutineKey SelfKey() const { return CoroutineKey::OfRunner(this); }

    std::vector<Pair>::iterator begin() { return m_Queue.begin(); }
    std::vector<Pair>::iterator end() { return m_Queue.end(); }
    std::vector<Pair> TakeAll() { return std::exchange(m_Queue, {}); }

private:
    std::vector<Pair> m_Queue;
};

}  // namespace Larkspan::Mantle
