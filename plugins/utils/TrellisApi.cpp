#include "plugins/utils/TrellisApi.h"

#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"

namespace Larkspan {

engine::JavaClass* TrellisApi::UtilitiesPlugin() {
    // A valid handle is kept for the bridge's life; a missing class is looked for again.
    if (!utilitiesPlugin || !utilitiesPlugin->valid()) utilitiesPlugin.emplace(UTILITIES_PLUGIN);
    return utilitiesPlugin->valid() ? &*utilitiesPlugin : nullptr;
}

bool TrellisApi::IsAppInstalled(const std::string& scheme) {
    if (engine::JavaClass* plugin = UtilitiesPlugin()) {
        // The cross-promotion walk asks for every promoted app: one refused answer skips only it.
        try {
            return plugin->callStatic<bool>("isPackageInstalled", scheme);
        } catch (const engine::JavaException& e) {
            LsDebug::LogWarning(std::string("TrellisApi: isPackageInstalled raised ") + e.what());
        }
    }
    LsDebug::LogError("TrellisApi: IsAppInstalled failed!");
    return false;
}

float TrellisApi::AppElapsedTime() {
    engine::JavaClass* plugin = UtilitiesPlugin();
    if (!plugin) {
        LsDebug::LogError("TrellisApi: Can not get the AppElapsedTime property!");
        return -1.0f;
    }
    return static_cast<float>(plugin->callStatic<int64_t>("getAppElapsedTime")) / 1000.0f;
}

const std::string& TrellisApi::Browser() {
    if (!browser.empty()) return browser;
    browser = "unknown";
    if (engine::JavaClass* plugin = UtilitiesPlugin())
        browser = plugin->callStatic<std::string>("getAndroidBrowser");
    else
        LsDebug::LogError("TrellisApi: Can not get the Browser property!");
    return browser;
}

float TrellisApi::GetRefreshRate() {
    engine::JavaClass* plugin = UtilitiesPlugin();
    if (!plugin) {
        LsDebug::LogError("TrellisApi: GetRefreshRate failed!");
        return 0.0f;
    }
    return plugin->callStatic<float>("getRefreshRate");
}

std::string TrellisApi::GetMoreGameURL() const {
    const EnvironmentVariables& env = GlobalContext::Environment();
    // The name goes in as it stands: the page expects it unescaped.
    return "https://" + env.MoreGamesHost() + MORE_GAMES_PATH + "?appName=" + env.CurrentPlatform().appName +
           "&device=android";
}

}  // namespace Larkspan
