#pragma once

namespace Larkspan {

// Installs what the framework calls of the ads library: the ad-pacing facade the global context
// starts on its first frame. The app calls it once at start-up, before it boots.
void InstallAdsFrameworkServices();

}  // namespace Larkspan
