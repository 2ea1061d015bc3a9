#pragma once

#include "engine/testing/TestApp.h"
#include "framework/core/EventCenter.h"
#include "framework/save/SaveDataHelper.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <string>
#include <vector>

namespace game_testing {

// The process a game test runs in: a fresh app on a virtual clock, offline, with the test
// configuration (plain save files, debug lines on).
struct GameTestApp {
    explicit GameTestApp(engine::testing::TestAppOptions options = {}) : app(std::move(options)) {
        Larkspan::testing::UseEnvironment({{"isDebugBuild", engine::Value(true)}});
    }
    Larkspan::SaveDataHelper& Store() { return Larkspan::SaveDataHelper::Instance(); }

    engine::testing::TestApp app;
};

// Counts the posts of plain events of one type.
template <class T>
struct PostCounter {
    PostCounter() {
        Larkspan::EventCenter::RegisterEvent<T>(Larkspan::EventCallback(this, &kTag, [this] { ++count; }));
    }
    ~PostCounter() { Larkspan::EventCenter::UnregisterEvent<T>(Larkspan::EventCallback(this, &kTag, {})); }
    int count = 0;
    static inline const char kTag = 0;
};

// Keeps a copy of every posted value of one event type with data.
template <class T>
struct PostRecorder {
    PostRecorder() {
        Larkspan::EventCenter::RegisterEvent<T>(
            Larkspan::EventCallbackWithData<T>(this, &kTag, [this](T& e) { posted.push_back(e); }));
    }
    ~PostRecorder() { Larkspan::EventCenter::UnregisterEvent<T>(Larkspan::EventCallbackWithData<T>(this, &kTag, {})); }
    std::vector<T> posted;
    static inline const char kTag = 0;
};

}  // namespace game_testing
