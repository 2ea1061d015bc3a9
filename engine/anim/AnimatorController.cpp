/*
 * Builds the description that animators play: parameters, states with their events and scripts,
 * and transitions. Each add method checks its input, warns and leaves the controller unchanged on
 * failure, and otherwise appends. Transitions are stored with names already turned into indices,
 * so their states and parameters must be added first. Animators rely on the clean-up done here,
 * such as a length above zero and sorted events.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"

namespace engine {

// Empty by default, so a script overrides only the moments it cares about.
void StateScript::onStateEnter(Animator&, const AnimatorStateInfo&, int) {}
void StateScript::onStateUpdate(Animator&, const AnimatorStateInfo&, int) {}
void StateScript::onStateExit(Animator&, const AnimatorStateInfo&, int) {}

std::shared_ptr<AnimatorController> AnimatorController::create(std::string name) {
    return std::shared_ptr<AnimatorController>(new AnimatorController(std::move(name)));
}

bool AnimatorController::addParameter(std::string name, AnimatorParameterType type, float defaultValue) {
    if (name.empty() || findParameter(name) >= 0) {
        Log::warning("Animator controller \"" + m_Name + "\": parameter \"" + name + "\" is empty or taken");
        return false;
    }
    // Defaults are brought to the form the setters store: 0 or 1 for bools and triggers, a whole
    // number for ints, so 2.5 becomes 3.
    if (type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger)
        defaultValue = defaultValue != 0 ? 1.0f : 0.0f;
    else if (type == AnimatorParameterType::Int)
        defaultValue = std::round(defaultValue);
    m_Parameters.push_back({std::move(name), type, defaultValue});
    return true;
}

int AnimatorController::addState(AnimatorStateDef def) {
    if (def.name.empty() || findState(def.name) >= 0) {
        Log::warning("Animator controller \"" + m_Name + "\": state \"" + def.name + "\" is empty or taken");
        return -1;
    }
    // Written as a negation so that a NaN length is caught as well; animators divide by this
    // value.
    if (!(def.length >= 1e-4f)) def.length = 1e-4f;
    if (!std::isfinite(def.speed)) def.speed = 1;
    // Animators fire events in list order, so this sort is what makes them come in time order.
    // Events at equal times have no set order.
    std::sort(def.events.begin(), def.events.end(),
              [](const AnimationEvent& a, const AnimationEvent& b) { return a.normalizedTime < b.normalizedTime; });
    m_States.push_back(State{std::move(def), {}});
    const int index = static_cast<int>(m_States.size()) - 1;
    // The first state added is the default until setDefaultState picks another.
    if (m_Default < 0) m_Default = index;
    return index;
}

bool AnimatorController::setDefaultState(std::string_view name) {
    const int i = findState(name);
    if (i < 0) {
        Log::warning("Animator controller \"" + m_Name + "\": no state \"" + std::string(name) + "\"");
        return false;
    }
    m_Default = i;
    return true;
}

bool AnimatorController::addTransition(AnimatorTransitionDef def) {
    Transition t;
    // An empty source name means any state and is stored as -1. findState also gives -1 for an
    // unknown name, so the check below looks at the name too.
    t.from = def.from.empty() ? -1 : findState(def.from);
    t.to = findState(def.to);
    if ((!def.from.empty() && t.from < 0) || t.to < 0) {
        Log::warning("Animator controller \"" + m_Name + "\": a transition names a missing state (\"" + def.from +
                     "\" to \"" + def.to + "\")");
        return false;
    }
    for (const AnimatorCondition& c : def.conditions) {
        const int p = findParameter(c.parameter);
        if (p < 0) {
            Log::warning("Animator controller \"" + m_Name + "\": a transition reads a missing parameter \"" +
                         c.parameter + "\"");
            return false;
        }
        t.conditions.emplace_back(p, c);
    }
    if (!std::isfinite(def.duration) || def.duration < 0) def.duration = 0;
    t.def = std::move(def);
    m_Transitions.push_back(std::move(t));
    return true;
}

// The script kept here is a pattern: animators clone it and call the clones. On failure the script
// passed in is destroyed.
bool AnimatorController::addStateScript(std::string_view state, std::unique_ptr<StateScript> script) {
    const int i = findState(state);
    if (i < 0 || !script) {
        Log::warning("Animator controller \"" + m_Name + "\": no state \"" + std::string(state) + "\" for a script");
        return false;
    }
    m_States[static_cast<size_t>(i)].scripts.push_back(std::move(script));
    return true;
}

// States are appended, so an index found earlier still names the same state after more are added.
int AnimatorController::findState(std::string_view name) const {
    for (size_t i = 0; i < m_States.size(); ++i)
        if (m_States[i].def.name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::findParameter(std::string_view name) const {
    for (size_t i = 0; i < m_Parameters.size(); ++i)
        if (m_Parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace engine
