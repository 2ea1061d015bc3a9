#pragma once

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Text.h"

#include <string>

// A hint over the game: it fades in when shown, stays 3 s of game time, fades out and hides.
// A hint given while one shows only changes the text.
class HintPanel : public engine::Component {
public:
    static constexpr float FADE_IN_SECONDS = 0.1f;
    static constexpr float SHOW_SECONDS = 3.0f;
    static constexpr float FADE_OUT_SECONDS = 0.5f;

    void Init(const std::string& contentLocalizationKey);

    engine::Handle<engine::Text> contentText;

protected:
    void onEnable() override;

private:
    engine::Routine Show();
};
