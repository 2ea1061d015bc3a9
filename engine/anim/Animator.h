#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"

namespace engine {

// A state as an animator plays it (its name lives in the controller). The normalized time
// counts passes: 2.25 is a quarter into the third pass of a looping state, or past the end of
// one that does not loop.
struct AnimatorStateInfo {
    const std::string* stateName = nullptr;
    float normalizedTime = 0;
    float length = 0;
    float speed = 1;
    bool loop = false;

    const std::string& name() const;
    bool isName(std::string_view name) const { return stateName && *stateName == name; }
    bool valid() const { return stateName != nullptr; }
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };

// Plays a controller on the object: parameters, transitions, blends, state scripts and
// animation events. It advances once a frame after the per-frame callbacks by the scaled frame
// time (or the real one), times its speed. Requests to play or cross-fade take effect when it
// next advances. A missing state or parameter is a warning in the log, never a failure.
class Animator : public Component {
public:
    Animator() = default;
    // A copy starts the controller afresh.
    Animator(const Animator& other);
    Animator& operator=(const Animator&) = delete;
    ~Animator() override;

    const std::shared_ptr<AnimatorController>& controller() const { return m_Controller; }
    // Starts the controller afresh at its default state on the next advance.
    void setController(std::shared_ptr<AnimatorController> controller);

    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name) const;
    // Set until a transition uses it (or resetTrigger).
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);

    // Jumps to the state (any blend ends) at a normalized time. Layer 0 or -1 (this layer).
    void play(std::string_view state, int layer = -1, float normalizedTime = 0);
    // Blends to the state over a fraction of the current state's length (ending any blend at
    // once first); the state starts at `normalizedOffset`.
    void crossFade(std::string_view state, float normalizedDuration, int layer = -1, float normalizedOffset = 0);
    // The same over seconds.
    void crossFadeInFixedTime(std::string_view state, float seconds, int layer = -1, float normalizedOffset = 0);
    bool hasState(std::string_view state) const;

    // The state playing (during a blend, the one blending out), as of the last advance; invalid
    // before the first advance or without a controller.
    AnimatorStateInfo currentStateInfo(int layer = 0) const;
    // The state blending in, invalid outside a blend.
    AnimatorStateInfo nextStateInfo(int layer = 0) const;
    bool isInTransition(int layer = 0) const;

    float speed() const { return m_Speed; }
    void setSpeed(float speed);
    AnimatorUpdateMode updateMode() const { return m_UpdateMode; }
    void setUpdateMode(AnimatorUpdateMode mode) { m_UpdateMode = mode; }

    // The first script of that type on any state of this animator.
    template <class T>
    T* getStateScript() const {
        for (const auto& state : m_Scripts)
            for (const auto& s : state)
                if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // Advances by `seconds` of animation time at once (the frame loop does it by itself).
    void advance(float seconds);

protected:
    void onEnable() override;

private:
    struct Playing {
        int state = -1;
        float time = 0;  // seconds into the state at its own speed
        bool fresh = true;  // events at the very start still due
    };
    enum class RequestKind { None, Play, CrossFade };
    struct Request {
        RequestKind kind = RequestKind::None;
        int state = -1;
        float normalizedTime = 0;
        float duration = 0;
        bool fixed = false;
    };

    const AnimatorController::State* stateOf(int index) const;
    AnimatorStateInfo infoOf(const Playing& p) const;
    int parameter(std::string_view name, AnimatorParameterType type, bool warnType) const;
    bool layerOk(int layer) const;
    int stateFor(std::string_view name) const;
    void resetRuntime();
    void ensureScripts();
    bool begin();
    void applyRequest();
    // Moves a state on and fires its events; false when the animator went away meanwhile.
    bool stepState(Playing& p, float seconds);
    bool conditionsHold(const AnimatorController::Transition& t) const;
    bool exitTimeReached(const AnimatorController::Transition& t, float before, float after) const;
    bool startTransition(const AnimatorController::Transition& t);
    using Call = void (StateScript::*)(Animator&, const AnimatorStateInfo&, int);
    // Tells the state's scripts; false when the animator went away or started afresh meanwhile.
    bool tellScripts(const Playing& p, Call call);
    bool enter(const Playing& p);
    bool exit(const Playing& p);
    bool updateScripts(const Playing& p);
    bool finishTransition();
    bool fire(const AnimationEvent& e);
    // Whether this animator is still alive and playing the same controller run.
    bool same(uint64_t run) const;

    std::shared_ptr<AnimatorController> m_Controller;
    std::vector<float> m_Values;
    std::vector<std::vector<std::unique_ptr<StateScript>>> m_Scripts;
    Playing m_Current;
    Playing m_Next;
    bool m_Blending = false;
    float m_BlendTime = 0;
    float m_BlendLength = 0;
    bool m_Begun = false;
    Request m_Request;
    float m_Speed = 1;
    AnimatorUpdateMode m_UpdateMode = AnimatorUpdateMode::Normal;
    uint64_t m_Run = 0;
};

namespace detail {
void advanceAnimators(float deltaTime, float unscaledDeltaTime);
// Calls the event's method on the components of the object that have it.
void sendAnimationEvent(SceneObject& target, const AnimationEvent& event);
}  // namespace detail

}  // namespace engine
