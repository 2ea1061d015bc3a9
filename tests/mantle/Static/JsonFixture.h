#pragma once

#include <gtest/gtest.h>

#include "engine/core/ProcessRegistry.h"
#include "engine/log/Log.h"

namespace Larkspan::Mantle::Testing {

// A fresh process (JSON settings, type names, file-system state) with the log captured.
class JsonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessRegistry::resetAll();
        engine::Log::setConsoleEcho(false);
    }
    void TearDown() override { engine::Log::setConsoleEcho(true); }

    engine::LogCapture capture;
};

}  // namespace Larkspan::Mantle::Testing
