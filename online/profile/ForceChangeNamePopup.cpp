#include "online/profile/ForceChangeNamePopup.h"

#include "engine/core/ComponentType.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/settings/Settings.h"
#include "framework/save/SaveDataHelper.h"
#include "online/profile/ForbiddenWordsManager.h"

namespace Larkspan {

namespace {

// The popup's buttons reach these by name.
const bool s_Methods = [] {
    engine::ComponentTypes::method<ForceChangeNamePopup>("OnClickSave", &ForceChangeNamePopup::OnClickSave);
    engine::ComponentTypes::method<ForceChangeNamePopup>("OnClickClose", &ForceChangeNamePopup::OnClickClose);
    return true;
}();

engine::Signal<>& ChangedName() {
    static engine::Signal<> signal;
    static engine::ResetOnTestReset reset{"ForceChangeNamePopup", [] { signal.disconnectAll(); }};
    return signal;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Characters, not bytes: a name may be written in any script.
std::size_t CodePoints(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

engine::Sink<> ForceChangeNamePopup::OnChangedName() { return ChangedName(); }

bool ForceChangeNamePopup::IsAcceptedName(const std::string& name) {
    const std::string trimmed = Trimmed(name);
    const std::size_t length = CodePoints(trimmed);
    if (length < 1 || length > static_cast<std::size_t>(MAX_NAME_LENGTH)) return false;
    return ForbiddenWordsManager::Instance().FilterWord(trimmed, false, false) == trimmed;
}

void ForceChangeNamePopup::OnClickSave() {
    const std::string name = nameInputField ? Trimmed(nameInputField->text()) : std::string();
    if (!IsAcceptedName(name)) {
        if (engine::Text* warning = warningText.get()) warning->sceneObject().setActive(true);
        return;
    }
    engine::Settings::setString(PROFILE_NAME_KEY, name);
    SaveDataHelper::Instance().SetBool(HAS_FORCED_CHANGE_NAME, true);
    ChangedName().emit();
    ChangedName().disconnectAll();
    engine::Object::destroy(&sceneObject());
}

void ForceChangeNamePopup::OnClickClose() { engine::Object::destroy(&sceneObject()); }

void ForceChangeNamePopup::onDestroy() { ChangedName().disconnectAll(); }

}  // namespace Larkspan
