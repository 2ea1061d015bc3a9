/*
 * Drives the popup that makes a player choose a name. Saving trims, cuts and checks the text; a
 * good name is stored, the forced change is marked as done, the waiting actions run and the popup
 * goes away, while a refused one leaves it open with its warning. The waiting actions hang on a
 * static signal shared by all popups of this type, so tests also check that a save or a close
 * empties it.
 */
#include "online/profile/ForceChangeNamePopup.h"

#include "engine/core/SceneObject.h"
#include "engine/settings/Settings.h"
#include "engine/testing/TestApp.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/EventCenter.h"
#include "framework/flight/FlightTableData.h"
#include "framework/save/SaveDataHelper.h"
#include "online/profile/ForbiddenWordsManager.h"
#include "online/profile/ProfileUpdateEvent.h"
#include "tests/framework/support/FrameworkEnvironment.h"

#include <gtest/gtest.h>

namespace Larkspan {
namespace {

struct ForceChangeNamePopupTest : ::testing::Test {
    engine::testing::TestApp app;
    ForceChangeNamePopupTest() {
        testing::UseEnvironment();
        FlightTableData table("ForbiddenWords", "pk_id");
        table.AddData("pk_id=1;word=bad;");
        ForbiddenWordsManager::Instance().Parse(&table);
    }

    // The popup as its template makes it, through its first frame.
    ForceChangeNamePopup* Popup() {
        engine::SceneObject* object = engine::SceneObject::create("ForceChangeNamePopup");
        object->addComponent<engine::RectTransform>();
        auto* popup = object->addComponent<ForceChangeNamePopup>();
        engine::SceneObject* field = engine::SceneObject::create("Name", object);
        field->addComponent<engine::RectTransform>();
        popup->playerInputField = field->addComponent<engine::InputField>();
        popup->playerInputText = engine::SceneObject::create("Shown", field)->addComponent<engine::Text>();
        popup->illegalNameGobj = engine::SceneObject::create("Warning", object);
        popup->illegalNameGobj->setActive(false);
        // The step comes after the wiring, so that code run in the popup's first frame finds the
        // field, the shown text and the warning in place.
        app.step();
        return popup;
    }
};

TEST_F(ForceChangeNamePopupTest, ANameIsTrimmedCutToNineAndCheckedByTheWordFilter) {
    struct Case {
        const char* typed;
        const char* saved;  // none: refused
    };
    // Blank text is refused here, with no fallback to the stored name. Spaces do not break up a
    // forbidden word, and one inside a longer name is enough to refuse it, as in "Mr Bad". The
    // last row is three letters in five bytes and is kept whole.
    const Case cases[] = {
        {"Ann", "Ann"},         {"  Ann  ", "Ann"}, {"abcdefghij", "abcdefghi"}, {"   ", nullptr}, {"", nullptr},
        {"b4d", nullptr},       {"Bad", nullptr},   {"b a d", nullptr},          {"bid", "bid"}, {"Mr Bad", nullptr},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // An accepted case leaves the flag set and its own name stored, so both are put back
        // before the next one; otherwise a refusal could not be told from a save.
        SaveDataHelper::Instance().SetBool(ForceChangeNamePopup::HAS_FORCED_CHANGE_NAME, false);
        engine::Settings::setString("ProfileName", "Before");
        ForceChangeNamePopup* popup = Popup();
        // The handle turns false once the object is destroyed, whereas the raw popup pointer would
        // dangle. After the step below, use the handle and not the popup.
        engine::Handle<engine::SceneObject> object(&popup->sceneObject());
        popup->playerInputField->setTextWithoutNotify(c.typed);
        popup->OnSaveButtonClick();
        if (c.saved) {
            EXPECT_EQ(engine::Settings::getString("ProfileName"), c.saved);
            EXPECT_TRUE(SaveDataHelper::Instance().GetBool(ForceChangeNamePopup::HAS_FORCED_CHANGE_NAME, false));
        } else {
            EXPECT_EQ(engine::Settings::getString("ProfileName"), "Before");
            EXPECT_TRUE(popup->illegalNameGobj->activeSelf()) << "the warning stays until the next attempt";
            EXPECT_FALSE(SaveDataHelper::Instance().GetBool(ForceChangeNamePopup::HAS_FORCED_CHANGE_NAME, false));
            // A refusal keeps the popup open, so it is closed by hand and both branches reach the
            // same check that the object is gone.
            popup->OnClickClose();
        }
        app.step();
        EXPECT_FALSE(object) << "the popup goes with a save or a close";
    }
}

TEST_F(ForceChangeNamePopupTest, TheFieldRefusesMarksSymbolsAndEmoji) {
    ForceChangeNamePopup* popup = Popup();
    engine::InputField& field = *popup->playerInputField;
    // The typed literal below is split before the e because that letter is also a hex digit, and
    // C++ would otherwise read it as part of the preceding byte escape.
    field.activateInputField();
    // A, the copyright sign, an emoji, e with a separately typed acute accent, a modifier
    // letter's symbol (the spacing grave), then B.
    field.typeText("A\xC2\xA9\xF0\x9F\x98\x80" "e\xCC\x81`B");
    // The separate accent is a mark and is dropped, leaving a plain e, while the accented letters
    // in the name test above are single characters and pass.
    EXPECT_EQ(field.text(), "AeB");
    field.deactivateInputField();
}

TEST_F(ForceChangeNamePopupTest, EndingAnEditTrimsAndCutsAndABlankFieldEmpties) {
    ForceChangeNamePopup* popup = Popup();
    popup->OnEndEdit("   ");
    EXPECT_EQ(popup->playerInputField->text(), "");
    EXPECT_EQ(popup->playerInputText->text(), "");
    // Trimming comes before cutting: the twelve letters are cut to nine. Cutting first would count
    // the two leading spaces and leave just "abcdefg".
    popup->OnEndEdit("  abcdefghijkl ");
    EXPECT_EQ(popup->playerInputField->text(), "abcdefghi");
    EXPECT_EQ(popup->playerInputText->text(), "abcdefghi");
}

// Counts profile update events for as long as it lives. The object and the address of kTag
// together identify the registration, so the destructor can unregister with an empty action, and
// it must use the same pair.
struct ProfileUpdates {
    ProfileUpdates() { EventCenter::RegisterEvent<ProfileUpdateEvent>(EventCallback(this, &kTag, [this] { ++count; })); }
    ~ProfileUpdates() { EventCenter::UnregisterEvent<ProfileUpdateEvent>(EventCallback(this, &kTag, {})); }
    int count = 0;
    static inline const char kTag = 0;
};

TEST_F(ForceChangeNamePopupTest, SavingRunsTheWaitingActionsOnceAndTellsTheRows) {
    ProfileUpdates updates;
    ForceChangeNamePopup* popup = Popup();
    int runs = 0;
    // Declared after runs, so the connection is closed before the counter its action refers to
    // goes out of scope.
    engine::ScopedConnection waiting = ForceChangeNamePopup::OnChangedName().connect([&] { ++runs; });
    popup->playerInputField->setTextWithoutNotify("   ");
    // A refusal must leave the action waiting, since the good name given to the same popup below
    // has to run it.
    popup->OnSaveButtonClick();
    EXPECT_EQ(runs, 0) << "a blank name is refused";
    EXPECT_EQ(updates.count, 0);
    popup->playerInputField->setTextWithoutNotify(" Ana ");
    popup->OnSaveButtonClick();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(updates.count, 1);
    EXPECT_FALSE(waiting.connected()) << "run once, then cleared";
}

TEST_F(ForceChangeNamePopupTest, ClosingWithoutANameDropsTheWaitingActions) {
    ForceChangeNamePopup* popup = Popup();
    int runs = 0;
    engine::ScopedConnection waiting = ForceChangeNamePopup::OnChangedName().connect([&] { ++runs; });
    popup->OnClickClose();
    app.runFrames(1);
    EXPECT_FALSE(waiting.connected());
    // A second popup saves a good name on the same static signal, which would run the first
    // popup's action if closing had left it there.
    ForceChangeNamePopup* next = Popup();
    next->playerInputField->setTextWithoutNotify("Bo");
    next->OnSaveButtonClick();
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace Larkspan
