/*
 * Runs each builder of screens and looks through what it made for references left empty.
 * ScreenClasses is the table of classes with their references; MayBeUnset and NeededWhen hold the
 * exceptions to it, and Builders lists what each builder must make and may leave out. A
 * parameterised test builds the objects of one builder, hands their roots to Check and reports
 * what Check returns. The tables are tied together by class and field names written as strings, so
 * a rename has to be made in all of them. Two further tests check the table itself.
 */
#include "engine/assets/TemplateRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestApp.h"
#include "game/core/LsFeatures.h"
#include "game/scenes/GameScenes.h"
#include "game/template/SceneLoader.h"
#include "game/meta/BoosterShop.h"
#include "game/meta/DailyChallengeManager.h"
#include "game/meta/DailyChallengePopup.h"
#include "game/meta/LevelProgressSkinUnlocker.h"
#include "game/meta/LiveEventEndPanels.h"
#include "game/meta/LiveEventManager.h"
#include "game/meta/LiveEventPanel.h"
#include "game/meta/LiveEventPopup.h"
#include "game/scenes/LiveEventScreenLayouts.h"
#include "game/meta/MissionPanel.h"
#include "game/meta/SkinStore.h"
#include "game/meta/SkinStoreBase.h"
#include "game/meta/SkinStoreNew.h"
#include "game/screens/AppUpdatePopup.h"
#include "game/screens/CloudSaveSelectFilePopup.h"
#include "game/screens/DebugController.h"
#include "game/screens/Diamond.h"
#include "game/screens/GameMenu.h"
#include "game/screens/GameOverScreen.h"
#include "game/scenes/GameScreens.h"
#include "game/screens/HintPanel.h"
#include "game/screens/LevelSelectPanel.h"
#include "game/screens/RefundPopup.h"
#include "game/screens/RewardMultiplier.h"
#include "game/widgets/RvButtonUI.h"
#include "game/screens/SettingsPanel.h"
#include "game/screens/SharePanel.h"
#include "game/screens/ToastMessagePanel.h"
#include "game/screens/TransitionControl.h"
#include "game/screens/UIController.h"
#include "game/screens/UnlockPopup.h"
#include "game/screens/WarningPanel.h"
#include "game/screens/WinScreenBestTime.h"
#include "game/screens/WinScreenSkinUnlocker.h"
#include "game/tower/ComboTimer.h"
#include "online/crosspromo/CrosspromoVideoPanel.h"
#include "online/leaderboard/LeaderboardCell.h"
#include "online/leaderboard/LeaderboardPopup.h"
#include "online/profile/EditProfilePopup.h"
#include "online/profile/ForceChangeNamePopup.h"
#include "plugins/backkey/AndroidBackButton.h"
#include "tests/game/screens/support/ScreensFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// Each builder of the game's screens against the references its screens' classes declare: a
// reference a builder leaves unset makes a step of its screen silently do nothing (a button
// that opens nothing, a text never shown), so an unset one fails here unless a rule of its screen
// leaves it to later.

namespace {

using engine::Component;
using engine::SceneObject;
using Larkspan::CrosspromoVideoPanel;
using Larkspan::EditProfilePopup;
using Larkspan::ForceChangeNamePopup;
using Larkspan::LeaderboardCell;
using Larkspan::LeaderboardPopup;
using Orchard::SceneLoader;

// Whether a reference a builder hands its screen is set: a live object, a sprite, and for a list
// every entry of a list that is not empty.
template <class T>
bool IsSet(const engine::Handle<T>& handle) {
    // Asks the handle whether it points at a live object, so a reference to something already
    // destroyed reads as unset as well.
    return static_cast<bool>(handle);
}
template <class T>
bool IsSet(const std::shared_ptr<T>& pointer) {
    return pointer != nullptr;
}
// Entries are tested through the overloads above. Those must stay declared before this one,
// because the call in the loop is looked up where the template is written.
template <class T>
bool IsSet(const std::vector<T>& list) {
    // An empty list is unset, otherwise a builder that forgot to fill it would pass. A list that a
    // screen fills for itself later therefore needs an entry in MayBeUnset.
    if (list.empty()) return false;
    for (const T& entry : list)
        if (!IsSet(entry)) return false;
    return true;
}
template <class T, std::size_t N>
bool IsSet(const std::array<T, N>& list) {
    // The length is part of the type, so what can go wrong is an entry left empty: one empty
    // sprite among several makes the whole array unset.
    for (const T& entry : list)
        if (!IsSet(entry)) return false;
    return true;
}

// A reference by its field's name and a test of it on a component. The test casts the component to
// the class it was written for without checking, so it must be given components of that class.
struct Reference {
    std::string name;
    std::function<bool(const Component&)> isSet;
};

// A screen's class with every reference it declares, and the components of it below an object.
struct ScreenClass {
    // The key under which the exception tables and the builders' lists know the class, so it must
    // be spelled the same there.
    std::string name;
    std::vector<Reference> references;
    std::function<std::vector<Component*>(SceneObject&)> below;
    // Adds a component of the class to an object, or returns null for an abstract class. The test
    // of unwired components uses it.
    std::function<Component*(SceneObject&)> add;
};

// Turns the type C into plain functions, so that classes of different types can stand in one list.
// C is fixed inside each lambda, which is why they capture nothing.
template <class C>
ScreenClass Screen(const char* name, std::vector<Reference> references) {
    return {name, std::move(references),
            [](SceneObject& root) {
                std::vector<Component*> found;
                // The search is by type, so it finds components of classes derived from C too.
                // That is how the references declared by a base are checked on the screens made of
                // it.
                for (C* c : root.getComponentsInChildren<C>(true)) found.push_back(c);
                return found;
            },
            [](SceneObject& object) -> Component* {
                // Decided at compile time, because addComponent<C> could not be compiled for an
                // abstract class.
                if constexpr (std::is_abstract_v<C>)
                    return nullptr;
                else
                    return object.addComponent<C>();
            }};
}

// One reference of the class C in scope.
#define R(field) Reference{#field, [](const Component& c) { return IsSet(static_cast<const C&>(c).field); }}

// Every screen class the builders make, with the references its header declares.
const std::vector<ScreenClass>& ScreenClasses() {
    // Built once, at the first call, and shared by all later ones.
    static const std::vector<ScreenClass> classes = [] {
        std::vector<ScreenClass> all;
        auto add = [&](ScreenClass c) { all.push_back(std::move(c)); };
        // Each entry is a lambda called on the spot, which gives it a scope of its own for the
        // alias C that the macro R refers to. R(InfoPanel) here becomes the name "InfoPanel" and a
        // test of BoosterShop's field, and the next entry can set C to another class.
        add([] {
            using C = BoosterShop;
            return Screen<C>("BoosterShop", {R(activedImgs), R(boosterNumTexts), R(priceTexts), R(purchaseButtons),
                                             R(InfoPanel)});
        }());
        add([] {
            using C = BoosterIconController;
            return Screen<C>("BoosterIconController", {R(SpeedUp), R(turbo), R(invincible), R(invincibleImg)});
        }());
        add([] {
            using C = DailyChallengeManager;
            return Screen<C>("DailyChallengeManager", {R(TimerText), R(ProgressText)});
        }());
        add([] {
            using C = DailyChallengePopup;
            return Screen<C>("DailyChallengePopup", {R(rewardedAmountText), R(timeLabelText), R(timeLimitAmountText),
                                                     R(defaultInfoPanel), R(colorEventInfoPanel), R(acceptBtn),
                                                     R(canvasGroup)});
        }());
        add([] {
            using C = LevelProgressSkinUnlocker;
            // skinIcon and the rest are judged as the builder leaves them. No exception covers
            // this class, so each reference in the list must be set wherever the component is
            // found.
            return Screen<C>("LevelProgressSkinUnlocker", {R(canvasGroup), R(skinIcon), R(skinShadow), R(rvIcons),
                                                           R(speedUpButton), R(speedUpAmountText), R(skinOfferButton),
                                                           R(discountAmountText), R(salePriceText), R(originPriceText),
                                                           R(progressText), R(skinNameText), R(winScreen), R(unlockPopup)});
        }());
        add([] {
            using C = LiveEventGameOverPanel;
            return Screen<C>("LiveEventGameOverPanel", {R(canvasGroup), R(bgImage), R(winBg), R(loseBg), R(bannerText),
                                                        R(liveEventProgressSlider), R(liveEventProgressText), R(collectKeyText),
                                                        R(currentTaskImage), R(winSprites), R(loseSprites),
                                                        R(liveEventCongratBtn), R(liveEventReviveBtn),
                                                        R(liveEventNoThanksBtn)});
        }());
        add([] {
            using C = LiveEventSkinUnlockViewController;
            // previewModel is excused by MayBeUnset, since it is made at the reveal. The parent it
            // goes under and the animator have to be there from the start.
            return Screen<C>("LiveEventSkinUnlockViewController", {R(previewModel), R(previewParent), R(cageAnimator)});
        }());
        add([] {
            using C = LiveEventAutoClaimRewardPanel;
            return Screen<C>("LiveEventAutoClaimRewardPanel", {R(panelButton), R(exitButton), R(equipButton), R(noThanksButton),
                                                               R(mask)});
        }());
        add([] {
            using C = LiveEventManager;
            // Two of the three are made at the event's set-up and excused, so gameMenu is what the
            // builder itself must supply.
            return Screen<C>("LiveEventManager", {R(gameMenu), R(liveEventSkinUnlockView_script), R(autoClaimRewardPanel)});
        }());
        add([] {
            using C = LiveEventTaskSlot;
            return Screen<C>("LiveEventTaskSlot", {R(skinImage), R(lockIcon), R(nameSpaceObj), R(nameSpaceImage), R(skinName),
                                                   R(unlockedIcon)});
        }());
        add([] {
            using C = LiveEventPanel;
            // liveEventTaskSlots is a list that no exception covers, so the builder must make the
            // slots along with the panel. The slots are then checked as LiveEventTaskSlot.
            return Screen<C>("LiveEventPanel", {R(timeLeftText), R(canvasGroup), R(playBtn), R(okayBtn), R(okayBtnText),
                                                R(freeGameDisplay), R(nofreeGameDisplay), R(rvPlayBtn), R(liveEventTaskSlots),
                                                R(progressSlider), R(progressText), R(descriptionText), R(debugPanel),
                                                R(namespaceSprite)});
        }());
        add([] {
            using C = LiveEventPopup;
            return Screen<C>("LiveEventPopup", {R(dateText), R(descriptionText), R(buttonText), R(cahracterImage),
                                                R(canvasGroup), R(preEventSprite), R(ongoingEventSprite)});
        }());
        add([] {
            using C = LiveEventBanner;
            // The banner is missing from the game scene until the event's set-up, so this entry is
            // tested on the template that the banner's own builder makes.
            return Screen<C>("LiveEventBanner", {R(canvasGroup), R(skinImages), R(lockImages), R(bannerButton), R(infoButton),
                                                 R(playButton), R(playButtonwithRV)});
        }());
        add([] {
            using C = QuestElement;
            return Screen<C>("QuestElement", {R(typeIcon), R(progressBar), R(rewardIcon), R(questContent), R(progressText),
                                              R(rewardAmountText)});
        }());
        add([] {
            using C = MissionPanel;
            // dailyQuestElements is excused, as the panel makes it from elementPrefab.
            // elementPrefab itself is not, and GameScene follows it to reach a QuestElement.
            return Screen<C>("MissionPanel", {R(finishIcon), R(elementPrefab), R(missionContentTrans), R(claimBtn),
                                              R(claimRedDot), R(dailyQuestElements)});
        }());
        add([] {
            using C = SkinStoreElement;
            return Screen<C>("SkinStoreElement", {R(previewIcon), R(padLockIcon), R(unlockFrame), R(ProgressingFrame),
                                                  R(Select), R(usedIcon)});
        }());
        add([] {
            using C = SkinStore;
            // Names the references of the first-generation store. Those it has in common with
            // SkinStore_new are in the SkinStoreBase entry.
            return Screen<C>("SkinStore", {R(padLockIcon), R(priceObject), R(unlockButton), R(requirementDescription),
                                           R(unlockAmountText)});
        }());
        add([] {
            using C = SkinStoreBase;
            // Both generations of the store are checked against this list, because GameScene's
            // store panel is read as a SkinStoreBase in either. The last three references belong
            // to the grid the store fills itself and are excused.
            return Screen<C>("SkinStoreBase", {R(skinElementContainer), R(skinElement), R(scrollContent), R(progressBar),
                                               R(progressObject), R(rvButton), R(buyButton), R(useButton), R(unlockPopup),
                                               R(previewName), R(progressText), R(priceText), R(currentCurrencyText),
                                               R(skinElements), R(containerList), R(bottomContainer)});
        }());
        add([] {
            using C = SkinStoreElement_new;
            return Screen<C>("SkinStoreElement_new", {R(previewIcon), R(baseObj), R(select), R(lockedObj), R(selectLockedObj),
                                                      R(lockedIcon), R(useObj)});
        }());
        add([] {
            using C = SkinStore_new;
            return Screen<C>("SkinStore_new", {R(equippedObj), R(lockedObj), R(skinIcon), R(adRequirementDescription),
                                               R(progressRequirementDescription), R(watchAdButtonText)});
        }());
        add([] {
            using C = AppUpdatePopup;
            return Screen<C>("AppUpdatePopup", {R(canvasGroup)});
        }());
        add([] {
            using C = CloudSaveSelectFilePopup;
            return Screen<C>("CloudSaveSelectFilePopup", {R(deviceTimeText), R(cloudTimeText), R(deviceSkinText),
                                                          R(cloudSkinText), R(deviceButton), R(cloudButton), R(closeButton)});
        }());
        add([] {
            using C = DebugController;
            // The game scene holds this panel as a template, GameMenu's debugPanelTemplate, which
            // GameScene adds to the roots.
            return Screen<C>("DebugController", {R(languagePanel), R(udidText), R(levelInputField), R(currencyInputField),
                                                 R(skinInputField)});
        }());
        add([] {
            using C = Diamond;
            return Screen<C>("Diamond", {R(currencyAmountText)});
        }());
        add([] {
            using C = GameMenu;
            // The longest list of exceptions belongs to this class: the banner and the debug
            // object come later, the older event button with its two pictures is not part of this
            // layout, and firstLaunchHideInGameUIs is left empty. Everything else has to be set by
            // the builder.
            return Screen<C>("GameMenu", {R(menuCanvasGroup), R(tapToPlayObject), R(menuObject), R(skinImage),
                                          R(androidBackButton), R(gameTitleObject), R(dailyChallengeButton),
                                          R(dailyChallengeNotificationObj), R(upperBtnSet), R(mainBtnTrans), R(mainBtnimage),
                                          R(whiteSprite), R(blueSprite), R(menuRedDot), R(achievementRedDot), R(boosterShop),
                                          R(boosterIconController), R(levelProgress), R(currentLevelText), R(nextLevelText),
                                          R(levelProgressImage), R(scoreObject), R(diamond), R(debugButton),
                                          R(debugPanelTemplate), R(TimerCanvas), R(timer), R(liveEventInGameUIPanel),
                                          R(liveEventProgressText), R(liveEventProgressBar), R(liveEventTaskImage),
                                          R(LeSimpleButton), R(liveEventBanner), R(liveEventButton), R(liveEventBgImage),
                                          R(liveEventCharacterImage), R(levelSelectPanel), R(currLevelText), R(levelTextShadow),
                                          R(crosspromo), R(firstLaunchHideMenuUIs), R(firstLaunchHideInGameUIs),
                                          R(debugObject)});
        }());
        add([] {
            using C = GameOverScreen;
            return Screen<C>("GameOverScreen", {R(canvasGroup), R(animator), R(androidBackButton), R(gameOverZone),
                                                R(gameOverZoneCanvasGroup), R(defaultObject), R(defaultCanvasGroup),
                                                R(scoreDisplayObject), R(scoreText), R(bestScoreObject), R(bestScoreText),
                                                R(crownObject), R(touchToRestartTextObject), R(reviveObject),
                                                R(reviveCanvasGroup), R(timerText), R(reviveButton), R(tapToContinueButton),
                                                R(noThanksButton)});
        }());
        add([] {
            using C = HintPanel;
            return Screen<C>("HintPanel", {R(contentText)});
        }());
        add([] {
            using C = LevelSelectButton;
            // Checked on the button template of the level-select panel, since the buttons of a
            // page do not exist until the page is shown.
            return Screen<C>("LevelSelectButton", {R(bgImg), R(LockIcon), R(numText), R(button)});
        }());
        add([] {
            using C = LevelSelectPanel;
            // levelBtns may be empty, but levelBtnTemplate may not: the buttons are copied from
            // it, and GameScene takes it as a root.
            return Screen<C>("LevelSelectPanel", {R(contentParent), R(levelBtnTemplate), R(previousPageBtn), R(nextPageBtn),
                                                  R(levelInfoPanel), R(levelText), R(stackNum), R(averageTime), R(bestTime),
                                                  R(timeDisplayText), R(leaderboardCanvas), R(noInternatHint), R(loadingObj),
                                                  R(levelBtns)});
        }());
        add([] {
            using C = RefundPopup;
            return Screen<C>("RefundPopup", {R(canvasGroup), R(amountText)});
        }());
        add([] {
            using C = RewardMultiplier;
            // The last two are an either-or pair. NeededWhen asks for one win screen when the
            // other is not set, so a multiplier tied to a single screen passes.
            return Screen<C>("RewardMultiplier", {R(multiplier), R(multipliers), R(innerBarRect), R(arrowRect), R(stopBtn),
                                                  R(skipMultiplierGroup), R(defaultGemAmountText), R(AdHint), R(rvIcons),
                                                  R(gemAmountText), R(winScreen_bestTime), R(winScreen_skinUnlocker)});
        }());
        add([] {
            using C = RvButtonUI;
            return Screen<C>("RvButtonUI", {R(targetButton)});
        }());
        add([] {
            using C = SettingToggleGroupControl;
            return Screen<C>("SettingToggleGroupControl", {R(toggleIcon), R(toggleBtnImage), R(nameText), R(onSprite),
                                                           R(offSprite)});
        }());
        add([] {
            using C = DeleteDataPanel;
            return Screen<C>("DeleteDataPanel", {R(enableBtn), R(disableBtn), R(timerText)});
        }());
        add([] {
            using C = LanguageCell;
            return Screen<C>("LanguageCell", {R(bg), R(selectedIcon), R(languageText)});
        }());
        add([] {
            using C = LanguagePanel;
            // A list that must hold at least one cell, with each entry set. GameScene loads a
            // small table of languages before the boot so that the panel has cells to make.
            return Screen<C>("LanguagePanel", {R(languageCells)});
        }());
        add([] {
            using C = SettingsPanel;
            return Screen<C>("SettingsPanel", {R(canvasGroup), R(soundStateToggle), R(musicStateToggle),
                                               R(vibrationStateToggle), R(lsCloudSaveStateToggle), R(simplifyUiToggle),
                                               R(lsCloudSaveVisibleObj), R(moreGamesObj), R(versionCode), R(ResetDataPanel),
                                               R(languagePanel)});
        }());
        add([] {
            using C = SharePanel;
            return Screen<C>("SharePanel", {R(playerNameText), R(shareTypeText), R(valueText), R(skinImg)});
        }());
        add([] {
            using C = ToastMessagePanel;
            return Screen<C>("ToastMessagePanel", {R(canvasGroup), R(contentText)});
        }());
        add([] {
            using C = TransitionControl;
            return Screen<C>("TransitionControl", {R(animator), R(canvasGroup)});
        }());
        add([] {
            using C = UIController;
            // The hub leads to most other screens. Its templates must be set here, because
            // GameScene follows them to reach popups that are not in the scene yet, while
            // liveEventPanel, liveEventGameOverPanel and hintPanel are excused as made later.
            return Screen<C>("UIController", {R(dynamicMatchScaler), R(warningText), R(warningTextParent), R(scoreText),
                                              R(popupTransparentLayer), R(ledearBoardPanel), R(skinStorePanel), R(settingPanel),
                                              R(dailyChallengePanel), R(EditProfilePopup), R(AchievementPanel),
                                              R(liveEventPanel), R(liveEventGameOverPanel), R(gameMenu), R(gameOverScreen),
                                              R(warningPanel), R(sharePanel), R(transitionControl), R(toastMessagePanel),
                                              R(winScreen_skinUnlocker), R(winScreen_bestTime), R(hintPanelTemplate),
                                              R(rateMePopupTemplate), R(thankYouPopupTemplate), R(forceChangeNamePopupTemplate),
                                              R(refundPopupTemplate), R(hintPanel)});
        }());
        add([] {
            using C = UnlockPopup;
            return Screen<C>("UnlockPopup", {R(unlockPopup), R(unlockPopupNameText)});
        }());
        add([] {
            using C = WarningPanel;
            return Screen<C>("WarningPanel", {R(contentText), R(titleText), R(yesText), R(noText), R(okButton), R(yesButton),
                                              R(noButton)});
        }());
        add([] {
            using C = WinScreen_bestTime;
            // The three names ending in RectTransform are taken from other listed objects when the
            // screen wakes. They are excused, but the objects they come from are not, so a missing
            // source is still reported.
            return Screen<C>("WinScreen_bestTime", {R(canvasGroup), R(endScreenContentCanvasGroup), R(levelProgressBanner),
                                                    R(dailyChallengeProgressBanner), R(dailyChallengeProgressBannerCanvasGroup),
                                                    R(dailyChallengeRewardGroup), R(dailyChallengeProgressText),
                                                    R(dailyChallengeProgressShadowText), R(dailyChallengeRewardAmountText),
                                                    R(rvIcons), R(doubleBtn), R(CurrencyRewardCanvas),
                                                    R(currencyRewardCanvasGroup), R(levelRewardAmountText),
                                                    R(collectAmountText), R(currencyObject), R(currencyText),
                                                    R(normalTouchText), R(rewardTouchText), R(completeTimeCanvas),
                                                    R(completeTimeCanvasGroup), R(bestTimeGroup), R(completeTimeGroup),
                                                    R(rewardMultiplier), R(bestTimeText), R(completionTimeText), R(shareButton),
                                                    R(crownObj), R(dailyChallengeProgressBannerRectTransform),
                                                    R(completeTimeCanvasRectTransform), R(currencyRewardCanvasRectTransform)});
        }());
        add([] {
            using C = WinScreen_skinUnlocker;
            // Made by the second generation alone. A scene of the first has no such screen, and
            // there the hub's reference to it is excused for that one builder.
            return Screen<C>("WinScreen_skinUnlocker", {R(canvasGroup), R(levelProgressBanner), R(levelText),
                                                        R(levelTextShadow), R(dailyChallengeProgressBanner),
                                                        R(dailyChallengeProgressText), R(dailyChallengeProgressShadowText),
                                                        R(dailyChallengeGemAmountText), R(doubleBtn), R(rvIcons),
                                                        R(normalTouchText), R(rewardTouchText), R(rewardMultiplier),
                                                        R(skinUnlocker), R(gemAmountText), R(GetGemButton), R(GetGemText)});
        }());
        add([] {
            using C = CrosspromoVideoPanel;
            return Screen<C>("CrosspromoVideoPanel", {R(videoPlayer), R(GameTitleText), R(canvasGroup)});
        }());
        add([] {
            using C = LeaderboardCell;
            // editButton is asked for on a row whose enableEditButton is true. The last three
            // belong to community-event boards and are excused on all rows.
            return Screen<C>("LeaderboardCell", {R(playerRank), R(playerIcon), R(rankIcon), R(playerName), R(playerScore),
                                                 R(bg), R(editButton), R(rankSprite), R(otherBG), R(myBG), R(myBottomBG),
                                                 R(stacksText), R(communityEventRankBGs), R(communityEventSelfRankBGs)});
        }());
        add([] {
            using C = LeaderboardPopup;
            return Screen<C>("LeaderboardPopup", {R(pageScrollView), R(todayScrollView), R(weekScrollView),
                                                  R(allTimeScrollView), R(todayMyCell), R(weekMyCell), R(allTimeMyCell),
                                                  R(tabBar), R(tabBarStart), R(tabBarEnd), R(loading), R(todayText),
                                                  R(weekText), R(allTimeText)});
        }());
        add([] {
            using C = EditProfilePopup;
            // selectSprite is the one excused reference here, and the input field, its texts and
            // the warning for an illegal name must be set.
            return Screen<C>("EditProfilePopup", {R(playerInputField), R(playerInputText), R(placeHolder), R(illegalNameGobj),
                                                  R(selectSprite)});
        }());
        add([] {
            using C = ForceChangeNamePopup;
            return Screen<C>("ForceChangeNamePopup", {R(playerInputField), R(playerInputText), R(illegalNameGobj)});
        }());
        add([] {
            using C = ComboTimer;
            return Screen<C>("ComboTimer", {R(comboUiObject), R(fill), R(warningObject)});
        }());
        return all;
    }();
    return classes;
}
#undef R

// References the Parts leave unset when a builder is done: made later, or left to a layout this
// game does not have.
const std::map<std::string, std::map<std::string, std::string>>& MayBeUnset() {
    // Maps a class to its fields and each field to the reason it may be empty. Check looks up the
    // names and ignores the reasons, which are for the reader. An entry allows a reference to be
    // empty but does not demand it, so a builder that sets it anyway still passes.
    static const std::map<std::string, std::map<std::string, std::string>> unset = {
        {"UIController",
         {{"liveEventPanel", "made from the event's template when first opened"},
          {"liveEventGameOverPanel", "made from the event's template at the end of the first event game"},
          {"hintPanel", "made from its template at the first hint"}}},
        {"GameMenu",
         {{"liveEventBanner", "made from the event's template at the event's set-up"},
          {"debugObject", "made from its template at the first click"},
          {"liveEventButton", "the older event button, which this menu's layout (the simple entrance and the banner) does without"},
          {"liveEventBgImage", "the older event button's"},
          {"liveEventCharacterImage", "the older event button's"},
          {"firstLaunchHideInGameUIs", "nothing of the HUD waits for the second level"}}},
        {"LiveEventManager",
         {{"liveEventSkinUnlockView_script", "made from the cage view's template at the event's set-up"},
          {"autoClaimRewardPanel", "made from the event's template at the event's set-up"}}},
        {"LiveEventSkinUnlockViewController", {{"previewModel", "the won skin's model, made at the reveal"}}},
        // Lists the screens fill from their templates when they show.
        {"MissionPanel", {{"dailyQuestElements", "made from elementPrefab for the day's missions"}}},
        {"LevelSelectPanel", {{"levelBtns", "made from levelBtnTemplate for the page shown"}}},
        {"SkinStoreBase",
         {{"skinElements", "made from skinElement for the catalogue's skins"},
          {"containerList", "the grid's rows, made with the cells"},
          {"bottomContainer", "the grid's last row, made with the cells"}}},
        // Taken by the screen from its own objects when it wakes.
        {"WinScreen_bestTime",
         {{"dailyChallengeProgressBannerRectTransform", "dailyChallengeProgressBanner's, taken when it wakes"},
          {"completeTimeCanvasRectTransform", "completeTimeCanvas's, taken when it wakes"},
          {"currencyRewardCanvasRectTransform", "CurrencyRewardCanvas's, taken when it wakes"}}},
        {"LeaderboardCell",
         {{"stacksText", "the rows of community-event boards, which this game has not"},
          {"communityEventRankBGs", "the rows of community-event boards"},
          {"communityEventSelfRankBGs", "the rows of community-event boards"}}},
        {"EditProfilePopup", {{"selectSprite", "the picture chosen; nothing chooses one"}}},
    };
    return unset;
}

// References a component needs only in some cases, by class and name: whether it needs it.
using Need = std::function<bool(const Component&, const std::function<bool(const std::string&)>& isSet)>;
// A rule returns true when the component needs the reference. It can read the component itself, or
// ask through isSet about another reference of the same component by name.
const std::map<std::string, std::map<std::string, Need>>& NeededWhen() {
    // For the multiplier, with one win screen set the other is not needed. With neither set, each
    // rule finds the other missing, so both are reported.
    static const std::map<std::string, std::map<std::string, Need>> needs = {
        // A multiplier belongs to one of the two win screens.
        {"RewardMultiplier",
         {{"winScreen_bestTime", [](const Component&, const auto& isSet) { return !isSet("winScreen_skinUnlocker"); }},
          {"winScreen_skinUnlocker", [](const Component&, const auto& isSet) { return !isSet("winScreen_bestTime"); }}}},
        // Only the player's own row, pinned under the list, can be edited.
        {"LeaderboardCell",
         {{"editButton", [](const Component& c, const auto&) { return static_cast<const LeaderboardCell&>(c).enableEditButton; }}}},
    };
    return needs;
}

// Climbs from the object to its root and puts each parent's name in front, giving a path such as
// root/panel/button. Same-named siblings get the same path.
std::string PathOf(const SceneObject& object) {
    std::string path = object.name();
    for (const SceneObject* o = object.parent(); o; o = o->parent()) path = o->name() + "/" + path;
    return path;
}

// The references left unset below the roots, as "class field (at path)", and the classes found.
struct Walk {
    // One entry for each empty reference of each component, so five rows lacking the same field
    // give five entries, told apart by their paths where the names differ.
    std::vector<std::string> unset;
    // The classes met at least once, however many components of them there are.
    std::set<std::string> found;
};
// `alsoAllowed` holds exceptions for a single builder, written "Class.field", on top of those in
// MayBeUnset that hold for all builders.
Walk Check(const std::vector<SceneObject*>& roots, const std::set<std::string>& alsoAllowed = {}) {
    Walk walk;
    for (SceneObject* root : roots) {
        // GameScene pushes a template without looking whether it is set, so a null can be among
        // the roots. Nothing is lost by skipping it, as the empty template reference is reported
        // on the hub or menu that declares it.
        if (!root) continue;
        for (const ScreenClass& screen : ScreenClasses()) {
            const auto allowed = MayBeUnset().find(screen.name);
            const auto needs = NeededWhen().find(screen.name);
            for (Component* component : screen.below(*root)) {
                // Noted before the references are looked at, so a screen with nothing wired still
                // counts as made and its failures are about its references.
                walk.found.insert(screen.name);
                // Lets a rule ask about a neighbouring reference by name. A name the class does
                // not list reads as unset, so a misspelt one in a rule for the win screens would
                // make the other screen always needed.
                auto isSet = [&](const std::string& name) {
                    for (const Reference& reference : screen.references)
                        if (reference.name == name) return reference.isSet(*component);
                    return false;
                };
                for (const Reference& reference : screen.references) {
                    if (reference.isSet(*component)) continue;
                    // The count comes first because at() throws for a name that has no rule. When
                    // the rule says the reference is needed after all, the two lists of exceptions
                    // below still get their say.
                    if (needs != NeededWhen().end() && needs->second.count(reference.name) &&
                        !needs->second.at(reference.name)(*component, isSet))
                        continue;
                    if (allowed != MayBeUnset().end() && allowed->second.count(reference.name)) continue;
                    if (alsoAllowed.count(screen.name + "." + reference.name)) continue;
                    // The form is "WarningPanel.okButton (at root/child)", which leads from the
                    // failure to the class, the field and the object to mend.
                    walk.unset.push_back(screen.name + "." + reference.name + " (at " + PathOf(component->sceneObject()) + ")");
                }
            }
        }
    }
    return walk;
}

// One builder and what it makes: the screen classes it must have made and the references its
// own kind of screen leaves unset on purpose.
struct Builder {
    // Selects the branch in Build and also becomes the test's name, so it may hold letters, digits
    // and underscores and must not repeat.
    std::string name;
    // Classes that must turn up. Others found besides these are checked too and raise no complaint
    // for being there.
    std::vector<std::string> makes;
    // Entries of the form "Class.field", passed on to Check as its extra exceptions.
    std::set<std::string> leavesUnset;
};

// The live-event screens' builders and the screens each makes.
const std::pair<const char*, std::vector<std::string>> kEventScreens[] = {
    {LiveEventScreenLayouts::PANEL, {"LiveEventPanel", "LiveEventTaskSlot", "RvButtonUI"}},
    {LiveEventScreenLayouts::POP_UP, {"LiveEventPopup"}},
    {LiveEventScreenLayouts::BANNER, {"LiveEventBanner", "RvButtonUI"}},
    {LiveEventScreenLayouts::GAME_OVER, {"LiveEventGameOverPanel", "RvButtonUI"}},
    {LiveEventScreenLayouts::CLAIM_REWARD, {"LiveEventAutoClaimRewardPanel"}},
    {LiveEventScreenLayouts::SKIN_UNLOCK_VIEW, {"LiveEventSkinUnlockViewController"}},
};

const std::vector<Builder>& Builders() {
    static const std::vector<Builder> builders = [] {
        // The classes both generations of the game scene make, some of them reached through
        // templates that GameScene adds to the roots.
        const std::vector<std::string> gameScreens{
            "UIController", "GameMenu", "GameOverScreen", "WarningPanel", "ToastMessagePanel", "SharePanel", "TransitionControl",
            "SettingsPanel", "LanguagePanel", "LanguageCell", "DeleteDataPanel", "SettingToggleGroupControl", "LevelSelectPanel",
            "LevelSelectButton", "LeaderboardPopup", "LeaderboardCell", "EditProfilePopup", "MissionPanel", "QuestElement",
            "BoosterShop", "BoosterIconController", "DailyChallengePopup", "DailyChallengeManager", "LiveEventManager",
            "UnlockPopup", "HintPanel", "RefundPopup", "ForceChangeNamePopup", "DebugController", "ComboTimer",
            "CrosspromoVideoPanel", "RewardMultiplier", "RvButtonUI", "Diamond", "SkinStoreBase"};
        // Takes the list by value, so each generation gets its own extended copy and gameScreens
        // stays as it is for the next.
        auto with = [](std::vector<std::string> list, std::initializer_list<const char*> more) {
            list.insert(list.end(), more.begin(), more.end());
            return list;
        };
        // The generations differ in their store classes and win screens. The first has to leave
        // the hub's winScreen_skinUnlocker empty and is excused for it by name; the second has
        // both screens and gets no exception.
        std::vector<Builder> all{
            // A scene of the first generation holds the best-time win screen alone.
            {"GameFirstGeneration", with(gameScreens, {"SkinStore", "SkinStoreElement", "WinScreen_bestTime"}),
             {"UIController.winScreen_skinUnlocker"}},
            {"GameSecondGeneration",
             with(gameScreens, {"SkinStore_new", "SkinStoreElement_new", "WinScreen_bestTime", "WinScreen_skinUnlocker",
                                "LevelProgressSkinUnlocker"}),
             {}},
            {"StartUp", {"CloudSaveSelectFilePopup", "AppUpdatePopup"}, {}},
        };
        // Each event screen becomes a builder of its own under its template name. None has private
        // exceptions, so what it leaves empty must be covered by MayBeUnset or NeededWhen.
        for (const auto& [builder, screens] : kEventScreens) all.push_back({builder, screens, {}});
        return all;
    }();
    return builders;
}

struct ScreenReferencesTest : screens_testing::ScreensFixture, ::testing::WithParamInterface<Builder> {
    // The game scene of one generation, as "Game" and "Game_newUI" build it, and the templates its
    // screens copy from.
    std::vector<SceneObject*> GameScene(ScreensGeneration generation) {
        // The language list has a cell for each language of the table.
        Larkspan::LocalizationHelper::UpdateCsv("Key,English,Deutsch\nLEVEL_COMPLETE_LEVEL,LEVEL,LEVEL\n");
        // Both names get the same scene. The generation is captured by value because the registry
        // keeps the function and runs it later, when a scene of that name is loaded.
        for (const char* name : {"Tower", "Game"})
            engine::SceneRegistry::add(name, [generation] {
                SceneObject* audio = SceneObject::create("AudioController");
                // The component is added while its object is inactive, so that audioSettings is
                // set before the controller becomes active.
                audio->setActive(false);
                audio->addComponent<Orchard::AudioController>()->audioSettings = Orchard::AudioSettings::Shared();
                audio->setActive(true);
                TowerScene::Build(generation);
            });
        // Boots after the scenes are registered, since the boot is what runs the builder above.
        BootPlain();
        Frames(1);
        std::vector<SceneObject*> roots = engine::SceneManager::activeScene().rootObjects();
        UIController& hub = Hub();
        // These popups are made when first needed, so the scene's own roots do not lead to them.
        // Their templates are added as further roots, and this is how HintPanel, RefundPopup,
        // ForceChangeNamePopup and DebugController come to be found.
        for (const auto* t : {&hub.hintPanelTemplate, &hub.rateMePopupTemplate, &hub.thankYouPopupTemplate,
                              &hub.forceChangeNamePopupTemplate, &hub.refundPopupTemplate, &Menu().debugPanelTemplate})
            roots.push_back(t->get());
        // The page's buttons do not exist yet, so their template stands in for them. The guards
        // keep a missing panel from crashing the walk; it then shows up as an unset reference and
        // a class not found.
        if (auto* levels = Menu().levelSelectPanel ? Menu().levelSelectPanel->getComponent<LevelSelectPanel>() : nullptr)
            roots.push_back(levels->levelBtnTemplate.get());
        // One line serves both generations: the element is a SkinStoreElement in the first and a
        // SkinStoreElement_new in the second.
        if (auto* store = hub.skinStorePanel ? hub.skinStorePanel->getComponent<SkinStoreBase>() : nullptr)
            roots.push_back(store->skinElement.get());
        // Leads to QuestElement, whose rows the panel copies from this prefab.
        if (auto* missions = hub.AchievementPanel ? hub.AchievementPanel->getComponent<MissionPanel>() : nullptr)
            roots.push_back(missions->elementPrefab.get());
        return roots;
    }
    // The start-up scene's popups: the saved-games conflict and the update offers.
    std::vector<SceneObject*> StartUp() {
        // The levels and their database are put in place before the boot, as are the scenes
        // registered below, because the boot goes straight into the start-up scene.
        AddLevels(3, tower_testing::Repeat(6));
        TowerContent::Instance().UseLevelDatabase(database);
        Orchard::GameScenes::Register();
        game.app.boot(Orchard::GameScenes::BOOTSTRAP);
        // Waits until both holders of popups exist. It is an EXPECT because a function that
        // returns a value cannot use ASSERT; on a timeout the test goes on with the roots it has.
        EXPECT_TRUE(RunUntil([] { return SceneLoader::instance() && SceneObject::findObjectOfType<LsFeatures>(true); }, 60));
        std::vector<SceneObject*> roots;
        // If either holder is missing its root is left out, and the test then reports that the
        // popup was not made.
        if (SceneLoader* loader = SceneLoader::instance()) roots.push_back(loader->cloudSavePopupTemplate.get());
        if (LsFeatures* features = SceneObject::findObjectOfType<LsFeatures>(true)) roots.push_back(&features->sceneObject());
        return roots;
    }
    // Needs no booted game: the layouts are registered, an empty template is created and the
    // builder registered under that name fills it. The name must be a registered one, because the
    // result of find is used without a check.
    static SceneObject* EventTemplate(const std::string& builder) {
        LiveEventScreenLayouts::Register();
        SceneObject* root = SceneObject::createTemplate(builder);
        (*engine::TemplateRegistry::find(builder))(*root);
        return root;
    }
    // Any name other than the first three is taken for an event template, so a new builder of
    // another kind needs a branch of its own here.
    std::vector<SceneObject*> Build(const std::string& builder) {
        if (builder == "GameFirstGeneration") return GameScene(ScreensGeneration::First);
        if (builder == "GameSecondGeneration") return GameScene(ScreensGeneration::Second);
        if (builder == "StartUp") return StartUp();
        return {EventTemplate(builder)};
    }
};

TEST_P(ScreenReferencesTest, TheBuilderSetsEveryReferenceItsScreensDeclare) {
    const Builder& builder = GetParam();
    const Walk walk = Check(Build(builder.name), builder.leavesUnset);
    // One failure for each empty reference, so a single run lists them all instead of stopping at
    // the first.
    for (const std::string& unset : walk.unset) ADD_FAILURE() << "unset: " << unset;
    // Without this a builder that made nothing would pass, as there would be no component with an
    // empty reference.
    for (const std::string& screen : builder.makes) EXPECT_TRUE(walk.found.count(screen)) << "no " << screen << " made";
}

INSTANTIATE_TEST_SUITE_P(Builders, ScreenReferencesTest, ::testing::ValuesIn(Builders()),
                         [](const ::testing::TestParamInfo<Builder>& info) { return info.param.name; });

// Each class of the table is a screen some builder makes, so none goes unchecked.
TEST(ScreenReferencesTableTest, EveryScreenClassIsMadeBySomeBuilder) {
    // All the classes that some builder promises. The opposite slip, a promised class that the
    // table lacks, fails in the test above, because Check can find only classes of the table.
    std::set<std::string> made;
    for (const Builder& builder : Builders()) made.insert(builder.makes.begin(), builder.makes.end());
    for (const ScreenClass& screen : ScreenClasses()) EXPECT_TRUE(made.count(screen.name)) << screen.name << " made by no builder";
}

// The check itself: a component nobody wired has every one of its references unset.
TEST(ScreenReferencesTableTest, AComponentNobodyWiredReadsAsUnsetInEveryReference) {
    engine::testing::TestApp app;
    SceneObject* object = SceneObject::create("Unwired");
    // Kept inactive so that the components added below do not wake. Some screens take references
    // from their own objects on waking, and the test wants them as they are before anyone sets
    // them.
    object->setActive(false);
    for (const ScreenClass& screen : ScreenClasses()) {
        // Adds the class's name to the failures below, since field names such as canvasGroup occur
        // in many classes.
        SCOPED_TRACE(screen.name);
        Component* component = screen.add(*object);
        // A base of screens is checked on the screens made of it.
        if (!component) continue;
        // Guards against a test of a reference that says "set" whatever it is given, which would
        // let a forgotten reference through in all the builders' tests.
        for (const Reference& reference : screen.references) EXPECT_FALSE(reference.isSet(*component)) << reference.name;
    }
}

}  // namespace
