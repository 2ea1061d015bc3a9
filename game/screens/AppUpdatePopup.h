#pragma once

#include "engine/ui/CanvasGroup.h"
#include "framework/util/BasePopup.h"

// The game's own app-update popup, made from its template under the scene's "UI" object. It
// fades in, and showing it moves the next update check 90 days on.
class AppUpdatePopup : public Larkspan::BasePopup {
public:
    engine::Transform* GetParentTransform() override;
    // Opens the store page, then the popup fades out and goes.
    void OnClickAcceptButton();
    void OnClickRejectButton();
    // Hiding fades the popup out over a second before it goes.
    void HidePopup() override;

    engine::Handle<engine::CanvasGroup> canvasGroup;

protected:
    void onEnable() override;
};
