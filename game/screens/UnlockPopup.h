#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

#include <functional>

// Tells of a skin just unlocked and offers to wear it.
class UnlockPopup : public engine::Component {
public:
    void ShowUnlockPopup(int skinId, std::function<void()> clickUseCallback);
    void OnClickUseButton();

    engine::Handle<engine::SceneObject> unlockPopup;
    engine::Handle<engine::Text> unlockPopupNameText;
    std::function<void()> _clickUseCallback;
    int _skinId = 0;
};
