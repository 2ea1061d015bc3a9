/*
 * Drives toggles, sliders and text fields the way a user does, with taps, drags, typed text and
 * keys, and checks their state together with what their listeners are told. Input is queued for
 * coming frames and takes effect when the app runs them, so a test queues, runs and then looks.
 * The text field tests share a fixture that records changes and finished edits in order. They also
 * follow who holds the keyboard: a field has it while focused and gives it up on Enter, the back
 * key, a tap elsewhere or its own destruction.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/BackKey.h"
#include "engine/log/Log.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "tests/support/UiFixture.h"

namespace engine {
namespace {

using testing::UiFixture;

class WidgetsTest : public ::testing::Test, public UiFixture {};

TEST_F(WidgetsTest, AToggleFlipsOnTapTellsItsListenersAndShowsItsCheckMark) {
    SceneObject* row = panel("sound", {540, 960}, {400, 100});
    row->addComponent<Image>();
    auto* toggle = row->addComponent<Toggle>();
    Image* check = image("check", {50, 50}, {40, 40}, row);
    toggle->setGraphic(check);
    std::vector<bool> changes;
    toggle->onValueChanged().connect([&](bool on) { changes.push_back(on); });

    // A new toggle starts switched on, so the first tap turns it off.
    EXPECT_TRUE(toggle->isOn());
    EXPECT_FLOAT_EQ(check->tint().a, 1);
    tap({540, 960});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FLOAT_EQ(check->tint().a, 0);
    tap({540, 960});
    // Changes the state silently. The call after it asks for a state already reached, so neither
    // adds to the list.
    toggle->setIsOnWithoutNotify(false);
    toggle->setIsOn(false);  // no change, no call
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    toggle->setInteractable(false);
    tap({540, 960});
    // The tap on a toggle that is not interactable is ignored, and the count stays at the two
    // earlier taps.
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(WidgetsTest, ASliderClampsRoundsAndFollowsThePointer) {
    SceneObject* o = panel("progress", {540, 960}, {1000, 40});
    o->addComponent<Image>();
    auto* slider = o->addComponent<Slider>();
    // Starts with no size at all, so the width checked below can only come from the slider.
    SceneObject* fill = panel("fill", {0, 0}, {0, 0}, o);
    slider->setFillRect(fill->getComponent<RectTransform>());
    std::vector<float> values;
    slider->onValueChanged().connect([&](float v) { values.push_back(v); });

    struct Case {
        float min, max;
        bool whole;
        float set, want;
    };
    // The value is first held to the range and, where asked, rounded to the nearest whole: 7 in
    // 0..1 gives 1, and 3.4 and 3.6 in 0..10 give 3 and 4. Limits given the wrong way round still
    // make a usable range, where 5 stays 5.
    const Case cases[] = {
        {0, 1, false, 0.1f, 0.1f},  {0, 1, false, 7, 1},    {0, 1, false, -2, 0},
        {0, 10, true, 3.4f, 3},     {0, 10, true, 3.6f, 4}, {10, 0, false, 5, 5},  // range swapped
    };
    for (const auto& c : cases) {
        slider->setRange(c.min, c.max);
        slider->setWholeNumbers(c.whole);
        slider->setValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.want) << c.set;
    }
    slider->setRange(0, 10);
    slider->setWholeNumbers(false);
    slider->setValue(2.5f);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.25f);
    // A quarter of the range fills a quarter of the 1000 px bar.
    EXPECT_FLOAT_EQ(localRect(*slider->fillRect()).width, 250);
    // NaN compares false with any limit, so comparing alone cannot be relied on to hold it. The
    // slider has to end on a real number, here the lower end.
    slider->setValue(std::nanf(""));
    EXPECT_FLOAT_EQ(slider->value(), 0);

    // A press at three quarters of the bar sets the value there; dragging carries it.
    values.clear();
    // The bar covers x 40..1040, so a press 750 in gives 7.5 on the 0..10 range and a move to 900
    // gives 9. The three frames run below cover the press, the move and the release.
    int64_t f = app.input().nextFrame();
    app.input().press({40 + 750, 960}, f);
    app.input().move({40 + 900, 960}, f + 1);
    app.input().release(f + 2);
    app.runFrames(3);
    // One call for the press and one for the move. The release changes nothing and is not
    // reported.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], 7.5f, 1e-3);
    EXPECT_NEAR(values[1], 9.0f, 1e-3);
}

class InputFieldTest : public WidgetsTest {
protected:
    // Runs anew for each test, so every one starts with an unfocused, empty field and empty
    // records.
    InputFieldTest() {
        SceneObject* o = panel("name", {540, 960}, {600, 100});
        o->addComponent<Image>();
        field = o->addComponent<InputField>();
        shown = SceneObject::create("text", o)->addComponent<Text>();
        placeholder = SceneObject::create("placeholder", o)->addComponent<Text>();
        field->setTextComponent(shown);
        field->setPlaceholder(placeholder);
        field->onValueChanged().connect([this](const std::string& s) { changes.push_back(s); });
        field->onEndEdit().connect([this](const std::string& s) { ended.push_back(s); });
    }
    InputField* field = nullptr;
    Text* shown = nullptr;
    Text* placeholder = nullptr;
    // Kept apart because they follow different rules: the first grows as the text is edited, the
    // second when an edit is over.
    std::vector<std::string> changes, ended;
};

TEST_F(InputFieldTest, ATapFocusesTypingGoesThroughTheLimitAndLeavingEndsTheEdit) {
    EXPECT_TRUE(placeholder->enabled());
    // Text handed to a field without focus is dropped, not kept for later.
    field->typeText("ignored");  // not focused
    EXPECT_EQ(field->text(), "");

    tap({540, 960});
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(field->keyboardOpen());
    field->setCharacterLimit(9);
    field->typeText("Ann");
    // Three of nine places are taken, so "abelle" fills the remaining six and "XYZ" is cut off. It
    // is a partial accept: the limit does not refuse the whole piece.
    field->typeText("abelleXYZ");
    EXPECT_EQ(field->text(), "Annabelle");
    EXPECT_EQ(shown->text(), "Annabelle");
    EXPECT_FALSE(placeholder->enabled());
    field->backspace();
    EXPECT_EQ(field->text(), "Annabell");

    // Tapping elsewhere deselects the field, which ends the edit once.
    tap({100, 100});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Annabell"}));
    // Listeners hear the text after a whole piece has been typed, not after each letter: two calls
    // to type and one deletion make three entries.
    EXPECT_EQ(changes, (std::vector<std::string>{"Ann", "Annabelle", "Annabell"}));

    // The limit holds for text set from code as well, which keeps the first nine characters.
    field->setText("a very long name");
    EXPECT_EQ(field->text(), "a very lo");
    field->setText("");
    EXPECT_TRUE(placeholder->enabled());
}

TEST_F(InputFieldTest, TheValidatorRefusesCharactersAndOneThatThrowsRefusesAndLogs) {
    // The validator sees one character at a time and returns the one to insert, with 0 meaning
    // none.
    field->setValidator([](const std::string&, int, char32_t c) -> char32_t {
        if (c == U'!') throw std::runtime_error("no exclamations");
        return c == U'©' || c == U'😀' ? 0 : c;
    });
    field->activateInputField();
    LogCapture log;
    // The two refused characters and the one whose check throws are left out, and the "d" after
    // the throw still arrives: one failure must not end the typing.
    field->typeText("A©b😀c!d");
    EXPECT_EQ(field->text(), "Abcd");
    EXPECT_EQ(log.count("no exclamations"), 1);

    // The limit counts UTF-16 units: a character outside the basic plane takes two.
    field->setValidator(nullptr);
    field->setText("");
    field->setCharacterLimit(3);
    // The "a" takes one unit and the emoji two, which makes three, so there is no room for the
    // "b".
    field->typeText("a😀b");
    EXPECT_EQ(field->text(), "a😀");
    // Removes both units at once. Taking a single one would leave half a character in the text.
    field->backspace();
    EXPECT_EQ(field->text(), "a");
    field->submit();
    EXPECT_EQ(ended, (std::vector<std::string>{"a"}));
}

// Typed text and the edit keys come through the platform, as a device's keyboard hands them over.
TEST_F(InputFieldTest, TheKeyboardTypesAtTheCaretAndTheEditKeysMoveAndDelete) {
    ScriptedInput& input = app.input();
    input.type("ignored", input.nextFrame());
    app.step();
    EXPECT_EQ(field->text(), "") << "nobody holds the keyboard";
    EXPECT_FALSE(app.platform().textInput());
    tap({540, 960});
    ASSERT_TRUE(field->isFocused());
    EXPECT_TRUE(app.platform().textInput()) << "the field asked for the keyboard";

    struct Step {
        const char* typed;  // or a key when null
        // Read only when there is no text to type. The rows with text hold a filler here.
        Key key;
        const char* want;
        // Counted in UTF-16 units, so after "JA" and an emoji the caret is at 4.
        int caret;
    };
    // The steps build on each other, and each starts from the text and caret the one before left.
    // From "JAnn" with the caret at 3, Backspace removes the letter before it and gives "JAn" at
    // 2. Delete then removes the one after it and leaves the caret where it is.
    const Step steps[] = {
        {"Ann", Key::Back, "Ann", 3},
        {nullptr, Key::Home, "Ann", 0},
        {"J", Key::Back, "JAnn", 1},
        {nullptr, Key::End, "JAnn", 4},
        {nullptr, Key::Left, "JAnn", 3},
        {nullptr, Key::Backspace, "JAn", 2},
        {nullptr, Key::Delete, "JA", 2},
        {nullptr, Key::Right, "JA", 2},
        {"\t\r\n", Key::Back, "JA", 2},  // controls are keys, never text
        {"😀", Key::Back, "JA😀", 4},
        {nullptr, Key::Left, "JA😀", 2},  // over the whole pair
        {nullptr, Key::Delete, "JA", 2},
        {nullptr, Key::Home, "JA", 0},
        {nullptr, Key::Backspace, "JA", 0},  // nothing before the caret
    };
    for (const Step& step : steps) {
        if (step.typed)
            input.type(step.typed, input.nextFrame());
        else
            input.key(step.key, input.nextFrame());
        // A frame per step, so that text and caret can be checked after each one.
        app.step();
        EXPECT_EQ(field->text(), step.want) << (step.typed ? step.typed : "a key");
        EXPECT_EQ(field->caretPosition(), step.caret) << step.want;
    }
    // A held backspace repeats.
    field->setCaretPosition(2);
    // The second event differs in its last flag, which marks a repeat. The caret was put behind
    // "JA" first, so two deletions in one frame empty the field.
    app.platform().queueKey({Key::Backspace, true, false});
    app.platform().queueKey({Key::Backspace, true, true});
    app.step();
    EXPECT_EQ(field->text(), "");

    // Enter ends the edit and lets the keyboard go; later typing goes nowhere.
    input.type("Zoe", input.nextFrame());
    // Queued after the text, so the edit ends with the whole word in place.
    input.key(Key::Enter, input.nextFrame());
    app.runFrames(2);
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(app.platform().textInput());
    EXPECT_EQ(ended, (std::vector<std::string>{"Zoe"}));
    input.type("X", input.nextFrame());
    app.step();
    EXPECT_EQ(field->text(), "Zoe");
}

TEST_F(InputFieldTest, TheCaretShowsWhileFocusedAfterTheCharacterItFollows) {
    shown->getComponent<RectTransform>()->setSizeDelta({600, 100});
    shown->setFontSize(40);
    // The bar is a child of the shown text, so its position is read in the text's own space.
    SceneObject* bar = SceneObject::create("caret", &shown->sceneObject());
    bar->addComponent<RectTransform>();
    field->setCaret(bar->addComponent<Image>());
    EXPECT_FALSE(bar->activeSelf()) << "hidden until the field is focused";
    tap({540, 960});
    ASSERT_TRUE(bar->activeSelf());
    auto* rect = bar->getComponent<RectTransform>();
    EXPECT_NEAR(rect->anchoredPosition().x, 0, 1e-3) << "an empty left-aligned line: at its start";
    // Wide and narrow letters together: a caret placed by counting characters, and not by their
    // widths, would miss the positions expected below.
    app.input().type("WWii", app.input().nextFrame());
    app.step();
    const float end = rect->anchoredPosition().x;
    EXPECT_NEAR(end, shown->font()->measure("WWii", 40), 1e-2);
    app.input().key(Key::Left, app.input().nextFrame());
    // Planned for the frame after the first, so the two presses are separate and move the caret
    // two letters back.
    app.input().key(Key::Left, app.input().nextFrame() + 1);
    app.runFrames(2);
    EXPECT_NEAR(rect->anchoredPosition().x, shown->font()->measure("WW", 40), 1e-2);
    EXPECT_GT(rect->sizeDelta().y, 0) << "as tall as the line";
    tap({100, 100});
    EXPECT_FALSE(bar->activeSelf());
}

TEST_F(InputFieldTest, TheBackKeyClosesTheKeyboardBeforeAnyScreenHearsIt) {
    auto* screen = SceneObject::create("Screen")->addComponent<BackKeyHandler>();
    int backs = 0;
    ScopedConnection c = screen->pressed().connect([&] { ++backs; });
    tap({540, 960});
    ASSERT_TRUE(field->isFocused());
    app.input().type("Bo", app.input().nextFrame());
    // Comes a frame after the typing, so the edit that it ends already holds "Bo".
    app.input().back(app.input().nextFrame() + 1);
    app.runFrames(3);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Bo"}));
    EXPECT_EQ(backs, 0) << "the press and the release went to the keyboard";
    app.input().back(app.input().nextFrame());
    app.runFrames(2);
    EXPECT_EQ(backs, 1) << "with the keyboard closed the screen hears it";
}

TEST_F(InputFieldTest, OnlyTheFocusedFieldOfTwoGetsTheTypedText) {
    SceneObject* o = panel("other", {540, 400}, {600, 100});
    o->addComponent<Image>();
    auto* other = o->addComponent<InputField>();
    tap({540, 960});
    app.input().type("one", app.input().nextFrame());
    app.step();
    tap({540, 400});
    // The second tap has moved the focus, so this text must reach the other field and leave "one"
    // as it was.
    app.input().type("two", app.input().nextFrame());
    app.step();
    EXPECT_EQ(field->text(), "one");
    EXPECT_EQ(other->text(), "two");
    // The keyboard passed from one field to the other. The first one losing focus must not switch
    // it off for the second.
    EXPECT_TRUE(app.platform().textInput());
    // A focused field that goes away lets the keyboard go.
    Object::destroy(o);
    app.step();
    EXPECT_FALSE(app.platform().textInput());
    // Focus does not fall back to the first field when the other is gone, so this text reaches
    // nobody.
    app.input().type("three", app.input().nextFrame());
    app.step();
    EXPECT_EQ(field->text(), "one");
}

}  // namespace
}  // namespace engine
