/*
 * These tests drive the overlays that the hub of a booted game shows: the rating and its
 * thank-you, the share card, the transition, and an unlock popup the test builds itself. Each one
 * boots first, calls the click handlers directly and steps the clock to either side of a fade, so
 * what is on screen is checked just before and just after a change. Popups that destroy themselves
 * are watched by counting the live ones or through a handle. Low-end and new-UI behaviour is
 * switched on before the overlay concerned is used.
 */
#include "engine/loop/Application.h"
#include "engine/settings/Settings.h"
#include "game/core/GameEvents.h"
#include "game/screens/RateMePopup.h"
#include "game/screens/SharePanel.h"
#include "game/screens/TransitionControl.h"
#include "game/screens/UnlockPopup.h"
#include "online/profile/ForceChangeNamePopup.h"
#include "plugins/rateme/RateMeHelper.h"
#include "tests/game/screens/support/ScreensFixture.h"
#include "tests/game/support/SkinFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using screens_testing::ScreensFixture;

namespace {

struct OverlaysTest : ScreensFixture {
    template <class T>
    std::vector<T*> All() {
        return engine::SceneObject::findObjectsOfType<T>();
    }
    // The hub makes the popup during the call, so it can be looked up by type straight away.
    // back() needs a non-empty list, so BootPlain must have run before this.
    RateMePopup& RateMe() {
        Hub().ShowRateMePopup();
        return *All<RateMePopup>().back();
    }
    // Counts whole-string matches among all the addresses opened so far, so two taps on one link
    // read as 2.
    int Opened(const std::string& url) {
        const auto& urls = engine::Application::openedUrls();
        return static_cast<int>(std::count(urls.begin(), urls.end(), url));
    }
};

TEST_F(OverlaysTest, AcceptingTheRatingOpensTheStoreAndThanksOnce) {
    BootPlain();
    RateMePopup& popup = RateMe();
    popup.OnClickAcceptButton();
    popup.OnClickAcceptButton();
    EXPECT_TRUE(Save().GetBool(Larkspan::RateMeHelper::HAS_RATED, false));
    EXPECT_EQ(Opened(RateMePopup::AndroidUrl), 2) << "the store page opens at each tap";
    // The two checks bracket the swap: 0.4 s after the taps the rating is still up and no
    // thank-you exists, and at 0.6 s the rating is gone and one thank-you has replaced it.
    Seconds(0.4);
    EXPECT_EQ(All<RateMePopup>().size(), 1u);
    EXPECT_TRUE(All<ThankYouPopup>().empty());
    Seconds(0.2);
    EXPECT_TRUE(All<RateMePopup>().empty());
    EXPECT_EQ(All<ThankYouPopup>().size(), 1u) << "one thank-you for both taps";
}

TEST_F(OverlaysTest, RefusingTheRatingWaitsForTheFadeInThenFadesOutAndCloses) {
    BootPlain();
    RateMePopup& popup = RateMe();
    // The popup destroys its own object, which leaves the reference `popup` dangling. The handle
    // turns false instead, so it is what the test asks after the fade.
    engine::Handle<engine::SceneObject> object(&popup.sceneObject());
    popup.OnClickRejectButton();
    EXPECT_FALSE(Larkspan::RateMeHelper::Instance().IsRejected()) << "ignored while it fades in";
    Seconds(1.1);
    popup.OnClickRejectButton();
    EXPECT_TRUE(Larkspan::RateMeHelper::Instance().IsRejected());
    // 0.9 s and then 0.2 s put the checks at 0.9 s and 1.1 s after the accepted refusal, one on
    // each side of the 1 s fade-out.
    Seconds(0.9);
    EXPECT_TRUE(object);
    Seconds(0.2);
    EXPECT_FALSE(object) << "gone after its 1 s fade-out";
}

TEST_F(OverlaysTest, OnALowEndDeviceTheRefusalClosesAtOnce) {
    BootPlain();
    // Set before the popup is made, so that it opens without a fade-in. The refusal straight after
    // opening is therefore taken, where the test above has it ignored.
    AdsManager::SetLEDDecision(true);
    RateMePopup& popup = RateMe();
    engine::Handle<engine::SceneObject> object(&popup.sceneObject());
    popup.OnClickRejectButton();
    Frames(1);
    EXPECT_FALSE(object) << "no fade: destroyed with the frame";
}

TEST_F(OverlaysTest, TheShareCardShowsTheNameAndTheValueAndIgnoresAnEarlyClose) {
    struct Case {
        bool highScore;
        float value;
        const char* shown;
    };
    BootPlain();
    engine::Settings::setString(Larkspan::ForceChangeNamePopup::PROFILE_NAME_KEY, "Annabelle");
    SharePanel& card = *Hub().sharePanel;
    // A high score shows as a whole number, the other kind with two decimals: 12.5 is padded to
    // 12.50 and 7.006 is rounded to 7.01.
    for (const Case& c : {Case{true, 1234, "1234"}, Case{false, 12.5f, "12.50"}, Case{false, 7.006f, "7.01"}}) {
        card.SetContent(c.highScore, c.value);
        EXPECT_TRUE(Shown(&card.sceneObject()));
        EXPECT_EQ(card.valueText->text(), c.shown);
        EXPECT_EQ(card.playerNameText->text(), "Annabelle");
        // A new counter for each case, alive across both closes. Its final count of 1 also proves
        // that the ignored close at 0.5 s posted nothing; the second close comes 1.1 s after the
        // card was shown.
        game_testing::PostCounter<OnPopupCloseEvent> closes;
        Seconds(0.5);
        card.OnCloseClick();
        EXPECT_TRUE(Shown(&card.sceneObject())) << "still sharing";
        Seconds(0.6);
        card.OnCloseClick();
        EXPECT_FALSE(Shown(&card.sceneObject()));
        EXPECT_EQ(closes.count, 1);
    }
}

TEST_F(OverlaysTest, WithoutTheNewUiTheTransitionCallsBackAtOnceAndShowsNothing) {
    BootPlain();
    TransitionControl& transition = *Hub().transitionControl;
    int called = 0;
    transition.PlayTransitionIn([&] { ++called; });
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(Shown(&transition.sceneObject()));
}

TEST_F(OverlaysTest, WithTheNewUiTheTransitionCoversThenUncoversAndASecondRequestLosesItsCallback) {
    // The feature goes into the flight before the boot. Without it the transition calls back at
    // once and shows nothing, as the test above checks.
    game_testing::UseBuiltInFlight({{"EnableFeatures", "pk_id=EnableNewUi;value=1;"}});
    BootPlain();
    TransitionControl& transition = *Hub().transitionControl;
    int in = 0, lost = 0, out = 0;
    transition.PlayTransitionIn([&] { ++in; });
    EXPECT_TRUE(Shown(&transition.sceneObject()));
    EXPECT_EQ(transition.canvasGroup->alpha(), 1);
    // Made while the first clip still runs. It starts no clip of its own and its callback is
    // dropped, yet the first callback still comes when the running clip ends.
    transition.PlayTransitionOut([&] { ++lost; });
    EXPECT_EQ(in, 0);
    Seconds(TransitionControl::TRANSITION_SECONDS + 0.1);
    EXPECT_EQ(in, 1);
    EXPECT_EQ(lost, 0);
    // The second request set the direction: this clip ends as a transition out, and hides.
    EXPECT_FALSE(Shown(&transition.sceneObject()));
    transition.PlayTransitionIn([&] { ++in; });
    Seconds(TransitionControl::TRANSITION_SECONDS + 0.1);
    EXPECT_EQ(in, 2);
    EXPECT_TRUE(Shown(&transition.sceneObject())) << "after a transition in the overlay stays";
    transition.PlayTransitionOut([&] { ++out; });
    Seconds(TransitionControl::TRANSITION_SECONDS + 0.1);
    EXPECT_EQ(out, 1);
    EXPECT_FALSE(Shown(&transition.sceneObject()));
    EXPECT_EQ(lost, 0);
}

TEST_F(OverlaysTest, UsingAnUnlockedSkinWearsItAndRunsTheCallback) {
    BootPlain();
    auto* skins = engine::SceneObject::create("Skins")->addComponent<ProgressionManager>();
    // The second skin is numbered 3 although it stands at position 1 of the list, so the later
    // check for 3 tells the skin's number from its place.
    game_testing::UseBuiltInSkins(*skins, {game_testing::Skin(0, "Skin_Default"), game_testing::Skin(3, "Skin_Comet")});
    engine::SceneObject* object = engine::SceneObject::create("UnlockPopup", &Hub().sceneObject());
    auto* popup = object->addComponent<UnlockPopup>();
    engine::SceneObject* root = engine::SceneObject::create("Root", object);
    // Hidden beforehand, so that finding it active afterwards is the work of ShowUnlockPopup.
    root->setActive(false);
    popup->unlockPopup = root;
    popup->unlockPopupNameText = engine::SceneObject::create("Name", root)->addComponent<engine::Text>();
    game_testing::PostCounter<OnSkinChangeEvent> changes;
    int used = 0;
    popup->ShowUnlockPopup(3, [&] { ++used; });
    EXPECT_TRUE(root->activeSelf());
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 0) << "showing it changes nothing";
    popup->OnClickUseButton();
    EXPECT_EQ(skins->CurrentUsedSkinIndex(), 3);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(used, 1);
    EXPECT_FALSE(root->activeSelf());
}

}  // namespace
