#pragma once

namespace Larkspan {

// What the consent flow tells the SDK forwarders: whether it runs, and whether the player
// consented to storing and reading data on the device (purpose 1). plugins/ implements it and
// the app installs it (Installed<...>); without it the flow counts as off and consent as not given.
class IConsentStatus {
public:
    virtual ~IConsentStatus() = default;
    virtual bool EnableCmpHelper() = 0;
    virtual bool HasUserConsentedToPurpose1() = 0;
};

}  // namespace Larkspan
