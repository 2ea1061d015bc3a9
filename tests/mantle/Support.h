#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/ProcessRegistry.h"
#include "engine/log/Log.h"
#include "mantle/Objects/MConsole.h"

namespace Larkspan::Mantle::Testing {

// A fresh process with a default console enabled and the log captured.
class ConsoleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessRegistry::resetAll();
        engine::Log::setConsoleEcho(false);
        console = std::make_unique<MConsole>();
        console->OnAwake();
        console->OnEnable();
    }
    void TearDown() override {
        console.reset();
        engine::Log::setDevelopmentBuild(true);
        engine::Log::setConsoleEcho(true);
    }

    std::unique_ptr<MConsole> console;
    engine::LogCapture capture;
};

}  // namespace Larkspan::Mantle::Testing
