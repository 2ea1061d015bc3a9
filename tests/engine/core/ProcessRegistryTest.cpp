/*
 * Two reset hooks made in one block must run in reverse order of construction, giving "ba", and
 * must no longer run once their scope ends.
 */
#include "engine/core/ProcessRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(ProcessRegistry, ResetsRunNewestFirstAndStopWhenTheOwnerDies) {
    std::string order;
    {
        ResetOnTestReset a{"a", [&] { order += "a"; }};
        ResetOnTestReset b{"b", [&] { order += "b"; }};
        ProcessRegistry::resetAll();
        EXPECT_EQ(order, "ba");
    }
    order.clear();
    ProcessRegistry::resetAll();
    EXPECT_EQ(order, "");
}

}  // namespace
}  // namespace engine
