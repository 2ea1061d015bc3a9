#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/vireo/HalcyonCloud.h"
#include "analytics/vireo/InternalPools.h"
#include "analytics/vireo/LogQueue.h"
#include "analytics/vireo/Schema.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "mantle/Objects/ActiveScene.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Static/DateTimes.h"
#include "mantle/Static/DeviceSpy.h"
#include "mantle/Static/JsonAuthority.h"
#include "tests/support/AnalyticsServer.h"
#include "tests/support/StepUntil.h"

namespace Larkspan::Vireo::Testing {

// The client's pieces without an application: a fresh process with the console up.
class VireoUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProcessRegistry::resetAll();
        engine::Log::setConsoleEcho(false);
        Mantle::MConsole* console = nullptr;
        ASSERT_TRUE(Mantle::MConsole::TryGuarantee(console));
    }
    void TearDown() override {
        engine::ProcessRegistry::resetAll();
        engine::Log::setConsoleEcho(true);
    }
    engine::LogCapture capture;
};

// A booted application on a virtual clock with the client's asset made as the app ships it,
// pointed at a loopback analytics service. Tests adjust `client` in Configure() before boot.
class VireoAppTest : public ::testing::Test {
protected:
    static constexpr const char* kKey = "loopback-analytics-key-7f3a";

    void SetUp() override {
        app.emplace();
        engine::SceneRegistry::add("Test", [] {});
        capture.emplace();
        // A fresh country on record: the lookup answers at once and never leaves the machine.
        engine::Settings::setString(Mantle::DeviceSpy::GeoIP::CACHED, "US");
        Mantle::DateTimes::SetPlayerPref(engine::DateTime::utcNow(), Mantle::DeviceSpy::GeoIP::FETCHED_AT);
        if (!MakesClient()) {
            if (BootOnSetUp()) Boot();
            return;
        }
        ASSERT_TRUE(Mantle::Asset::TryCreate(client, {}, [this](HalcyonCloud& asset) { Prepare(asset); }));
        client->m_ClientVersion = Mantle::SerialVersion("2.7.1");
        client->m_AppBundleID = "com.larkspan.tower";
        client->m_APIKey = kKey;
        client->m_Endpoints = Endpoints::ForService(server.base());
        Configure(*client);
        if (BootOnSetUp()) Boot();
    }
    void TearDown() override {
        engine::WebRequest::shutdown();
        capture.reset();
        app.reset();
    }
    virtual void Configure(HalcyonCloud&) {}
    // Before the asset's first enable, as its loaded data would be.
    virtual void Prepare(HalcyonCloud&) {}
    virtual bool BootOnSetUp() { return true; }
    // Without the asset the client is as in an app that did not ship it.
    virtual bool MakesClient() { return true; }

    void Boot() {
        app->boot("Test");
        ASSERT_TRUE(app->runUntil([] { return Mantle::ActiveScene::HasRunner(); }, 10));
    }
    void Focus(bool focused) {
        app->platform().queueFocus(focused);
        app->step();
    }
    // Steps until the condition holds; the service answers on its own threads.
    bool Until(const std::function<bool()>& condition, int maxFrames = 200000) {
        return test_support::stepUntil(*app, condition, maxFrames);
    }
    // Virtual seconds pass frame by frame (60 a second).
    void Seconds(double seconds) { app->runFrames(static_cast<int>(seconds * 60.0 + 0.5)); }

    static LogQueue& Queue() { return *HalcyonCloud::Queue(); }
    static std::string Text(const Dict& log, const char* key) {
        const JsonValue* v = log ? log->Find(key) : nullptr;
        return v && v->IsString() ? v->AsString() : std::string();
    }
    static std::vector<std::string> Types(const std::vector<Dict>& logs) {
        std::vector<std::string> out;
        for (const Dict& log : logs) out.push_back(Text(log, "type") + (Text(log, "name").empty() ? "" : ":" + Text(log, "name")));
        return out;
    }
    static std::vector<std::string> Types(const std::vector<nlohmann::json>& logs) {
        std::vector<std::string> out;
        for (const auto& log : logs)
            out.push_back(log.value("type", std::string()) +
                          (log.contains("name") ? ":" + log["name"].get<std::string>() : std::string()));
        return out;
    }

    std::optional<engine::testing::TestApp> app;
    std::optional<engine::LogCapture> capture;
    test_support::AnalyticsServer server{kKey};
    HalcyonCloud* client = nullptr;
};

// The client with its uploads held back and no cap, so its queue shows everything it logged.
class VireoHeldQueueTest : public VireoAppTest {
protected:
    void Configure(HalcyonCloud& asset) override {
        asset.m_LogQueueCapacity = 0;
        asset.m_AutoStartRuntimeUploading = false;
        ConfigureMore(asset);
    }
    virtual void ConfigureMore(HalcyonCloud&) {}
    static std::vector<std::string> Queued() { return Types(HalcyonCloud::LogQueueLogs()); }
};

}  // namespace Larkspan::Vireo::Testing
