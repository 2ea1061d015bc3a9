#pragma once

#include "engine/http/WebRequest.h"
#include "engine/io/Resources.h"
#include "engine/json/Json.h"
#include "engine/value/Value.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace Larkspan::testing {

// A 32-character cipher key for tests only; the shipped one lives in the app's resource.
inline constexpr const char* TEST_CIPHER_KEY = "t3stk3y0123456789abcdefghijklmno";

// The configuration resource as a test wants it: the code defaults, the test cipher key, no
// server endpoints (so nothing can reach a real server) and the given members on top.
inline std::string EnvironmentJson(std::initializer_list<std::pair<std::string, engine::Value>> overrides = {}) {
    engine::ValueMap root;
    root.set("saveCipherKey", engine::Value(TEST_CIPHER_KEY));
    // The account password is the app's name, as the server expects it.
    root.set("android", engine::Value::map({{"appName", engine::Value("test.app")},
                                            {"accountPassword", engine::Value("test.app")}}));
    for (const auto& [name, value] : overrides) root.set(name, value);
    return engine::Json::write(engine::Value(std::move(root))).value();
}

// Installs it as the built-in resource "EnvironmentVariables" (in memory; a test reset drops it)
// and keeps the app offline.
inline void UseEnvironment(std::initializer_list<std::pair<std::string, engine::Value>> overrides = {}) {
    engine::Resources::add("EnvironmentVariables", EnvironmentJson(overrides));
    engine::Internet::setReachability(engine::Reachability::NotReachable);
}

}  // namespace Larkspan::testing
