#pragma once

#include "framework/core/Singleton.h"
#include "framework/util/AlertViewHelper.h"

#include <functional>
#include <memory>
#include <string>

namespace Larkspan {

// The framework's alerts shown as the platform's own two-button dialog through the maker's
// native alert plug-in; the pressed button's callback runs on the main thread.
class NativeAlertView : public Singleton<NativeAlertView>, public IAlertView {
public:
    static constexpr const char* PLUGIN = "com.larkspan.trellis.alertview.AlertViewPlugin";
    static constexpr const char* DATA = "com.larkspan.trellis.alertview.AlertViewPluginData";
    static constexpr const char* LISTENER = "com.larkspan.trellis.alertview.AlertViewPluginListener";

    // Makes the native dialog the framework's alert adapter.
    static void Init();

    void ShowAlertView(const std::string& title, const std::string& message, const std::string& acceptButtonText,
                       std::function<void()> acceptCallback, const std::string& cancelButtonText,
                       std::function<void()> cancelCallback) override;
};

// Hands the native crash logger's queued reports to the crash-log uploader once the global
// context is ready, and acknowledges each one that was sent.
class LsCrashLoggerBridge {
public:
    static constexpr const char* CRASH_LOGGER_NAME = "com.larkspan.trellis.crashlogger.LsCrashLogger";

    static void Init();
    static void OnStart();
    static void OnLogFinished(bool isSuccess, const std::string& result, const std::string& errorCode);
    static void AddTestLog(const std::string& description);
};

}  // namespace Larkspan
