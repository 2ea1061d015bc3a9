#pragma once

#include "engine/routine/Routine.h"
#include "framework/core/Singleton.h"
#include "framework/util/BasePopup.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace Larkspan {

// Asks the maker's server whether a newer build of the app exists and whether updating is
// optional or required, then offers it through a native alert (or the caller's callbacks).
class AppUpdateHelper : public Singleton<AppUpdateHelper> {
public:
    enum class AppUpdateResult : int { CheckNotDone = 0, NoUpdateRequired = 1, OptionalUpdate = 2, ForceUpdate = 3 };

    static constexpr const char* TAG = "AppUpdate";
    static constexpr const char* COUNTER_KEY = "Larkspan_AppUpdate_COUNTER";
    static constexpr const char* CHECK_TIME_KEY = "Check_App_Update_Time";
    static constexpr const char* REQUEST_APP_NAME = "platform.lsAppUpdates";
    static constexpr int CHECK_INTERVAL_DAYS = 90;

    using Callback = std::function<void()>;

    void Initialize() override;

    // The offer in a popup made from the given template (none: the native alert). The optional
    // popup's accept opens the store, its cancel and close let the game go on; every button of
    // the required popup opens the store and the popup comes back.
    void CheckAppUpdateWithCustomPopup(BasePopup* optionalUpdatePrefab, BasePopup* forceUpdatePrefab,
                                       Callback onCheckSuccess, Callback onCheckFail, Callback onCheckTimeout,
                                       int timeoutSeconds);
    // Native alerts for the offer.
    void CheckAppUpdate(Callback onCheckSuccess, Callback onCheckFail, Callback onCheckTimeout, int timeoutSeconds);
    // The two update callbacks run instead of any alert.
    void CheckUpdate(Callback onOptionalUpdate, Callback onForceUpdate, Callback onCheckSuccess, Callback onCheckFail,
                     Callback onCheckTimeout, int timeoutSeconds);
    void SetNativeAlertViewLocalization(std::string title, std::string message, std::string yesButton,
                                        std::string noButton);
    void SetDebugSettings(std::string latestBuild, std::optional<int> isOptional,
                          std::optional<int> optionalReminderInterval);
    // The decision on given values, without a request.
    void TestAppUpdate(const std::string& latestBuild, int isOptional, int showUpdate, int optionalReminderInterval,
                       const std::string& lowestSystemVersion, Callback onCheckSuccess);

    engine::RoutineHandle FetchAppUpdates(int timeoutSeconds);
    void OnFetchAppUpdateDataFinished(bool isSuccess, const std::string& result, const std::string& error);
    void CheckAppUpdateData(const std::map<std::string, std::string>& data);

    // Reads and moves the optional-offer counter; throws std::invalid_argument for a malformed
    // version.
    static AppUpdateResult GetAppUpdateResult(const std::string& latestBuild, int isOptional, int showUpdate,
                                              const std::string& lowestSupportedSystemVersion,
                                              int optionalReminderInterval);
    // True when the device's system is older than the given one (or cannot be read).
    static bool CheckVersionStringFromSystemInfo(const std::string& lowestSystemVersion);
    // Component by component; a missing component counts below 0 (1.2.0 is newer than 1.2).
    static int CompareVersions(const std::string& a, const std::string& b);

    // The start-up gate: true once "Check_App_Update_Time" has passed, which then moves 90 days on.
    static bool TakeStartupCheckTurn();

    void OnAccept();
    void OnCancel();
    // The store page of the running platform, unescaped.
    static std::string StoreUrl();

    AppUpdateResult Result() const { return result; }

private:
    void ShowOptionalUpdate();
    void ShowForceUpdate();
    static void Run(const Callback& callback) {
        if (callback) callback();
    }

    std::string debugLatestBuild;
    std::optional<int> debugIsOptional;
    std::optional<int> debugOptionalReminderInterval;
    Callback onCheckSuccessCallback;
    Callback onCheckFailCallback;
    Callback onCheckTimeoutCallback;
    Callback onOptionalUpdateCallback;
    Callback onForceUpdateCallback;
    engine::Handle<BasePopup> optionalUpdatePrefabCache;
    engine::Handle<BasePopup> forceUpdatePrefabCache;
    AppUpdateResult result = AppUpdateResult::CheckNotDone;
    std::string titleText = "New Version";
    std::string messageText = "Update now to get access to new features!";
    std::string yesButtonText = "Update Now!";
    std::string noButtonText = "Later";
};

}  // namespace Larkspan
