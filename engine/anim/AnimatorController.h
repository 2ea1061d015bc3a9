#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Animator;
struct AnimatorStateInfo;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

// How a transition reads a parameter: If / IfNot for bools and triggers (a trigger is used up
// by the transition it fires), the comparisons for floats and ints.
enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string parameter{};
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

// Calls the method `function` on the components of the animator's object when the state's
// playhead passes `normalizedTime` (once per pass, so once per loop in a looping state), with
// `argument` as its one text argument when not empty.
struct AnimationEvent {
    float normalizedTime = 0;
    std::string function{};
    std::string argument{};
};

struct AnimatorStateDef {
    std::string name{};
    // Seconds one pass takes at speed 1 (the clip's length); below 0.0001 is taken as that.
    float length = 1;
    bool loop = false;
    float speed = 1;
    std::vector<AnimationEvent> events{};
};

// From a state (empty `from`: from any state) to another when all conditions hold and, with an
// exit time, once the source's normalized time has reached it: in a looping state an exit time
// below 1 is met each pass as the playhead crosses it. The blend lasts `duration`, a fraction of
// the source state's length, or seconds when `fixedDuration`; the target starts at `offset`
// (normalized).
struct AnimatorTransitionDef {
    std::string from{};
    std::string to{};
    std::vector<AnimatorCondition> conditions{};
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0;
    bool fixedDuration = false;
    float offset = 0;
    // For transitions from any state: whether it may restart the state it is in.
    bool canTransitionToSelf = false;
};

// A script on a state, told when its state is entered, on every update while it plays (also
// while it blends in or out) and when it is left. Each animator gets its own copy of the
// controller's scripts.
class StateScript {
public:
    virtual ~StateScript() = default;
    virtual void onStateEnter(Animator& animator, const AnimatorStateInfo& state, int layer);
    virtual void onStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layer);
    virtual void onStateExit(Animator& animator, const AnimatorStateInfo& state, int layer);
    virtual std::unique_ptr<StateScript> clone() const = 0;
};

// Gives a script type its copy: `struct Idle : StateScriptOf<Idle> { ... };`.
template <class T>
class StateScriptOf : public StateScript {
public:
    std::unique_ptr<StateScript> clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

// A state machine built in code (one layer), shared by the animators that play it. Build it
// before they play it: states and transitions added later join, but its animators' events and
// scripts must not change it while they run.
class AnimatorController {
public:
    struct Parameter {
        std::string name;
        AnimatorParameterType type;
        float defaultValue = 0;
    };
    struct State {
        AnimatorStateDef def;
        std::vector<std::unique_ptr<StateScript>> scripts;
    };
    struct Transition {
        AnimatorTransitionDef def;
        int from = -1;  // -1: any state
        int to = -1;
        std::vector<std::pair<int, AnimatorCondition>> conditions;  // parameter index and condition
    };

    static std::shared_ptr<AnimatorController> create(std::string name = {});

    const std::string& name() const { return m_Name; }

    // False (and a log line) for a name already taken.
    bool addParameter(std::string name, AnimatorParameterType type, float defaultValue = 0);
    // Returns the state's index, or -1 (and a log line) for an empty or taken name. The first
    // state is the default one until another is named.
    int addState(AnimatorStateDef def);
    bool setDefaultState(std::string_view name);
    // False (and a log line) when a state or parameter it names does not exist.
    bool addTransition(AnimatorTransitionDef def);
    // The script is copied into each animator; false when the state does not exist.
    bool addStateScript(std::string_view state, std::unique_ptr<StateScript> script);

    int findState(std::string_view name) const;
    int findParameter(std::string_view name) const;
    int defaultState() const { return m_Default; }
    const std::vector<Parameter>& parameters() const { return m_Parameters; }
    const std::vector<State>& states() const { return m_States; }
    const std::vector<Transition>& transitions() const { return m_Transitions; }

private:
    explicit AnimatorController(std::string name) : m_Name(std::move(name)) {}
    std::string m_Name;
    std::vector<Parameter> m_Parameters;
    std::vector<State> m_States;
    std::vector<Transition> m_Transitions;
    int m_Default = -1;
};

}  // namespace engine
