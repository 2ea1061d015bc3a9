/*
 * Asks for a profile name and holds back other actions until one is accepted. The actions wait in
 * one static signal shared by all instances of the popup. Saving filters and checks the text,
 * stores the name, announces it, runs the waiting actions and destroys the popup; destroying it in
 * any way empties the signal.
 */
#include "online/profile/ForceChangeNamePopup.h"

#include "engine/core/ComponentType.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/text/Unicode.h"
#include "framework/core/EventCenter.h"
#include "framework/save/SaveDataHelper.h"
#include "online/profile/EditProfileManager.h"
#include "online/profile/ProfileNameText.h"
#include "online/profile/ProfileUpdateEvent.h"

namespace Larkspan {

namespace {

// The popup's buttons reach these by name.
const bool s_Methods = [] {
    engine::ComponentTypes::method<ForceChangeNamePopup>("OnSaveButtonClick", &ForceChangeNamePopup::OnSaveButtonClick);
    engine::ComponentTypes::method<ForceChangeNamePopup>("OnClickClose", &ForceChangeNamePopup::OnClickClose);
    return true;
}();

// Built on first use, so actions can be connected before a popup exists.
engine::Signal<>& ChangedName() {
    static engine::Signal<> signal;
    static engine::ResetOnTestReset reset{"ForceChangeNamePopup", [] { signal.disconnectAll(); }};
    return signal;
}

}  // namespace

engine::Sink<> ForceChangeNamePopup::OnChangedName() { return ChangedName(); }

// Returning 0 refuses the character. A combining accent typed after "e" is dropped as a
// non-spacing mark, while the single letter "é" passes.
char32_t ForceChangeNamePopup::ValidateCharacter(const std::string&, int, char32_t added) {
    switch (engine::unicodeCategory(added)) {
        case engine::UnicodeCategory::NonSpacingMark:
        case engine::UnicodeCategory::Surrogate:
        case engine::UnicodeCategory::ModifierSymbol:
        case engine::UnicodeCategory::OtherSymbol: return 0;
        default: return added;
    }
}

void ForceChangeNamePopup::onStart() {
    // The field starts empty rather than with the stored name, and InputFilter does not fall back
    // to that name either, so the player has to type one.
    SetBoth("");
    if (engine::InputField* field = playerInputField.get()) {
        field->onEndEdit().connect(this, &ForceChangeNamePopup::OnEndEdit);
        field->setValidator(&ForceChangeNamePopup::ValidateCharacter);
    }
}

std::string ForceChangeNamePopup::FieldText() const {
    // The field has priority over the shown text; after InputFilter it holds the trimmed and cut
    // name that saving then reads.
    if (const engine::InputField* field = playerInputField.get()) return field->text();
    return playerInputText ? playerInputText->text() : std::string();
}

void ForceChangeNamePopup::SetBoth(const std::string& text) {
    if (engine::InputField* field = playerInputField.get()) field->setTextWithoutNotify(text);
    if (engine::Text* shown = playerInputText.get()) shown->setText(text);
}

void ForceChangeNamePopup::InputFilter() {
    const std::string field = ProfileNameText::TrimSpaces(FieldText());
    if (field.empty() || field == emptystring) {
        SetBoth("");
        return;
    }
    SetBoth(ProfileNameText::CutToUtf16Units(field, inputTextThreshold));
}

void ForceChangeNamePopup::OnEndEdit(const std::string& value) {
    std::string text = ProfileNameText::TrimSpaces(value);
    if (text.empty() || text == emptystring) text = tempString;
    // Cut here as well as on save, so the player sees the final form when the edit ends:
    // "Christopher" shows as "Christoph" with the limit of 9.
    SetBoth(ProfileNameText::CutToUtf16Units(text, inputTextThreshold));
}

bool ForceChangeNamePopup::ContainsBadWord(const std::string& input) { return ProfileNameText::ContainsBadWord(input); }

void ForceChangeNamePopup::OnSaveButtonClick() {
    InputFilter();
    const std::string name = FieldText();
    if (name.empty() || ContainsBadWord(name)) {
        // No timer hides this warning; it stays until a name is accepted or the popup goes.
        if (engine::SceneObject* warning = illegalNameGobj.get()) warning->setActive(true);
        return;
    }
    if (engine::SceneObject* warning = illegalNameGobj.get()) warning->setActive(false);
    // The order matters: the name is stored before the event is posted, so whoever redraws reads
    // the new one, and the choice is marked as made before the waiting actions run.
    EditProfileManager::Instance().saveData(name);
    EventCenter::PostEvent<ProfileUpdateEvent>();
    SaveDataHelper::Instance().SetBool(HAS_FORCED_CHANGE_NAME, true);
    ChangedName().emit();
    // Emptied after the run, so an action connected for this name does not run again for a later
    // one.
    ChangedName().disconnectAll();
    engine::Object::destroy(&sceneObject());
}

// Destroying the popup leads to onDestroy, which drops the waiting actions without running them.
void ForceChangeNamePopup::OnClickClose() { engine::Object::destroy(&sceneObject()); }

void ForceChangeNamePopup::onDestroy() { ChangedName().disconnectAll(); }

}  // namespace Larkspan
