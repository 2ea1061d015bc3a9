#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/event/Signal.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Graphic;
class Text;

// A one-line text entry. A tap activates it (it takes the focus and asks for the on-screen
// keyboard); typed characters go in one by one, each through the character limit (counted in
// UTF-16 units, as the game counts) and the validator, which may refuse it; leaving the field
// (deactivating, submitting, or selecting something else) ends the edit. Its text shows in its
// text component; the placeholder shows only while the text is empty.
class InputField : public Selectable, public PointerClickHandler {
public:
    // The character to insert for `added` at UTF-16 index `index` of `text`, or 0 to refuse it.
    using Validator = std::function<char32_t(const std::string& text, int index, char32_t added)>;

    InputField() = default;
    InputField(const InputField& other);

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

    bool isFocused() const { return m_Focused; }
    // Whether the field asked for the on-screen keyboard and has not let it go.
    bool keyboardOpen() const { return m_Focused; }
    void activateInputField();
    void deactivateInputField();

    // Characters typed while focused (the keyboard of a device, or a test). Nothing while not.
    void typeText(std::string_view utf8);
    // Deletes the last character.
    void backspace();
    // The enter key: ends the edit.
    void submit() { deactivateInputField(); }

    void onPointerClick(PointerEventData& event) override;
    void onDeselect() override;

protected:
    void onDisable() override;

private:
    void apply(std::string text, bool notify);
    void show();

    Signal<const std::string&> m_OnValueChanged;
    Signal<const std::string&> m_OnEndEdit;
    std::string m_Text;
    int m_CharacterLimit = 0;
    Validator m_Validator;
    Handle<Text> m_TextComponent;
    Handle<Graphic> m_Placeholder;
    bool m_Focused = false;
};

}  // namespace engine
