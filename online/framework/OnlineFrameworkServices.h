#pragma once

namespace Larkspan {

// Installs what the framework calls of the online services: the global context's
// cross-promotion download and log services, and the cloud save's account operations. The app
// calls it once at start-up, before it boots.
void InstallOnlineFrameworkServices();

}  // namespace Larkspan
