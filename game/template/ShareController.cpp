/*
 * Shares a picture of the screen together with a text through Android's share chooser. A request
 * from the static entry points or the button ends in StartShare, which claims the busy flag and
 * starts a routine. The routine captures the screen to a file, waits until that file exists, and
 * then hands its path and the text to an intent. The busy flag is what keeps shares from
 * overlapping, so each way out of the routine, and the disabling of the controller, has to release
 * it. The static methods find the live controller through a handle that is set on creation and
 * emptied on destruction.
 */
#include "game/template/ShareController.h"

#include "analytics/localytics/Localytics.h"
#include "engine/android/AndroidSystem.h"
#include "engine/android/JavaObject.h"
#include "engine/capture/ScreenCapture.h"
#include "engine/core/ComponentType.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"

#include <exception>

namespace Orchard {

namespace {

engine::Handle<ShareController> s_Instance;

// The constant exists only so that its initializer runs at program start and makes the button's
// handler callable by its name. The registered string must stay equal to the name that scene data
// uses.
const bool s_Methods = [] {
    engine::ComponentTypes::method<ShareButton>("ShareDefaultMessage", &ShareButton::ShareDefaultMessage);
    return true;
}();

void LogError(const std::string& line) { Larkspan::LsDebug::LogError("[ShareController] " + line); }

}  // namespace

std::string ShareSettings::DefaultMessage() {
    return "Come and smash the tower with me in Coilfall! " + Larkspan::GlobalContext::Environment().Android().storeUrl;
}

// Built on the first call and then handed out again, so each holder sees a change made through
// another's pointer.
std::shared_ptr<ShareSettings> ShareSettings::Shared() {
    static const std::shared_ptr<ShareSettings> shared = [] {
        auto settings = std::make_shared<ShareSettings>();
        settings->shareMessageAndroid = DefaultMessage();
        return settings;
    }();
    return shared;
}

ShareController* ShareController::instance() { return s_Instance.get(); }

std::shared_ptr<ShareSettings> ShareController::ShareData() {
    ShareController* controller = instance();
    return controller ? controller->shareData : nullptr;
}

void ShareController::onCreate() { s_Instance = engine::Handle<ShareController>(this); }

void ShareController::onDestroy() {
    // The handle is emptied only while it still names this object. When a new controller registers
    // before the old one is destroyed, the old one must not wipe the new entry.
    if (s_Instance.get() == this) s_Instance = {};
}

void ShareController::onFocus(bool focused) { isFocus = focused; }

// A disabled controller's routines stop for good: a share cut off here must not refuse every later one.
void ShareController::onDisable() { isProcessing = false; }

void ShareController::ShareMessage() {
    ShareController* controller = instance();
    Larkspan::LsDebug::LogError(std::string("isProcessing: ") + (controller && controller->isProcessing ? "True" : "False"));
    if (!controller) return;
    const std::shared_ptr<ShareSettings>& settings = controller->shareData;
    controller->StartShare(settings ? settings->shareMessageAndroid : ShareSettings::DefaultMessage());
}

void ShareController::ShareMessage(const std::string& message) {
    ShareController* controller = instance();
    Larkspan::LsDebug::LogError(std::string("@@isProcessing: ") + (controller && controller->isProcessing ? "True" : "False"));
    if (controller) controller->StartShare(message);
}

void ShareController::StartShare(const std::string& message) {
    // A request that comes during a running share is dropped, not queued.
    if (isProcessing) return;
    // Set before the routine's first wait, so a second share in this frame is refused too.
    isProcessing = true;
    startRoutine(ShareScreenshot(message));
}

bool ShareController::BeginCapture(const std::string& path) {
    // An old picture left by an earlier share must never stand in for this one.
    if (engine::Files::exists(path)) {
        engine::FileStatus removed = engine::Files::deleteFile(path);
        // The file's presence is tested as well as the returned status, because a leftover picture
        // would end the routine's wait at once and be shared as the new one.
        if (!removed || engine::Files::exists(path)) {
            LogError("cannot remove the old screenshot: " + removed.message);
            return false;
        }
    }
    if (!engine::ScreenCapture::captureToFile(SCREENSHOT_FILE)) {
        LogError("the screen could not be captured");
        return false;
    }
    return true;
}

engine::Routine ShareController::ShareScreenshot(std::string message) {
    co_await engine::endOfFrame();
    const std::string path = engine::DataFolder::persistent() + "/" + SCREENSHOT_FILE;
    bool captured = false;
    if (BeginCapture(path)) {
        // The file is looked for before each wait and once more after the last, so a picture that
        // is already there costs no frame, and one that lands during the 120th wait still counts.
        for (int frames = 0; !(captured = engine::Files::exists(path)) && frames < MAX_CAPTURE_WAIT_FRAMES; ++frames)
            co_await engine::nextFrame();
        if (!captured) LogError("the screenshot never appeared; nothing is shared");
    }
    if (captured) {
        // Exceptions from the Java calls must end here. One that escaped would skip the reset of
        // isProcessing below, and later shares would then be refused until the controller was
        // disabled.
        try {
            StartShareIntent(path, message);
        } catch (const engine::JavaException& e) {
            LogError(std::string("the share chooser failed: ") + e.what());
        } catch (const std::exception& e) {
            LogError(std::string("the share failed: ") + e.what());
        }
    }
    isProcessing = false;
}

// Builds a send intent with the picture as its stream and the message as its text, wraps it in a
// chooser and starts that from the current activity. A failing Java call leaves by exception,
// which ShareScreenshot catches and logs.
void ShareController::StartShareIntent(const std::string& path, const std::string& message) {
    engine::JavaClass intentClass("android.content.Intent");
    engine::JavaObject intent = engine::JavaObject::create("android.content.Intent");
    intent.call<engine::JavaObject>("setAction", intentClass.getStatic<std::string>("ACTION_SEND"));
    engine::JavaClass uriClass("android.net.Uri");
    engine::JavaObject file = engine::JavaObject::create("java.io.File", path);
    engine::JavaObject uri = uriClass.callStatic<engine::JavaObject>("fromFile", file);
    intent.call<engine::JavaObject>("setType", "image/png");
    intent.call<engine::JavaObject>("putExtra", intentClass.getStatic<std::string>("EXTRA_STREAM"), uri);
    intent.call<engine::JavaObject>("putExtra", intentClass.getStatic<std::string>("EXTRA_TEXT"), message);
    engine::JavaObject chooser = intentClass.callStatic<engine::JavaObject>("createChooser", intent, "Share");
    engine::JavaClass player(engine::AndroidSystem::kPlayerClass);
    engine::JavaObject activity = player.getStatic<engine::JavaObject>("currentActivity");
    activity.call("startActivity", chooser);
}

void ShareButton::onCreate() {
    std::shared_ptr<ShareSettings> settings = ShareController::ShareData();
    // Decided once, at creation: the controller and its settings must be in place before the
    // button is created, or the button is hidden.
    sceneObject().setActive(settings && settings->isShareEnabled);
}

void ShareButton::ShareDefaultMessage() {
    Localytics::Log_Share();
    ShareController::ShareMessage();
}

}  // namespace Orchard
