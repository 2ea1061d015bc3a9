/*
 * Connects the game to two native Java plug-ins. NativeAlertView fills a data object and passes it
 * with a listener proxy to the alert plug-in; the proxy then sends the pressed button's callback
 * to the main thread. LsCrashLoggerBridge waits for the global context, sets its callback on the
 * crash-log helper, asks the native logger to send its queue and confirms each successful upload.
 * The calls into Java stand in try blocks, so a standard exception becomes a log line and does not
 * reach the caller.
 */
#include "plugins/alerts/NativeAlertView.h"

#include "engine/android/JavaObject.h"
#include "engine/loop/MainThreadQueue.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "online/logs/LsCrashLoggerHelper.h"

#include <exception>
#include <utility>

namespace Larkspan {

namespace {

// The plug-in calls back on its own thread; the callbacks run on the main thread.
class AlertListenerProxy final : public engine::JavaProxy {
public:
    AlertListenerProxy(std::function<void()> accept, std::function<void()> cancel)
        : JavaProxy(NativeAlertView::LISTENER), onAcceptCallback(std::move(accept)), onCancelCallback(std::move(cancel)) {
        // The handlers hold a bare this pointer and read the callbacks stored in the proxy, so
        // they must not outlive it.
        on("OnAccept", [this](const engine::JavaArgs&) { Post(onAcceptCallback); });
        on("OnCancel", [this](const engine::JavaArgs&) { Post(onCancelCallback); });
    }

private:
    static void Post(const std::function<void()>& callback) {
        // A button without a callback posts nothing.
        if (callback) engine::MainThreadQueue::post(callback);
    }
    std::function<void()> onAcceptCallback;
    std::function<void()> onCancelCallback;
};

}  // namespace

void NativeAlertView::Init() {
    // The adapter is shared with the framework's helper, which keeps it for the process.
    NativeAlertView& self = Instance();
    // The pointer shares ownership with an empty shared_ptr, so it points at the singleton but
    // owns nothing: dropping the last copy does not delete the instance.
    AlertViewHelper::Instance().SetAlertViewAdapter(std::shared_ptr<IAlertView>(std::shared_ptr<void>(), &self));
}

void NativeAlertView::ShowAlertView(const std::string& title, const std::string& message,
                                    const std::string& acceptButtonText, std::function<void()> acceptCallback,
                                    const std::string& cancelButtonText, std::function<void()> cancelCallback) {
    try {
        engine::JavaObject data = engine::JavaObject::create(DATA);
        data.set("title", title);
        data.set("message", message);
        data.set("acceptButtonText", acceptButtonText);
        data.set("cancelButtonText", cancelButtonText);
        // Both callbacks move into the listener. If the call below throws, neither is run from
        // here and the failure shows in the log alone.
        auto listener = std::make_shared<AlertListenerProxy>(std::move(acceptCallback), std::move(cancelCallback));
        engine::JavaClass(PLUGIN).callStatic("showAlertView", data, std::static_pointer_cast<engine::JavaProxy>(listener));
    } catch (const std::exception& e) {
        LsDebug::LogError(std::string("NativeAlertView.ShowAlertView: ") + e.what());
    }
}

void LsCrashLoggerBridge::Init() {
    if (GlobalContext::IsGlobalContextReady()) return OnStart();
    EventCenter::RegisterEvent<OnGlobalContextReadyEvent>(EventCallback(&LsCrashLoggerBridge::OnStart));
}

void LsCrashLoggerBridge::OnStart() {
    // The callback is set before the queue is started, so that an upload that ends quickly already
    // finds it.
    LsCrashLoggerHelper::Instance().onLogFinishedCallback = &LsCrashLoggerBridge::OnLogFinished;
    try {
        engine::JavaClass(CRASH_LOGGER_NAME).callStatic("sendQueuedLogs");
    } catch (const std::exception&) {
        LsDebug::LogError("Can not send crash queued logs!");
    }
}

void LsCrashLoggerBridge::OnLogFinished(bool isSuccess, const std::string& result, const std::string& errorCode) {
    // A failed upload is logged and not confirmed to the native logger; only success goes on to
    // onSendCrashLogFinished.
    if (!isSuccess) {
        LsDebug::LogError("LsCrashLoggerBridge.OnLogFinished: errorCode=" + errorCode + ",result=" + result);
        return;
    }
    try {
        engine::JavaClass(CRASH_LOGGER_NAME).callStatic("onSendCrashLogFinished");
    } catch (const std::exception&) {
        LsDebug::LogError("Can not send crash queued logs!");
    }
}

void LsCrashLoggerBridge::AddTestLog(const std::string& description) {
    try {
        engine::JavaClass(CRASH_LOGGER_NAME).callStatic("addTestCrashLog", description);
    } catch (const std::exception&) {
        LsDebug::LogError("Add test crash log failed!");
    }
}

}  // namespace Larkspan
