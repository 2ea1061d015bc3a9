/*
 * Exercises the animation state machine: an AnimatorController holds states, parameters,
 * transitions and state scripts, and each Animator plays it with its own progress. The tests on
 * AnimatorTest move time by calling advance with seconds. Those on AnimatorFrameTest run whole app
 * frames, which brings in the time scale and the events that call component methods. Parameters,
 * play and crossFade record a request that the next advance acts on, so tests set something,
 * advance and then look at the current state.
 */
#include "engine/anim/Animator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/loop/Time.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

using Strings = std::vector<std::string>;

// Writes what it is told into a shared journal.
struct Journal : StateScriptOf<Journal> {
    // Shared ownership matters because each animator gets its own copy of a script, and the copies
    // must write to one list.
    std::shared_ptr<Strings> lines;
    std::string tag;
    void onStateEnter(Animator&, const AnimatorStateInfo& s, int) override { lines->push_back("enter " + s.name()); }
    void onStateExit(Animator&, const AnimatorStateInfo& s, int) override { lines->push_back("exit " + s.name()); }
};

// The controller c is shared by the animators a test makes. Tests fill it with states first and
// then call animator(), which creates a new object each time.
class AnimatorTest : public ::testing::Test {
protected:
    testing::TestApp app;
    std::shared_ptr<AnimatorController> c = AnimatorController::create("Ball");
    Animator* animator() {
        auto* a = SceneObject::create("Model")->addComponent<Animator>();
        a->setController(c);
        return a;
    }
    // During a blend this is still the source state; the target is reported by nextStateInfo.
    static std::string now(const Animator& a) { return a.currentStateInfo().name(); }
};

TEST_F(AnimatorTest, StartsInTheDefaultStateAndCountsNormalizedTime) {
    // The state added first is the default until setDefaultState names another.
    c->addState({.name = "Idle", .length = 2, .loop = true});
    c->addState({.name = "Other", .length = 1});
    Animator* a = animator();
    EXPECT_FALSE(a->currentStateInfo().valid()) << "nothing until it first advances";
    a->advance(0.5f);
    EXPECT_EQ(now(*a), "Idle");
    // Normalized time is seconds played divided by length: 0.5 / 2 = 0.25. Two more seconds make
    // 2.5 / 2 = 1.25, and half a second at speed 2 counts as one second, giving 1.75.
    EXPECT_FLOAT_EQ(a->currentStateInfo().normalizedTime, 0.25f);
    EXPECT_FLOAT_EQ(a->currentStateInfo().length, 2);
    a->advance(2);
    EXPECT_FLOAT_EQ(a->currentStateInfo().normalizedTime, 1.25f) << "the whole part counts passes";
    a->setSpeed(2);
    a->advance(0.5f);
    EXPECT_FLOAT_EQ(a->currentStateInfo().normalizedTime, 1.75f);
    c->setDefaultState("Other");
    a->setController(c);
    a->advance(0.1f);
    EXPECT_EQ(now(*a), "Other") << "a controller set again starts afresh";
}

TEST_F(AnimatorTest, BoolConditionsStartABlendOfAFractionOfTheSourceLength) {
    c->addParameter("Down", AnimatorParameterType::Bool);
    c->addState({.name = "Idle", .length = 2, .loop = true});
    c->addState({.name = "Move", .length = 1, .loop = true});
    // The duration is a fraction of the source state's length, so 0.25 of Idle's 2 s is a blend of
    // 0.5 s.
    c->addTransition({.from = "Idle", .to = "Move", .conditions = {{"Down", ConditionMode::If}}, .duration = 0.25f});
    c->addTransition({.from = "Move", .to = "Idle", .conditions = {{"Down", ConditionMode::IfNot}}, .duration = 0});
    Animator* a = animator();
    a->advance(0.1f);
    EXPECT_FALSE(a->isInTransition());
    a->setBool("Down", true);
    EXPECT_TRUE(a->getBool("Down"));
    // This advance notices the condition and starts the blend, but its 0.1 s does not count
    // towards it. The next 0.3 s leaves the blend unfinished and a further 0.25 s makes 0.55 s,
    // past the 0.5 s needed.
    a->advance(0.1f);
    ASSERT_TRUE(a->isInTransition());
    EXPECT_EQ(now(*a), "Idle");
    EXPECT_EQ(a->nextStateInfo().name(), "Move");
    a->advance(0.3f);
    EXPECT_TRUE(a->isInTransition()) << "a quarter of Idle's 2 s is 0.5 s";
    EXPECT_FLOAT_EQ(a->nextStateInfo().normalizedTime, 0.3f);
    a->advance(0.25f);
    EXPECT_FALSE(a->isInTransition());
    EXPECT_EQ(now(*a), "Move");
    EXPECT_FLOAT_EQ(a->currentStateInfo().normalizedTime, 0.55f) << "it kept playing while blending in";
    a->setBool("Down", false);
    a->advance(0.1f);
    EXPECT_EQ(now(*a), "Idle") << "no duration: at once";
}

TEST_F(AnimatorTest, TriggersAreUsedUpByTheTransitionTheyFire) {
    c->addParameter("IsGameStart", AnimatorParameterType::Trigger);
    c->addState({.name = "Menu", .length = 1, .loop = true});
    c->addState({.name = "Hide", .length = 0.5f});
    // Without a from state the transition applies in whichever state is current, Hide included. A
    // trigger that stayed set would restart Hide on each advance.
    c->addTransition({.to = "Hide", .conditions = {{"IsGameStart", ConditionMode::If}}});
    Animator* a = animator();
    a->advance(0.1f);
    a->setTrigger("IsGameStart");
    a->advance(0.1f);
    EXPECT_EQ(now(*a), "Hide");
    a->advance(0.1f);
    // Hide was entered at 0 by the previous advance, so this one gives 0.1 / 0.5 = 0.2.
    EXPECT_FLOAT_EQ(a->currentStateInfo().normalizedTime, 0.2f) << "not restarted: the trigger is used up";
    a->setTrigger("IsGameStart");
    // Clearing the trigger before an advance has seen it cancels the request, and Hide plays on to
    // 0.2 / 0.5 = 0.4.
    a->resetTrigger("IsGameStart");
    a->advance(0.1f);
    EXPECT_FLOAT_EQ(a->currentStateInfo().normalizedTime, 0.4f);
}

TEST_F(AnimatorTest, ExitTimesEndAStateAndLoopingOnesAreMetEachPass) {
    c->addParameter("Go", AnimatorParameterType::Bool);
    c->addState({.name = "Intro", .length = 1});
    c->addState({.name = "Loop", .length = 1, .loop = true});
    c->addState({.name = "Done", .length = 1});
    // With no conditions the exit time alone is enough. Intro is at 0.9 after the first advance
    // and passes 1 in the second.
    c->addTransition({.from = "Intro", .to = "Loop", .hasExitTime = true, .exitTime = 1});
    c->addTransition({.from = "Loop", .to = "Done", .conditions = {{"Go", ConditionMode::If}}, .hasExitTime = true,
                      .exitTime = 0.5f});
    Animator* a = animator();
    a->advance(0.9f);
    EXPECT_EQ(now(*a), "Intro");
    a->advance(0.2f);
    EXPECT_EQ(now(*a), "Loop");
    a->advance(0.7f);
    // Loop stands at 0.7 when Go is set, too late for this pass. The advances then take it to 0.9,
    // 1.4 and 1.6, and only the last one crosses 1.5. A looping state needs the condition to hold
    // in the advance that crosses the exit time.
    a->setBool("Go", true);
    a->advance(0.2f);
    EXPECT_EQ(now(*a), "Loop") << "past this pass's 0.5 already";
    a->advance(0.5f);
    EXPECT_EQ(now(*a), "Loop");
    a->advance(0.2f);
    EXPECT_EQ(now(*a), "Done") << "the next pass's 0.5, at 1.5";
}

TEST_F(AnimatorTest, PlayJumpsAndCrossFadeBlendsByTheCurrentStatesLength) {
    c->addState({.name = "Idle", .length = 2, .loop = true});
    c->addState({.name = "Jump2", .length = 1});
    Animator* a = animator();
    a->advance(0.1f);
    // The arguments are state, layer and normalized start. The advance that applies the jump also
    // moves time, so 0.5 becomes 0.6.
    a->play("Jump2", 0, 0.5f);
    EXPECT_EQ(now(*a), "Idle") << "it takes effect on the next advance";
    a->advance(0.1f);
    EXPECT_EQ(now(*a), "Jump2");
    EXPECT_FLOAT_EQ(a->currentStateInfo().normalizedTime, 0.6f);
    a->play("Idle");
    // An advance of zero applies the pending play without moving time, so the blend below starts
    // from Idle at 0.
    a->advance(0);
    a->crossFade("Jump2", 0.25f);
    // Unlike a blend started by a condition, a requested one counts this first advance: 0.4 s is
    // short of 0.5 s, and 0.6 s is past it.
    a->advance(0.4f);
    EXPECT_TRUE(a->isInTransition()) << "0.25 of Idle's 2 s";
    a->advance(0.2f);
    EXPECT_EQ(now(*a), "Jump2");
    // This duration is in seconds, not a fraction of the state's length: 0.2 s is within the blend
    // and 0.4 s is past it.
    a->crossFadeInFixedTime("Idle", 0.3f);
    a->advance(0.2f);
    EXPECT_TRUE(a->isInTransition());
    a->advance(0.2f);
    EXPECT_EQ(now(*a), "Idle");
}

// Picks a new idle state every so often, as the skin models' idle script does.
struct IdleJumps : StateScriptOf<IdleJumps> {
    // Counted down by a fixed 0.1 for each update, whatever time the advance covered. It starts at
    // zero, so the first update jumps at once.
    float timer = 0;
    int jumps = 0;
    void onStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
        if (timer > 0) {
            timer -= 0.1f;
            return;
        }
        timer = 0.3f;
        ++jumps;
        // Requested from inside an update, so the blend begins with the next advance. Half of
        // Idle's 1 s makes it 0.5 s long.
        a.crossFade("Jump", 0.5f);
    }
};

// Follows one round trip from Idle to Jump and back. IdleJumps asks for the blend, which enters
// Jump at its start and exits Idle at its end, and the exit time on Jump then leads back.
TEST_F(AnimatorTest, StateScriptsAreToldOfEnterUpdateAndExitEachAnimatorItsOwn) {
    auto lines = std::make_shared<Strings>();
    c->addState({.name = "Idle", .length = 1, .loop = true});
    c->addState({.name = "Jump", .length = 1});
    // Jump passes 0.2 while it is still blending in. Because it does not loop, the exit time stays
    // met, and the first advance after the blend starts the way back.
    c->addTransition({.from = "Jump", .to = "Idle", .hasExitTime = true, .exitTime = 0.2f, .duration = 0.2f});
    auto journal = std::make_unique<Journal>();
    journal->lines = lines;
    c->addStateScript("Idle", std::move(journal));
    c->addStateScript("Idle", std::make_unique<IdleJumps>());
    auto jumpJournal = std::make_unique<Journal>();
    jumpJournal->lines = lines;
    c->addStateScript("Jump", std::move(jumpJournal));
    Animator* a = animator();
    // Never advanced, so its script copies must stay untouched while a runs.
    Animator* b = animator();
    a->advance(0.1f);
    EXPECT_EQ(*lines, (Strings{"enter Idle"}));
    EXPECT_EQ(a->getStateScript<IdleJumps>()->jumps, 1) << "its first update already jumps";
    a->advance(0.1f);
    EXPECT_EQ(*lines, (Strings{"enter Idle", "enter Jump"})) << "the target is entered when the blend starts";
    ASSERT_TRUE(a->isInTransition());
    a->advance(0.5f);
    EXPECT_EQ(*lines, (Strings{"enter Idle", "enter Jump", "exit Idle"})) << "the source leaves when it ends";
    EXPECT_EQ(b->getStateScript<IdleJumps>()->jumps, 0) << "b has copies of its own";
    EXPECT_NE(a->getStateScript<IdleJumps>(), b->getStateScript<IdleJumps>());
    a->advance(0.2f);
    EXPECT_EQ(lines->back(), "enter Idle") << "Jump's exit time brings Idle back";
}

TEST_F(AnimatorTest, MissingNamesAreWarningsNeverFailures) {
    c->addParameter("Down", AnimatorParameterType::Bool);
    c->addState({.name = "Idle"});
    Animator* a = animator();
    // Created ahead of the misuse below so that the warnings are captured.
    LogCapture log;
    a->setBool("Nope", true);
    EXPECT_FALSE(a->getBool("Nope"));
    a->setTrigger("Down");
    a->play("Missing");
    a->crossFade("Missing", 0.1f);
    a->currentStateInfo(3);
    a->advance(0.1f);
    EXPECT_EQ(now(*a), "Idle");
    EXPECT_TRUE(log.contains("\"Nope\" does not exist"));
    EXPECT_TRUE(log.contains("is a bool, not a trigger"));
    // play and crossFade each report the unknown state. Neither leaves a request behind, so the
    // advance above simply entered Idle.
    EXPECT_EQ(log.count("\"Missing\" could not be found"), 2);
    EXPECT_TRUE(log.contains("no layer 3"));
    // An animator without a controller accepts these calls and stays without a valid state.
    auto* bare = SceneObject::create("Bare")->addComponent<Animator>();
    bare->setBool("Down", true);
    bare->advance(1);
    EXPECT_FALSE(bare->currentStateInfo().valid());
    // The controller refuses bad definitions through its return value: false for an unknown state
    // or parameter, and -1 for a state name already in use.
    EXPECT_FALSE(c->addTransition({.from = "Idle", .to = "Nowhere"}));
    EXPECT_FALSE(c->addTransition({.from = "Idle", .to = "Idle", .conditions = {{"Ghost"}}}));
    EXPECT_EQ(c->addState({.name = "Idle"}), -1);
}

TEST_F(AnimatorTest, CopiesStartTheirControllerAfresh) {
    c->addParameter("Preview", AnimatorParameterType::Bool);
    c->addState({.name = "Idle", .loop = true});
    c->addState({.name = "Preview", .loop = true});
    // A condition without a mode asks for the parameter to be true. No duration is given either,
    // so the change is immediate.
    c->addTransition({.from = "Idle", .to = "Preview", .conditions = {{"Preview"}}});
    Animator* a = animator();
    a->setBool("Preview", true);
    // One advance is enough for both steps: it enters the default state and then takes the
    // transition whose condition already holds.
    a->advance(0.1f);
    ASSERT_EQ(now(*a), "Preview");
    // The original is in Preview with its parameter set when it is copied. The copy keeps the
    // controller but neither the parameter value nor the state, so it begins at Idle.
    SceneObject* copy = SceneObject::instantiate(a->sceneObject());
    Animator* b = copy->getComponent<Animator>();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->getBool("Preview"));
    b->advance(0.1f);
    EXPECT_EQ(now(*b), "Idle");
}

// The model's side of animation events, as the skin and effect components have them.
struct ModelEvents : Component {
    // Points at the fixture's list and is set by withEvents. It must be set before the first
    // event, since the handlers use it without a check.
    std::vector<std::string>* journal = nullptr;
    bool destroyOnHit = false;
    void onHitGround() {
        journal->push_back("OnHitGround");
        // This destroys the object that owns the running component, so it comes last: no member
        // may be used after it.
        if (destroyOnHit) Object::destroyImmediate(&sceneObject());
    }
    void transitionOver() { journal->push_back("TransitionOverCallBack"); }
    void playFX(int index) { journal->push_back("playFX " + std::to_string(index)); }
};

class AnimatorFrameTest : public AnimatorTest {
protected:
    std::vector<std::string> journal;
    ModelEvents* events = nullptr;
    void SetUp() override {
        // Events find methods by these registered names, which must match the names in the states'
        // event lists.
        ComponentTypes::method<ModelEvents>("OnHitGround", &ModelEvents::onHitGround);
        ComponentTypes::method<ModelEvents>("TransitionOverCallBack", &ModelEvents::transitionOver);
        ComponentTypes::method<ModelEvents>("playFX", &ModelEvents::playFX);
    }
    Animator* withEvents() {
        Animator* a = animator();
        // The receiver is added to the animator's own object, which is where events look for
        // methods.
        events = a->sceneObject().addComponent<ModelEvents>();
        events->journal = &journal;
        return a;
    }
    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) app.step(dt);
    }
};

TEST_F(AnimatorFrameTest, EventsCallNamedMethodsOncePerPass) {
    // An event has a normalized time, a method name and an optional text argument, which is
    // converted to the int that playFX takes. The clip is 1 s long, so normalized times equal
    // seconds. The event at 0 has to fire on entry as well as at the start of each later pass.
    c->addState({.name = "Bounce", .length = 1, .loop = true,
                 .events = {{0, "playFX", "2"}, {0.5f, "OnHitGround"}}});
    withEvents();
    // 26 frames of 0.1 s reach 2.6 s, one frame beyond the last expected event at 2.5 s.
    frames(26);
    EXPECT_EQ(journal, (Strings{"playFX 2", "OnHitGround", "playFX 2", "OnHitGround", "playFX 2", "OnHitGround"}))
        << "at 0, 0.5, 1, 1.5, 2 and 2.5 seconds";
}

TEST_F(AnimatorFrameTest, AnEventAtTheEndOfAClipFiresOnceWhenItIsReached) {
    c->addState({.name = "Idle", .length = 1, .loop = true});
    // Normalized time 1 of a 0.5 s clip is reached after five frames of 0.1 s. Four frames stop at
    // 0.8, and the fifth fires the event.
    c->addState({.name = "Transition_in", .length = 0.5f, .events = {{1, "TransitionOverCallBack"}}});
    Animator* a = withEvents();
    frames(1);
    a->play("Transition_in");
    frames(4);
    EXPECT_TRUE(journal.empty());
    frames(1);
    EXPECT_EQ(journal, (Strings{"TransitionOverCallBack"}));
    frames(10);
    EXPECT_EQ(journal.size(), 1u) << "a clip that does not loop passes its end once";
    EXPECT_GT(a->currentStateInfo().normalizedTime, 1) << "and its normalized time goes on past 1";
}

TEST_F(AnimatorFrameTest, AnEventWithoutAReceiverIsAWarning) {
    c->addState({.name = "Idle", .length = 1, .loop = true, .events = {{0.5f, "playSFX", "1"}}});
    withEvents();
    LogCapture log;
    // Six frames carry Idle past 0.5, where the event is due. Its name is not among those
    // registered in SetUp.
    frames(6);
    EXPECT_TRUE(log.contains("Animation event playSFX has no receiver"));
}

TEST_F(AnimatorFrameTest, DestroyingTheObjectInsideAnEventIsSafe) {
    c->addState({.name = "Land", .length = 1, .loop = true,
                 .events = {{0.2f, "OnHitGround"}, {0.3f, "playFX", "1"}}});
    // A handle, unlike a plain pointer, can be asked afterwards whether the animator still exists.
    Handle<Animator> a(withEvents());
    events->destroyOnHit = true;
    // One long step covers both events at 0.2 and 0.3, so the second is still due in the same
    // advance when the first destroys the object. Shorter frames would separate them and miss this
    // case.
    app.step(1.0 / 3);
    EXPECT_EQ(journal, (Strings{"OnHitGround"})) << "the event after it is never reached";
    EXPECT_FALSE(a);
    frames(10);
    EXPECT_EQ(journal.size(), 1u);
}

// Both animators play the same 1 s state. After one frame they are at 0.1; five frames at time
// scale 0 leave the scaled one there and take the other to 0.6. At scale 2 a 0.1 s frame adds 0.2,
// which brings the scaled one to 0.3.
TEST_F(AnimatorFrameTest, ScaledAnimatorsHoldAtTimeScaleZeroAndUnscaledOnesGoOn) {
    c->addState({.name = "Idle", .length = 1, .loop = true});
    Animator* scaled = animator();
    Animator* real = animator();
    real->setUpdateMode(AnimatorUpdateMode::UnscaledTime);
    frames(1);
    Time::setTimeScale(0);
    frames(5);
    EXPECT_NEAR(scaled->currentStateInfo().normalizedTime, 0.1f, 1e-5f);
    EXPECT_NEAR(real->currentStateInfo().normalizedTime, 0.6f, 1e-5f);
    Time::setTimeScale(2);
    frames(1);
    EXPECT_NEAR(scaled->currentStateInfo().normalizedTime, 0.3f, 1e-5f);
    // Time still runs at scale 2 in the next frame, so an unchanged 0.3 is due to the animator
    // being disabled.
    scaled->setEnabled(false);
    frames(1);
    EXPECT_NEAR(scaled->currentStateInfo().normalizedTime, 0.3f, 1e-5f) << "a disabled animator stands";
}

}  // namespace
}  // namespace engine
