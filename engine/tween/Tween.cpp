/*
 * Runs float tweens from one process-wide list that a frame system advances after each update. A
 * Tween handle carries just an id, and its calls look the entry up again, so they do nothing once
 * the tween has ended. Ending marks an entry dead; the next walk of the list removes it. Setters
 * and callbacks may therefore make or kill tweens while the list is being walked.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/FrameSystems.h"
#include "engine/loop/Time.h"

namespace engine {

namespace {

struct Entry {
    uint64_t id = 0;
    std::function<float()> get;
    std::function<void(float)> set;
    std::function<void()> complete;
    float from = 0;
    float to = 0;
    float duration = 0;
    float delay = 0;
    // Time since the delay ran out; the delay itself is not counted.
    float elapsed = 0;
    Ease ease = Ease::OutQuad;
    bool unscaled = false;
    bool started = false;
    bool dead = false;
    // Tells a tween without a target from one whose target has no life block, which counts as
    // destroyed.
    bool hasTarget = false;
    std::shared_ptr<LifeBlock> target;
};

class TweenList {
public:
    // The list and its frame system are set up on first use. A reset empties both lists but leaves
    // m_NextId alone, so an old handle can't match a newer tween.
    static TweenList& get() {
        static TweenList* list = new TweenList();
        static ResetOnTestReset reset{"Tweens", [] {
            list->m_Entries.clear();
            list->m_Born.clear();
        }};
        // After animators (0) and particles (10), before audio (30).
        static FrameSystem system{FramePoint::AfterUpdate, "tweens", [] {
            list->advance(Time::deltaTime(), Time::unscaledDeltaTime());
        }, 20};
        return *list;
    }

    Entry* find(uint64_t id) {
        for (auto* list : {&m_Entries, &m_Born})
            for (auto& e : *list)
                if (e->id == id && !e->dead) return e.get();
        return nullptr;
    }

    // A tween made during a walk waits in m_Born, so it takes no step in the frame that made it.
    uint64_t add(std::unique_ptr<Entry> e) {
        e->id = m_NextId++;
        const uint64_t id = e->id;
        (m_Walking ? m_Born : m_Entries).push_back(std::move(e));
        return id;
    }

    // Ends a tween: at its end value and with its completion when asked.
    void finish(Entry& e, bool complete, bool atEnd = false) {
        if (e.dead) return;
        // Set before any callback runs, so a kill from inside one returns at the check above.
        e.dead = true;
        // A destroyed target is not written to.
        if (!complete || (e.hasTarget && !(e.target && e.target->alive))) return;
        if (!e.started) start(e);
        if (e.set && !atEnd) e.set(e.to);
        // Moved out first, so the callback runs once and is released afterwards.
        if (auto done = std::move(e.complete)) {
            e.complete = nullptr;
            done();
        }
    }

    void killAll(bool complete) {
        for (auto* list : {&m_Entries, &m_Born})
            for (size_t i = 0; i < list->size(); ++i) finish(*(*list)[i], complete);
    }

    int kill(const Object* target, bool complete) {
        if (!target) return 0;
        int n = 0;
        for (auto* list : {&m_Entries, &m_Born})
            for (size_t i = 0; i < list->size(); ++i) {
                Entry& e = *(*list)[i];
                // Targets match by shared life block, not by object address.
                if (!e.dead && e.hasTarget && e.target == target->lifeBlock()) {
                    finish(e, complete);
                    ++n;
                }
            }
        return n;
    }

    int activeCount() const {
        int n = 0;
        for (auto* list : {&m_Entries, &m_Born})
            for (auto& e : *list) n += e->dead ? 0 : 1;
        return n;
    }

    void advance(float dt, float unscaledDt) {
        m_Walking = true;
        for (size_t i = 0; i < m_Entries.size(); ++i) {
            Entry& e = *m_Entries[i];
            if (e.dead) continue;
            if (e.hasTarget && !(e.target && e.target->alive)) {
                e.dead = true;
                continue;
            }
            float step = e.unscaled ? unscaledDt : dt;
            if (e.delay > 0) {
                e.delay -= step;
                if (e.delay > 0) continue;
                // The part of the step beyond the delay counts as tween time: a delay of 0.1 and a
                // step of 0.25 leave 0.15.
                step = -e.delay;
                e.delay = 0;
            }
            if (!e.started) start(e);
            e.elapsed += step;
            // A zero or negative duration goes straight to the end without a division.
            const float t = e.duration > 0 ? std::min(e.elapsed / e.duration, 1.0f) : 1.0f;
            // From 10 to 20 with OutQuad, half the time gives 10 + 10 * 0.75 = 17.5.
            if (e.set) e.set(e.from + (e.to - e.from) * ease(e.ease, t));
            // The setter may have killed this tween, so dead is tested again. The end value is
            // already written, hence atEnd.
            if (t >= 1 && !e.dead) finish(e, true, true);
        }
        m_Walking = false;
        // Removal waits for the end of the walk, because the loop's index and its Entry reference
        // rely on entries staying in place.
        m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [](auto& e) { return e->dead; }),
                        m_Entries.end());
        for (auto& e : m_Born)
            if (!e->dead) m_Entries.push_back(std::move(e));
        m_Born.clear();
    }

private:
    // The getter is read when the delay is over, not at creation, so the tween leaves from the
    // value current at that moment.
    static void start(Entry& e) {
        e.started = true;
        if (e.get) e.from = e.get();
    }

    std::vector<std::unique_ptr<Entry>> m_Entries;
    // Made while the list is walked; they join after the walk.
    std::vector<std::unique_ptr<Entry>> m_Born;
    uint64_t m_NextId = 1;
    bool m_Walking = false;
};

}  // namespace

Tween Tweens::make(std::function<float()> get, std::function<void(float)> set, float from, float to, float duration) {
    auto e = std::make_unique<Entry>();
    e->get = std::move(get);
    e->set = std::move(set);
    e->from = from;
    e->to = to;
    // A NaN or infinite duration becomes 0, which ends the tween on its first step.
    e->duration = std::isfinite(duration) ? duration : 0;
    return Tween(TweenList::get().add(std::move(e)));
}

Tween& Tween::setEase(Ease ease) {
    if (Entry* e = TweenList::get().find(m_Id)) e->ease = ease;
    return *this;
}

Tween& Tween::setUnscaled(bool unscaled) {
    if (Entry* e = TweenList::get().find(m_Id)) e->unscaled = unscaled;
    return *this;
}

// Negative and non-finite delays become 0. A delay set on a running tween pauses it and keeps its
// elapsed time.
Tween& Tween::setDelay(float seconds) {
    if (Entry* e = TweenList::get().find(m_Id)) e->delay = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    return *this;
}

// Replaces an earlier callback. It runs at the natural end or on a completing kill, not on a plain
// one.
Tween& Tween::onComplete(std::function<void()> callback) {
    if (Entry* e = TweenList::get().find(m_Id)) e->complete = std::move(callback);
    return *this;
}

// Keeps the life block rather than the object, so the walk can test it after the object is gone.
// Null unties the tween.
Tween& Tween::setTarget(const Object* target) {
    if (Entry* e = TweenList::get().find(m_Id)) {
        e->hasTarget = target != nullptr;
        e->target = target ? target->lifeBlock() : nullptr;
    }
    return *this;
}

void Tween::kill(bool complete) {
    if (Entry* e = TweenList::get().find(m_Id)) TweenList::get().finish(*e, complete);
}

// Also true during the delay, but already false inside the tween's own completion callback.
bool Tween::active() const { return TweenList::get().find(m_Id) != nullptr; }

Tween Tweens::value(float from, float to, float duration, std::function<void(float)> apply) {
    return make(nullptr, std::move(apply), from, to, duration);
}

Tween Tweens::to(std::function<float()> get, std::function<void(float)> set, float to, float duration) {
    // The 0 is a placeholder that start() overwrites with the getter's value.
    return make(std::move(get), std::move(set), 0, to, duration);
}

void Tweens::killAll(bool complete) { TweenList::get().killAll(complete); }
int Tweens::kill(const Object* target, bool complete) { return TweenList::get().kill(target, complete); }
int Tweens::activeCount() { return TweenList::get().activeCount(); }

}  // namespace engine
