#include "engine/ui/InputField.h"

#include <exception>

#include "engine/log/Log.h"
#include "engine/text/Utf16.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace engine {

InputField::InputField(const InputField& other)
    : Selectable(other),
      m_Text(other.m_Text),
      m_CharacterLimit(other.m_CharacterLimit),
      m_Validator(other.m_Validator),
      m_TextComponent(other.m_TextComponent),
      m_Placeholder(other.m_Placeholder) {}

void InputField::setCharacterLimit(int limit) {
    m_CharacterLimit = limit > 0 ? limit : 0;
    apply(m_Text, true);
}

void InputField::setText(std::string text) { apply(std::move(text), true); }
void InputField::setTextWithoutNotify(std::string text) { apply(std::move(text), false); }

void InputField::apply(std::string text, bool notify) {
    if (m_CharacterLimit > 0 && utf16Length(text) > m_CharacterLimit) text = utf16Substring(text, 0, m_CharacterLimit);
    bool changed = text != m_Text;
    m_Text = std::move(text);
    show();
    if (changed && notify) m_OnValueChanged.emit(m_Text);
}

void InputField::setTextComponent(Text* text) {
    m_TextComponent = Handle<Text>(text);
    show();
}

void InputField::setPlaceholder(Graphic* placeholder) {
    m_Placeholder = Handle<Graphic>(placeholder);
    show();
}

void InputField::show() {
    if (Text* t = m_TextComponent.get()) t->setText(m_Text);
    if (Graphic* p = m_Placeholder.get()) p->setEnabled(m_Text.empty());
}

void InputField::activateInputField() {
    if (!isActiveAndEnabled() || !isInteractable() || m_Focused) return;
    m_Focused = true;
    select();
}

void InputField::deactivateInputField() {
    if (!m_Focused) return;
    m_Focused = false;
    // A copy: a listener may change the text or destroy the field.
    std::string ended = m_Text;
    m_OnEndEdit.emit(ended);
}

void InputField::typeText(std::string_view utf8) {
    if (!m_Focused) return;
    std::string text = m_Text;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = decodeUtf8(utf8, pos);
        int length = utf16Length(text);
        int added = c > 0xFFFF ? 2 : 1;
        if (m_CharacterLimit > 0 && length + added > m_CharacterLimit) break;
        if (m_Validator) {
            try {
                c = m_Validator(text, length, c);
            } catch (const std::exception& e) {
                Log::warning(std::string("Input validator failed, character refused: ") + e.what(), this);
                c = 0;
            }
        }
        if (c == 0) continue;
        appendUtf8(text, c);
    }
    apply(std::move(text), true);
}

void InputField::backspace() {
    if (!m_Focused || m_Text.empty()) return;
    int length = utf16Length(m_Text);
    // The last character, a surrogate pair included.
    int cut = length >= 2 && (utf16At(m_Text, length - 1) & 0xFC00) == 0xDC00 ? 2 : 1;
    apply(utf16Substring(m_Text, 0, length - cut), true);
}

void InputField::onPointerClick(PointerEventData&) { activateInputField(); }

void InputField::onDeselect() {
    Selectable::onDeselect();
    deactivateInputField();
}

void InputField::onDisable() {
    deactivateInputField();
    Selectable::onDisable();
}

}  // namespace engine
