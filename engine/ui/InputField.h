#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/event/Signal.h"
#include "engine/input/Input.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Graphic;
class Text;

// A one-line text entry. A tap activates it (it takes the focus and the keyboard, engine::Input);
// typed characters go in one by one at the caret, each through the character limit (counted in
// UTF-16 units, as the game counts) and the validator, which may refuse it; the edit keys move
// the caret and delete around it; enter, the back key and leaving the field (deactivating, or
// selecting something else) end the edit. Its text shows in its text component; the placeholder
// shows only while the text is empty.
class InputField : public Selectable, public PointerClickHandler, private Input::KeyboardHolder {
public:
    // The character to insert for `added` at UTF-16 index `index` of `text`, or 0 to refuse it.
    using Validator = std::function<char32_t(const std::string& text, int index, char32_t added)>;

    InputField() = default;
    InputField(const InputField& other);
    ~InputField() override;

    Sink<const std::string&> onValueChanged() { return m_OnValueChanged; }
    Sink<const std::string&> onEndEdit() { return m_OnEndEdit; }

    const std::string& text() const { return m_Text; }
    // Cut to the character limit; tells the listeners when it changed.
    void setText(std::string text);
    void setTextWithoutNotify(std::string text);
    int characterLimit() const { return m_CharacterLimit; }
    // 0 is no limit; a negative limit is taken as 0.
    void setCharacterLimit(int limit);
    void setValidator(Validator validator) { m_Validator = std::move(validator); }

    Text* textComponent() const { return m_TextComponent.get(); }
    void setTextComponent(Text* text);
    Graphic* placeholder() const { return m_Placeholder.get(); }
    void setPlaceholder(Graphic* placeholder);
    // The mark of where typed text goes (a thin image, a child of the text component's object):
    // shown only while the field is focused, after the caret's character on the text's first
    // line, as tall as the line.
    Graphic* caret() const { return m_CaretGraphic.get(); }
    void setCaret(Graphic* caret);

    bool isFocused() const { return m_Focused; }
    // Whether the field asked for the on-screen keyboard and has not let it go.
    bool keyboardOpen() const { return m_Focused; }
    void activateInputField();
    void deactivateInputField();

    // Characters typed while focused (the keyboard of a device, or a test), at the caret. Nothing
    // while not; control characters never go in.
    void typeText(std::string_view utf8);
    // Deletes the character before the caret.
    void backspace();
    // Deletes the character after the caret.
    void deleteForward();
    // The enter key: ends the edit.
    void submit() { deactivateInputField(); }
    // Where typed text goes, in UTF-16 units from the start (a pair is never split); at the end
    // when the field is activated or its text set.
    int caretPosition() const { return m_Caret; }
    void setCaretPosition(int position);
    // One character left (-1) or right (+1).
    void moveCaret(int direction);

    void onPointerClick(PointerEventData& event) override;
    void onDeselect() override;

protected:
    void onDisable() override;

private:
    void apply(std::string text, bool notify);
    void show();
    void placeCaret();
    void keyboardText(std::string_view utf8) override { typeText(utf8); }
    void keyboardKey(const KeyEvent& event) override;

    Signal<const std::string&> m_OnValueChanged;
    Signal<const std::string&> m_OnEndEdit;
    std::string m_Text;
    int m_CharacterLimit = 0;
    Validator m_Validator;
    Handle<Text> m_TextComponent;
    Handle<Graphic> m_Placeholder;
    Handle<Graphic> m_CaretGraphic;
    bool m_Focused = false;
    int m_Caret = 0;
};

}  // namespace engine
