/*
 * Runs one animator's state machine and drives all enabled animators once a frame. The frame
 * system calls advance, which begins the default state if needed, applies the pending request,
 * moves the playing states and fires their events, updates scripts, then ends a blend or looks for
 * a transition. Events and scripts are outside code that may destroy the animator or reset it, so
 * m_Run is noted before such calls and compared after them, and a false result makes the callers
 * stop. m_Values and m_Scripts run parallel to the controller's parameters and states, by index.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/loop/FrameSystems.h"
#include "engine/loop/Time.h"

// Index of this file
// [SECTION] State info and set-up
// [SECTION] Parameters
// [SECTION] Requests
// [SECTION] Advancing
// [SECTION] The frame's pass

namespace engine {

namespace {
// Gives name() something lasting to return by reference when the info is invalid.
const std::string kNoName;
// A pass of a looping state fires its events at most this often in one advance.
constexpr int kMaxPassesPerAdvance = 64;
// After the per-frame callbacks: animators, then particles, tweens and audio.
constexpr int kAnimatorOrder = 0;
}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] State info and set-up

const std::string& AnimatorStateInfo::name() const { return stateName ? *stateName : kNoName; }

// Only the controller, speed and update mode carry over. Parameter values, playhead and pending
// request start afresh, and the scripts are cloned from the controller, not from the other
// animator.
Animator::Animator(const Animator& other)
    : Component(other), m_Controller(other.m_Controller), m_Speed(other.m_Speed), m_UpdateMode(other.m_UpdateMode) {
    resetRuntime();
}

Animator::~Animator() = default;

void Animator::setController(std::shared_ptr<AnimatorController> controller) {
    m_Controller = std::move(controller);
    resetRuntime();
}

void Animator::resetRuntime() {
    // A new run number tells an advance still on the call stack that its state is gone, so it
    // returns without touching the new run.
    ++m_Run;
    m_Values.clear();
    if (m_Controller)
        for (const auto& p : m_Controller->parameters()) m_Values.push_back(p.defaultValue);
    m_Scripts.clear();
    m_Current = {};
    m_Next = {};
    m_Blending = false;
    m_BlendTime = m_BlendLength = 0;
    m_Begun = false;
    m_Request = {};
    if (m_Controller) ensureScripts();
}

// Gives this animator its own clones of the controller's scripts, so script members are not shared
// between animators. Only states beyond those already copied are handled, which picks up states
// added to the controller later. A script added to a state that has been copied appears after the
// next resetRuntime.
void Animator::ensureScripts() {
    const auto& states = m_Controller->states();
    while (m_Scripts.size() < states.size()) {
        std::vector<std::unique_ptr<StateScript>> copies;
        for (const auto& s : states[m_Scripts.size()].scripts) copies.push_back(s->clone());
        m_Scripts.push_back(std::move(copies));
    }
    m_Values.resize(m_Controller->parameters().size(), 0.0f);
}

// Index -1 stands for no state, so an empty Playing gives null here and an invalid info in infoOf.
const AnimatorController::State* Animator::stateOf(int index) const {
    if (!m_Controller || index < 0 || index >= static_cast<int>(m_Controller->states().size())) return nullptr;
    return &m_Controller->states()[static_cast<size_t>(index)];
}

AnimatorStateInfo Animator::infoOf(const Playing& p) const {
    const AnimatorController::State* s = stateOf(p.state);
    if (!s) return {};
    // Time 4.5 in a state of length 2 gives a normalized time of 2.25. The division is sound
    // because addState keeps the length at 1e-4 or more.
    return AnimatorStateInfo{&s->def.name, p.time / s->def.length, s->def.length, s->def.speed, s->def.loop};
}

// There is a single layer, and both 0 and -1 name it.
bool Animator::layerOk(int layer) const {
    if (layer == 0 || layer == -1) return true;
    Log::warning("Animator has no layer " + std::to_string(layer), this);
    return false;
}

AnimatorStateInfo Animator::currentStateInfo(int layer) const {
    if (!layerOk(layer) || !m_Begun) return {};
    return infoOf(m_Current);
}

AnimatorStateInfo Animator::nextStateInfo(int layer) const {
    if (!layerOk(layer) || !m_Blending) return {};
    return infoOf(m_Next);
}

bool Animator::isInTransition(int layer) const { return layerOk(layer) && m_Blending; }

bool Animator::hasState(std::string_view state) const { return m_Controller && m_Controller->findState(state) >= 0; }

// Zero freezes states and blends alike, since both move by the scaled time.
void Animator::setSpeed(float speed) { m_Speed = std::isfinite(speed) ? speed : 1.0f; }

// ---------------------------------------------------------------------------------------------
// [SECTION] Parameters

namespace {
const char* typeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}
}  // namespace

// Turns a name into an index that is valid in m_Values, or warns and returns -1. On -1 the setters
// change nothing and the getters answer zero or false.
int Animator::parameter(std::string_view name, AnimatorParameterType type, bool warnType) const {
    if (!m_Controller) {
        Log::warning("Animator has no controller; parameter \"" + std::string(name) + "\" is not there", this);
        return -1;
    }
    const int i = m_Controller->findParameter(name);
    if (i < 0) {
        Log::warning("Animator parameter \"" + std::string(name) + "\" does not exist", this);
        return -1;
    }
    const auto actual = m_Controller->parameters()[static_cast<size_t>(i)].type;
    if (warnType && actual != type) {
        Log::warning("Animator parameter \"" + std::string(name) + "\" is a " + typeName(actual) + ", not a " +
                         typeName(type),
                     this);
        return -1;
    }
    // The parameter may have been added to the controller since the last ensureScripts. Even a
    // const getter must then grow the values before its caller indexes them.
    if (static_cast<size_t>(i) >= m_Values.size()) const_cast<Animator*>(this)->m_Values.resize(static_cast<size_t>(i) + 1);
    return i;
}

void Animator::setBool(std::string_view name, bool value) {
    if (int i = parameter(name, AnimatorParameterType::Bool, true); i >= 0) m_Values[static_cast<size_t>(i)] = value;
}
bool Animator::getBool(std::string_view name) const {
    int i = parameter(name, AnimatorParameterType::Bool, true);
    return i >= 0 && m_Values[static_cast<size_t>(i)] != 0;
}
void Animator::setFloat(std::string_view name, float value) {
    if (int i = parameter(name, AnimatorParameterType::Float, true); i >= 0) m_Values[static_cast<size_t>(i)] = value;
}
float Animator::getFloat(std::string_view name) const {
    int i = parameter(name, AnimatorParameterType::Float, true);
    return i >= 0 ? m_Values[static_cast<size_t>(i)] : 0.0f;
}
void Animator::setInteger(std::string_view name, int value) {
    if (int i = parameter(name, AnimatorParameterType::Int, true); i >= 0)
        m_Values[static_cast<size_t>(i)] = static_cast<float>(value);
}
int Animator::getInteger(std::string_view name) const {
    int i = parameter(name, AnimatorParameterType::Int, true);
    return i >= 0 ? static_cast<int>(m_Values[static_cast<size_t>(i)]) : 0;
}
void Animator::setTrigger(std::string_view name) {
    if (int i = parameter(name, AnimatorParameterType::Trigger, true); i >= 0) m_Values[static_cast<size_t>(i)] = 1;
}
void Animator::resetTrigger(std::string_view name) {
    if (int i = parameter(name, AnimatorParameterType::Trigger, true); i >= 0) m_Values[static_cast<size_t>(i)] = 0;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Requests

int Animator::stateFor(std::string_view name) const {
    if (!m_Controller) {
        Log::warning("Animator has no controller to play \"" + std::string(name) + "\"", this);
        return -1;
    }
    const int i = m_Controller->findState(name);
    if (i < 0) Log::warning("Animator state \"" + std::string(name) + "\" could not be found", this);
    return i;
}

// The name is resolved now, but the jump waits in m_Request for the next advance. There is one
// slot, so a later request replaces an earlier one, while a call that fails leaves the slot as it
// was.
void Animator::play(std::string_view state, int layer, float normalizedTime) {
    if (!layerOk(layer)) return;
    const int i = stateFor(state);
    if (i < 0) return;
    m_Request = {RequestKind::Play, i, std::isfinite(normalizedTime) ? normalizedTime : 0.0f, 0, false};
}

void Animator::crossFade(std::string_view state, float normalizedDuration, int layer, float normalizedOffset) {
    if (!layerOk(layer)) return;
    const int i = stateFor(state);
    if (i < 0) return;
    m_Request = {RequestKind::CrossFade, i, std::isfinite(normalizedOffset) ? normalizedOffset : 0.0f,
                 std::isfinite(normalizedDuration) ? std::max(normalizedDuration, 0.0f) : 0.0f, false};
}

void Animator::crossFadeInFixedTime(std::string_view state, float seconds, int layer, float normalizedOffset) {
    crossFade(state, 0, layer, normalizedOffset);
    if (m_Request.kind == RequestKind::CrossFade) {
        m_Request.duration = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
        m_Request.fixed = true;
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Advancing

bool Animator::same(uint64_t run) const { return alive() && m_Run == run; }

// Returns false when the receiver destroyed or reset this animator, and the caller must then leave
// the playing state alone.
bool Animator::fire(const AnimationEvent& e) {
    const uint64_t run = m_Run;
    detail::sendAnimationEvent(sceneObject(), e);
    return same(run);
}

// Calls one callback on each script of the state, in the order they were added. The info is
// rebuilt for each script, and the run is checked after each one so that the rest are skipped once
// the animator is gone or reset.
bool Animator::tellScripts(const Playing& p, Call call) {
    const uint64_t run = m_Run;
    ensureScripts();
    auto& scripts = m_Scripts[static_cast<size_t>(p.state)];
    for (size_t i = 0; i < scripts.size(); ++i) {
        (scripts[i].get()->*call)(*this, infoOf(p), 0);
        if (!same(run)) return false;
    }
    return true;
}

bool Animator::enter(const Playing& p) { return tellScripts(p, &StateScript::onStateEnter); }
bool Animator::exit(const Playing& p) { return tellScripts(p, &StateScript::onStateExit); }
bool Animator::updateScripts(const Playing& p) { return tellScripts(p, &StateScript::onStateUpdate); }

bool Animator::begin() {
    // Set before the scripts are told, so that currentStateInfo already answers with the default
    // state inside onStateEnter.
    m_Begun = true;
    ensureScripts();
    m_Current = Playing{m_Controller->defaultState(), 0, true};
    return enter(m_Current);
}

void Animator::applyRequest() {
    const Request r = m_Request;
    // Cleared before any script runs. A request made from onStateExit or onStateEnter below
    // therefore survives and is taken by the next advance.
    m_Request = {};
    if (r.kind == RequestKind::None || !stateOf(r.state)) return;
    const uint64_t run = m_Run;
    // Ending the old blend first makes its target the current state, so the new request leaves
    // from that state.
    if (m_Blending && !finishTransition()) return;
    if (r.kind == RequestKind::Play) {
        // The old state is told while it is still current; only then is the new one put in place
        // and told.
        if (!exit(m_Current)) return;
        m_Current = Playing{r.state, r.normalizedTime * stateOf(r.state)->def.length, true};
        enter(m_Current);
        return;
    }
    m_Next = Playing{r.state, r.normalizedTime * stateOf(r.state)->def.length, true};
    m_Blending = true;
    m_BlendTime = 0;
    // A fraction of 0.25 from a current state of length 2 blends for 0.5 seconds; a fixed duration
    // is already in seconds.
    m_BlendLength = r.fixed ? r.duration : r.duration * stateOf(m_Current.state)->def.length;
    if (!enter(m_Next) || !same(run)) return;
    if (m_BlendLength <= 0) finishTransition();
}

// Fires the events in the stretch after the old time up to and including the new one, so an event
// on the border between two steps fires once. A fresh state also includes its starting point. With
// length 2, a first step of 0.5 covers 0 to 0.25: events at 0 and 0.25 fire now, and the next step
// starts just after 0.25.
bool Animator::stepState(Playing& p, float seconds) {
    const AnimatorController::State* s = stateOf(p.state);
    if (!s) return true;
    const float length = s->def.length;
    const float before = p.time;
    const float after = before + seconds * s->def.speed;
    const bool fresh = p.fresh;
    // Stored before events fire, so receivers see the new time, and p need not be touched after a
    // call that may have reset it.
    p.time = after;
    p.fresh = false;
    // Moving backwards fires nothing. A step of zero fires only for a fresh state, whose events at
    // the very start are still due.
    if (!(after > before) && !(fresh && after >= before)) return true;
    const float a = before / length, b = after / length;
    const auto& events = s->def.events;
    if (events.empty()) return true;
    if (!s->def.loop) {
        for (size_t i = 0; i < events.size(); ++i) {
            const float t = events[i].normalizedTime;
            if ((t > a || (fresh && t >= a)) && t <= b && !fire(events[i])) return false;
        }
        return true;
    }
    // Pass by pass, each pass's events in time order.
    const float firstPass = std::floor(a);
    // Each whole number is one pass, and an event falls at pass plus its own time. Going from 0.9
    // to 2.1, an event at 0.5 fires once, at 1.5, and an event at 0 fires twice, at 1 and 2.
    // Events past the pass limit are dropped, though the time has moved the full way.
    for (int k = 0; k < kMaxPassesPerAdvance; ++k) {
        const float pass = firstPass + static_cast<float>(k);
        if (pass > b) break;
        for (size_t i = 0; i < events.size(); ++i) {
            const float t = events[i].normalizedTime;
            if (t < 0 || t > 1) continue;
            const float at = pass + t;
            if ((at > a || (fresh && at >= a)) && at <= b && !fire(events[i])) return false;
        }
    }
    return true;
}

// All conditions must hold. An empty list holds too, which leaves the decision to the exit time.
bool Animator::conditionsHold(const AnimatorController::Transition& t) const {
    for (const auto& [index, c] : t.conditions) {
        const float v = index < static_cast<int>(m_Values.size()) ? m_Values[static_cast<size_t>(index)] : 0.0f;
        switch (c.mode) {
            case ConditionMode::If: if (v == 0) return false; break;
            case ConditionMode::IfNot: if (v != 0) return false; break;
            case ConditionMode::Greater: if (!(v > c.threshold)) return false; break;
            case ConditionMode::Less: if (!(v < c.threshold)) return false; break;
            case ConditionMode::Equals: if (v != c.threshold) return false; break;
            case ConditionMode::NotEqual: if (v == c.threshold) return false; break;
        }
    }
    return true;
}

bool Animator::exitTimeReached(const AnimatorController::Transition& t, float before, float after) const {
    if (!t.def.hasExitTime) return true;
    const AnimatorController::State* s = stateOf(m_Current.state);
    const float e = t.def.exitTime;
    if (s && s->def.loop && e < 1) {
        // Met each pass as the playhead crosses it.
        return std::floor(before - e) < std::floor(after - e) || (before == 0 && e <= 0);
    }
    // For a state that does not loop, or an exit time of 1 or more, the time counts from the
    // state's start, so 2.5 means two and a half passes and stays met afterwards.
    return after >= e;
}

// Starts blending out of the current state. advance calls it only outside a blend, and
// addTransition has refused missing targets, so the state looked up here exists.
bool Animator::startTransition(const AnimatorController::Transition& t) {
    // The triggers it read are used up.
    for (const auto& [index, c] : t.conditions)
        if (m_Controller->parameters()[static_cast<size_t>(index)].type == AnimatorParameterType::Trigger)
            m_Values[static_cast<size_t>(index)] = 0;
    const AnimatorController::State* to = stateOf(t.to);
    m_Next = Playing{t.to, t.def.offset * to->def.length, true};
    m_Blending = true;
    m_BlendTime = 0;
    m_BlendLength = t.def.fixedDuration ? t.def.duration : t.def.duration * stateOf(m_Current.state)->def.length;
    const uint64_t run = m_Run;
    if (!enter(m_Next) || !same(run)) return false;
    // Without a length there is nothing to blend, so the new state becomes current within this
    // advance.
    if (m_BlendLength <= 0) return finishTransition();
    return true;
}

// Makes the incoming state current before the old one's scripts hear of the exit. During
// onStateExit the animator thus reports the new state, while the info passed in describes the one
// left, from the copy taken here.
bool Animator::finishTransition() {
    const Playing leaving = m_Current;
    m_Current = m_Next;
    m_Next = {};
    m_Blending = false;
    return exit(leaving);
}

void Animator::advance(float seconds) {
    if (!m_Controller || m_Controller->states().empty() || !std::isfinite(seconds)) return;
    const uint64_t run = m_Run;
    if (!m_Begun && (!begin() || !same(run))) return;
    applyRequest();
    if (!same(run)) return;
    const float d = seconds * m_Speed;
    // Taken after the request is applied, so exit times are measured on the state that is about to
    // move.
    const float before = infoOf(m_Current).normalizedTime;
    if (!stepState(m_Current, d) || !same(run)) return;
    if (m_Blending) {
        if (!stepState(m_Next, d) || !same(run)) return;
        // Blend time uses the animator's speed but not the states' own speeds.
        m_BlendTime += d;
    }
    // Scripts run before the transitions are tested, so a parameter set in onStateUpdate can start
    // a transition in this same advance.
    if (!updateScripts(m_Current) || !same(run)) return;
    if (m_Blending && (!updateScripts(m_Next) || !same(run))) return;
    if (m_Blending && m_BlendTime >= m_BlendLength) {
        if (!finishTransition() || !same(run)) return;
        // A state just blended in may leave by its own transitions from the next advance on.
        return;
    }
    // No transition is tested during a blend; only a request can cut it short.
    if (m_Blending) return;
    const float after = infoOf(m_Current).normalizedTime;
    const auto& transitions = m_Controller->transitions();
    // Transitions from any state go first, then those of the current state, each group in the
    // order added. The first that fits wins, and at most one starts per advance.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& t : transitions) {
            const bool fromAny = t.from < 0;
            if (pass == 0 ? !fromAny : t.from != m_Current.state) continue;
            if (fromAny && t.to == m_Current.state && !t.def.canTransitionToSelf) continue;
            if (!conditionsHold(t) || !exitTimeReached(t, before, after)) continue;
            startTransition(t);
            return;
        }
}


// ---------------------------------------------------------------------------------------------
// [SECTION] The frame's pass

namespace {

// The animators advanced this frame; kept between frames so the walk allocates nothing.
std::vector<Animator*>& walkList() {
    // Never freed, so no destructor runs for it at program exit.
    static auto* list = new std::vector<Animator*>();
    return *list;
}

void ensureSystem() {
    // A function static registers the pass once, when the first animator is enabled, however many
    // follow.
    static FrameSystem system{FramePoint::AfterUpdate, "animators", [] {
        detail::advanceAnimators(Time::deltaTime(), Time::unscaledDeltaTime());
    }, kAnimatorOrder};
}

}  // namespace

void Animator::onEnable() { ensureSystem(); }

void detail::advanceAnimators(float deltaTime, float unscaledDeltaTime) {
    // A snapshot: events and scripts may enable, disable or destroy animators (a destroyed one
    // stays in memory until the end of the frame, so testing it is safe).
    std::vector<Animator*>& walk = walkList();
    World::get().enabledOfType(walk);
    for (Animator* a : walk) {
        // Checked at each animator's turn, because one advanced earlier in this walk may have
        // disabled or destroyed it.
        if (!a->alive() || !a->isActiveAndEnabled()) continue;
        a->advance(a->updateMode() == AnimatorUpdateMode::UnscaledTime ? unscaledDeltaTime : deltaTime);
    }
    // Keeps the capacity but no pointers, which could dangle by the next frame.
    walk.clear();
}

void detail::sendAnimationEvent(SceneObject& target, const AnimationEvent& event) {
    if (target.sendMessage(event.function, event.argument) == 0)
        Log::warning("Animation event " + event.function + " has no receiver", &target);
}

}  // namespace engine
