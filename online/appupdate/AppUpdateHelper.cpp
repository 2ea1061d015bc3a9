/*
 * Finds out whether a newer build exists and turns the answer into a callback, a popup or a native
 * alert. The public check methods store callbacks and popup templates in members, then send one
 * request; its reply is cut into a name and value map, which CheckAppUpdateData turns into a
 * result. TestAppUpdate enters at that same step with its own values. The members describe one
 * check at a time, so a second check started before the first reply replaces the callbacks which
 * that reply will run. A counter in the settings spaces out optional offers.
 */
#include "online/appupdate/AppUpdateHelper.h"

#include "engine/core/SceneObject.h"
#include "engine/http/WebRequest.h"
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
#include "engine/time/DateTime.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/http/FormFields.h"
#include "framework/http/HttpRequest.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/AlertViewHelper.h"
#include "framework/util/ApplicationInfo.h"
#include "online/framework/UrlEscapes.h"

#include <charconv>
#include <stdexcept>
#include <vector>

namespace Larkspan {

namespace {

// Returns at least one piece, so callers may read index 0 without a test: empty text gives one
// empty piece, and "a;;b" cut at ";" gives "a", "" and "b". The separator must not be empty, or
// start would never move on.
std::vector<std::string> SplitKeepingEmpty(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

// A whole decimal int, or std::invalid_argument.
int ParseInt(const std::string& text, const char* what) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // All three tests are needed: "12a" parses as 12 but stops before the end, and a number too
    // large for int comes back only as an error code.
    if (text.empty() || ec != std::errc() || ptr != end)
        throw std::invalid_argument(std::string(what) + " is not a number: '" + text + "'");
    return value;
}

double ParseNumber(const std::string& text) {
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    // std::stod stops quietly at the first character it cannot use, so "16.4.1" would read as
    // 16.4. Comparing the used length rejects it, and the iOS branch of the system check relies on
    // that.
    if (used != text.size()) throw std::invalid_argument("not a number: '" + text + "'");
    return value;
}

std::vector<int> VersionParts(const std::string& version) {
    std::vector<int> parts;
    for (const std::string& piece : SplitKeepingEmpty(version, ".")) parts.push_back(ParseInt(piece, "A version part"));
    // Two to four parts are accepted, so a bare "7" throws. An empty part, as in "1..2", has
    // already thrown in ParseInt.
    if (parts.size() < 2 || parts.size() > 4) throw std::invalid_argument("Malformed version '" + version + "'");
    return parts;
}

// Throws rather than giving a default, so that a missing field ends in CheckAppUpdateData as a
// failed check and not as a decision on made-up values.
std::string Required(const std::map<std::string, std::string>& data, const char* name) {
    auto it = data.find(name);
    if (it == data.end()) throw std::invalid_argument(std::string("The given key '") + name + "' was not present");
    return it->second;
}

}  // namespace

void AppUpdateHelper::Initialize() {}

void AppUpdateHelper::CheckAppUpdate(Callback onCheckSuccess, Callback onCheckFail, Callback onCheckTimeout,
                                     int timeoutSeconds) {
    // With both update callbacks null and the templates cleared by CheckUpdate, the offer falls
    // through to the native alert.
    CheckUpdate(nullptr, nullptr, std::move(onCheckSuccess), std::move(onCheckFail), std::move(onCheckTimeout),
                timeoutSeconds);
}

void AppUpdateHelper::CheckAppUpdateWithCustomPopup(BasePopup* optionalUpdatePrefab, BasePopup* forceUpdatePrefab,
                                                    Callback onCheckSuccess, Callback onCheckFail,
                                                    Callback onCheckTimeout, int timeoutSeconds) {
    optionalUpdatePrefabCache = engine::Handle<BasePopup>(optionalUpdatePrefab);
    forceUpdatePrefabCache = engine::Handle<BasePopup>(forceUpdatePrefab);
    // The Show methods test these callbacks before the templates, so one left over from an earlier
    // CheckUpdate would keep the popups from appearing.
    onOptionalUpdateCallback = nullptr;
    onForceUpdateCallback = nullptr;
    onCheckSuccessCallback = std::move(onCheckSuccess);
    onCheckFailCallback = std::move(onCheckFail);
    onCheckTimeoutCallback = std::move(onCheckTimeout);
    FetchAppUpdates(timeoutSeconds);
}

void AppUpdateHelper::CheckUpdate(Callback onOptionalUpdate, Callback onForceUpdate, Callback onCheckSuccess,
                                  Callback onCheckFail, Callback onCheckTimeout, int timeoutSeconds) {
    // Templates from an earlier custom popup check are dropped; otherwise a null update callback
    // would lead to that old popup instead of the native alert.
    optionalUpdatePrefabCache = {};
    forceUpdatePrefabCache = {};
    onOptionalUpdateCallback = std::move(onOptionalUpdate);
    onForceUpdateCallback = std::move(onForceUpdate);
    onCheckSuccessCallback = std::move(onCheckSuccess);
    onCheckFailCallback = std::move(onCheckFail);
    onCheckTimeoutCallback = std::move(onCheckTimeout);
    FetchAppUpdates(timeoutSeconds);
}

void AppUpdateHelper::SetNativeAlertViewLocalization(std::string title, std::string message, std::string yesButton,
                                                     std::string noButton) {
    titleText = std::move(title);
    messageText = std::move(message);
    yesButtonText = std::move(yesButton);
    noButtonText = std::move(noButton);
}

// An empty latestBuild or an empty optional leaves the incoming value in force. The overrides last
// until the next call and also apply to values given to TestAppUpdate; showUpdate and the lowest
// system version have no override.
void AppUpdateHelper::SetDebugSettings(std::string latestBuild, std::optional<int> isOptional,
                                       std::optional<int> optionalReminderInterval) {
    debugLatestBuild = std::move(latestBuild);
    debugIsOptional = isOptional;
    debugOptionalReminderInterval = optionalReminderInterval;
}

void AppUpdateHelper::TestAppUpdate(const std::string& latestBuild, int isOptional, int showUpdate,
                                    int optionalReminderInterval, const std::string& lowestSystemVersion,
                                    Callback onCheckSuccess) {
    // Only the success callback is replaced. The failure callback, update callbacks and templates
    // of an earlier check stay in force and shape what the test shows.
    onCheckSuccessCallback = std::move(onCheckSuccess);
    CheckAppUpdateData({{"key", GlobalContext::Environment().CurrentPlatform().appName},
                        {"latestBuild", latestBuild},
                        {"isOptional", std::to_string(isOptional)},
                        {"showUpdate", std::to_string(showUpdate)},
                        {"lowestSupportedSystemVersion", lowestSystemVersion},
                        {"optionalReminderInterval", std::to_string(optionalReminderInterval)}});
}

engine::RoutineHandle AppUpdateHelper::FetchAppUpdates(int timeoutSeconds) {
    // The request goes out under its own fixed app name; the record for the running app is picked
    // from the reply later, by the platform's appName.
    FormFields fields{{"appName", REQUEST_APP_NAME}, {"udid", ApplicationInfo::Udid()}, {"version", "1.0"}, {"flight", "live"}};
    return HttpRequest::Request(
        TrellisConsts::API_GET_APP_UPDATES(), fields, GlobalContext::Environment().CurrentPlatform(),
        [](bool isSuccess, const std::string& result, const std::string& error) {
            AppUpdateHelper::Instance().OnFetchAppUpdateDataFinished(isSuccess, result, error);
        },
        timeoutSeconds, true);
}

void AppUpdateHelper::OnFetchAppUpdateDataFinished(bool isSuccess, const std::string& result, const std::string& error) {
    if (!isSuccess) {
        // The timeout text counts only when it stands at or after the first colon. An error
        // without a colon runs the failure callback, whatever it says.
        const std::size_t colon = error.find(':');
        const bool timedOut = colon != std::string::npos &&
                              error.find(engine::WebErrors::Timeout, colon) != std::string::npos;
        Run(timedOut ? onCheckTimeoutCallback : onCheckFailCallback);
        // Replies are logged by their length only.
        LsDebug::LogErrorFormat(TAG, "Check app update failed: result length = {0}, error = {1}",
                                static_cast<long long>(result.size()), error);
        return;
    }
    const std::string appName = GlobalContext::Environment().CurrentPlatform().appName;
    std::map<std::string, std::string> data;
    try {
        bool found = false;
        // A matching line looks like
        // "dataType=applications;;;dataValue=key=App;latestBuild=1.3.0;isOptional=1". Cutting at
        // ";;;" gives the type and the values; cutting the values at ";" gives
        // "dataValue=key=App", which must match the app name, and then the pairs. The first
        // matching line wins.
        for (const std::string& line : SplitKeepingEmpty(result, "\n")) {
            const std::vector<std::string> fields = SplitKeepingEmpty(line, ";;;");
            if (fields[0] != "dataType=applications") continue;
            if (fields.size() < 2) throw std::invalid_argument("A record without its values");
            const std::vector<std::string> pieces = SplitKeepingEmpty(fields[1], ";");
            if (pieces[0] != "dataValue=key=" + appName) continue;
            // Set before the pairs are read, so a later pair named "key" counts as a repeated name
            // and throws.
            data["key"] = appName;
            for (std::size_t i = 1; i < pieces.size(); ++i) {
                // Only the text between the first and second "=" is kept, so "a=b=c" stores "b". A
                // piece without "=" throws, and so does the empty piece left by a ";" at the end
                // of the values.
                const std::vector<std::string> nameValue = SplitKeepingEmpty(pieces[i], "=");
                if (nameValue.size() < 2) throw std::invalid_argument("A piece without its value: '" + pieces[i] + "'");
                if (!data.emplace(nameValue[0], nameValue[1]).second)
                    throw std::invalid_argument("A name given twice: '" + nameValue[0] + "'");
            }
            found = true;
            break;
        }
        if (!found) {
            LsDebug::LogErrorFormat(TAG, "No valid AppName, result length = {0}, error = {1}",
                                    static_cast<long long>(result.size()), error);
            return;
        }
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat(TAG, "Check app update error, result length = {0}, error = {1}",
                                static_cast<long long>(result.size()), LsDebug::Reason(e));
        return;
    }
    CheckAppUpdateData(data);
}

void AppUpdateHelper::CheckAppUpdateData(const std::map<std::string, std::string>& data) {
    // Reset first, because an exception below leaves this value in place and the switch then runs
    // the failure callback. It also keeps the result of an earlier check from being used again.
    result = AppUpdateResult::CheckNotDone;
    try {
        // A debug value is taken before the map is looked at, so the field it replaces may be
        // missing or malformed.
        const std::string latestBuild = debugLatestBuild.empty() ? Required(data, "latestBuild") : debugLatestBuild;
        const int isOptional = debugIsOptional ? *debugIsOptional : ParseInt(Required(data, "isOptional"), "isOptional");
        const int showUpdate = ParseInt(Required(data, "showUpdate"), "showUpdate");
        const std::string lowest = Required(data, "lowestSupportedSystemVersion");
        const int interval = debugOptionalReminderInterval
                                 ? *debugOptionalReminderInterval
                                 : ParseInt(Required(data, "optionalReminderInterval"), "optionalReminderInterval");
        result = GetAppUpdateResult(latestBuild, isOptional, showUpdate, lowest, interval);
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat(TAG, "Invalid config data, error = {0}", LsDebug::Reason(e));
    }
    switch (result) {
        case AppUpdateResult::CheckNotDone:
            LsDebug::LogError(TAG, "Check app update did not finish properly");
            Run(onCheckFailCallback);
            break;
        case AppUpdateResult::NoUpdateRequired: Run(onCheckSuccessCallback); break;
        case AppUpdateResult::OptionalUpdate: ShowOptionalUpdate(); break;
        case AppUpdateResult::ForceUpdate: ShowForceUpdate(); break;
    }
}

AppUpdateHelper::AppUpdateResult AppUpdateHelper::GetAppUpdateResult(const std::string& latestBuild, int isOptional,
                                                                      int showUpdate,
                                                                      const std::string& lowestSupportedSystemVersion,
                                                                      int optionalReminderInterval) {
    // A true answer from the system check means the device is too old for the new build, or
    // unreadable, so nothing is offered. These early returns leave the counter alone: only checks
    // that find a newer build count towards the next offer.
    if (showUpdate == 0 || CheckVersionStringFromSystemInfo(lowestSupportedSystemVersion))
        return AppUpdateResult::NoUpdateRequired;
    if (CompareVersions(latestBuild, ApplicationInfo::Version()) <= 0) return AppUpdateResult::NoUpdateRequired;
    if (isOptional == 0) {
        // Clearing the counter means that if a later check finds the update optional, it is
        // offered at once.
        engine::Settings::setInt(COUNTER_KEY, 0);
        return AppUpdateResult::ForceUpdate;
    }
    // The counter holds how many checks stay quiet after an offer. With an interval of 3, the
    // first check offers and stores 3, the next three lower it to 2, 1 and 0 without an offer, and
    // the fifth offers again. An interval of 0 or less offers at every such check.
    const int counter = engine::Settings::getInt(COUNTER_KEY, 0);
    if (counter < 1) {
        engine::Settings::setInt(COUNTER_KEY, optionalReminderInterval);
        return AppUpdateResult::OptionalUpdate;
    }
    engine::Settings::setInt(COUNTER_KEY, counter - 1);
    return AppUpdateResult::NoUpdateRequired;
}

int AppUpdateHelper::CompareVersions(const std::string& a, const std::string& b) {
    // Both texts are parsed in full before anything is compared, so a malformed part throws even
    // when the first parts already differ.
    const std::vector<int> left = VersionParts(a);
    const std::vector<int> right = VersionParts(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        // The filler is below any real part: "1.2" against "1.2.0" compares -1 with 0 and gives
        // -1. Parts compare as numbers, so "1.10" is newer than "1.9".
        const int l = i < left.size() ? left[i] : -1;
        const int r = i < right.size() ? right[i] : -1;
        if (l != r) return l < r ? -1 : 1;
    }
    return 0;
}

bool AppUpdateHelper::CheckVersionStringFromSystemInfo(const std::string& lowestSystemVersion) {
    const engine::AppIdentity& identity = engine::Application::identity();
    auto removed = [](std::string text, const std::string& what) {
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what)) text.erase(at, what.size());
        return text;
    };
    try {
        switch (identity.platform) {
            case engine::Platform::Android: {
                // With "Android OS 11 / API-30 (X)", the removals leave "11 / 30 (X)", whose third
                // piece is "30". On Android the lowest version is therefore an API level, compared
                // as a plain number.
                const std::vector<std::string> pieces =
                    SplitKeepingEmpty(removed(removed(identity.operatingSystem, "Android OS "), "API-"), " ");
                if (pieces.size() < 3) throw std::invalid_argument("no API level in '" + identity.operatingSystem + "'");
                return ParseNumber(pieces[2]) < ParseNumber(lowestSystemVersion);
            }
            case engine::Platform::IOS: {
                const std::vector<std::string> pieces = SplitKeepingEmpty(removed(identity.operatingSystem, "iPhone OS "), " ");
                // The last piece is the fallback for versions with two dots: "16.4.1" is not a
                // single number, so the loop below passes over it. Otherwise the first piece that
                // reads as a number is the version.
                std::string device = pieces.back();
                for (const std::string& piece : pieces) {
                    try {
                        ParseNumber(piece);
                        device = piece;
                        break;
                    } catch (const std::exception&) {
                    }
                }
                std::string lowest = lowestSystemVersion;
                // CompareVersions throws for fewer than two parts, so "16" becomes "16.0" on both
                // sides. Without this a plain major version would end in the catch below and count
                // as too old.
                if (device.find('.') == std::string::npos) device += ".0";
                if (lowest.find('.') == std::string::npos) lowest += ".0";
                return CompareVersions(device, lowest) < 0;
            }
            // These platforms are not held to a lowest system version, so the decision rests on
            // the build and the counter.
            case engine::Platform::Editor:
            case engine::Platform::Desktop:
            case engine::Platform::Headless: return false;
        }
        return true;
    } catch (const std::exception& e) {
        // A system or lowest version that cannot be read counts as too old, so no update is
        // offered. The exception stops here and does not turn the whole check into a failure.
        LsDebug::LogWarningFormat(TAG, "CheckVersionStringFromSystemInfo: {0}", e.what());
        return true;
    }
}

bool AppUpdateHelper::TakeStartupCheckTurn() {
    SaveDataHelper& save = SaveDataHelper::Instance();
    const engine::DateTime now = engine::DateTime::now();
    // A missing stamp reads as now, which is not later than now, so the first call takes the turn.
    if (save.GetDateTime(CHECK_TIME_KEY, now) > now) return false;
    // The stamp moves when the turn is taken, before any check has run, so a check that then fails
    // still uses up the turn.
    save.SetDateTime(CHECK_TIME_KEY, now.plusDays(CHECK_INTERVAL_DAYS).value_or(now));
    return true;
}

void AppUpdateHelper::OnAccept() {
    // Accepting only opens the store. With the counter at 0, a player who comes back without
    // updating gets the optional offer again at the next check.
    engine::Settings::setInt(COUNTER_KEY, 0);
    engine::Application::openUrl(StoreUrl());
    if (result == AppUpdateResult::ForceUpdate) {
        // Shown again at once, so a player returning from the store still meets the required
        // offer; the success callback is not run on this path.
        ShowForceUpdate();
    } else if (result == AppUpdateResult::OptionalUpdate) {
        Run(onCheckSuccessCallback);
    }
}

// Only the optional offer leads here. The counter keeps the interval stored when the offer was
// made, so declining buys that many quiet checks.
void AppUpdateHelper::OnCancel() { Run(onCheckSuccessCallback); }

std::string AppUpdateHelper::StoreUrl() { return UrlUnescaped(GlobalContext::Environment().CurrentPlatform().storeUrl); }

// The caller's callback comes first, then the popup template, then the native alert. A caller that
// gave a callback takes over the whole offer: neither OnAccept nor OnCancel is wired up for it.
void AppUpdateHelper::ShowOptionalUpdate() {
    if (onOptionalUpdateCallback) {
        onOptionalUpdateCallback();
        return;
    }
    AppUpdateHelper* self = this;
    if (BasePopup* popupTemplate = optionalUpdatePrefabCache.get()) {
        if (BasePopup* popup = popupTemplate->CreatePopup()) {
            // The actions are bound before the popup is made active. They hold a plain pointer to
            // this helper, which must outlive the popup.
            popup->InitAction([self] { self->OnAccept(); }, [self] { self->OnCancel(); }, [self] { self->OnCancel(); });
            popup->sceneObject().setActive(true);
        }
        return;
    }
    AlertViewHelper::Instance().ShowAlertView(titleText, messageText, yesButtonText, [self] { self->OnAccept(); },
                                              noButtonText, [self] { self->OnCancel(); });
}

void AppUpdateHelper::ShowForceUpdate() {
    if (onForceUpdateCallback) {
        onForceUpdateCallback();
        return;
    }
    AppUpdateHelper* self = this;
    if (BasePopup* popupTemplate = forceUpdatePrefabCache.get()) {
        if (BasePopup* popup = popupTemplate->CreatePopup()) {
            auto accept = [self] { self->OnAccept(); };
            // Accept, cancel and close all get the same action, so no button leads past a required
            // update.
            popup->InitAction(accept, accept, accept);
            popup->sceneObject().setActive(true);
        }
        return;
    }
    // No second button is passed, unlike the optional alert, so there is nothing to decline with.
    AlertViewHelper::Instance().ShowAlertView(titleText, messageText, yesButtonText, [self] { self->OnAccept(); });
}

}  // namespace Larkspan
