#include "game/tower/PlatformAnimationManager.h"

#include "engine/loop/Time.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using game_testing::GameTestApp;

// The flight as it was written before the manager made the parts' world positions itself: every
// value through the transform's own world and local accessors. The manager must move its parts
// exactly as this moves their twins.
class ReferenceFlight : public engine::Component {
public:
    static constexpr bool kCopyable = false;

    void Add(engine::SceneObject* part, engine::Vector3 target, engine::Vector3 angles, float duration, std::function<void()> done) {
        engine::Transform& t = part->transform();
        Entry entry{part, target, angles, engine::Vector3::distance(t.position(), target) / duration,
                    engine::Vector3::distance(t.localEulerAngles(), angles) / duration,
                    static_cast<float>(engine::Time::time()) + duration, std::move(done)};
        for (auto& e : entries)
            if (e.part.get() == part) {
                e = std::move(entry);
                return;
            }
        entries.push_back(std::move(entry));
        if (!routine.running()) routine = startRoutine(Run());
    }
    std::size_t Count() const { return entries.size(); }

private:
    struct Entry {
        engine::Handle<engine::SceneObject> part;
        engine::Vector3 target, angles;
        float moveSpeed, rotateSpeed, endTime;
        std::function<void()> done;
    };
    engine::Routine Run() {
        for (;;) {
            if (entries.empty()) {
                routine = {};
                co_return;
            }
            const float dt = engine::Time::deltaTime();
            const double now = engine::Time::time();
            std::vector<engine::SceneObject*> ended;
            for (auto& e : entries) {
                engine::Transform& t = e.part->transform();
                t.setPosition(engine::Vector3::moveTowards(t.position(), e.target, e.moveSpeed * dt));
                t.setLocalEulerAngles(engine::Vector3::moveTowards(t.localEulerAngles(), e.angles, e.rotateSpeed * dt));
                if (e.endTime <= now) ended.push_back(e.part.get());
            }
            for (engine::SceneObject* part : ended)
                for (std::size_t i = 0; i < entries.size(); ++i)
                    if (entries[i].part.get() == part) {
                        std::function<void()> done = std::move(entries[i].done);
                        if (done) done();
                        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                        break;
                    }
            co_await engine::nextFrame();
        }
    }
    std::vector<Entry> entries;
    engine::RoutineHandle routine;
};

// Turns its object as the tower turns its ring container, in the frame's updates.
class Turner : public engine::Component {
public:
    static constexpr bool kCopyable = false;
    void onUpdate() override { transform().rotate({0, engine::Time::deltaTime() * 60.0f, 0}); }
};

bool SameBits(engine::Vector3 a, engine::Vector3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(engine::Quaternion a, engine::Quaternion b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct FlightFixture {
    GameTestApp t;
    PlatformAnimationManager* manager = nullptr;
    ReferenceFlight* reference = nullptr;
    engine::SceneObject* container = nullptr;
    // Each part beside its twin: the manager flies the first, the reference the second.
    std::vector<std::pair<engine::SceneObject*, engine::SceneObject*>> parts;
    std::vector<std::string> callbacks, referenceCallbacks;

    FlightFixture() {
        manager = engine::SceneObject::create("PlatformAnimationManager")->addComponent<PlatformAnimationManager>();
        reference = engine::SceneObject::create("ReferenceFlight")->addComponent<ReferenceFlight>();
        // A tower moved, tipped and stretched, so every level of the way down does real work.
        engine::SceneObject* tower = engine::SceneObject::create("Tower");
        tower->transform().setLocalPosition({0.5f, -1.0f, 2.0f});
        tower->transform().setLocalEulerAngles({3.0f, 10.0f, -2.0f});
        tower->transform().setLocalScale({1.25f, 0.8f, 1.1f});
        container = engine::SceneObject::create("Platforms", tower);
        container->addComponent<Turner>();
        engine::SceneObject* ring = Ring("Ring");
        engine::SceneObject* twinRing = Ring("TwinRing");
        for (int i = 0; i < 12; ++i) parts.emplace_back(Part(ring, i), Part(twinRing, i));
        // One part without a parent at all.
        parts.emplace_back(Part(nullptr, 3), Part(nullptr, 3));
    }
    engine::SceneObject* Ring(const char* name) {
        engine::SceneObject* ring = engine::SceneObject::create(name, container);
        ring->transform().setLocalPosition({0, 2.4f, 0.1f});
        ring->transform().setLocalEulerAngles({0, 35.0f, 0});
        ring->transform().setLocalScale({1.1f, 1.0f, 0.9f});
        return ring;
    }
    static engine::SceneObject* Part(engine::SceneObject* ring, int i) {
        engine::SceneObject* part = engine::SceneObject::create("Part" + std::to_string(i), ring);
        const float a = static_cast<float>(i) * 30.0f * 3.14159265f / 180.0f;
        part->transform().setLocalPosition({1.5f * std::cos(a), 0.05f * static_cast<float>(i), 1.5f * std::sin(a)});
        part->transform().setLocalEulerAngles({0, static_cast<float>(i) * 30.0f, 0});
        return part;
    }
    // Both parts of a pair fly to the same place and turn, as a broken ring sends them.
    void Fly(std::size_t pair, std::mt19937& random, float duration) {
        std::uniform_int_distribution<int> side(-2, 2), turn(-40, 40);
        auto [part, twin] = parts[pair];
        const engine::Vector3 p = part->parent() ? part->parent()->transform().position() : engine::Vector3{};
        const float r = static_cast<float>(side(random));
        const engine::Vector3 target = p.x - part->transform().position().x >= 0 ? engine::Vector3(p.x + r - 4, p.y + 6, p.z)
                                                                                   : engine::Vector3(p.x + r + 4, p.y + 6, p.z + 10);
        const engine::Vector3 angles = part->transform().eulerAngles() +
                                       engine::Vector3(static_cast<float>(turn(random)), static_cast<float>(turn(random)),
                                                       static_cast<float>(turn(random)));
        const std::string name = std::to_string(pair);
        manager->Add(part, target, angles, duration, [this, name] { callbacks.push_back(name); });
        reference->Add(twin, target, angles, duration, [this, name] { referenceCallbacks.push_back(name); });
    }
    void ExpectTwinsAlike(int frame) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const engine::Transform& a = parts[i].first->transform();
            const engine::Transform& b = parts[i].second->transform();
            ASSERT_TRUE(SameBits(a.localPosition(), b.localPosition())) << "part " << i << " frame " << frame;
            ASSERT_TRUE(SameBits(a.localRotation(), b.localRotation())) << "part " << i << " frame " << frame;
            ASSERT_TRUE(SameBits(a.position(), b.position())) << "part " << i << " frame " << frame;
        }
    }
};

TEST(PlatformAnimationManagerTest, PartsFlyToTheBitAsThroughTheTransformsOwnWorldValues) {
    FlightFixture f;
    std::mt19937 random(7);
    for (std::size_t i = 0; i < f.parts.size(); ++i) f.Fly(i, random, 0.5f);
    ASSERT_EQ(f.manager->Count(), static_cast<int>(f.parts.size()));
    // Frames of both rates, a stretch with the time scale at 0, and some parts sent again
    // mid-flight (their animation is replaced).
    for (int frame = 0; frame < 60; ++frame) {
        if (frame == 10) engine::Time::setTimeScale(0);
        if (frame == 14) engine::Time::setTimeScale(1);
        if (frame == 20)
            for (std::size_t i : {2u, 7u, 12u}) f.Fly(i, random, 0.3f);
        f.t.app.step(frame % 3 == 0 ? 0.05 : 1.0 / 60.0);
        f.ExpectTwinsAlike(frame);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(f.manager->Count(), 0);
    EXPECT_EQ(f.reference->Count(), 0u);
    EXPECT_EQ(f.callbacks.size(), f.parts.size());
    EXPECT_EQ(f.callbacks, f.referenceCallbacks) << "the same parts end in the same order";
}

}  // namespace
