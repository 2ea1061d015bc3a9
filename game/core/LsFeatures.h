#pragma once

#include "engine/core/Component.h"
#include "framework/util/BasePopup.h"

// The start-up features of the maker: the app-update check (once every 90 days), the redeem
// check, and the support chat, opened at once when its notification opened the app.
class LsFeatures : public engine::Component {
public:
    static constexpr int CHECK_TIMEOUT_SECONDS = 10;

    static void OnCheckUpdateFinished();

    // The offers' popups; none shows the native alert.
    engine::Handle<Larkspan::BasePopup> optionalUpdatePrefab;
    engine::Handle<Larkspan::BasePopup> forceUpdatePrefab;

protected:
    void onStart() override;
};
