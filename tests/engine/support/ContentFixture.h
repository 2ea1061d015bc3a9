#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/crypto/Crypto.h"
#include "engine/io/Files.h"
#include "engine/testing/TestApp.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StepUntil.h"

namespace engine::testing {

// An app with a content folder of its own and a content server on the loopback:
//   catalogue(R"("Intro": {"kind": "text", "file": "intro.txt"})");
//   write("intro.txt", "hello");
//   initialize();
//   auto h = Assets::loadAsset<TextAsset>("Intro");
//   ASSERT_TRUE(wait(h));
// Remote files are served under "/cdn/<file>"; remote(...) gives their catalogue entry.
struct ContentFixture : ::testing::Test {
    TestApp app;
    test_support::LoopbackServer server;
    std::string content = makeTempFolder("ls-content");

    ~ContentFixture() override {
        std::error_code ec;
        std::filesystem::remove_all(content, ec);
    }

    void write(const std::string& file, const std::string& text) {
        const std::string path = Files::join(content, file);
        ASSERT_TRUE(Files::createDirectories(Files::parentOf(path)));
        ASSERT_TRUE(Files::writeText(path, text));
    }
    // The catalogue's text for these entries ("key": {...}, ...), served by the loopback.
    std::string catalogueText(const std::string& entries) const {
        return R"({"server": ")" + server.url("/cdn") + R"(", "assets": {)" + entries + "}}";
    }
    void catalogue(const std::string& entries) { write(Assets::kCatalogueFile, catalogueText(entries)); }
    // Puts a file on the server and gives the catalogue entry of a remote key for it.
    std::string remote(const std::string& key, const std::string& kind, const std::string& file,
                       const std::string& body, const std::string& more = {}) {
        server.reply("/cdn/" + file, {.status = 200, .body = body});
        return "\"" + key + "\": {\"kind\": \"" + kind + "\", \"location\": \"remote\", \"file\": \"" + file +
               "\", \"size\": " + std::to_string(body.size()) + ", \"hash\": \"" + md5Hex(body) + "\"" + more + "}";
    }
    // Serves a catalogue as the server's newest, with its hash beside it.
    void serveCatalogue(const std::string& text) {
        server.reply("/cdn/catalogue.json", {.status = 200, .body = text});
        server.reply("/cdn/catalogue.hash", {.status = 200, .body = md5Hex(text) + "\n"});
    }

    void initialize() {
        auto handle = Assets::initialize({.contentFolder = content});
        ASSERT_TRUE(wait(handle));
        ASSERT_TRUE(handle.succeeded()) << handle.error();
    }

    // Steps frames until the operation is done; transfers run against the loopback on worker
    // threads (see test_support::stepUntil).
    template <class R>
    bool wait(const AssetHandle<R>& handle) {
        return test_support::stepUntil(app, [&] { return !handle.keepWaiting(); });
    }

    std::string cachePath(const std::string& name = {}) const {
        const std::string folder = Files::join(app.cacheFolder(), "content");
        return name.empty() ? folder : Files::join(folder, name);
    }
    std::vector<std::string> cacheFiles() const {
        auto files = Files::listFiles(cachePath());
        return files ? files.value : std::vector<std::string>{};
    }
    size_t served(const std::string& file) const {
        size_t n = 0;
        for (const auto& request : server.requests()) n += request.path == "/cdn/" + file ? 1 : 0;
        return n;
    }
};

}  // namespace engine::testing
