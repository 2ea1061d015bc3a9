#pragma once

namespace Larkspan {

// What the global context starts that lives above the framework. ads/ and online/ implement these
// and the app installs them (Installed<...>) before it boots; one not installed is skipped.

// The ad-pacing facade: the first service of the context's first frame.
class IAdPacingService {
public:
    virtual ~IAdPacingService() = default;
    virtual void StartAdPacing() = 0;
};

// The online services the context starts.
class IOnlineContextServices {
public:
    virtual ~IOnlineContextServices() = default;
    // At creation, after the first flight download has started, when cross-promotion is enabled.
    virtual void DownloadCrossPromoFlight() = 0;
    // On the first frame after ad pacing, in this order.
    virtual void StartCrashLog() = 0;
    virtual void StartErrorLog() = 0;
    virtual void StartSessionLog() = 0;
};

}  // namespace Larkspan
