/*
 * The small popups are tested here without the game's own screens: each helper struct builds one
 * popup on a bare test app, wires its references by hand and offers a way to ask what is shown. A
 * test makes a PopupApp first, then the helper, then calls the popup's methods and steps the time
 * past its fades. The toast, hint and refund tests follow a fade-in, a stay and a fade-out by the
 * alpha or by whether the object still lives. The warning tests check the texts, buttons, actions
 * and events that Init leaves behind.
 */
#include "ads/manager/AdsManager.h"
#include "engine/loop/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/core/GameEvents.h"
#include "game/widgets/AniamtionManager.h"
#include "game/screens/HintPanel.h"
#include "game/screens/RefundPopup.h"
#include "game/screens/ToastMessagePanel.h"
#include "game/screens/WarningPanel.h"
#include "tests/game/screens/support/ScreensTestApp.h"

#include <gtest/gtest.h>

namespace {

using game_testing::PostCounter;
using game_testing::ScreensTestApp;

// Starts each test as not low-end, so a test of the low-end path must call SetLEDDecision(true)
// after making this, or the constructor undoes it.
struct PopupApp : ScreensTestApp {
    PopupApp() {
        AdsManager::SetLEDDecision(false);
        engine::SceneObject::create("Fader")->addComponent<AniamtionManager>();
        // Each of these keys translates to itself in angle brackets, so "<first>" in a check
        // proves that the text went through the translation and was not copied raw.
        Translate({"first", "second", "DiamondHint", "WarningText", "Ok", "Quit?", "Yes", "No", "Sure"});
    }
};

struct Toast {
    // The object is left inactive with its references wired, so it is ShowToast that has to bring
    // it up.
    explicit Toast(ScreensTestApp& t) {
        engine::SceneObject* object = t.Object("Toast");
        group = object->addComponent<engine::CanvasGroup>();
        text = t.Label("Text", object);
        panel = object->addComponent<ToastMessagePanel>();
        panel->canvasGroup = group;
        panel->contentText = text;
        object->setActive(false);
    }
    bool Shown() const { return panel->sceneObject().activeSelf(); }
    engine::CanvasGroup* group;
    engine::Text* text;
    ToastMessagePanel* panel;
};

TEST(ToastMessagePanelTest, FadesInStaysFadesOutAndHides) {
    PopupApp t;
    Toast toast(t);
    toast.panel->ShowToast("first", 1.5f);
    EXPECT_TRUE(toast.Shown());
    EXPECT_EQ(toast.text->text(), "<first>");
    EXPECT_EQ(toast.group->alpha(), 0);
    // At 0.1 s the alpha is past half but not full, and at 0.2 s it is full, so the fade-in ends
    // between the two. The 1.5 s of display follow, and 1.7 s after the start the fade-out is
    // already under way; by 2.25 s the toast is hidden.
    t.Seconds(0.1);
    EXPECT_GT(toast.group->alpha(), 0.5f);
    EXPECT_LT(toast.group->alpha(), 1);
    t.Seconds(0.1);
    EXPECT_EQ(toast.group->alpha(), 1);
    t.Seconds(1.5);
    EXPECT_LT(toast.group->alpha(), 1) << "fading out after the display time";
    EXPECT_TRUE(toast.Shown());
    t.Seconds(0.55);
    EXPECT_FALSE(toast.Shown());
    // The record of the running coroutine must be cleared as well, not just the object hidden.
    EXPECT_TRUE(toast.panel->currentToastCoroutine.empty());
}

TEST(ToastMessagePanelTest, ASecondToastRestartsWithItsOwnFullTime) {
    PopupApp t;
    Toast toast(t);
    toast.panel->ShowToast("first", 1.5f);
    t.Seconds(0.5);
    toast.panel->ShowToast("second", 1.5f);
    EXPECT_EQ(toast.text->text(), "<second>");
    EXPECT_EQ(toast.group->alpha(), 0) << "from the start of its fade-in";
    // The first would be fading out 1.65 s after it began; the second stays fully shown.
    t.Seconds(1.5);
    // Now 2 s after the first toast and 1.5 s after the second. A leftover of the first would have
    // dimmed the group by now, whereas the second is due to start fading 1.65 s after its own
    // start.
    EXPECT_EQ(toast.group->alpha(), 1);
    t.Seconds(0.8);
    EXPECT_FALSE(toast.Shown());
}

// Unlike the toast, the panel is added to an object that is already inactive, so it gets its text
// reference before it is first shown by Init.
struct Hint {
    explicit Hint(ScreensTestApp& t) {
        engine::SceneObject* object = t.Object("Hint");
        group = object->addComponent<engine::CanvasGroup>();
        text = t.Label("Text", object);
        object->setActive(false);
        panel = object->addComponent<HintPanel>();
        panel->contentText = text;
    }
    bool Shown() const { return panel->sceneObject().activeSelf(); }
    engine::CanvasGroup* group;
    engine::Text* text;
    HintPanel* panel;
};

TEST(HintPanelTest, FadesInWaitsThreeSecondsFadesOutAndHides) {
    PopupApp t;
    Hint hint(t);
    hint.panel->Init("DiamondHint");
    EXPECT_TRUE(hint.Shown());
    EXPECT_EQ(hint.text->text(), "<DiamondHint>");
    // The checks fall at 0.2 s (fully in), 3.2 s (still shown) and 3.8 s (hidden) after Init.
    t.Seconds(0.2);
    EXPECT_EQ(hint.group->alpha(), 1);
    t.Seconds(3.0);
    EXPECT_TRUE(hint.Shown());
    t.Seconds(0.6);
    EXPECT_FALSE(hint.Shown());
}

TEST(HintPanelTest, ASecondHintChangesTheTextAndKeepsTheRunningWait) {
    PopupApp t;
    Hint hint(t);
    hint.panel->Init("DiamondHint");
    t.Seconds(2);
    hint.panel->Init("first");
    EXPECT_EQ(hint.text->text(), "<first>");
    EXPECT_EQ(hint.group->alpha(), 1) << "no new fade-in";
    // 2 s and 1.8 s make the same 3.8 s as in the test above, counted from the first hint. The
    // second text has then been up for 1.8 s, less than the three-second wait, so a restarted wait
    // would still show it.
    t.Seconds(1.8);
    EXPECT_FALSE(hint.Shown()) << "hidden on the first hint's schedule";
}

struct Warning {
    explicit Warning(ScreensTestApp& t) {
        engine::SceneObject* object = t.Object("Warning");
        object->setActive(false);
        panel = object->addComponent<WarningPanel>();
        panel->contentText = t.Label("Content", object);
        panel->titleText = t.Label("Title", object);
        panel->yesText = t.Label("YesText", object);
        panel->noText = t.Label("NoText", object);
        // Each pair joins an object's name to the panel's field for that button, so the loop can
        // create the button and store it in the right place.
        for (auto [name, slot] : {std::pair{"Ok", &panel->okButton}, {"Yes", &panel->yesButton}, {"No", &panel->noButton}}) {
            engine::SceneObject* b = t.Object(name, object);
            b->addComponent<engine::Image>();
            *slot = b->addComponent<engine::Button>();
        }
    }
    // The panel is activated before Init fills it. An empty Action stands for one that is not
    // given, and an empty title or yes text asks for the default.
    void Open(const std::string& content, const std::string& title, const std::string& yes, WarningPanel::Action yesAction,
              const std::string& no, WarningPanel::Action noAction, bool enableNo) {
        panel->sceneObject().setActive(true);
        panel->Init(content, title, yes, std::move(yesAction), no, std::move(noAction), enableNo);
    }
    bool Shown(const engine::Handle<engine::Button>& b) const { return b->sceneObject().activeSelf(); }
    WarningPanel* panel;
};

TEST(WarningPanelTest, DefaultsAndGivenTexts) {
    PopupApp t;
    Warning w(t);
    // With enableNo false the panel shows the single ok button, and its label is read from
    // yesText. The second Open below reuses the same panel, so it also checks that the yes and no
    // pair replaces the ok button.
    w.Open("Quit?", "", "", {}, "", {}, false);
    EXPECT_EQ(w.panel->titleText->text(), "<WarningText>");
    EXPECT_EQ(w.panel->yesText->text(), "<Ok>");
    EXPECT_EQ(w.panel->contentText->text(), "<Quit?>");
    EXPECT_FALSE(w.Shown(w.panel->noButton));
    EXPECT_TRUE(w.Shown(w.panel->okButton));
    w.Open("Quit?", "Sure", "Yes", [] {}, "No", {}, true);
    EXPECT_EQ(w.panel->titleText->text(), "<Sure>");
    EXPECT_EQ(w.panel->yesText->text(), "<Yes>");
    EXPECT_EQ(w.panel->noText->text(), "<No>");
    EXPECT_TRUE(w.Shown(w.panel->yesButton));
    EXPECT_TRUE(w.Shown(w.panel->noButton));
    EXPECT_FALSE(w.Shown(w.panel->okButton));
}

TEST(WarningPanelTest, AnActionNotGivenKeepsTheEarlierOne) {
    PopupApp t;
    Warning w(t);
    int yes = 0, no = 0;
    w.Open("Quit?", "", "Yes", [&] { ++yes; }, "No", [&] { ++no; }, true);
    // The new no action adds 10 where the old one adds 1, so the final count tells them apart: 10
    // means the new one ran alone, 1 the old one, and 11 both.
    w.Open("Quit?", "", "Yes", {}, "No", [&] { no += 10; }, true);
    w.panel->OnOkBtnClicked();
    EXPECT_EQ(yes, 1) << "the earlier yes action";
    EXPECT_FALSE(w.panel->sceneObject().activeSelf());
    // The ok click closed the panel. It is activated directly and not through Open, because
    // another Init would set the actions again.
    w.panel->sceneObject().setActive(true);
    w.panel->OnRejectButtonClick();
    EXPECT_EQ(no, 10) << "the new no action";
}

TEST(WarningPanelTest, TellsTheGameWhenItShowsAndCloses) {
    PopupApp t;
    Warning w(t);
    // The counters are made before Open, so that the event posted while the panel opens is
    // counted.
    PostCounter<OnShowWarning> shown;
    PostCounter<OnCloseWarning> closed;
    w.Open("Quit?", "", "", {}, "", {}, false);
    EXPECT_EQ(shown.count, 1);
    w.panel->OnOkBtnClicked();
    EXPECT_EQ(closed.count, 1);
}

// The popup is wired while its object is inactive and then activated, so its fade-in starts with
// the canvas group and the text in place. The handle tells when the popup has destroyed its
// object.
struct Refund {
    explicit Refund(ScreensTestApp& t) {
        engine::SceneObject* object = t.Object("Refund");
        object->setActive(false);
        popup = object->addComponent<RefundPopup>();
        popup->canvasGroup = object->addComponent<engine::CanvasGroup>();
        popup->amountText = t.Label("Amount", object);
        handle = object;
        object->setActive(true);
    }
    RefundPopup* popup;
    engine::Handle<engine::SceneObject> handle;
};

TEST(RefundPopupTest, ShowsTheAmountAndIgnoresCloseWhileFading) {
    PopupApp t;
    Refund r(t);
    r.popup->OnSetRefundAmountText(300);
    EXPECT_EQ(r.popup->amountText->text(), "x  300");
    EXPECT_TRUE(r.popup->isInfade);
    r.popup->OnCloseButtonCLick();
    // A fade-out takes between 0.1 s and 0.3 s, as the second close below shows. Had the first
    // close been taken, the object would be gone by now.
    t.Seconds(0.3);
    EXPECT_TRUE(r.handle) << "the close during the fade-in was ignored";
    EXPECT_FALSE(r.popup->isInfade);
    r.popup->OnCloseButtonCLick();
    t.Seconds(0.1);
    EXPECT_TRUE(r.handle);
    t.Seconds(0.2);
    EXPECT_FALSE(r.handle) << "destroyed after its fade-out";
}

TEST(RefundPopupTest, LowEndDeviceClosesAtOnce) {
    PopupApp t;
    // Must come before Refund is built, because its constructor activates the popup and so starts
    // the fade-in.
    AdsManager::SetLEDDecision(true);
    Refund r(t);
    EXPECT_FALSE(r.popup->isInfade) << "the fade-in's follow-up ran at once";
    r.popup->OnCloseButtonCLick();
    t.Frames(1);
    EXPECT_FALSE(r.handle);
}

}  // namespace
