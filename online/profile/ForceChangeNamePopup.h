#pragma once

#include "engine/core/Component.h"
#include "engine/event/Signal.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

#include <string>

namespace Larkspan {

// Makes the player choose a profile name once, before the leaderboard can be left or a result
// shared. Saving an accepted name stores it ("ProfileName"), marks the choice made
// ("Has_Forced_Change_Name") and runs the actions waiting on OnChangedName once. Closing the
// popup without a name drops every waiting action: they belong to the screen that opened it.
class ForceChangeNamePopup : public engine::Component {
public:
    static constexpr const char* PROFILE_NAME_KEY = "ProfileName";
    static constexpr const char* HAS_FORCED_CHANGE_NAME = "Has_Forced_Change_Name";

    ForceChangeNamePopup() = default;
    ForceChangeNamePopup(const ForceChangeNamePopup& other) = default;

    // What waits for the chosen name.
    static engine::Sink<> OnChangedName();
    // The field takes no emoji, separately typed accents or symbols such as the copyright mark.
    static char32_t ValidateCharacter(const std::string& text, int index, char32_t added);

    void InputFilter();
    void OnEndEdit(const std::string& value);
    static bool ContainsBadWord(const std::string& input);
    void OnSaveButtonClick();
    void OnClickClose();

    engine::Handle<engine::InputField> playerInputField;
    engine::Handle<engine::Text> playerInputText;
    engine::Handle<engine::SceneObject> illegalNameGobj;
    std::string emptystring = " ";
    std::string tempString;
    int inputTextThreshold = 9;

protected:
    void onStart() override;
    void onDestroy() override;

private:
    std::string FieldText() const;
    void SetBoth(const std::string& text);
};

}  // namespace Larkspan
