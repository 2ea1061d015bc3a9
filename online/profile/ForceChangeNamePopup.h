#pragma once

#include "engine/core/Component.h"
#include "engine/event/Signal.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

#include <string>

namespace Larkspan {

// Asks the player for a profile name before the first share. Saving an accepted name stores it
// ("ProfileName"), marks the choice made ("Has_Forced_Change_Name") and runs the actions waiting
// on OnChangedName once. Closing the popup, by a save or not, drops every waiting action: they
// belong to the screen that opened it and must not outlive this one use.
class ForceChangeNamePopup : public engine::Component {
public:
    static constexpr const char* PROFILE_NAME_KEY = "ProfileName";
    static constexpr const char* HAS_FORCED_CHANGE_NAME = "Has_Forced_Change_Name";
    static constexpr int MAX_NAME_LENGTH = 16;

    // What waits for the chosen name.
    static engine::Sink<> OnChangedName();

    // A name is accepted once trimmed of spaces it is 1 to MAX_NAME_LENGTH characters long and
    // the word filter masks nothing in it.
    static bool IsAcceptedName(const std::string& name);

    void OnClickSave();
    void OnClickClose();

    engine::Handle<engine::InputField> nameInputField;
    engine::Handle<engine::Text> warningText;

protected:
    void onDestroy() override;
};

}  // namespace Larkspan
