#pragma once

#include "framework/core/Singleton.h"

#include <functional>

namespace Larkspan {

// The start-up of the native bridges and the outside SDK forwarders, once per run and in a fixed
// order, each step switched by the configuration and guarded so that a failing step is logged
// and the next one runs. The feature steps run inside InitAll; the analytics SDK, attribution and
// ad mediation follow as a chain that may end later. The callback runs once both have ended.
class TrellisPlugin : public Singleton<TrellisPlugin> {
public:
    static void InitAll(std::function<void()> callback = {});

    void InitAllFeature(std::function<void()> callback);
    bool IsInit() const { return initFlag && isInitTenjin; }

private:
    void InitCmpAndIDFA();
    void InitAdsAndTenjin();
    void InitTenjin();
    void CheckInitCallback();

    std::function<void()> initCallback;
    bool initFlag = false;
    bool isInitTenjin = false;
};

}  // namespace Larkspan
