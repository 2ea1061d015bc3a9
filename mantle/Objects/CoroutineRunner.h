#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mantle/Abstract/MComponent.h"
#include "mantle/Interface/ICoroutineRunner.h"
#include "mantle/Runtime/CoroutineRunnerBuffer.h"
#include "mantle/Runtime/HashMap.h"

namespace Larkspan::Mantle {

// Starts routines under a key, remembers which keys have routines alive, stops them by key,
// ties a routine to the life of an owner object, cleans its bookkeeping up when a routine
// ends, and queues routines while it is disabled.
class CoroutineRunner : public MComponent, public ICoroutineRunner {
public:
    static constexpr int DEFAULT_WARN_THRESHOLD = 16;

    CoroutineRunner();
    ~CoroutineRunner() override;
    CoroutineRunner(const CoroutineRunner&) = delete;
    // Its routines are its state: it never sits on a template.
    static constexpr bool kCopyable = false;

    bool IsRunning(const CoroutineKey& key) override;
    bool Run(engine::Routine routine) override;
    bool Run(engine::Routine routine, const CoroutineKey& key) override;
    bool RunWithGuid(engine::Routine routine, std::string& guidKey) override;
    bool Halt(const CoroutineKey& key) override;
    void HaltAll();
    bool AdoptAndRun(CoroutineRunnerBuffer& buffer);

    int ActiveCoroutineCount() const { return m_ActiveCoroutineCount; }
    int ActiveCoroutineWarnThreshold() const { return m_CoroutineWarnThreshold; }
    void SetActiveCoroutineWarnThreshold(int threshold);
    bool QueueCoroutinesWhileDisabled() const { return m_QueueCoroutinesWhileDisabled; }
    void SetQueueCoroutinesWhileDisabled(bool queue) { m_QueueCoroutinesWhileDisabled = queue; }
    int QueuedCoroutineCount() const { return m_BufferWhileDisabled.Count(); }
    CoroutineKey SelfKey() const { return CoroutineKey::OfRunner(this); }

    // The key comparator of every runner's map: a missing key or a destroyed owner is None and
    // refused; texts compare by value, owners and runners by identity.
    static const IComparator<CoroutineKey>& KeyComparator();

    // Starts one routine under a key; the engine's handle, or none when refused.
    engine::RoutineHandle StartCoroutine(engine::Routine routine, const CoroutineKey& key);

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    // One started routine's bookkeeping, shared with the wrapper that runs it.
    struct Entry {
        int id = 0;
        engine::RoutineHandle handle;
        bool settled = false;  // its count and list place were already given back
        CoroutineKey key;
        std::weak_ptr<CoroutineRunner*> runner;
    };
    using EntryList = std::vector<std::shared_ptr<Entry>>;

    bool Refuses() const;
    bool Accepting() const;
    bool Queue(engine::Routine routine, const CoroutineKey& key);
    void CheckThreshold();
    // The wrapped routine ended by itself, failed or was stopped by the engine.
    void OnRoutineEnded(const CoroutineKey& key, Entry& entry);
    // The owner object of a key died: every routine under it stops.
    void OnContractDied(const CoroutineKey& key, const Entry* current);
    EntryList TakeList();
    void PoolList(EntryList list);
    void ForgetAll();

    static engine::Routine SelfCleaning(engine::Routine routine);

    int m_CoroutineWarnThreshold = DEFAULT_WARN_THRESHOLD;
    bool m_QueueCoroutinesWhileDisabled = true;
    int m_NextCoroutineID = 0;
    int m_ActiveCoroutineCount = 0;
    HashMap<CoroutineKey, EntryList> m_ActiveMap;
    std::vector<EntryList> m_ListPool;
    CoroutineRunnerBuffer m_BufferWhileDisabled;
    // Wrappers outliving the runner (stopped late by the engine) must not call back into it.
    std::shared_ptr<CoroutineRunner*> m_Self;
};

}  // namespace Larkspan::Mantle
