/*
 * A one-line text field that edits its string at a caret while it has the focus. Activation opens
 * the keyboard, typed text and keys then arrive through typeText and keyboardKey, and deactivation
 * closes the keyboard and reports the final text. Changes to the string pass through apply, which
 * enforces the limit, refreshes the visuals and notifies listeners. Positions and lengths count
 * UTF-16 units, so a character outside the basic plane takes two.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <exception>

#include "engine/log/Log.h"
#include "engine/text/Utf16.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/font/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

// Focus and listeners are not listed, so a copy does not take them over.
InputField::InputField(const InputField& other)
    : Selectable(other),
      m_Text(other.m_Text),
      m_CharacterLimit(other.m_CharacterLimit),
      m_Validator(other.m_Validator),
      m_TextComponent(other.m_TextComponent),
      m_Placeholder(other.m_Placeholder),
      m_CaretGraphic(other.m_CaretGraphic),
      m_Caret(other.m_Caret) {}

// Input was given this pointer when the keyboard opened, so it has to be released before the field
// goes.
InputField::~InputField() { Input::closeKeyboard(this); }

void InputField::setCharacterLimit(int limit) {
    m_CharacterLimit = limit > 0 ? limit : 0;
    // Applies the new limit to the present text, which may shorten it and notify, and moves the
    // caret to the end.
    apply(m_Text, true);
}

void InputField::setText(std::string text) { apply(std::move(text), true); }
void InputField::setTextWithoutNotify(std::string text) { apply(std::move(text), false); }

void InputField::apply(std::string text, bool notify) {
    if (m_CharacterLimit > 0 && utf16Length(text) > m_CharacterLimit) text = utf16Substring(text, 0, m_CharacterLimit);
    bool changed = text != m_Text;
    m_Text = std::move(text);
    // The caret always lands at the end here; editing methods save their position first and
    // restore it afterwards.
    m_Caret = utf16Length(m_Text);
    show();
    // Comes last, so listeners find the text and visuals already updated.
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

void InputField::setCaret(Graphic* caret) {
    m_CaretGraphic = Handle<Graphic>(caret);
    placeCaret();
}

void InputField::show() {
    if (Text* t = m_TextComponent.get()) t->setText(m_Text);
    if (Graphic* p = m_Placeholder.get()) p->setEnabled(m_Text.empty());
    placeCaret();
}

void InputField::placeCaret() {
    Graphic* mark = m_CaretGraphic.get();
    if (!mark) return;
    mark->sceneObject().setActive(m_Focused);
    Text* text = m_TextComponent.get();
    auto* rect = mark->getComponent<RectTransform>();
    if (!m_Focused || !text || !rect || !text->font()) return;
    const std::vector<Text::Line> lines = text->lines();
    const auto size = static_cast<float>(text->fontSize());
    const float height = lines.empty() ? text->font()->lineHeight(size) : lines.front().height;
    float x = 0, top = 0;
    if (!lines.empty()) {
        top = lines.front().top;
        // Only the first line counts: the caret stands after the measured width of the text before
        // it.
        const std::string before = utf16Substring(lines.front().text, 0, m_Caret);
        x = lines.front().x + text->font()->measure(before, size);
    } else {
        // An empty line stands where its alignment puts it.
        const Rect box = localRect(*text->getComponent<RectTransform>());
        const TextAnchor a = text->alignment();
        const bool centre = a == TextAnchor::UpperCenter || a == TextAnchor::MiddleCenter || a == TextAnchor::LowerCenter;
        const bool right = a == TextAnchor::UpperRight || a == TextAnchor::MiddleRight || a == TextAnchor::LowerRight;
        // In a 200 by 40 box with a caret 20 high, MiddleCenter gives x 100 and top 10, and
        // LowerRight gives x 200 and top 20.
        x = centre ? box.width / 2 : right ? box.width : 0;
        const bool middle = a == TextAnchor::MiddleLeft || a == TextAnchor::MiddleCenter || a == TextAnchor::MiddleRight;
        const bool lower = a == TextAnchor::LowerLeft || a == TextAnchor::LowerCenter || a == TextAnchor::LowerRight;
        top = middle ? (box.height - height) / 2 : lower ? box.height - height : 0;
    }
    // Both anchors at the parent's top left make the size delta the actual size. `top` grows
    // downwards while the position's y grows upwards, hence the minus. The width is 4 at font size
    // 48 and never below 2.
    rect->setAnchorMin({0, 1});
    rect->setAnchorMax({0, 1});
    rect->setPivot({0.5f, 1});
    rect->setSizeDelta({std::max(2.0f, size / 12), height});
    rect->setAnchoredPosition({x, -top});
}

void InputField::activateInputField() {
    if (!isActiveAndEnabled() || !isInteractable() || m_Focused) return;
    // Set before the calls below, so activating again from within them does nothing.
    m_Focused = true;
    m_Caret = utf16Length(m_Text);
    Input::openKeyboard(this);
    placeCaret();
    select();
}

void InputField::deactivateInputField() {
    if (!m_Focused) return;
    // Cleared first, so a nested call returns at once and each activation reports its end only
    // once.
    m_Focused = false;
    Input::closeKeyboard(this);
    placeCaret();
    // A copy: a listener may change the text or destroy the field.
    std::string ended = m_Text;
    m_OnEndEdit.emit(ended);
}

// Builds the whole insertion before a single apply, so listeners hear of it once. Typing "bc" at
// caret 1 of "ad" grows `before` to "abc", leaves `after` as "d" and puts the caret at 3.
void InputField::typeText(std::string_view utf8) {
    if (!m_Focused) return;
    const int caret = m_Caret;
    std::string before = utf16Substring(m_Text, 0, caret);
    const std::string after = utf16Substring(m_Text, caret);
    const int afterLength = utf16Length(after);
    int inserted = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t c = decodeUtf8(utf8, pos);
        // A one-line field: returns, tabs and the other controls are keys, not text.
        if (c < 0x20 || c == 0x7F) continue;
        int length = utf16Length(before) + afterLength;
        int added = c > 0xFFFF ? 2 : 1;
        // A pair is never split: with a limit of 4 and 3 units used, a two-unit character ends the
        // insertion and the rest is dropped.
        if (m_CharacterLimit > 0 && length + added > m_CharacterLimit) break;
        if (m_Validator) {
            try {
                // The validator sees the characters accepted so far, and may replace this one or
                // refuse it with 0.
                c = m_Validator(before + after, caret + inserted, c);
            } catch (const std::exception& e) {
                Log::warning(std::string("Input validator failed, character refused: ") + e.what(), this);
                c = 0;
            }
        }
        if (c == 0) continue;
        appendUtf8(before, c);
        // Counted again because the validator may have returned a character of another width.
        inserted += c > 0xFFFF ? 2 : 1;
    }
    if (inserted == 0) return;
    apply(before + after, true);
    // Capped because the limit or a listener may have left a shorter text.
    m_Caret = std::min(caret + inserted, utf16Length(m_Text));
    placeCaret();
}

namespace {

// The width of the character before (or after) a UTF-16 index: 2 for a surrogate pair.
int unitsBefore(const std::string& text, int index) {
    // The mask keeps the bits that mark a surrogate half: 0xD800 for the first, 0xDC00 for the
    // second. In "a" followed by U+1F600 (D83D DE00), index 3 gives 2 and index 1 gives 1.
    return index >= 2 && (utf16At(text, index - 1) & 0xFC00) == 0xDC00 && (utf16At(text, index - 2) & 0xFC00) == 0xD800 ? 2 : 1;
}
int unitsAfter(const std::string& text, int index) {
    return (utf16At(text, index) & 0xFC00) == 0xD800 && (utf16At(text, index + 1) & 0xFC00) == 0xDC00 ? 2 : 1;
}

}  // namespace

void InputField::backspace() {
    if (!m_Focused || m_Caret <= 0) return;
    // Saved because apply moves the caret to the end.
    const int caret = m_Caret;
    const int cut = unitsBefore(m_Text, caret);
    apply(utf16Substring(m_Text, 0, caret - cut) + utf16Substring(m_Text, caret), true);
    m_Caret = caret - cut;
    placeCaret();
}

void InputField::deleteForward() {
    const int length = utf16Length(m_Text);
    if (!m_Focused || m_Caret >= length) return;
    const int caret = m_Caret;
    // Removes whole characters, so a pair goes in one key press and no half stays behind.
    apply(utf16Substring(m_Text, 0, caret) + utf16Substring(m_Text, caret + unitsAfter(m_Text, caret)), true);
    m_Caret = caret;
    placeCaret();
}

// Out-of-range positions go to the nearest end. With "a" and then a pair, position 2 falls between
// the halves and becomes 1.
void InputField::setCaretPosition(int position) {
    const int length = utf16Length(m_Text);
    position = std::clamp(position, 0, length);
    // Never between the halves of a pair.
    if (position > 0 && position < length && (utf16At(m_Text, position) & 0xFC00) == 0xDC00) --position;
    m_Caret = position;
    placeCaret();
}

void InputField::moveCaret(int direction) {
    if (direction < 0 && m_Caret > 0) m_Caret -= unitsBefore(m_Text, m_Caret);
    if (direction > 0 && m_Caret < utf16Length(m_Text)) m_Caret += unitsAfter(m_Text, m_Caret);
    placeCaret();
}

void InputField::keyboardKey(const KeyEvent& event) {
    // Releases are ignored. Held editing and movement keys repeat, while Enter and Back act only
    // on the first press.
    if (!event.down) return;
    switch (event.key) {
        case Key::Backspace: backspace(); break;
        case Key::Delete: deleteForward(); break;
        case Key::Left: moveCaret(-1); break;
        case Key::Right: moveCaret(1); break;
        case Key::Home: setCaretPosition(0); break;
        case Key::End: setCaretPosition(utf16Length(m_Text)); break;
        // A device's keyboard closes on either; the edit ends with the text as it stands.
        case Key::Enter:
            if (!event.repeat) submit();
            break;
        case Key::Back:
            if (!event.repeat) deactivateInputField();
            break;
    }
}

void InputField::onPointerClick(PointerEventData&) { activateInputField(); }

void InputField::onDeselect() {
    // Losing the selection ends the edit; without focus the second call does nothing.
    Selectable::onDeselect();
    deactivateInputField();
}

void InputField::onDisable() {
    // Ends the edit before the base class disables, so the keyboard does not stay open for a
    // disabled field.
    deactivateInputField();
    Selectable::onDisable();
}

}  // namespace engine
