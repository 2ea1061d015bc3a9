/*
 * Holds PlatformAnimationManager to two plainer flights written out here, by flying twin parts
 * side by side and comparing them frame by frame, mostly down to the last bit. ReferenceFlight is
 * the yardstick for where parts are and how they turn, ListAsItWas for the list when callbacks
 * add, remove or destroy parts during a pass. Both work alike: Add stores constant speeds and an
 * end time, and a routine moves the entries once a frame, then ends those whose time is up, and
 * stops when the list is empty. Twins need equal parents, targets and times for the comparison to
 * hold.
 */
#include "game/tower/PlatformAnimationManager.h"

#include "engine/loop/Time.h"
#include "tests/game/support/GameTestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using game_testing::GameTestApp;

// The flight as it was written before the manager made the parts' world positions itself: every
// value through the transform's own world and local accessors. The manager must move its parts
// exactly as this moves their twins.
class ReferenceFlight : public engine::Component {
public:
    static constexpr bool kCopyable = false;
    // As the flight was before transforms kept the angles set: read back from the rotation.
    bool anglesFromRotation = false;

    // Sending a part that is already flying replaces its entry in the same slot, so the order of
    // endings is kept, and drops the old callback without running it. Parts must live until their
    // flight ends.
    void Add(engine::SceneObject* part, engine::Vector3 target, engine::Vector3 angles, float duration, std::function<void()> done) {
        engine::Transform& t = part->transform();
        // Speeds are the whole distance over the duration, fixed at the start: 6 units in 0.5 s is
        // 12 units a second, or 0.2 a frame at 60 frames a second. The duration is a divisor, so
        // it must be above 0.
        Entry entry{part, target, angles, engine::Vector3::distance(t.position(), target) / duration,
                    engine::Vector3::distance(Angles(t), angles) / duration,
                    static_cast<float>(engine::Time::time()) + duration, std::move(done)};
        for (auto& e : entries)
            if (e.part.get() == part) {
                e = std::move(entry);
                return;
            }
        entries.push_back(std::move(entry));
        // One routine serves all entries, so it is started only when none is running.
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
    // With the flag set, each step starts from angles worked out of the quaternion, which carry
    // rounding and may wrap; otherwise it starts from the transform's own local angles.
    engine::Vector3 Angles(const engine::Transform& t) const {
        return anglesFromRotation ? t.localRotation().eulerAngles() : t.localEulerAngles();
    }
    engine::Routine Run() {
        for (;;) {
            if (entries.empty()) {
                // The handle is let go before the routine returns, so the next Add finds none
                // running and starts a new one.
                routine = {};
                co_return;
            }
            const float dt = engine::Time::deltaTime();
            const double now = engine::Time::time();
            // Endings are only noted during the pass and carried out after it, so entries does not
            // change while it is being walked.
            std::vector<engine::SceneObject*> ended;
            for (auto& e : entries) {
                engine::Transform& t = e.part->transform();
                // The target is a world position but the angles are local. A turning parent
                // therefore changes the local position that each frame needs, but not the local
                // angles.
                t.setPosition(engine::Vector3::moveTowards(t.position(), e.target, e.moveSpeed * dt));
                t.setLocalEulerAngles(engine::Vector3::moveTowards(Angles(t), e.angles, e.rotateSpeed * dt));
                // Tested after the move, so a part still takes its last step in the frame in which
                // it ends.
                if (e.endTime <= now) ended.push_back(e.part.get());
            }
            // Each ended part is looked up by pointer, because an erase shifts the indices behind
            // it. Its callback runs before the erase, so while the part is still counted.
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
    // A turning container keeps the rings' world transforms changing during the flight. With a
    // parent that stood still, a manager working from an outdated parent transform would go
    // unnoticed.
    void onUpdate() override { transform().rotate({0, engine::Time::deltaTime() * 60.0f, 0}); }
};

// Bytes are compared, not values: 0.0 and -0.0 count as different, and a NaN equals its own copy,
// the reverse of what == says.
bool SameBits(engine::Vector3 a, engine::Vector3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(engine::Quaternion a, engine::Quaternion b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct FlightFixture {
    // Declared first, so the app exists before the constructor creates objects and outlives the
    // other members.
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
        // The twin ring has the same parent and the same local values as the first, so parts with
        // equal local values also have equal world values.
        engine::SceneObject* twinRing = Ring("TwinRing");
        // Pairs 0 to 11 hang on the rings. Pair 12, added below, has no parent, so its world and
        // local positions are the same thing.
        for (int i = 0; i < 12; ++i) parts.emplace_back(Part(ring, i), Part(twinRing, i));
        // One part without a parent at all.
        parts.emplace_back(Part(nullptr, 3), Part(nullptr, 3));
    }
    // The turn and the uneven scale make the way from world to local position more than a plain
    // offset. With an identity ring, steps done in the wrong order would still give the right
    // answer.
    engine::SceneObject* Ring(const char* name) {
        engine::SceneObject* ring = engine::SceneObject::create(name, container);
        ring->transform().setLocalPosition({0, 2.4f, 0.1f});
        ring->transform().setLocalEulerAngles({0, 35.0f, 0});
        ring->transform().setLocalScale({1.1f, 1.0f, 0.9f});
        return ring;
    }
    // Parts stand 30 degrees apart on a circle of radius 1.5, each 0.05 higher than the one
    // before. Part 3 is at 90 degrees, so at about (0, 0.15, 1.5), and is turned by 90.
    static engine::SceneObject* Part(engine::SceneObject* ring, int i) {
        engine::SceneObject* part = engine::SceneObject::create("Part" + std::to_string(i), ring);
        const float a = static_cast<float>(i) * 30.0f * 3.14159265f / 180.0f;
        part->transform().setLocalPosition({1.5f * std::cos(a), 0.05f * static_cast<float>(i), 1.5f * std::sin(a)});
        part->transform().setLocalEulerAngles({0, static_cast<float>(i) * 30.0f, 0});
        return part;
    }
    // Both parts of a pair fly to the same place and turn, as a broken ring sends them.
    void Fly(std::size_t pair, std::mt19937& random, float duration) {
        // Draws are whole numbers with both ends included. They are made once for a pair and
        // handed to both flights; drawing again for the twin would send it elsewhere.
        std::uniform_int_distribution<int> side(-2, 2), turn(-40, 40);
        auto [part, twin] = parts[pair];
        // A part without a parent takes the world origin as its centre.
        const engine::Vector3 p = part->parent() ? part->parent()->transform().position() : engine::Vector3{};
        const float r = static_cast<float>(side(random));
        // A part on the lower x side of its centre flies to between 6 and 2 units below the
        // centre's x. The others go to between 2 and 6 units above it and 10 further along z. Both
        // kinds end 6 units above the centre.
        const engine::Vector3 target = p.x - part->transform().position().x >= 0 ? engine::Vector3(p.x + r - 4, p.y + 6, p.z)
                                                                                   : engine::Vector3(p.x + r + 4, p.y + 6, p.z + 10);
        // C++ leaves the order of the three draws open, which does no harm because both twins get
        // the one finished vector.
        const engine::Vector3 angles = part->transform().eulerAngles() +
                                       engine::Vector3(static_cast<float>(turn(random)), static_cast<float>(turn(random)),
                                                       static_cast<float>(turn(random)));
        const std::string name = std::to_string(pair);
        // The name is captured by copy, since the callback runs long after this method has
        // returned.
        manager->Add(part, target, angles, duration, [this, name] { callbacks.push_back(name); });
        reference->Add(twin, target, angles, duration, [this, name] { referenceCallbacks.push_back(name); });
    }
    // Local values show what each flight wrote, the world position what comes out of it through
    // the parents. An ASSERT here leaves this method only, so the caller has to test
    // HasFatalFailure to stop its loop.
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
        // With the scale at 0 for frames 10 to 13 no game time passes: parts stand still and their
        // end times come no nearer.
        if (frame == 10) engine::Time::setTimeScale(0);
        if (frame == 14) engine::Time::setTimeScale(1);
        // The 0.5 s flights are still under way here. Frames 0 to 19 hold seven steps of 0.05 s
        // and thirteen of 1/60 s, about 0.57 s, less 0.1 s for the frozen ones, so about 0.47 s of
        // game time has passed.
        if (frame == 20)
            for (std::size_t i : {2u, 7u, 12u}) f.Fly(i, random, 0.3f);
        f.t.app.step(frame % 3 == 0 ? 0.05 : 1.0 / 60.0);
        f.ExpectTwinsAlike(frame);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(f.manager->Count(), 0);
    EXPECT_EQ(f.reference->Count(), 0u);
    // Thirteen callbacks for sixteen sends: the three flights that were replaced do not run
    // theirs.
    EXPECT_EQ(f.callbacks.size(), f.parts.size());
    EXPECT_EQ(f.callbacks, f.referenceCallbacks) << "the same parts end in the same order";
}

// Parts step the angles they were last set to rather than those read back from the rotation.
// Where the read-back neither wraps nor flips, the two flights stay within rounding of each
// other all the way; the positions do not depend on the angles at all. Across zero the read-back
// wraps to 360 and sets off the other way; the kept angles go straight to the target.
TEST(PlatformAnimationManagerTest, PartsTurnAsTheReadBackFlightDidWhereItDidNotWrap) {
    FlightFixture f;
    f.reference->anglesFromRotation = true;
    std::vector<engine::Vector3> targets;
    for (std::size_t i = 0; i < f.parts.size(); ++i) {
        const float k = static_cast<float>(i);
        // Over the thirteen parts x runs from 10-22 to 60-48, y from 20-80 to 150-234 and z from
        // 30-54 to 100-112. No axis crosses 0 or 360 and x stays short of 90, so the angles read
        // back from the rotation neither wrap nor flip.
        const engine::Vector3 start{10 + k, 20 + 5 * k, 30 + 2 * k};
        for (engine::SceneObject* o : {f.parts[i].first, f.parts[i].second})
            o->transform().setLocalRotation(engine::Quaternion::euler(start));
        targets.push_back({60 - k, 150 + 7 * k, 100 + k});
        // An empty callback is allowed: the flight then ends without a call.
        f.manager->Add(f.parts[i].first, {k, 6, -k}, targets.back(), 0.5f, nullptr);
        f.reference->Add(f.parts[i].second, {k, 6, -k}, targets.back(), 0.5f, nullptr);
    }
    float widest = 0;
    for (int frame = 0; frame < 40; ++frame) {
        f.t.app.step(frame % 3 == 0 ? 0.05 : 1.0 / 60.0);
        for (std::size_t i = 0; i < f.parts.size(); ++i) {
            const engine::Transform& a = f.parts[i].first->transform();
            const engine::Transform& b = f.parts[i].second->transform();
            ASSERT_TRUE(SameBits(a.localPosition(), b.localPosition())) << "part " << i << " frame " << frame;
            // Each axis is compared by itself, so the bound of 0.002 degrees leaves room for
            // rounding but not for a wrap, which would show as a difference near 360.
            const engine::Vector3 kept = a.localEulerAngles(), readBack = b.localRotation().eulerAngles();
            for (float d : {kept.x - readBack.x, kept.y - readBack.y, kept.z - readBack.z}) {
                ASSERT_LT(std::fabs(d), 2e-3f) << "part " << i << " frame " << frame;
                widest = std::max(widest, std::fabs(d));
            }
            const engine::Quaternion p = a.localRotation(), q = b.localRotation();
            // A quaternion and its negative are the same rotation, so the dot product is taken
            // without its sign; for equal rotations it is 1.
            ASSERT_GT(std::fabs(p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w), 1 - 1e-6f) << "part " << i << " frame " << frame;
        }
    }
    // If both flights got their angles the same way this could be 0, and the bounds above would
    // then prove nothing.
    EXPECT_GT(widest, 0) << "rounding of the read-back is what the kept angles leave out";
    EXPECT_EQ(f.manager->Count(), 0);
    // The last step lands on the target itself, to the bit, instead of a rounding error beside it.
    for (std::size_t i = 0; i < f.parts.size(); ++i)
        EXPECT_TRUE(SameBits(f.parts[i].first->transform().localEulerAngles(), targets[i])) << "part " << i << " landed";

    // A turn down through zero on every axis: each frame a step of the same size straight on.
    engine::SceneObject* part = f.parts[0].first;
    part->transform().setLocalRotation(engine::Quaternion::identity());
    // From zero to three negative targets, the case where an angle of -1 read back from the
    // rotation would come out as 359.
    const engine::Vector3 down{-20, -35, -12};
    f.manager->Add(part, {0, 6, 0}, down, 0.5f, nullptr);
    engine::Vector3 last = part->transform().localEulerAngles();
    // Half a second takes about 30 frames, so the limit of 40 is just a stop for a flight that
    // does not end. On the way y falls by 35/30, about 1.17 degrees a frame.
    for (int frame = 0; frame < 40 && f.manager->Count() > 0; ++frame) {
        f.t.app.step(1.0 / 60.0);
        const engine::Vector3 now = part->transform().localEulerAngles();
        // A wrap would show as a jump up to just under 360. Equal values pass, for a step that
        // finds the part already at its target.
        EXPECT_TRUE(now.x <= last.x && now.y <= last.y && now.z <= last.z) << "frame " << frame;
        last = now;
    }
    EXPECT_TRUE(SameBits(part->transform().localEulerAngles(), down));
    EXPECT_TRUE(SameBits(part->transform().localRotation(), engine::Quaternion::euler(down)));
}

// The manager's list as it was before ended parts were taken out in one pass: every end looked
// its part up, ran the callback, looked the part up again and erased it. Callbacks that change
// the list must see it, and leave it, as they did then.
class ListAsItWas : public engine::Component {
public:
    static constexpr bool kCopyable = false;

    // A null part is ignored. A part already in the list is overwritten in its slot, so it keeps
    // its place and its former callback is dropped without running.
    void Add(engine::SceneObject* part, engine::Vector3 target, engine::Vector3 angles, float duration, std::function<void()> done) {
        if (!part) return;
        engine::Transform& t = part->transform();
        Entry entry{part, target, angles, engine::Vector3::distance(t.position(), target) / duration,
                    engine::Vector3::distance(t.localEulerAngles(), angles) / duration,
                    static_cast<float>(engine::Time::time()) + duration, std::move(done)};
        if (Entry* e = Find(part))
            *e = std::move(entry);
        else
            entries.push_back(std::move(entry));
        if (!routine.running()) routine = startRoutine(Run());
    }
    // The callback is moved out of its entry first, so a nested Remove of the same part finds
    // nothing left to run. The entry is then searched for again, because the callback may have
    // shifted or erased entries. It follows that a callback which sends its own part again has the
    // new entry erased as soon as it returns, so the part does not fly a second time.
    void Remove(engine::SceneObject* part, bool runCallback) {
        if (runCallback)
            if (Entry* e = Find(part)) {
                std::function<void()> done = std::move(e->done);
                if (done) done();
            }
        // A null part stands for an entry whose object is gone. One entry goes per call, so
        // several such entries take one call each.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].part.get() == part || (!entries[i].part && !part)) {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }
    int Count() const { return static_cast<int>(entries.size()); }

private:
    struct Entry {
        engine::Handle<engine::SceneObject> part;
        engine::Vector3 target, angles;
        float moveSpeed, rotateSpeed, endTime;
        std::function<void()> done;
    };
    // A null argument finds the first entry whose object has been destroyed. The pointer returned
    // holds only until entries changes.
    Entry* Find(const engine::SceneObject* part) {
        for (auto& e : entries)
            if (e.part.get() == part) return &e;
        return nullptr;
    }
    engine::Routine Run() {
        // Handles rather than pointers: a part destroyed by an earlier callback of the same pass
        // then reads as null instead of dangling.
        std::vector<engine::Handle<engine::SceneObject>> ended;
        for (;;) {
            if (entries.empty()) {
                routine = {};
                co_return;
            }
            const float dt = engine::Time::deltaTime();
            const double now = engine::Time::time();
            for (auto& e : entries) {
                engine::SceneObject* part = e.part.get();
                // An entry whose object is gone ends on this pass, whatever its end time, and in
                // list order with the others. Its callback still runs.
                if (!part) {
                    ended.push_back(e.part);
                    continue;
                }
                engine::Transform& t = part->transform();
                t.setPosition(engine::Vector3::moveTowards(t.position(), e.target, e.moveSpeed * dt));
                t.setLocalEulerAngles(engine::Vector3::moveTowards(t.localEulerAngles(), e.angles, e.rotateSpeed * dt));
                if (e.endTime <= now) ended.push_back(e.part);
            }
            // A callback here can change what happens to parts later in ended. One that has been
            // removed meanwhile is no longer found, and nothing happens. One that its neighbour
            // has sent again is found with its new entry: the new callback runs at once and the
            // entry goes, though its 0.1 s have not passed.
            for (auto& part : ended) Remove(part.get(), true);
            ended.clear();
            co_await engine::nextFrame();
        }
    }
    std::vector<Entry> entries;
    engine::RoutineHandle routine;
};

// Drives the manager or the old list through the same calls, for twin sets of parts.
struct Side {
    std::function<void(engine::SceneObject*, engine::Vector3, engine::Vector3, float, std::function<void()>)> add;
    std::function<void(engine::SceneObject*, bool)> remove;
    std::function<int()> count;
    // A slot becomes null when its part is destroyed, and Send skips such a slot.
    std::vector<engine::SceneObject*> parts;
    std::vector<std::string> log;
};

// What a part's callback does to the list besides noting its end and the count it sees.
enum class Act { Nothing, RemoveNextRunning, RemoveNextQuietly, SendNextAgain, SendItselfAgain, DestroyNext, DestroyItself };

// Declared ahead because Send and Ending need each other: a callback may send a part, and each
// send makes a callback.
void Send(Side& side, std::size_t i, float duration, const std::vector<Act>& acts, int round);

// side and acts are held by reference and must outlive the flights; i and round are copies, as the
// call they belong to is over by then.
std::function<void()> Ending(Side& side, std::size_t i, const std::vector<Act>& acts, int round) {
    return [&side, i, &acts, round] {
        // Noted before the act, so the count still includes the part that is ending: if part 0 is
        // the first of fourteen to end, its line is "0/0 count 14". A different order, or a list
        // that shrinks too early or too late, changes the text.
        side.log.push_back(std::to_string(i) + "/" + std::to_string(round) + " count " + std::to_string(side.count()));
        if (round > 0) return;  // a part sent again only notes its end
        // The last part's neighbour is part 0.
        const std::size_t next = (i + 1) % side.parts.size();
        switch (acts[i]) {
            case Act::Nothing: break;
            // This can set off a chain, as the next part's callback may remove the one after it. A
            // chain that comes all the way round stops at a part whose callback has already been
            // taken out.
            case Act::RemoveNextRunning: side.remove(side.parts[next], true); break;
            // If the next part has been destroyed, null is passed here, which picks an entry whose
            // object is gone.
            case Act::RemoveNextQuietly: side.remove(side.parts[next], false); break;
            case Act::SendNextAgain: Send(side, next, 0.1f, acts, 1); break;
            case Act::SendItselfAgain: Send(side, i, 0.1f, acts, 1); break;
            case Act::DestroyNext:
                // The slot is emptied before the object goes, so no later callback can reach it
                // through parts. The list is not told and finds out from its handle.
                if (side.parts[next]) engine::Object::destroyImmediate(std::exchange(side.parts[next], nullptr));
                break;
            case Act::DestroyItself:
                if (side.parts[i]) engine::Object::destroyImmediate(std::exchange(side.parts[i], nullptr));
                break;
        }
    };
}

void Send(Side& side, std::size_t i, float duration, const std::vector<Act>& acts, int round) {
    engine::SceneObject* part = side.parts[i];
    if (!part) return;
    // The target depends on i alone: part 4 goes to (0, 6, 1). The angles start from the part's
    // own, so twins in the same state get the same flight without sharing a random draw.
    const engine::Vector3 target{static_cast<float>(i) - 4, 6, static_cast<float>(i % 3)};
    side.add(part, target, part->transform().localEulerAngles() + engine::Vector3{10, -20, 30}, duration,
             Ending(side, i, acts, round));
}

TEST(PlatformAnimationManagerTest, CallbacksThatChangeTheListSeeAndLeaveItAsTheyDidBefore) {
    const std::vector<Act> kinds = {Act::Nothing,       Act::RemoveNextRunning, Act::RemoveNextQuietly, Act::SendNextAgain,
                                    Act::SendItselfAgain, Act::DestroyNext,     Act::DestroyItself};
    for (unsigned seed = 1; seed <= 12; ++seed) {
        GameTestApp t;
        auto* manager = engine::SceneObject::create("PlatformAnimationManager")->addComponent<PlatformAnimationManager>();
        auto* old = engine::SceneObject::create("ListAsItWas")->addComponent<ListAsItWas>();
        Side now{[manager](auto p, auto a, auto b, float d, auto f) { manager->Add(p, a, b, d, std::move(f)); },
                 [manager](auto p, bool c) { manager->Remove(p, c); }, [manager] { return manager->Count(); }, {}, {}};
        Side was{[old](auto p, auto a, auto b, float d, auto f) { old->Add(p, a, b, d, std::move(f)); },
                 [old](auto p, bool c) { old->Remove(p, c); }, [old] { return old->Count(); }, {}, {}};
        std::mt19937 random(seed);
        std::vector<Act> acts;
        std::vector<float> durations;
        for (int i = 0; i < 14; ++i) {
            // A remainder is used rather than a standard distribution, whose results may differ
            // between libraries, while the numbers of mt19937 are fixed by the standard. A seed
            // therefore means the same acts everywhere.
            acts.push_back(kinds[random() % kinds.size()]);
            // Most end in the same frame, as a ring's parts do; some a little later.
            durations.push_back(random() % 3 == 0 ? 0.35f : 0.25f);
        }
        engine::SceneObject* ring = engine::SceneObject::create("Ring");
        engine::SceneObject* twinRing = engine::SceneObject::create("TwinRing");
        for (int i = 0; i < 14; ++i) {
            now.parts.push_back(engine::SceneObject::create("Part" + std::to_string(i), ring));
            was.parts.push_back(engine::SceneObject::create("Part" + std::to_string(i), twinRing));
        }
        for (std::size_t i = 0; i < acts.size(); ++i) {
            // acts is complete before the first Send, as the callbacks refer to it. Both sides are
            // sent in the same order, which sets the order of their lists.
            Send(now, i, durations[i], acts, 0);
            Send(was, i, durations[i], acts, 0);
        }
        // A part gone before its flight ends is ended in its place in the list.
        if (seed % 3 == 0) {
            // Done for seeds 3, 6, 9 and 12. The slot is emptied as well, so a callback that acts
            // on part 5 meets null and not a destroyed object.
            engine::Object::destroyImmediate(std::exchange(now.parts[5], nullptr));
            engine::Object::destroyImmediate(std::exchange(was.parts[5], nullptr));
        }
        // Forty frames are about 0.67 s. The longest first flight takes 0.35 s and one sent again
        // at its end 0.1 s more, so the list is empty by the end.
        for (int frame = 0; frame < 40; ++frame) {
            t.app.step(1.0 / 60.0);
            // Compared in each frame, so the message names the frame in which the two first part
            // ways.
            ASSERT_EQ(now.log, was.log) << "seed " << seed << " frame " << frame;
            ASSERT_EQ(manager->Count(), old->Count()) << "seed " << seed << " frame " << frame;
            for (std::size_t i = 0; i < now.parts.size(); ++i)
                if (now.parts[i]) {
                    // The rings stay where they are, so local values are enough.
                    ASSERT_TRUE(SameBits(now.parts[i]->transform().localPosition(), was.parts[i]->transform().localPosition()));
                    ASSERT_TRUE(SameBits(now.parts[i]->transform().localRotation(), was.parts[i]->transform().localRotation()));
                }
        }
        EXPECT_EQ(manager->Count(), 0) << "seed " << seed;
        // Two empty logs would also be equal, so at least ten endings must have been noted.
        EXPECT_GE(now.log.size(), 10u) << "seed " << seed;
    }
}

}  // namespace
