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
        MConsole* made = nullptr;
        ASSERT_TRUE(MConsole::TryGuarantee(made));
        console = made;
    }
    void TearDown() override {
        engine::ProcessRegistry::resetAll();
        engine::Log::setDevelopmentBuild(true);
        engine::Log::setConsoleEcho(true);
    }

    MConsole* console = nullptr;
    engine::LogCapture capture;
};

}  // namespace Larkspan::Mantle::Testing

#include <optional>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestApp.h"
#include "mantle/Objects/ActiveScene.h"

namespace Larkspan::Mantle::Testing {

// A booted application on a virtual clock, with the scenes "Test" and "Other" (both empty)
// and the log captured. The scene host appears with the first scene.
class RuntimeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        app.emplace();
        engine::SceneRegistry::add("Test", [] {});
        engine::SceneRegistry::add("Other", [] {});
        capture.emplace();
        if (BootOnSetUp()) app->boot("Test");
    }
    void TearDown() override {
        capture.reset();
        app.reset();
    }
    virtual bool BootOnSetUp() { return true; }

    // Steps until the host's runner is set up (the frame after the host's first frame).
    void RunUntilRunner() { ASSERT_TRUE(app->runUntil([] { return ActiveScene::HasRunner(); }, 5)); }
    void Frames(int n) { app->runFrames(n); }
    static std::int64_t Frame() { return engine::Time::frameCount(); }

    std::optional<engine::testing::TestApp> app;
    std::optional<engine::LogCapture> capture;
};

// RuntimeFixture with a default console enabled, so the library's own log lines reach the capture.
class ConsoleRuntimeFixture : public RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        MConsole* made = nullptr;
        ASSERT_TRUE(MConsole::TryGuarantee(made));
    }
};

}  // namespace Larkspan::Mantle::Testing
