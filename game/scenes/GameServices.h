#pragma once

namespace Orchard {

// What the modules below the game call of it: the ads manager's audio and game state, the
// localization table's download. The app installs them once, before it boots.
void InstallGameServices();

}  // namespace Orchard
