#pragma once

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

#include <functional>
#include <memory>
#include <string>

namespace Larkspan {

// The name editor opened from the player's own leaderboard row. A refused name (empty or caught
// by the word filter) shows the warning for 2 s and keeps the popup open.
class EditProfilePopup : public engine::Component {
public:
    static constexpr const char* PROFILE_NAME = "ProfileName";
    using ProfileChanged = std::function<void(const std::string& name, std::shared_ptr<const engine::Sprite> sprite,
                                              const std::string& id)>;

    EditProfilePopup() = default;
    // Copies start without a waiting caller or a running warning.
    EditProfilePopup(const EditProfilePopup& other)
        : engine::Component(other),
          playerInputField(other.playerInputField),
          playerInputText(other.playerInputText),
          placeHolder(other.placeHolder),
          illegalNameGobj(other.illegalNameGobj) {}

    void InputFilter();
    static bool ContainsBadWord(const std::string& input);
    void OnSaveButtonClick();
    void ShowWarningMessage();
    void OnCancelButtonClick();
    void OnEndEdit(const std::string& value);
    void HideInputTextHolder();
    void ShowInputTextHolder();
    std::string GetPlayerInputText() const;
    std::shared_ptr<const engine::Sprite> GetSelectSprite() const { return selectSprite; }

    engine::Handle<engine::InputField> playerInputField;
    engine::Handle<engine::Text> playerInputText;
    engine::Handle<engine::Graphic> placeHolder;
    engine::Handle<engine::SceneObject> illegalNameGobj;
    int inputTextThreshold = 9;
    std::string emptystring = " ";
    std::string tempString;
    std::string pk_id;
    std::shared_ptr<const engine::Sprite> selectSprite;
    engine::RoutineHandle C_IllegalNameWarningCoroutine;
    ProfileChanged onProfileChangedCallback;

protected:
    void onStart() override;
    void onEnable() override;
    void onUpdate() override;

private:
    engine::Routine FocusNextFrame();
    engine::Routine HideWarningLater();
    void SetBoth(const std::string& text);
    void SetPlaceholderShown(bool shown);
};

}  // namespace Larkspan
