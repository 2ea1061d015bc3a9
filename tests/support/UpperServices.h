#pragma once

#include "ads/framework/AdsFrameworkServices.h"
#include "online/framework/OnlineFrameworkServices.h"

namespace test_support {

// What the app installs at start-up of the modules above the framework, for the test programs
// whose tests run the global context and the cloud save as the app runs them.
inline void InstallUpperServices() {
    Larkspan::InstallAdsFrameworkServices();
    Larkspan::InstallOnlineFrameworkServices();
}

}  // namespace test_support
