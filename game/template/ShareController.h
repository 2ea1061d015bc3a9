#pragma once

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

#include <memory>
#include <string>

namespace Orchard {

// The template's share settings: whether its share buttons show, and the invitation they share.
struct ShareSettings {
    bool isShareEnabled = false;
    std::string shareMessageAndroid;
    // Kept for the other mobile platform; never read here.
    std::string shareMessageIOS;

    // The built-in invitation, ending with the store link of the build's platform record.
    static std::string DefaultMessage();
    // The asset the game scene hands its controller: the defaults above.
    static std::shared_ptr<ShareSettings> Shared();
};

// An empty template class the share service ships with.
class SavableObject {};

// Captures the screen to "screenshot.png" in the persistent data folder and opens the system's
// share chooser with that picture and a text. One share at a time.
class ShareController : public engine::Component {
public:
    // One live controller per scene, never on a template.
    static constexpr bool kCopyable = false;
    static constexpr const char* SCREENSHOT_FILE = "screenshot.png";
    // Frames to wait for the capture before the share is given up (a capture lands by the next
    // frame; the margin covers a slow file system).
    static constexpr int MAX_CAPTURE_WAIT_FRAMES = 120;

    static ShareController* instance();
    // The live controller's settings; none without a controller.
    static std::shared_ptr<ShareSettings> ShareData();
    // Shares the configured invitation.
    static void ShareMessage();
    static void ShareMessage(const std::string& message);

    std::shared_ptr<ShareSettings> shareData;
    bool isProcessing = false;
    bool isFocus = true;

protected:
    void onCreate() override;
    void onDestroy() override;
    void onFocus(bool focused) override;
    void onDisable() override;

private:
    void StartShare(const std::string& message);
    engine::Routine ShareScreenshot(std::string message);
    // Deletes the previous picture and asks for a new one; false when either fails.
    bool BeginCapture(const std::string& path);
    static void StartShareIntent(const std::string& path, const std::string& message);
};

// A template share button: shown only when sharing is enabled; shares the invitation.
class ShareButton : public engine::Component {
public:
    void ShareDefaultMessage();

protected:
    void onCreate() override;
};

}  // namespace Orchard
