/*
 * Takes a screenshot to a file, hands it to the Java share utilities and then tells the caller.
 * ShowShareScreen stores the callback and requests the capture; a routine polls for the file and
 * then runs ShareImage. One callback is held at a time, so a later request replaces it.
 */
#include "plugins/share/ShareHelper.h"

#include "engine/android/JavaObject.h"
#include "engine/capture/ScreenCapture.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/routine/Routine.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"

namespace Larkspan {

namespace {

// Waits for the captured file, then shares it; on the global context so a scene change does not
// cut it short.
engine::Routine WaitAndShare(std::string path, std::function<void()> share) {
    // The wait is bounded: after 120 frames share runs even if no file has appeared.
    for (int waits = 0; !engine::Files::exists(path) && waits < ShareHelper::MAX_FRAME_WAIT; ++waits)
        co_await engine::endOfFrame();
    share();
}

}  // namespace

void ShareHelper::ShowShareScreen(const std::string& customMessage, std::function<void()> callback) {
    onShareScreenCallback = std::move(callback);
    const std::string path = engine::Files::join(engine::DataFolder::persistent(), SHARE_IMAGE_FILE);
    // A picture left from an earlier share would end the wait at once and be sent in place of the
    // new one.
    if (engine::Files::exists(path)) engine::Files::deleteFile(path);
    engine::ScreenCapture::captureToFile(SHARE_IMAGE_FILE);
    GlobalContext* host = GlobalContext::Instance();
    if (!host) {
        LsDebug::LogError("ShareHelper.ShowShareScreen: no global context to wait on");
        return;
    }
    host->startRoutine(WaitAndShare(path, [customMessage, path] { Instance().ShareImage(customMessage, path); }));
}

void ShareHelper::ShareImage(const std::string& customMessage, const std::string& path) {
    engine::JavaClass utils(SHARE_UTILS);
    if (utils.valid()) {
        try {
            utils.callStatic<void>("shareImage", customMessage, std::string(), path);
        } catch (const engine::JavaException& e) {
            LsDebug::LogError(std::string("ShareHelper.ShareImage: ") + e.what());
        }
    } else {
        LsDebug::LogError("ShareHelper.ShareImage: no share utilities");
    }
    // Runs after a logged failure too. Calling a copy lets the callback request another share,
    // which overwrites the member, without destroying the function being run.
    if (std::function<void()> callback = onShareScreenCallback) callback();
}

}  // namespace Larkspan
