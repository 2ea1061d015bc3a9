#include "mantle/Runtime/Promise.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

using StringPromise = Promise<std::string>;
using State = StringPromise::State;

class PromiseTest : public Testing::ConsoleFixture {
protected:
    // Hooks every callback kind and records what ran, in order.
    void Watch(StringPromise& p) {
        p.AddSucceeded([this](const std::string& v) { ran.push_back("ok:" + v); });
        p.AddFailed([this](const std::exception_ptr& ex) { ran.push_back("fail:" + Exceptions::MessageOf(ex)); });
        p.AddCompleted([this] { ran.push_back("done"); });
    }
    std::vector<std::string> ran;
};

TEST_F(PromiseTest, StateTableAndDeliveryOnStep) {
    auto boom = std::make_exception_ptr(std::runtime_error("boom"));
    struct Case {
        const char* name;
        std::function<void(StringPromise&)> settle;
        State state;
        std::vector<std::string> delivered;
    };
    const std::vector<Case> cases = {
        {"pending stays", [](StringPromise& p) { p.Maybe("m"); }, State::Pending, {}},
        {"complete uses maybe value", [](StringPromise& p) { p.Maybe("m").Complete(); }, State::Succeeded, {"ok:m", "done"}},
        {"complete with", [](StringPromise& p) { p.CompleteWith("v"); }, State::Succeeded, {"ok:v", "done"}},
        {"complete with again", [](StringPromise& p) { p.CompleteWith("a").CompleteWith("b"); }, State::Succeeded, {"ok:b", "done"}},
        {"forget pending", [](StringPromise& p) { p.Forget(); }, State::Forgotten, {"done"}},
        {"forget succeeded", [](StringPromise& p) { p.CompleteWith("v").Forget(); }, State::Forgotten, {"done"}},
        {"fail", [boom](StringPromise& p) { p.FailWith(boom); }, State::Failed, {"fail:boom", "done"}},
        {"cannot fail succeeded", [boom](StringPromise& p) { p.CompleteWith("v").FailWith(boom); }, State::Succeeded, {"ok:v", "done"}},
        {"forgotten can fail", [](StringPromise& p) { p.Forget().Fail(); }, State::Failed, {"fail:", "done"}},
        {"complete after fail ignored", [](StringPromise& p) { p.Fail().CompleteWith("v").Complete(); }, State::Failed, {"fail:", "done"}},
        {"flotsam", [](StringPromise& p) { p.FailWith(std::string("wreck")); }, State::Failed, {"fail:", "done"}},
    };
    for (const auto& tc : cases) {
        auto p = StringPromise::Make(true);
        ran.clear();
        Watch(*p);
        tc.settle(*p);
        EXPECT_EQ(p->GetState(), tc.state) << tc.name;
        EXPECT_TRUE(ran.empty()) << tc.name << ": settling must not run callbacks";
        const bool waiting = p->MoveNext();
        EXPECT_EQ(waiting, tc.state == State::Pending) << tc.name;
        EXPECT_EQ(ran, tc.delivered) << tc.name;
        ran.clear();
        EXPECT_FALSE(p->MoveNext() && tc.state != State::Pending) << tc.name;
        EXPECT_TRUE(ran.empty()) << tc.name << ": callbacks run once";
    }
}

TEST_F(PromiseTest, CallbacksAddedToSettledPromiseRunAtOnce) {
    auto p = StringPromise::Make();
    p->CompleteWith("v");
    Watch(*p);
    EXPECT_EQ(ran, (std::vector<std::string>{"ok:v", "done"}));

    auto f = StringPromise::Make(true);
    f->FailWithBrief("short");
    ran.clear();
    Watch(*f);
    EXPECT_EQ(ran, (std::vector<std::string>{"fail:short", "done"}));
    f->MoveNext();
    ran.clear();
    // After delivery the exception was released.
    f->AddFailed([this](const std::exception_ptr& ex) { ran.push_back(ex ? "with" : "without"); });
    EXPECT_EQ(ran, std::vector<std::string>{"without"});
}

TEST_F(PromiseTest, FailuresMergeAndDefaultActionLogs) {
    auto a = std::make_exception_ptr(std::runtime_error("a"));
    auto b = std::make_exception_ptr(std::logic_error("b"));
    auto p = StringPromise::Make();
    p->FailWith(a).FailWith(a);
    EXPECT_EQ(p->Exception(), a);
    p->FailWith(b);
    EXPECT_TRUE(Exceptions::Is<MultiException>(p->Exception()));
    EXPECT_EQ(Exceptions::MessageOf(p->Exception()), "runtime_error: a\nlogic_error: b");
    p->MoveNext();
    EXPECT_EQ(capture.count("runtime_error: a"), 1) << "the default failure action logs once";

    auto quiet = StringPromise::Make(true);
    quiet->FailWith(a);
    capture.clear();
    quiet->MoveNext();
    EXPECT_TRUE(capture.entries().empty());
    quiet->Reset();
    EXPECT_EQ(quiet->GetState(), State::Pending);
    quiet->FailWith(a);
    quiet->MoveNext();
    EXPECT_EQ(capture.count("runtime_error: a"), 1) << "reset brings the default failure action back";

    auto brief = StringPromise::Make();
    brief->FailWithBrief("quietly");
    capture.clear();
    brief->MoveNext();
    EXPECT_TRUE(capture.entries().empty()) << "a brief failure is faux and never printed";
}

TEST_F(PromiseTest, FailingSucceededPromiseWarns) {
    auto p = StringPromise::Make();
    p->CompleteWith("v").Fail();
    EXPECT_TRUE(p->IsSucceeded());
    EXPECT_EQ(capture.count("Cannot fail a Promise once it's already completed!"), 1);
}

TEST_F(PromiseTest, ASuccessCallbackThatFailsThePromiseRunsTheFailurePathInTheSameStep) {
    auto p = StringPromise::Make();
    p->AddSucceeded([&](const std::string& v) {
        ran.push_back("ok:" + v);
        p->Forget().FailWith(std::make_exception_ptr(std::runtime_error("refused " + v)));
    });
    Watch(*p);
    p->CompleteWith("reply");
    EXPECT_FALSE(p->MoveNext());
    EXPECT_EQ(ran, (std::vector<std::string>{"ok:reply", "fail:refused reply", "done"}))
        << "the later success callbacks no longer run, the failure ones do";
    EXPECT_TRUE(p->IsFailed());
    EXPECT_EQ(capture.count("runtime_error: refused reply"), 1) << "the default failure action logs it";
}

TEST_F(PromiseTest, ThrowingCallbackStopsTheStepAndKeepsCompletions) {
    auto p = StringPromise::Make();
    p->AddSucceeded([](const std::string&) { throw std::runtime_error("cb"); });
    p->AddSucceeded([this](const std::string&) { ran.push_back("second"); });
    p->AddCompleted([this] { ran.push_back("done"); });
    p->CompleteWith("v");
    EXPECT_THROW(p->MoveNext(), std::runtime_error);
    EXPECT_TRUE(ran.empty());
    p->MoveNext();
    EXPECT_EQ(ran, std::vector<std::string>{"done"});
}

TEST_F(PromiseTest, RemovedCallbacksDoNotRunAndTextNamesState) {
    auto p = StringPromise::Make();
    auto id = p->AddSucceeded([this](const std::string&) { ran.push_back("removed"); });
    p->RemoveSucceeded(id);
    p->CompleteWith("cc");
    p->AwaitBlocking();
    EXPECT_TRUE(ran.empty());
    EXPECT_NE(p->ToString().find("(Succeeded): \"cc\""), std::string::npos) << p->ToString();
    EXPECT_EQ(StringPromise::ValueOf(nullptr), "");
    EXPECT_EQ(StringPromise::ValueOf(p), "cc");
    p->Dispose();
    EXPECT_EQ(p->Value(), "");
    EXPECT_FALSE(p->IsCompleted());
}

}  // namespace
}  // namespace Larkspan::Mantle
