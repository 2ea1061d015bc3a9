/*
 * Runs the name editor, whose text lives both in an input field and in a separate shown text;
 * SetBoth keeps the two alike. Saving filters the text, checks it for forbidden words and hands
 * the name to onProfileChangedCallback; nothing here writes it to the settings. Save and cancel
 * both give the callback up, so the opener has to set it again for each opening.
 */
#include "online/profile/EditProfilePopup.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "online/profile/EditProfileManager.h"
#include "online/profile/ProfileNameText.h"

namespace Larkspan {

namespace {

// The template's buttons reach these by name.
const bool s_Methods = [] {
    engine::ComponentTypes::method<EditProfilePopup>("OnSaveButtonClick", &EditProfilePopup::OnSaveButtonClick);
    engine::ComponentTypes::method<EditProfilePopup>("OnCancelButtonClick", &EditProfilePopup::OnCancelButtonClick);
    return true;
}();

constexpr double WARNING_SECONDS = 2.0;

}  // namespace

void EditProfilePopup::onStart() {
    SetBoth(EditProfileManager::Instance().ProfileGetPlayerName());
    pk_id = std::to_string(EditProfileManager::Instance().ProfileGetPictureID());
    if (engine::InputField* field = playerInputField.get()) field->onEndEdit().connect(this, &EditProfilePopup::OnEndEdit);
}

void EditProfilePopup::onEnable() { startRoutine(FocusNextFrame()); }

engine::Routine EditProfilePopup::FocusNextFrame() {
    co_await engine::nextFrame();
    // Taking the focus opens the on-screen keyboard.
    if (engine::InputField* field = playerInputField.get()) field->activateInputField();
    // Leaves the player an empty field to type in. If it is still empty on save, InputFilter puts
    // the stored name back.
    SetBoth("");
}

void EditProfilePopup::onUpdate() {
    engine::Graphic* placeholder = placeHolder.get();
    // Only hides the placeholder once there is text; bringing it back is left to save, cancel and
    // ShowInputTextHolder.
    if (placeholder && placeholder->enabled() && !GetPlayerInputText().empty()) placeholder->setEnabled(false);
}

// The shown text comes first here, while InputFilter starts from the field. The two agree after
// SetBoth, which is why saving filters before it reads the name.
std::string EditProfilePopup::GetPlayerInputText() const {
    if (const engine::Text* shown = playerInputText.get()) return shown->text();
    return playerInputField ? playerInputField->text() : std::string();
}

void EditProfilePopup::SetBoth(const std::string& text) {
    if (engine::InputField* field = playerInputField.get()) field->setTextWithoutNotify(text);
    if (engine::Text* shown = playerInputText.get()) shown->setText(text);
}

void EditProfilePopup::SetPlaceholderShown(bool shown) {
    if (engine::Graphic* placeholder = placeHolder.get()) placeholder->setEnabled(shown);
}

void EditProfilePopup::InputFilter() {
    const std::string field = ProfileNameText::TrimSpaces(playerInputField ? playerInputField->text() : GetPlayerInputText());
    if (field.empty() || field == emptystring) {
        SetBoth(EditProfileManager::Instance().ProfileGetPlayerName());
        return;
    }
    // With the limit of 9 units, "Alexandria" becomes "Alexandri". An emoji costs two units, so
    // after eight letters it no longer fits and is dropped whole.
    SetBoth(ProfileNameText::CutToUtf16Units(field, inputTextThreshold));
}

bool EditProfilePopup::ContainsBadWord(const std::string& input) { return ProfileNameText::ContainsBadWord(input); }

void EditProfilePopup::OnSaveButtonClick() {
    InputFilter();
    const std::string name = GetPlayerInputText();
    if (name.empty() || name == emptystring || ContainsBadWord(name)) {
        ShowWarningMessage();
        return;
    }
    if (engine::SceneObject* warning = illegalNameGobj.get()) warning->setActive(false);
    // The callback is taken out and the member cleared before the call, so it runs at most once
    // and a new one set from inside it is not wiped.
    ProfileChanged callback = std::move(onProfileChangedCallback);
    onProfileChangedCallback = nullptr;
    if (callback) callback(name, selectSprite, pk_id);
    sceneObject().setActive(false);
    SetPlaceholderShown(true);
}

void EditProfilePopup::ShowWarningMessage() {
    engine::SceneObject* warning = illegalNameGobj.get();
    if (!warning) return;
    warning->setActive(true);
    // The running countdown is stopped first, so each refusal gets its full time: refused at 0 s
    // and again at 1.5 s, the warning goes at 3.5 s, not at 2 s.
    stopRoutine(C_IllegalNameWarningCoroutine);
    C_IllegalNameWarningCoroutine = startRoutine(HideWarningLater());
}

engine::Routine EditProfilePopup::HideWarningLater() {
    co_await engine::waitSeconds(WARNING_SECONDS);
    if (engine::SceneObject* warning = illegalNameGobj.get()) warning->setActive(false);
}

void EditProfilePopup::OnCancelButtonClick() {
    selectSprite.reset();
    if (engine::Text* shown = playerInputText.get()) shown->setText(emptystring);
    if (engine::SceneObject* warning = illegalNameGobj.get()) warning->setActive(false);
    stopRoutine(C_IllegalNameWarningCoroutine);
    sceneObject().setActive(false);
    // Dropped without being called, so the opener gets no report of a cancel.
    onProfileChangedCallback = nullptr;
    SetPlaceholderShown(true);
}

void EditProfilePopup::OnEndEdit(const std::string& value) {
    const std::string trimmed = ProfileNameText::TrimSpaces(value);
    // An edit that ends empty gets back the text HideInputTextHolder put aside. The length is not
    // cut here; that waits for InputFilter on save.
    SetBoth(trimmed.empty() || trimmed == emptystring ? tempString : trimmed);
}

void EditProfilePopup::HideInputTextHolder() {
    SetPlaceholderShown(false);
    // Must be read before the field is emptied below. With "Bob" in the field, tempString keeps
    // "Bob", and ending the edit without typing restores it.
    tempString = playerInputField ? playerInputField->text() : std::string();
    if (engine::InputField* field = playerInputField.get()) field->setTextWithoutNotify("");
}

void EditProfilePopup::ShowInputTextHolder() { SetPlaceholderShown(true); }

}  // namespace Larkspan
