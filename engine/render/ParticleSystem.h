#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace engine {

class ParticleSystem;
namespace detail {
void advanceParticles(float deltaTime, float unscaledDeltaTime);
}  // namespace detail

struct ParticleBurst {
    // Seconds into each cycle.
    float time = 0;
    int count = 0;
};

enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

// An emitter on the virtual clock: it counts the particles it emits and lets each live its
// lifetime, which is all that can be observed of it headless (a window draws them as simple
// billboards at the emitter). A cycle lasts `duration`; a looping system starts cycles anew.
// Disabling it (or deactivating its object) clears it.
class ParticleSystem final : public Component {
public:
    struct Settings {
        float duration = 1;
        bool loop = false;
        // Seconds each particle lives.
        float startLifetime = 1;
        Color startColor = Color::white();
        // Particles a second while a cycle runs.
        float rateOverTime = 10;
        std::vector<ParticleBurst> bursts{};
        int maxParticles = 1000;
        float simulationSpeed = 1;
        bool useUnscaledTime = false;
        bool playOnEnable = false;
    };

    ParticleSystem() = default;
    // A copy starts stopped and empty.
    ParticleSystem(const ParticleSystem& other);
    ~ParticleSystem() override;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    const Settings& settings() const { return m_Settings; }
    // Values out of range are brought in (durations and lifetimes at least 0.0001 s, counts at
    // least 0); changing the particle limit clears the system.
    void setSettings(Settings settings);

    // The shared material its particles are drawn with (its "_EmissionColor" tints them).
    const std::shared_ptr<Material>& sharedMaterial() const { return m_Material; }
    void setSharedMaterial(std::shared_ptr<Material> material) { m_Material = std::move(material); }

    // Starts a stopped system from the beginning of a cycle, resumes a paused one; a playing one
    // goes on. `withChildren` does the same to every particle system below its object.
    void play(bool withChildren = true);
    void pause(bool withChildren = true);
    // No more emission; live particles live out their time unless cleared.
    void stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    // Removes the live particles.
    void clear(bool withChildren = true);

    // Playing until stopped, or for a system that does not loop, until its cycle has ended and
    // its last particle has died.
    bool isPlaying() const { return m_State == State::Playing; }
    bool isPaused() const { return m_State == State::Paused; }
    bool isStopped() const { return m_State == State::Stopped; }
    bool isEmitting() const;
    // Playing or holding live particles; with children, any particle system below counts too.
    bool isAlive(bool withChildren = true) const;

    int particleCount() const { return static_cast<int>(m_Alive); }
    // Particles emitted since it last started from a stop.
    int64_t emittedCount() const { return m_Emitted; }
    // Seconds into the current cycle.
    float time() const { return m_Time; }
    // Seconds of its own time it has been advanced by, which its particles' lifetimes run on.
    double clock() const { return m_Clock; }

    // Moves the system on by `seconds` of its own time (the frame loop does it by itself).
    void advance(float seconds);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend void detail::advanceParticles(float deltaTime, float unscaledDeltaTime);
    enum class State { Stopped, Playing, Paused };
    template <class F>
    void forTree(bool withChildren, F&& f);
    // Out of the frame's list, if it is in it.
    void unlist();
    void emit(int count);
    void makeStore();
    void expire();

    Settings m_Settings;
    std::shared_ptr<Material> m_Material;
    State m_State = State::Stopped;
    bool m_Emitting = false;
    float m_Time = 0;
    double m_Clock = 0;
    float m_RateCarry = 0;
    int64_t m_Emitted = 0;
    // Death times of the live particles, oldest first, in a ring of maxParticles.
    // The death time of each live particle, a ring of maxParticles slots.
    std::vector<double> m_Deaths;
    size_t m_Head = 0;
    size_t m_Alive = 0;
    // Its place in the frame's list while it is enabled.
    size_t m_PassSlot = kUnlisted;
    static constexpr size_t kUnlisted = ~size_t{0};
};

}  // namespace engine
