#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/loop/FrameSystems.h"
#include "engine/loop/Time.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {

float atLeast(float v, float least) { return std::isfinite(v) ? std::max(v, least) : least; }

bool treeAlive(const SceneObject& o) {
    for (const auto& c : o.components())
        if (auto* ps = dynamic_cast<const ParticleSystem*>(c.get()); ps && ps->alive() && ps->isAlive(false)) return true;
    for (const SceneObject* child : o.children())
        if (child->alive() && treeAlive(*child)) return true;
    return false;
}

void collectSystems(const SceneObject& o, std::vector<ParticleSystem*>& out) {
    for (const auto& c : o.components())
        if (auto* ps = dynamic_cast<ParticleSystem*>(c.get())) out.push_back(ps);
    for (const SceneObject* child : o.children()) collectSystems(*child, out);
}

}  // namespace

namespace {

// The enabled systems, which the frame's pass advances: the same set as the world's enabled
// list of the type (joined in onEnable, left in onDisable, which a destroy calls first), walked
// without the per-type lookups. Never freed, like the world.
std::vector<ParticleSystem*>& passList() {
    static auto* list = new std::vector<ParticleSystem*>();
    return *list;
}

}  // namespace

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other), m_Settings(other.m_Settings), m_Material(other.m_Material) {}

// A world cleared without callbacks frees its systems unlisted.
ParticleSystem::~ParticleSystem() { unlist(); }

void ParticleSystem::unlist() {
    if (m_PassSlot == kUnlisted) return;
    auto& list = passList();
    list[m_PassSlot] = list.back();
    list[m_PassSlot]->m_PassSlot = m_PassSlot;
    list.pop_back();
    m_PassSlot = kUnlisted;
}

void ParticleSystem::setSettings(Settings s) {
    s.duration = atLeast(s.duration, 1e-4f);
    s.startLifetime = atLeast(s.startLifetime, 1e-4f);
    s.rateOverTime = atLeast(s.rateOverTime, 0);
    s.maxParticles = std::max(s.maxParticles, 0);
    s.simulationSpeed = atLeast(s.simulationSpeed, 0);
    for (auto& b : s.bursts) {
        b.time = atLeast(b.time, 0);
        b.count = std::max(b.count, 0);
    }
    const bool resize = s.maxParticles != m_Settings.maxParticles;
    m_Settings = std::move(s);
    if (resize) {
        m_Deaths.clear();
        m_Head = m_Alive = 0;
    }
}

template <class F>
void ParticleSystem::forTree(bool withChildren, F&& f) {
    f(*this);
    if (!withChildren) return;
    // Snapshot of the systems below: starting one may create or destroy objects. The snapshot
    // buffers are kept, one per nesting depth, so steady plays and stops allocate nothing.
    static std::deque<std::vector<ParticleSystem*>> s_Snapshots;
    static size_t s_Depth = 0;
    if (s_Snapshots.size() <= s_Depth) s_Snapshots.emplace_back();
    std::vector<ParticleSystem*>& below = s_Snapshots[s_Depth];
    below.clear();
    for (const SceneObject* child : sceneObject().children()) collectSystems(*child, below);
    ++s_Depth;
    for (ParticleSystem* ps : below)
        if (ps->alive()) f(*ps);
    --s_Depth;
}

void ParticleSystem::play(bool withChildren) {
    forTree(withChildren, [](ParticleSystem& ps) {
        if (ps.m_State == State::Playing) return;
        if (ps.m_State == State::Stopped) {
            ps.m_Time = 0;
            ps.m_RateCarry = 0;
            ps.m_Emitted = 0;
            ps.m_Emitting = true;
            // Bursts at the very start of the cycle.
            for (const auto& b : ps.m_Settings.bursts)
                if (b.time <= 0) ps.emit(b.count);
        }
        ps.m_State = State::Playing;
    });
}

void ParticleSystem::pause(bool withChildren) {
    forTree(withChildren, [](ParticleSystem& ps) {
        if (ps.m_State == State::Playing) ps.m_State = State::Paused;
    });
}

void ParticleSystem::stop(bool withChildren, ParticleStopBehavior behavior) {
    forTree(withChildren, [behavior](ParticleSystem& ps) {
        ps.m_State = State::Stopped;
        ps.m_Emitting = false;
        if (behavior == ParticleStopBehavior::StopEmittingAndClear) ps.m_Head = ps.m_Alive = 0;
    });
}

void ParticleSystem::clear(bool withChildren) {
    forTree(withChildren, [](ParticleSystem& ps) { ps.m_Head = ps.m_Alive = 0; });
}

bool ParticleSystem::isEmitting() const { return m_State == State::Playing && m_Emitting; }

bool ParticleSystem::isAlive(bool withChildren) const {
    if (m_State != State::Stopped || m_Alive > 0) return true;
    if (!withChildren) return false;
    for (const SceneObject* child : sceneObject().children())
        if (child->alive() && treeAlive(*child)) return true;
    return false;
}

void ParticleSystem::makeStore() {
    const auto capacity = static_cast<size_t>(m_Settings.maxParticles);
    if (m_Deaths.size() != capacity) {
        m_Deaths.assign(capacity, 0.0);
        m_Head = m_Alive = 0;
    }
}

void ParticleSystem::emit(int count) {
    makeStore();
    const auto capacity = m_Deaths.size();
    for (int i = 0; i < count && m_Alive < capacity; ++i) {
        m_Deaths[(m_Head + m_Alive) % capacity] = m_Clock + m_Settings.startLifetime;
        ++m_Alive;
        ++m_Emitted;
    }
}

void ParticleSystem::expire() {
    // Frame times come as floats: a particle due within a microsecond has had its time.
    while (m_Alive > 0 && m_Deaths[m_Head] <= m_Clock + 1e-6) {
        m_Head = (m_Head + 1) % m_Deaths.size();
        --m_Alive;
    }
}

void ParticleSystem::advance(float seconds) {
    if (m_State == State::Paused || !std::isfinite(seconds) || seconds <= 0) return;
    const float dt = seconds * m_Settings.simulationSpeed;
    m_Clock += dt;
    expire();
    if (m_State != State::Playing) return;
    const float duration = m_Settings.duration;
    float left = dt;
    // Cycle by cycle, so that bursts and the emission rate follow each cycle; a huge step on a
    // tiny cycle is cut short rather than spun through.
    for (int cycles = 0; left > 0 && m_Emitting && cycles < 1000; ++cycles) {
        const float step = std::min(left, duration - m_Time);
        const float from = m_Time, to = m_Time + step;
        for (const auto& b : m_Settings.bursts)
            if (b.time > from && b.time <= to) emit(b.count);
        m_RateCarry += m_Settings.rateOverTime * step;
        const int whole = static_cast<int>(std::floor(m_RateCarry));
        m_RateCarry -= static_cast<float>(whole);
        emit(whole);
        m_Time = to;
        left -= step;
        if (m_Time < duration) break;
        if (m_Settings.loop) {
            m_Time = 0;
            for (const auto& b : m_Settings.bursts)
                if (b.time <= 0) emit(b.count);
        } else {
            m_Emitting = false;
        }
    }
    if (!m_Emitting && m_Alive == 0) m_State = State::Stopped;
}

// ---------------------------------------------------------------------------------------------
// The frame's pass

namespace {

void ensureSystem() {
    // After animators (0), before tweens (20) and audio (30).
    static FrameSystem system{FramePoint::AfterUpdate, "particles", [] {
        detail::advanceParticles(Time::deltaTime(), Time::unscaledDeltaTime());
    }, 10};
}

}  // namespace

void ParticleSystem::onEnable() {
    ensureSystem();
    if (m_PassSlot == kUnlisted) {
        m_PassSlot = passList().size();
        passList().push_back(this);
    }
    // Made as the system comes on, so that a first burst in the middle of a game allocates nothing.
    makeStore();
    if (m_Settings.playOnEnable) play(false);
}

void ParticleSystem::onDisable() {
    unlist();
    m_State = State::Stopped;
    m_Emitting = false;
    m_Head = m_Alive = 0;
}

void detail::advanceParticles(float deltaTime, float unscaledDeltaTime) {
    // Advancing calls out to nothing and touches only the system itself, so the list is walked
    // as it is and in any order.
    for (ParticleSystem* ps : passList()) {
        const float seconds = ps->m_Settings.useUnscaledTime ? unscaledDeltaTime : deltaTime;
        if (ps->m_State == ParticleSystem::State::Stopped && ps->m_Alive == 0) {
            // Stopped and empty (most of them, most of the time): advancing only counts the time.
            if (std::isfinite(seconds) && seconds > 0) {
                const float dt = seconds * ps->m_Settings.simulationSpeed;
                ps->m_Clock += dt;
            }
            continue;
        }
        ps->advance(seconds);
    }
}

}  // namespace engine
