// The scene models the tower game leans on: the ball's probe against a full tower, the physics
// pass of a fixed step while the tower turns, and whole frames of one fixed step with 50
// animators and 20 particle systems; heap traffic once warm.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "bench/CountingNew.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/testing/TestApp.h"

namespace {

using namespace engine;

constexpr int kRings = 35;
constexpr int kSegments = 12;

// The game's tower: rings 0.4 apart, each turned 5 degrees more than the one below, twelve
// convex segments a ring, every fourth an obstacle.
SceneObject* buildTower() {
    SceneObject* container = SceneObject::create("Platforms");
    std::shared_ptr<Mesh> meshes[kSegments];
    for (int s = 0; s < kSegments; ++s)
        meshes[s] = Mesh::ringSegment({.innerRadius = 0.5f, .outerRadius = 1.5f, .height = 0.3f,
                                       .startDegrees = 30.0f * s, .sweepDegrees = 30, .steps = 4});
    for (int r = 0; r < kRings; ++r) {
        SceneObject* ring = SceneObject::create(std::to_string(r), container);
        ring->transform().setPosition({0, 0.4f * r, 0});
        ring->transform().setLocalEulerAngles({0, 5.0f * r, 0});
        for (int s = 0; s < kSegments; ++s) {
            SceneObject* seg = SceneObject::create("Part", ring);
            // Centred on the ring's height, where the ball's probe looks.
            seg->transform().setLocalPosition({0, -0.15f, 0});
            seg->setTag(s % 4 == 0 ? "Obstacle" : "Normal");
            seg->addComponent<MeshFilter>()->setMesh(meshes[s]);
            seg->addComponent<MeshCollider>();
        }
    }
    return container;
}

void OverlapSphereAgainstTower(benchmark::State& state) {
    testing::TestApp app;
    buildTower();
    for (int i = 0; i < 50; ++i) detail::runPhysicsPass();
    std::array<Handle<Collider>, 10> hits;
    int found = 0;
    float y = 0;
    long long allocations = 0;
    for (auto _ : state) {
        long long before = g_Allocations;
        found += Physics::overlapSphere({0, 0.4f * (static_cast<int>(y) % kRings), 1}, 0.1f, hits);
        allocations += g_Allocations - before;
        y += 1;
    }
    benchmark::DoNotOptimize(found);
    state.counters["allocs_per_query"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["hits_per_query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(OverlapSphereAgainstTower)->Unit(benchmark::kMicrosecond);

void PhysicsPassTurningTower(benchmark::State& state) {
    testing::TestApp app;
    SceneObject* tower = buildTower();
    SceneObject* ball = SceneObject::create("Ball");
    ball->transform().setPosition({0, 0.4f * 20 + 0.3f, 1});
    auto* trigger = ball->addComponent<SphereCollider>();
    trigger->setRadius(0.2f);
    trigger->setTrigger(true);
    float angle = 0;
    for (int i = 0; i < 20; ++i) {
        tower->transform().setLocalEulerAngles({0, angle += 1.2f, 0});
        detail::runPhysicsPass();
    }
    long long allocations = 0;
    for (auto _ : state) {
        tower->transform().setLocalEulerAngles({0, angle += 1.2f, 0});
        long long before = g_Allocations;
        detail::runPhysicsPass();
        allocations += g_Allocations - before;
    }
    state.counters["allocs_per_pass"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(PhysicsPassTurningTower)->Unit(benchmark::kMicrosecond);

// Turns the tower every frame, as the game's tower does at 60 degrees a second.
struct Turner : Component {
    void onUpdate() override { transform().rotate({0, 60 * Time::deltaTime(), 0}); }
};

// The skin model's landing: an animation event every bounce.
struct Landing : Component {
    int hits = 0;
    void onHitGround() { ++hits; }
};

// A skin model's controller: a bouncing idle with its landing event and a press pose.
std::shared_ptr<AnimatorController> skinController() {
    auto c = AnimatorController::create("Skin");
    c->addParameter("Down", AnimatorParameterType::Bool);
    c->addState({.name = "Idle", .length = 0.6f, .loop = true, .events = {{0.5f, "OnHitGround"}}});
    c->addState({.name = "Move", .length = 0.4f, .loop = true});
    c->addTransition({.from = "Idle", .to = "Move", .conditions = {{"Down"}}, .duration = 0.25f});
    c->addTransition({.from = "Move", .to = "Idle", .conditions = {{"Down", ConditionMode::IfNot}}, .duration = 0.25f});
    return c;
}

// One frame of 0.02 s (one fixed step) of a scene with 50 animators (a third of them pressed and
// released in turn) and 20 looping particle systems, with the turning tower and the ball's
// trigger or without them.
void FrameOfOneFixedStep(benchmark::State& state) {
    const bool tower = state.range(0) != 0;
    testing::TestApp app;
    ComponentTypes::method<Landing>("OnHitGround", &Landing::onHitGround);
    if (tower) {
        buildTower()->addComponent<Turner>();
        SceneObject* ball = SceneObject::create("Ball");
        ball->transform().setPosition({0, 0.4f * 20, 1});
        auto* trigger = ball->addComponent<SphereCollider>();
        trigger->setRadius(0.2f);
        trigger->setTrigger(true);
    }
    auto controller = skinController();
    std::vector<Animator*> animators;
    for (int i = 0; i < 50; ++i) {
        SceneObject* model = SceneObject::create("Model");
        model->addComponent<Landing>();
        auto* a = model->addComponent<Animator>();
        a->setController(controller);
        animators.push_back(a);
    }
    for (int i = 0; i < 20; ++i) {
        auto* ps = SceneObject::create("Trail")->addComponent<ParticleSystem>();
        ps->setSettings({.duration = 1, .loop = true, .startLifetime = 0.5f, .rateOverTime = 30, .bursts = {{0.5f, 5}}});
        ps->play();
    }
    long long frame = 0;
    auto press = [&] {
        ++frame;
        if (frame % 10 == 0)
            for (size_t i = static_cast<size_t>(frame / 10 % 3); i < animators.size(); i += 3)
                animators[i]->setBool("Down", (frame / 30) % 2 == 0);
    };
    for (int i = 0; i < 200; ++i) {
        press();
        app.step(0.02);
    }
    long long allocations = 0;
    const int64_t steps = app.app().stats().fixedSteps;
    for (auto _ : state) {
        press();
        long long before = g_Allocations;
        app.step(0.02);
        allocations += g_Allocations - before;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["fixed_steps_per_frame"] = static_cast<double>(app.app().stats().fixedSteps - steps) /
                                              static_cast<double>(state.iterations());
}
BENCHMARK(FrameOfOneFixedStep)->Arg(0)->Arg(1)->ArgName("tower")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
