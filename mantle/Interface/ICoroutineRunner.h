#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace Larkspan::Mantle {

// What a routine is kept under: a text, an owner object (whose death ends the routine), or a
// runner itself. A default key is none, refused wherever a key is needed. Owner objects
// compare by identity; a destroyed owner counts as none.
class CoroutineKey {
public:
    enum class Kind { None, Text, Owner, Runner };

    CoroutineKey() = default;
    CoroutineKey(std::nullptr_t) {}
    CoroutineKey(std::string text) : m_Kind(Kind::Text), m_Text(std::move(text)) {}
    CoroutineKey(std::string_view text) : m_Kind(Kind::Text), m_Text(text) {}
    CoroutineKey(const char* text) : m_Kind(text ? Kind::Text : Kind::None), m_Text(text ? text : "") {}
    CoroutineKey(engine::Object* owner)
        : m_Kind(owner ? Kind::Owner : Kind::None), m_Identity(owner), m_Owner(owner) {}
    // A handle whose object was destroyed stays an owner key, a dead one.
    template <class T>
    CoroutineKey(const engine::Handle<T>& owner) : CoroutineKey(static_cast<engine::Object*>(owner.get())) {
        if (!owner.empty() && !owner.alive()) m_Kind = Kind::Owner;
    }
    // A runner or a buffer standing for "keyed by the runner".
    static CoroutineKey OfRunner(const void* runner) {
        CoroutineKey k;
        k.m_Kind = runner ? Kind::Runner : Kind::None;
        k.m_Identity = runner;
        return k;
    }

    Kind kind() const { return m_Kind; }
    bool IsNone() const { return m_Kind == Kind::None; }
    bool IsOwner() const { return m_Kind == Kind::Owner; }
    bool IsText() const { return m_Kind == Kind::Text; }
    const std::string& Text() const { return m_Text; }
    const void* Identity() const { return m_Identity; }
    // For owners: whether the object lives; texts and runners always do.
    bool Alive() const { return m_Kind == Kind::Owner ? m_Owner.alive() : m_Kind != Kind::None; }
    const engine::Handle<engine::Object>& Owner() const { return m_Owner; }
    // How the key reads in a log line.
    std::string Describe() const;

    friend bool operator==(const CoroutineKey& a, const CoroutineKey& b) {
        if (a.m_Kind != b.m_Kind) return false;
        return a.m_Kind == Kind::Text ? a.m_Text == b.m_Text : a.m_Identity == b.m_Identity;
    }

    int32_t GetHashCode() const { return static_cast<int32_t>(Hash{}(*this)); }

    struct Hash {
        std::size_t operator()(const CoroutineKey& k) const {
            return k.m_Kind == Kind::Text ? std::hash<std::string>{}(k.m_Text)
                                          : std::hash<const void*>{}(k.m_Identity);
        }
    };

private:
    Kind m_Kind = Kind::None;
    std::string m_Text;
    const void* m_Identity = nullptr;
    engine::Handle<engine::Object> m_Owner;
};

// Every caller reaches the shared runner through this: start routines under a key, ask whether
// a key has routines alive, stop them by key. Each Run answers true when the routine was
// started or queued.
class ICoroutineRunner {
public:
    virtual ~ICoroutineRunner() = default;

    virtual bool IsRunning(const CoroutineKey& key) = 0;
    // Keyed by the runner itself.
    virtual bool Run(engine::Routine routine) = 0;
    // Under an owner object (dies with it) or a text key.
    virtual bool Run(engine::Routine routine, const CoroutineKey& key) = 0;
    // Under a fresh unique key (32 lower-case hex digits), returned through guidKey.
    virtual bool RunWithGuid(engine::Routine routine, std::string& guidKey) = 0;
    virtual bool Halt(const CoroutineKey& key) = 0;

    // 32 lower-case hexadecimal digits of a new random GUID.
    static std::string MakeGuidKey();
};

}  // namespace Larkspan::Mantle
