#include "plugins/utils/TrellisApi.h"

#include "engine/android/JavaObject.h"
#include "engine/log/Log.h"

namespace Larkspan {

bool TrellisApi::IsAppInstalled(const std::string& scheme) {
    engine::JavaClass utilities(UTILITIES_PLUGIN);
    if (utilities.valid()) {
        try {
            return utilities.callStatic<bool>("isPackageInstalled", scheme);
        } catch (const engine::JavaException& e) {
            engine::Log::warning(std::string("TrellisApi: isPackageInstalled raised ") + e.what());
        }
    }
    engine::Log::error("TrellisApi: IsAppInstalled failed!");
    return false;
}

}  // namespace Larkspan
