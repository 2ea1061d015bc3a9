#pragma once

#include "engine/android/JavaObject.h"
#include "framework/core/Singleton.h"

#include <optional>
#include <string>

namespace Larkspan {

// The utilities plug-in's app facts. Without the plug-in every answer is neutral with one error
// line; a fault inside a present plug-in's call reaches the caller.
class TrellisApi : public Singleton<TrellisApi> {
public:
    static constexpr const char* UTILITIES_PLUGIN = "com.larkspan.trellis.utils.Utilities";
    static constexpr const char* MORE_GAMES_PATH = "/moreGames2/moregames.php";

    // Whether a package of that id is installed; false without the plug-in.
    bool IsAppInstalled(const std::string& scheme);
    // Seconds since the app started; -1 without the plug-in.
    float AppElapsedTime();
    // The default browser's package, asked until the plug-in gives a name; "unknown" without it.
    const std::string& Browser();
    // The display's refresh rate; 0 without the plug-in.
    float GetRefreshRate();
    // The maker's more-games page for this app.
    std::string GetMoreGameURL() const;

private:
    // The class handle, resolved on first use and kept; none while the plug-in is missing.
    engine::JavaClass* UtilitiesPlugin();

    std::optional<engine::JavaClass> utilitiesPlugin;
    std::string browser;
};

}  // namespace Larkspan
