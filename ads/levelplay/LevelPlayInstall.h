#pragma once

namespace Larkspan::Ads {

// Plugs the second mediation SDK's initializer, consent utility and units into the library's
// factories for the LevelPlay mediation (it has no app-open unit). Until it runs, a LevelPlay
// configuration gets the empty ones: a device without the SDK.
void InstallLevelPlay();
void UninstallLevelPlay();

}  // namespace Larkspan::Ads
