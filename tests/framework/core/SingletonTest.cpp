/*
 * Checks how a Singleton subclass is built and initialised on first access, and how ServiceLocator
 * stores, replaces and drops registrations. The two singletons count calls in static members,
 * which outlive any instance, so SetUp zeroes them right after resetting the process registry.
 * Each test thus begins without instances, and a test that resets the registry again midway can
 * observe a second construction. The locator tests pass a distinct fallback object to tell a
 * stored service from a missing one.
 */
#include "framework/core/Singleton.h"
#include "framework/core/ServiceLocator.h"

#include "engine/core/ProcessRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Larkspan {
namespace {

class Counter : public Singleton<Counter> {
public:
    static inline int constructed = 0;
    static inline int initialized = 0;
    Counter* seenDuringInitialize = nullptr;
    int value = 5;

    Counter() { ++constructed; }
    void Initialize() override {
        ++initialized;
        // Re-enters Instance() while the first access is still running Initialize. It must hand
        // back the object being set up; building another or initialising again would recurse or
        // raise the counters above 1.
        seenDuringInitialize = &Counter::Instance();
    }
};

class FailingInit : public Singleton<FailingInit> {
public:
    static inline int initialized = 0;
    int step = 0;
    void Initialize() override {
        ++initialized;
        throw std::runtime_error("set-up failed");
    }
};

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessRegistry::resetAll();
        Counter::constructed = Counter::initialized = 0;
        FailingInit::initialized = 0;
    }
};

TEST_F(SingletonTest, FirstAccessBuildsAndInitialisesOnceAndInitializeSeesTheSameObject) {
    EXPECT_FALSE(Counter::HasInstance());
    Counter& first = Counter::Instance();
    Counter& second = Counter::Instance();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(Counter::constructed, 1);
    EXPECT_EQ(Counter::initialized, 1);
    EXPECT_EQ(first.seenDuringInitialize, &first);
}

TEST_F(SingletonTest, AFailedInitializeReachesTheFirstCallerAndTheInstanceStays) {
    EXPECT_THROW(FailingInit::Instance(), std::runtime_error);
    // The exception did not discard the object, so this second access returns it without running
    // Initialize again: the counter stays at 1 and nothing is thrown.
    FailingInit& later = FailingInit::Instance();
    EXPECT_EQ(later.step, 0);
    EXPECT_EQ(FailingInit::initialized, 1);
}

TEST_F(SingletonTest, TestResetStartsAFreshInstance) {
    Counter::Instance().value = 9;
    engine::ProcessRegistry::resetAll();
    EXPECT_FALSE(Counter::HasInstance());
    EXPECT_EQ(Counter::Instance().value, 5);
    EXPECT_EQ(Counter::constructed, 2);
}

struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {};

TEST_F(SingletonTest, ServiceLocatorFollowsItsRegistrationRules) {
    Derived x, d;
    ServiceLocator locator;
    EXPECT_EQ(locator.GetService<Derived>(&d), &d);
    locator.RegisterService<Derived>(&x);
    EXPECT_EQ(locator.GetService<Derived>(&d), &x);
    EXPECT_EQ(locator.GetService<Base>(nullptr), nullptr);  // keyed by the type argument
    locator.UnregisterService<Derived>();
    EXPECT_EQ(locator.GetService<Derived>(&d), &d);

    // None over an entry removes it; none on a type without entry stores none.
    locator.RegisterService<Derived>(&x);
    locator.RegisterService<Derived>(nullptr);
    EXPECT_EQ(locator.GetService<Derived>(&d), &d);
    locator.RegisterService<Derived>(nullptr);
    // The stored null counts as an entry, so it wins over the fallback &d. Unregistering below
    // removes that entry and the fallback is returned again.
    EXPECT_EQ(locator.GetService<Derived>(&d), nullptr);

    locator.RegisterService<Base>(&x);
    EXPECT_EQ(locator.GetService<Base>(nullptr), &x);
    locator.UnregisterService<Derived>();
    EXPECT_EQ(locator.GetService<Derived>(&d), &d);
    EXPECT_EQ(locator.GetService<Base>(nullptr), &x);
}

TEST_F(SingletonTest, DefaultLocatorIsSharedAndClearedByTestReset) {
    Derived x;
    ServiceLocator::Default().RegisterService<Derived>(&x);
    EXPECT_EQ(ServiceLocator::Default().GetService<Derived>(), &x);
    engine::ProcessRegistry::resetAll();
    EXPECT_EQ(ServiceLocator::Default().GetService<Derived>(), nullptr);
}

}  // namespace
}  // namespace Larkspan
