#pragma once

#include "framework/core/Singleton.h"

#include <string>

namespace Larkspan {

// The utilities plug-in's app facts.
class TrellisApi : public Singleton<TrellisApi> {
public:
    static constexpr const char* UTILITIES_PLUGIN = "com.larkspan.trellis.utils.Utilities";

    // Whether a package of that id is installed; false (logged) without the plug-in.
    bool IsAppInstalled(const std::string& scheme);
};

}  // namespace Larkspan
