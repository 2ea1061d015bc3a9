#pragma once

#include <gtest/gtest.h>

#include "engine/core/ProcessRegistry.h"
#include "engine/log/Log.h"
#include "mantle/Objects/MConsole.h"

namespace Larkspan::Mantle::Testing {

// A fresh process (JSON settings, file-system state, a default console) with the log captured.
class JsonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessRegistry::resetAll();
        engine::Log::setConsoleEcho(false);
        MConsole* made = nullptr;
        ASSERT_TRUE(MConsole::TryGuarantee(made));
    }
    void TearDown() override {
        engine::ProcessRegistry::resetAll();
        engine::Log::setConsoleEcho(true);
    }

    engine::LogCapture capture;
};

}  // namespace Larkspan::Mantle::Testing
