/*
 * Drives the name popup through opening, saving, refusal, cancelling and the end of an edit, with
 * "Ann" as the stored name and "bad" as the one forbidden word. The fixture builds the popup
 * inactive and wires its parts by hand; opening then sets a callback and activates it. Tests put
 * text into the field and call the button handlers directly, and a successful save comes back
 * through the callback into the fixture's saved values.
 */
#include "online/profile/EditProfilePopup.h"

#include "engine/core/SceneObject.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "framework/flight/FlightTableData.h"
#include "online/profile/ForbiddenWordsManager.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Larkspan {
namespace {

struct EditProfilePopupTest : ::testing::Test {
    engine::testing::TestApp app;
    EditProfilePopup* popup = nullptr;
    std::optional<std::string> saved;
    std::string savedId;

    EditProfilePopupTest() {
        testing::UseEnvironment();
        engine::Settings::setString("ProfileName", "Ann");
        FlightTableData table("ForbiddenWords", "pk_id");
        table.AddData("pk_id=1;word=bad;");
        ForbiddenWordsManager::Instance().Parse(&table);
        engine::SceneObject* object = engine::SceneObject::create("EditProfilePopup");
        object->addComponent<engine::RectTransform>();
        // The object is inactive before the popup component is added, so the popup does not come
        // up while its field, text and warning pointers are still unset. Open activates it after
        // the wiring.
        object->setActive(false);
        popup = object->addComponent<EditProfilePopup>();
        engine::SceneObject* field = engine::SceneObject::create("Name", object);
        field->addComponent<engine::RectTransform>();
        popup->playerInputField = field->addComponent<engine::InputField>();
        popup->playerInputText = engine::SceneObject::create("Shown", field)->addComponent<engine::Text>();
        popup->placeHolder = engine::SceneObject::create("Placeholder", field)->addComponent<engine::Image>();
        popup->illegalNameGobj = engine::SceneObject::create("Warning", object);
        popup->illegalNameGobj->setActive(false);
    }
    // Shown from the own row, with a caller waiting for the name.
    void Open() {
        // Drops the result of an earlier opening, so a refused name cannot be mistaken for a saved
        // one when a test opens the popup repeatedly.
        saved.reset();
        // Set again at every opening, because both a save and a cancel leave the popup's callback
        // empty.
        popup->onProfileChangedCallback = [this](const std::string& name, std::shared_ptr<const engine::Sprite>,
                                                 const std::string& id) {
            saved = name;
            savedId = id;
        };
        popup->sceneObject().setActive(true);
        app.runFrames(2);
    }
    void Type(const std::string& text) { popup->playerInputField->setTextWithoutNotify(text); }
};

TEST_F(EditProfilePopupTest, OpeningFocusesAnEmptyFieldAndAShownNameHidesThePlaceholder) {
    Open();
    EXPECT_TRUE(popup->playerInputField->keyboardOpen());
    EXPECT_EQ(popup->playerInputField->text(), "");
    EXPECT_EQ(popup->pk_id, "0");
    // The stored name showed for a frame, which put the placeholder away until a save or cancel.
    EXPECT_FALSE(popup->placeHolder->enabled());
    popup->OnCancelButtonClick();
    EXPECT_TRUE(popup->placeHolder->enabled());
}

TEST_F(EditProfilePopupTest, SavingHandsTheTrimmedNameToTheCallerOnce) {
    struct Case {
        const char* typed;
        const char* saved;  // none: refused with the warning
    };
    // Outer spaces go, ten letters are cut to nine, and a blank entry falls back to the stored
    // name. The blank rows follow two saves and still expect "Ann", so a save hands the name over
    // without replacing the stored one. "b4d" is refused because 4 reads as a.
    const Case cases[] = {{"  Bo  ", "Bo"}, {"abcdefghij", "abcdefghi"}, {"", "Ann"}, {"   ", "Ann"},
                          {"b4d", nullptr}, {"BAD", nullptr},               {"bid", "bid"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Open();
        Type(c.typed);
        popup->OnSaveButtonClick();
        if (c.saved) {
            EXPECT_EQ(saved, std::optional<std::string>(c.saved));
            EXPECT_EQ(savedId, "0");
            EXPECT_FALSE(popup->sceneObject().activeSelf());
            EXPECT_FALSE(popup->onProfileChangedCallback) << "the caller is told once";
        } else {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(popup->sceneObject().activeSelf()) << "the popup stays";
            EXPECT_TRUE(popup->illegalNameGobj->activeSelf());
            // A refused popup is still open, so it is closed here to let the next case start from
            // an inactive one.
            popup->OnCancelButtonClick();
        }
    }
}

TEST_F(EditProfilePopupTest, TheWarningGoesAfterTwoSecondsAndARetryStartsItAgain) {
    Open();
    Type("bad");
    popup->OnSaveButtonClick();
    app.runFrames(90);  // 1.5 s
    Type("bad");
    popup->OnSaveButtonClick();
    // At 60 frames a second this is 3 s after the first refusal but 1.5 s after the second, so the
    // warning would be gone had the first timer kept running. The 40 frames that follow make about
    // 2.2 s since the second.
    app.runFrames(90);
    EXPECT_TRUE(popup->illegalNameGobj->activeSelf()) << "the second refusal restarted the timer";
    app.runFrames(40);
    EXPECT_FALSE(popup->illegalNameGobj->activeSelf());
}

TEST_F(EditProfilePopupTest, CancelDropsTheCallerAndTheWarning) {
    Open();
    Type("bad");
    popup->OnSaveButtonClick();
    popup->OnCancelButtonClick();
    EXPECT_FALSE(popup->sceneObject().activeSelf());
    EXPECT_FALSE(popup->illegalNameGobj->activeSelf());
    EXPECT_FALSE(popup->onProfileChangedCallback);
    EXPECT_TRUE(popup->placeHolder->enabled());
}

TEST_F(EditProfilePopupTest, AnEditLeftBlankGetsBackTheKeptText) {
    Open();
    Type("Kept");
    // Empties the field but keeps "Kept" aside, which a blank end of edit then puts back. An edit
    // with text in it wins over the kept text and is trimmed.
    popup->HideInputTextHolder();
    EXPECT_EQ(popup->playerInputField->text(), "");
    popup->OnEndEdit("  ");
    EXPECT_EQ(popup->playerInputField->text(), "Kept");
    popup->OnEndEdit(" New ");
    EXPECT_EQ(popup->playerInputField->text(), "New");
}

}  // namespace
}  // namespace Larkspan
