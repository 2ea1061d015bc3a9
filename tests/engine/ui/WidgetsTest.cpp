#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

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

    EXPECT_TRUE(toggle->isOn());
    EXPECT_FLOAT_EQ(check->tint().a, 1);
    tap({540, 960});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FLOAT_EQ(check->tint().a, 0);
    tap({540, 960});
    toggle->setIsOnWithoutNotify(false);
    toggle->setIsOn(false);  // no change, no call
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    toggle->setInteractable(false);
    tap({540, 960});
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(WidgetsTest, ASliderClampsRoundsAndFollowsThePointer) {
    SceneObject* o = panel("progress", {540, 960}, {1000, 40});
    o->addComponent<Image>();
    auto* slider = o->addComponent<Slider>();
    SceneObject* fill = panel("fill", {0, 0}, {0, 0}, o);
    slider->setFillRect(fill->getComponent<RectTransform>());
    std::vector<float> values;
    slider->onValueChanged().connect([&](float v) { values.push_back(v); });

    struct Case {
        float min, max;
        bool whole;
        float set, want;
    };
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
    EXPECT_FLOAT_EQ(localRect(*slider->fillRect()).width, 250);
    slider->setValue(std::nanf(""));
    EXPECT_FLOAT_EQ(slider->value(), 0);

    // A press at three quarters of the bar sets the value there; dragging carries it.
    values.clear();
    int64_t f = app.input().nextFrame();
    app.input().press({40 + 750, 960}, f);
    app.input().move({40 + 900, 960}, f + 1);
    app.input().release(f + 2);
    app.runFrames(3);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], 7.5f, 1e-3);
    EXPECT_NEAR(values[1], 9.0f, 1e-3);
}

class InputFieldTest : public WidgetsTest {
protected:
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
    std::vector<std::string> changes, ended;
};

TEST_F(InputFieldTest, ATapFocusesTypingGoesThroughTheLimitAndLeavingEndsTheEdit) {
    EXPECT_TRUE(placeholder->enabled());
    field->typeText("ignored");  // not focused
    EXPECT_EQ(field->text(), "");

    tap({540, 960});
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(field->keyboardOpen());
    field->setCharacterLimit(9);
    field->typeText("Ann");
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
    EXPECT_EQ(changes, (std::vector<std::string>{"Ann", "Annabelle", "Annabell"}));

    field->setText("a very long name");
    EXPECT_EQ(field->text(), "a very lo");
    field->setText("");
    EXPECT_TRUE(placeholder->enabled());
}

TEST_F(InputFieldTest, TheValidatorRefusesCharactersAndOneThatThrowsRefusesAndLogs) {
    field->setValidator([](const std::string&, int, char32_t c) -> char32_t {
        if (c == U'!') throw std::runtime_error("no exclamations");
        return c == U'©' || c == U'😀' ? 0 : c;
    });
    field->activateInputField();
    LogCapture log;
    field->typeText("A©b😀c!d");
    EXPECT_EQ(field->text(), "Abcd");
    EXPECT_EQ(log.count("no exclamations"), 1);

    // The limit counts UTF-16 units: a character outside the basic plane takes two.
    field->setValidator(nullptr);
    field->setText("");
    field->setCharacterLimit(3);
    field->typeText("a😀b");
    EXPECT_EQ(field->text(), "a😀");
    field->backspace();
    EXPECT_EQ(field->text(), "a");
    field->submit();
    EXPECT_EQ(ended, (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace engine
