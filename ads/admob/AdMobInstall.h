#pragma once

namespace Larkspan::Ads {

// Plugs the first ad SDK's initializer, consent utility and units into the library's factories
// for the AdMob mediation. Until it runs, an AdMob configuration gets the empty ones: a device
// without the SDK.
void InstallAdMob();
void UninstallAdMob();

}  // namespace Larkspan::Ads
