#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <functional>
#include <string>

// A question with a yes and a no, or a notice with one OK. Texts are localization keys; an
// action not given keeps the one of the panel's earlier use.
class WarningPanel : public engine::Component {
public:
    using Action = std::function<void()>;

    void Init(const std::string& contentLocalizationKey, const std::string& titleLocalizationKey, const std::string& yesText,
              Action yesCallback, const std::string& noText, Action noCallback, bool enableNoButton);
    void OnOkBtnClicked();
    void OnRejectButtonClick();

    engine::Handle<engine::Text> contentText;
    engine::Handle<engine::Text> titleText;
    engine::Handle<engine::Text> yesText;
    engine::Handle<engine::Text> noText;
    engine::Handle<engine::Button> okButton;
    engine::Handle<engine::Button> yesButton;
    engine::Handle<engine::Button> noButton;
    Action yesCallback;
    Action noCallback;

protected:
    void onEnable() override;
    void onDisable() override;
};
