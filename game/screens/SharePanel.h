#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

// The share card: the player's name, the best score or the level's time and the worn skin,
// captured and handed to the share sheet. It cannot be closed during its first second, while the
// capture is taken.
class SharePanel : public engine::Component {
public:
    static constexpr float SHARING_SECONDS = 1.0f;

    void SetContent(bool isHighScore, float value);
    void OnCloseClick();

    engine::Handle<engine::Text> playerNameText;
    engine::Handle<engine::Text> shareTypeText;
    engine::Handle<engine::Text> valueText;
    engine::Handle<engine::Image> skinImg;
    bool isSharing = false;
};
