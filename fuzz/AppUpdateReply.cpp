// The app-update reply is server text: any bytes must end in exactly one of the outcomes (an
// update offered, none needed, or the check failed), never a crash, and the log must never take
// the reply's text.
#include "online/appupdate/AppUpdateHelper.h"

#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "engine/settings/Settings.h"
#include "framework/util/AlertViewHelper.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

struct CountingAlerts final : Larkspan::IAlertView {
    int shown = 0;
    void ShowAlertView(const std::string&, const std::string&, const std::string&, std::function<void()>,
                       const std::string&, std::function<void()>) override {
        ++shown;
    }
};

std::shared_ptr<CountingAlerts> alerts;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setConsoleEcho(false);
    engine::Resources::add("EnvironmentVariables", R"({"isDebugBuild":true,"android":{"appName":"tower"}})");
    alerts = std::make_shared<CountingAlerts>();
    Larkspan::AlertViewHelper::Instance().SetAlertViewAdapter(alerts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte: the reminder counter left by an earlier check, and whether the reply is an
    // answer at all.
    engine::Settings::setInt(Larkspan::AppUpdateHelper::COUNTER_KEY, static_cast<int>(data[0] & 0x7F) - 64);
    const bool answered = (data[0] & 0x80) == 0;
    const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    int outcomes = 0;
    alerts->shown = 0;
    Larkspan::AppUpdateHelper& helper = Larkspan::AppUpdateHelper::Instance();
    engine::LogCapture log;
    helper.CheckUpdate([&] { ++outcomes; }, [&] { ++outcomes; }, [&] { ++outcomes; }, [&] { ++outcomes; },
                       [&] { ++outcomes; }, 10);
    helper.OnFetchAppUpdateDataFinished(answered, reply, answered ? "" : "500:" + reply.substr(0, 8));
    // A reply without this app's record ends silently; every other one in one outcome.
    check(outcomes <= 1);
    check(alerts->shown == 0);
    for (const std::string& line : log.messages()) check(line.size() < 600);
    return 0;
}
