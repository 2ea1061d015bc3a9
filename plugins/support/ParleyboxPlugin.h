#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <string>

namespace Larkspan {

// Learns that the support chat has closed: the chat covers the app, so the app's next return to
// the foreground is its end. Lives for the run; a second receiver removes itself.
class ParleyboxReceiver : public engine::Component {
public:
    static constexpr bool kCopyable = false;

    static ParleyboxReceiver* Instance();

    void OnOpenParleybox(std::function<void()> callback) { onCloseCallback = std::move(callback); }

    std::function<void()> onCloseCallback;

protected:
    void onCreate() override;
    void onDestroy() override;
    void onPause(bool paused) override;
};

// The maker's support chat plug-in, "com.larkspan.parleybox.Parleybox": started once per run,
// then opened over the game with a callback for its closing.
class ParleyboxPlugin {
public:
    static constexpr const char* fullClassName = "com.larkspan.parleybox.Parleybox";
    static constexpr const char* RECEIVER_NAME = "ParleyboxReceiver";

    ParleyboxPlugin() = delete;

    static bool IsInit();
    // Once per run: the receiver object and the plug-in's start with the app's package name.
    static void Init(const std::string& username, const std::string& profileId);
    static void SetInitMessage(const std::string& text, const std::string& customerSupportName);
    static void EnableFAQ(bool enable);
    static bool IsTapRemoteNotification();
    // The callback is kept (for the next return to the app) even when the chat cannot open.
    static void OpenParleybox(std::function<void()> onCloseCallback);
};

}  // namespace Larkspan
