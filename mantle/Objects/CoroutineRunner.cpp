#include "mantle/Objects/CoroutineRunner.h"

#include <algorithm>

#include "engine/text/Number.h"
#include "mantle/Objects/ActiveScene.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Types/Exceptions.h"

namespace Larkspan::Mantle {

namespace {

class CoroutineKeyComparator final : public IComparator<CoroutineKey> {
public:
    TypeCode GetTypeCode(const CoroutineKey& k) const override {
        // The platform's type codes: 18 for a text, 1 for any object.
        return static_cast<TypeCode>(k.IsText() ? 18 : k.IsNone() ? 0 : 1);
    }
    bool IsNone(const CoroutineKey& k) const override { return k.IsNone() || (k.IsOwner() && !k.Alive()); }
    bool Equals(const CoroutineKey& a, const CoroutineKey& b) const override { return a == b; }
    int32_t GetHashCode(const CoroutineKey& k) const override {
        // Texts by the core library's text hash, a few multiplies for a short key.
        return k.IsText() ? static_cast<int32_t>(detail::HashText(k.Text()))
                          : static_cast<int32_t>(CoroutineKey::Hash{}(k));
    }
    int32_t Compare(const CoroutineKey& a, const CoroutineKey& b) const override {
        if (a.kind() != b.kind()) return static_cast<int>(a.kind()) - static_cast<int>(b.kind());
        if (a.IsText()) return a.Text().compare(b.Text());
        return a.Identity() < b.Identity() ? -1 : a.Identity() > b.Identity() ? 1 : 0;
    }
};

}  // namespace

const IComparator<CoroutineKey>& CoroutineRunner::KeyComparator() {
    static const CoroutineKeyComparator s_Default;
    return s_Default;
}

CoroutineRunner::CoroutineRunner() : m_Self(std::make_shared<CoroutineRunner*>(this)) {
    m_ActiveMap.KeyComparator(&KeyComparator());
    m_ListPool.emplace_back();
}

CoroutineRunner::~CoroutineRunner() { *m_Self = nullptr; }

bool CoroutineRunner::Refuses() const { return ActiveScene::IsQuitting(); }
bool CoroutineRunner::Accepting() const { return alive() && isActiveAndEnabled(); }

void CoroutineRunner::SetActiveCoroutineWarnThreshold(int threshold) {
    m_CoroutineWarnThreshold = threshold;
    CheckThreshold();
}

void CoroutineRunner::CheckThreshold() {
    if (m_CoroutineWarnThreshold >= 1 && m_ActiveCoroutineCount >= m_CoroutineWarnThreshold) {
        MConsole::Warn("Too many concurrent coroutines running on this object! n=" +
                           std::to_string(m_ActiveCoroutineCount),
                       this);
    }
}

bool CoroutineRunner::Queue(engine::Routine routine, const CoroutineKey& key) {
    if (!m_QueueCoroutinesWhileDisabled) return false;
    m_BufferWhileDisabled.Run(std::move(routine), key);
    return true;
}

bool CoroutineRunner::Run(engine::Routine routine) { return Run(std::move(routine), SelfKey()); }

bool CoroutineRunner::Run(engine::Routine routine, const CoroutineKey& key) {
    if (Refuses()) return false;
    if (Accepting()) return static_cast<bool>(StartCoroutine(std::move(routine), key));
    return Queue(std::move(routine), key);
}

bool CoroutineRunner::RunWithGuid(engine::Routine routine, std::string& guidKey) {
    if (Refuses() || (!Accepting() && !m_QueueCoroutinesWhileDisabled)) {
        guidKey.clear();
        return false;
    }
    guidKey = MakeGuidKey();
    return Run(std::move(routine), CoroutineKey(guidKey));
}

bool CoroutineRunner::IsRunning(const CoroutineKey& key) {
    if (Refuses() || key.IsNone()) return false;
    if (Accepting()) {
        return m_ActiveMap.ContainsKey(key);
    }
    if (m_QueueCoroutinesWhileDisabled) return m_BufferWhileDisabled.IsRunning(key);
    return false;
}

bool CoroutineRunner::Halt(const CoroutineKey& key) {
    if (Refuses() || key.IsNone()) return false;
    if (Accepting()) {
        EntryList list;
        if (!m_ActiveMap.Pop(key, list)) return false;
        const int before = m_ActiveCoroutineCount;
        for (auto e = list.rbegin(); e != list.rend(); ++e) {
            auto& entry = **e;
            if (entry.handle.empty() || entry.settled) continue;
            entry.settled = true;
            --m_ActiveCoroutineCount;
            entry.handle.stop();
        }
        return m_ActiveCoroutineCount < before;
    }
    if (m_QueueCoroutinesWhileDisabled) return m_BufferWhileDisabled.Halt(key);
    return false;
}

void CoroutineRunner::HaltAll() {
    if (Refuses()) return;
    if (Accepting()) {
        ForgetAll();
        stopAllRoutines();
    } else if (m_QueueCoroutinesWhileDisabled) {
        m_BufferWhileDisabled.HaltAll();
    }
}

bool CoroutineRunner::AdoptAndRun(CoroutineRunnerBuffer& buffer) {
    if (buffer.Count() == 0) return true;
    if (Refuses()) return false;
    if (Accepting()) {
        const CoroutineKey bufferKey = buffer.SelfKey();
        for (auto& pair : buffer.TakeAll()) {
            if (!pair.routine || pair.key.IsNone()) continue;
            StartCoroutine(std::move(pair.routine), pair.key == bufferKey ? SelfKey() : pair.key);
        }
        return true;
    }
    if (!m_QueueCoroutinesWhileDisabled) return false;
    m_BufferWhileDisabled.Adopt(buffer);
    return true;
}

CoroutineRunner::EntryList CoroutineRunner::TakeList() {
    if (m_ListPool.empty()) return {};
    EntryList list = std::move(m_ListPool.back());
    m_ListPool.pop_back();
    return list;
}

void CoroutineRunner::PoolList(EntryList list) {
    list.clear();
    m_ListPool.push_back(std::move(list));
}

engine::Routine CoroutineRunner::SelfCleaning(engine::Routine routine) {
    try {
        co_await std::move(routine);
    } catch (...) {
        // A failing routine ends alone; the runner and its other routines go on.
        MConsole::NFE(std::current_exception());
    }
}

engine::RoutineHandle CoroutineRunner::StartCoroutine(engine::Routine routine, const CoroutineKey& key) {
    // A dead owner is refused without a word: its routines would only stop at once.
    if (key.IsOwner() && !key.Alive()) return {};
    {
        // Insert-only: a key already running keeps its list (looked up in place, never copied);
        // a refused key starts nothing.
        bool found = false;
        m_ActiveMap.FindRef(key, found);
        if (!found && !m_ActiveMap.Map(key, TakeList())) {
            MConsole::Error("Failed to start coroutine for \"" + key.Describe() + "\"; HashMap state error.", this);
            return {};
        }
    }
    // One shared record per start carries everything its guard and end callback need.
    auto entry = std::allocate_shared<Entry>(engine::PoolAllocator<Entry>{});
    entry->id = m_NextCoroutineID++;
    entry->key = key;
    entry->runner = m_Self;

    engine::RoutineOptions options;
    // Logs and kind look-ups name the caller's routine, not the wrapper.
    options.kindSignature = routine.signature();
    if (key.IsOwner()) {
        options.keepRunning = [entry] {
            if (entry->key.Alive()) return true;
            auto runner = entry->runner.lock();
            if (runner && *runner) (*runner)->OnContractDied(entry->key, entry.get());
            entry->settled = true;
            return false;
        };
    }
    // The allocation-free end callback: the routine holds the entry until it has run.
    options.onEndContext = entry;
    options.onEndWith = [](void* context, engine::RoutineEnd) {
        Entry& ended = *static_cast<Entry*>(context);
        auto runner = ended.runner.lock();
        if (runner && *runner) (*runner)->OnRoutineEnded(ended.key, ended);
    };

    engine::RoutineHandle handle = engine::startRoutine(*this, SelfCleaning(std::move(routine)), std::move(options));
    if (!handle) {
        entry->settled = true;
        bool found = false;
        EntryList& list = m_ActiveMap.FindRef(key, found);
        if (found && list.empty()) {
            PoolList(std::move(list));
            m_ActiveMap.Unmap(key);
        }
        return {};
    }
    // An owner destroyed inside the first step: the guard ends the routine on its next step.
    if (!entry->settled && key.IsOwner() && !key.Alive()) {
        entry->settled = true;
        return handle;
    }
    // A routine that ended in its first step already gave its place back.
    if (!entry->settled) {
        entry->handle = handle;
        bool found = false;
        EntryList& list = m_ActiveMap.FindRef(key, found);
        if (found) {
            list.push_back(entry);
        } else {
            EntryList fresh = TakeList();
            fresh.push_back(entry);
            m_ActiveMap.Map(key, fresh);
        }
    }
    ++m_ActiveCoroutineCount;
    CheckThreshold();
    return handle;
}

void CoroutineRunner::OnRoutineEnded(const CoroutineKey& key, Entry& entry) {
    if (entry.settled) return;
    // Its owner died before its guard noticed: the whole key goes, as on the guard's watch.
    if (key.IsOwner() && !key.Alive()) {
        OnContractDied(key, &entry);
        return;
    }
    entry.settled = true;
    --m_ActiveCoroutineCount;
    bool found = false;
    EntryList& list = m_ActiveMap.FindRef(key, found);
    if (!found) {
        MConsole::NFE(std::make_exception_ptr(UnanticipatedException("CoroutineRunner state error")), this);
        return;
    }
    for (auto e = list.rbegin(); e != list.rend(); ++e) {
        if ((*e)->id == entry.id) {
            list.erase(std::next(e).base());
            break;
        }
    }
    if (list.empty()) {
        PoolList(std::move(list));
        m_ActiveMap.Unmap(key);
    }
}

void CoroutineRunner::OnContractDied(const CoroutineKey& key, const Entry* current) {
    // The owner is dead, so the key already reads as None: find its list by identity.
    EntryList list;
    bool found = false;
    for (auto [k, v] : m_ActiveMap) {
        if (k == key) {
            list = v;
            found = true;
            break;
        }
    }
    if (!found) return;
    m_ActiveMap.UnmapAllKeys([&](const CoroutineKey& k) { return k == key; });
    for (auto& entry : list) {
        if (entry->settled) continue;
        entry->settled = true;
        --m_ActiveCoroutineCount;
        // The routine whose step found the owner dead is ended by its own guard.
        if (entry.get() != current) entry->handle.stop();
    }
    PoolList(std::move(list));
}

void CoroutineRunner::ForgetAll() {
    for (auto [key, list] : m_ActiveMap)
        for (const auto& entry : list) entry->settled = true;
    m_ActiveMap.Clear();
    m_ActiveCoroutineCount = 0;
}

void CoroutineRunner::onEnable() { AdoptAndRun(m_BufferWhileDisabled); }

// The engine stops a disabled component's routines; the runner forgets them.
void CoroutineRunner::onDisable() { ForgetAll(); }

void CoroutineRunner::onDestroy() { ForgetAll(); }

}  // namespace Larkspan::Mantle
