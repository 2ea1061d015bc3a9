/*
 * Drives the skin widget shown after a won level. OnLevelClear picks one of two modes: with a
 * level-locked skin left it saves the new progress, unlocks at the target and animates the bar;
 * otherwise it draws a locked gem skin and a discount. skinKey, skinInfo and salePrice carry that
 * choice over to the button handlers and to the routine, so they must be set before those run.
 * Progress is written to the save before the animation starts, which lets the animation be skipped
 * without losing a step.
 */
#include "game/meta/LevelProgressSkinUnlocker.h"

#include "ads/manager/AdsManager.h"
#include "engine/core/SceneObject.h"
#include "engine/http/WebRequest.h"
#include "engine/log/Log.h"
#include "engine/loop/Time.h"
#include "engine/random/Random.h"
#include "engine/text/Number.h"
#include "framework/core/EventCenter.h"
#include "framework/flight/FlightTableData.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/PlayerPrefsProperties.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/meta/ModelPreviewController.h"
#include "game/meta/ProgressionManager.h"
#include "game/screens/UnlockPopup.h"
#include "game/screens/WinScreenSkinUnlocker.h"
#include "game/widgets/ScreenParts.h"
#include "game/template/AudioController.h"
#include "game/tower/GameController.h"
#include "plugins/localization/LocalizationHelper.h"

#include <algorithm>
#include <cmath>
#include <string>

using Larkspan::EventCenter;
using Larkspan::LocalizationHelper;

namespace {

using ScreenParts::SetShownOf;

// Single precision, nearest whole number, halves to the even neighbour.
int RoundHalfEven(float value) { return static_cast<int>(std::nearbyint(value)); }

std::string Percent(float fraction) { return engine::formatNumber(fraction * 100.0f, "0") + "%"; }

// The offer's rarities with their chances in percent; Common skins are never offered.
struct RarityChance {
    SkinRarity rarity;
    int chance;
};
constexpr RarityChance kRarities[] = {{SkinRarity::Rare, 60}, {SkinRarity::Epic, 30}, {SkinRarity::Legendary, 10}};

// A locked gem skin of the rarity exists (as the skin manager's draw reads the table).
bool HasOffer(const ProgressionManager& skins, SkinRarity rarity) {
    if (!skins.customizationTable) return false;
    for (const Larkspan::FlightRowData& row : *skins.customizationTable) {
        // Rows with another requirement type are not sold for gems, so they cannot make a rarity
        // count as open.
        if (row.GetValue<std::string>("RequirementType", "") != "Price") continue;
        if (row.GetValue<int>("Rarity", 0) != static_cast<int>(rarity)) continue;
        // A row whose key is not a number has no skin id to check, so it is passed over.
        const engine::Parsed<std::int32_t> id = engine::parseInt32(row.Key());
        if (id && !skins.CheckUnlockState(id.value)) return true;
    }
    return false;
}

}  // namespace

// The target is tested first, so the division never meets 0. Dividing as floats keeps the part: 2
// steps of 5 give 0.4, where whole numbers would give 0.
float LevelProgressSkinUnlocker::Fraction(int progress, int target) {
    if (target <= 0) return 1.0f;
    // A saved count past the target (a damaged save, a lowered target) still fills the bar once.
    return std::clamp(static_cast<float>(progress) / static_cast<float>(target), 0.0f, 1.0f);
}

void LevelProgressSkinUnlocker::onCreate() {
    if (engine::Button* b = speedUpButton.get()) b->onClick().connect(this, &LevelProgressSkinUnlocker::OnSpeedUpButtonClick);
    if (engine::Button* b = skinOfferButton.get())
        b->onClick().connect(this, &LevelProgressSkinUnlocker::OnDiscountPurchaseButtonClick);
    // Hidden through the canvas group, not by switching the object off, until OnLevelClear shows
    // it.
    SetVisible(false);
}

// Listening is tied to the enabled state: onDisable drops the registration, so the price colour
// follows the balance only while the widget is enabled.
void LevelProgressSkinUnlocker::onEnable() {
    EventCenter::RegisterEvent<CurrencyAmountChangeEvent>(this, &LevelProgressSkinUnlocker::OnBalanceChanged);
}

void LevelProgressSkinUnlocker::onDisable() { EventCenter::UnregisterAll(this); }

void LevelProgressSkinUnlocker::OnBalanceChanged(CurrencyAmountChangeEvent&) { CheckAffordable(); }

void LevelProgressSkinUnlocker::SetVisible(bool visible) {
    if (engine::CanvasGroup* group = canvasGroup.get()) {
        group->setAlpha(visible ? 1.0f : 0.0f);
        group->setInteractable(visible);
    }
}

void LevelProgressSkinUnlocker::OnLevelClear(int progressAddAmount) {
    // SkinOfferSet switches the whole object off when it has nothing to offer, so a later win has
    // to switch it on again.
    if (!sceneObject().activeSelf()) sceneObject().setActive(true);
    SetVisible(true);
    // Both buttons start hidden, so the branch taken below shows only its own and none is left
    // over from the previous win.
    SetShownOf(speedUpButton, false);
    SetShownOf(skinOfferButton, false);
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!skins) return;
    skinInfo = skins->GetNextLevelProgressionKey(skinKey);
    if (skinInfo)
        SkinProgressSet(progressAddAmount);
    else
        SkinOfferSet();
}

// Sets the icon fully filled, which is what an offer needs. In progress mode BarAnimation runs
// afterwards and replaces the fill with the real share. Without a manager both images get a null
// sprite.
void LevelProgressSkinUnlocker::SetSkinImage() {
    ProgressionManager* skins = ProgressionManager::Instance();
    std::shared_ptr<const engine::Sprite> icon = skins ? skins->GetSkinIcon(skinKey) : nullptr;
    if (engine::Image* image = skinIcon.get()) {
        image->setSprite(icon);
        image->setFillAmount(1);
    }
    if (engine::Image* image = skinShadow.get()) image->setSprite(icon);
}

void LevelProgressSkinUnlocker::SkinProgressSet(int n) {
    // Two separate conditions: offline the button stays hidden, while online without a loaded
    // rewarded video it shows but cannot be pressed.
    if (engine::Internet::isReachable()) SetShownOf(speedUpButton, true);
    AdsManager* ads = AdsManager::instance();
    if (engine::Button* b = speedUpButton.get()) b->setInteractable(ads && ads->IsRVAvailable());
    for (const auto& mark : rvIcons)
        if (engine::SceneObject* o = mark.get()) o->setActive(true);
    if (engine::Text* t = skinNameText.get()) t->setText(LocalizationHelper::GetText("NEW_SKIN"));
    SetSkinImage();
    // Has to come after the button is shown, because an unlock hides it again, and before the
    // count is read below, so the label starts from the saved progress after this win.
    ProgressLevelLockSkin(n);
    const int p = PlayerPrefsProperties::CurrentLevelLockSkinProgress();
    const int target = Target();
    // The label is the difference of two rounded percentages, so it matches the jump between whole
    // numbers. With 1 step of 3 done, 33.3 rounds to 33 and 66.7 to 67, which gives "+34%". A
    // target of 0 or less gives 100 twice, so "+0%".
    const int a = RoundHalfEven(target > 0 ? static_cast<float>(p) * 100.0f / static_cast<float>(target) : 100.0f);
    const int b = RoundHalfEven(target > 0 ? (static_cast<float>(p) + 1.0f) * 100.0f / static_cast<float>(target) : 100.0f);
    if (engine::Text* t = speedUpAmountText.get()) t->setText("+" + std::to_string(b - a) + "%");
}

// Shared by the level win and the rewarded video. originProgress and currentProgress stay behind
// as the two ends of the bar animation.
void LevelProgressSkinUnlocker::ProgressLevelLockSkin(int n) {
    originProgress = PlayerPrefsProperties::CurrentLevelLockSkinProgress();
    // Steps only ever add up from 0: a negative count is a damaged save and starts again.
    if (originProgress < 0) {
        engine::Log::error("saved level skin progress " + std::to_string(originProgress) + " is negative: 0 is taken");
        originProgress = 0;
    }
    PlayerPrefsProperties::SetCurrentLevelLockSkinProgress(GameCurrencyManager::SaturatedAdd(originProgress, n));
    currentProgress = PlayerPrefsProperties::CurrentLevelLockSkinProgress();
    // currentProgress keeps the reached count although the saved one goes back to 0 for the next
    // skin. With a target of 5 and a step from 4 to 5, the save holds 0 while the bar still runs
    // from 0.8 to 1.
    const bool unlocked = currentProgress >= Target();
    if (unlocked) {
        if (ProgressionManager* skins = ProgressionManager::Instance()) {
            skins->UpdateReadyState(skinKey);
            skins->UnlockSkin(skinKey);
        }
        PlayerPrefsProperties::SetCurrentLevelLockSkinProgress(0);
        SetShownOf(speedUpButton, false);
    }
    animCoro = startRoutine(BarAnimation(unlocked));
}

// Moves the fill in a straight line over animDuration seconds, then switches the preview model,
// waits briefly and shows the popup if the skin was unlocked. From 0.2 to 0.4 over 1 second, the
// bar stands at 0.3 after half a second. A duration of 0 or less skips the loop and with it the
// division.
engine::Routine LevelProgressSkinUnlocker::BarAnimation(bool unlocked) {
    const float from = Fraction(originProgress, Target());
    const float to = Fraction(currentProgress, Target());
    float t = 0;
    while (t < animDuration) {
        const float f = from + (to - from) * std::clamp(t / animDuration, 0.0f, 1.0f);
        if (engine::Image* image = skinIcon.get()) image->setFillAmount(f);
        if (engine::Text* text = progressText.get()) text->setText(Percent(f));
        t += engine::Time::deltaTime();
        co_await engine::nextFrame();
    }
    if (ModelPreviewController* preview = ModelPreviewController::instance()) preview->ChangeModel(skinKey);
    co_await engine::waitSeconds(0.3);
    if (unlocked)
        if (UnlockPopup* popup = unlockPopup.get()) popup->ShowUnlockPopup(skinKey, nullptr);
    // The last frame of the loop is drawn before t reaches the duration, so the bar stops a little
    // short; this sets the exact end value.
    SetProgressInfo();
    // An empty handle is what makes isPlayingAnim return false.
    animCoro = {};
}

void LevelProgressSkinUnlocker::SetProgressInfo() {
    const float f = Fraction(currentProgress, Target());
    if (engine::Image* image = skinIcon.get()) image->setFillAmount(f);
    if (engine::Text* text = progressText.get()) text->setText(Percent(f));
}

// Stopping the routine also drops its steps still to come, such as the popup. Progress and unlock
// are unaffected, since ProgressLevelLockSkin wrote them before starting it.
void LevelProgressSkinUnlocker::SkipAnim() {
    if (animCoro) animCoro.stop();
    animCoro = {};
    SetProgressInfo();
}

void LevelProgressSkinUnlocker::OnSpeedUpButtonClick() {
    GameController* game = GameController::instance;
    if (game && game->audioSettings)
        Orchard::AudioController::PlaySound(game->audioSettings->UIopenAudioClip, Orchard::AudioController::AudioType::Sound, 0.6f);
    AdsManager* ads = AdsManager::instance();
    // Leaves before the win screen is locked below; otherwise no video callback would come to
    // unlock it.
    if (!AdsManager::IsMediationInitialized() || !ads) return;
    if (WinScreen_skinUnlocker* screen = winScreen.get()) {
        // The screen is blocked while the video is handled. The last callback passed to ShowRV
        // undoes both settings, whether or not the reward was earned.
        screen->isProcessingAds = true;
        if (engine::CanvasGroup* group = screen->canvasGroup.get()) group->setInteractable(false);
    }
    // The callbacks run later, when the widget may be gone, so they hold a handle and check it
    // instead of capturing this.
    engine::Handle<LevelProgressSkinUnlocker> self(this);
    ads->ShowRV(
        RV_SOURCE,
        [self](bool watched) {
            LevelProgressSkinUnlocker* widget = self.get();
            if (!watched || !widget) return;
            widget->ProgressLevelLockSkin(1);
            // Hides the button even when the target is not reached, so a win gives one extra step;
            // SkinProgressSet shows it again on the next win.
            SetShownOf(widget->speedUpButton, false);
        },
        [self] {
            LevelProgressSkinUnlocker* widget = self.get();
            WinScreen_skinUnlocker* screen = widget ? widget->winScreen.get() : nullptr;
            if (!screen) return;
            screen->isProcessingAds = false;
            if (engine::CanvasGroup* group = screen->canvasGroup.get()) group->setInteractable(true);
        });
}

void LevelProgressSkinUnlocker::SkinOfferSet() {
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!skins || skins->IsAllGemPurchaseSkinUnlocked()) {
        sceneObject().setActive(false);
        return;
    }
    // Drawn among the rarities that still have a locked skin, with their chances kept in
    // proportion; with none left (only Common ones locked) there is nothing to offer.
    int total = 0;
    std::vector<RarityChance> open;
    for (const RarityChance& r : kRarities)
        if (HasOffer(*skins, r.rarity)) {
            open.push_back(r);
            total += r.chance;
        }
    if (open.empty()) {
        sceneObject().setActive(false);
        return;
    }
    // Walks the open rarities, taking each chance off the draw until it fits. With only Epic (30)
    // and Legendary (10) open, total is 40: a draw of 35 is not below 30, becomes 5, and 5 is
    // below 10, so Legendary is taken. Epic thus gets 75 percent of the draws instead of 30.
    int r = engine::Random::range(0, total);
    SkinRarity rarity = open.back().rarity;
    for (const RarityChance& c : open) {
        if (r < c.chance) {
            rarity = c.rarity;
            break;
        }
        r -= c.chance;
    }
    skinInfo = skins->GetRarityRandomProgressionKey(rarity, skinKey);
    if (!skinInfo) {
        sceneObject().setActive(false);
        return;
    }

    // The cuts at 30, 70 and 90 give about 30, 40, 20 and 10 chances in a hundred for 10, 25, 50
    // and 75 percent off. A draw of 72 means half price.
    const int d = engine::Random::range(0, 100);
    discountAmount = d < 30 ? 0.1f : d < 70 ? 0.25f : d < 90 ? 0.5f : 0.75f;
    SetSkinImage();
    SetShownOf(progressText, false);
    const ProgressionSetting* setting = skins->GetProgressionSetting(skinKey);
    if (engine::Text* t = skinNameText.get()) t->setText(setting ? LocalizationHelper::GetText(setting->NameKey) : std::string());
    SetShownOf(skinOfferButton, true);
    for (const auto& mark : rvIcons)
        if (engine::SceneObject* o = mark.get()) o->setActive(true);
    // The row holds its price as text, which is shown as it stands in the struck-out label, but
    // has to be a number for the discount. A price of 150 at 25 percent off is 112.5, and halves
    // go to the even neighbour, so the skin sells for 112.
    const engine::Parsed<std::int32_t> price = engine::parseInt32(skinInfo->PriceText);
    // A sale price of 0 would read as "the row's price" to the purchase: the screen would show 0
    // and take the full price. The least a discounted skin costs is 1.
    salePrice = std::max(1, RoundHalfEven((1.0f - discountAmount) * static_cast<float>(price ? price.value : 0)));
    if (engine::Text* t = discountAmountText.get())
        t->setText(LocalizationHelper::FormatText("DISCOUNT_OFF", {RoundHalfEven(discountAmount * 100.0f)}));
    if (engine::Text* t = originPriceText.get()) t->setText("<s> " + skinInfo->PriceText + " </s>");
    if (engine::Text* t = salePriceText.get()) t->setText(std::to_string(salePrice));
    // Needs the new salePrice, so it comes last; the balance event only recolours the text when
    // gems change later.
    CheckAffordable();
}

// A balance equal to the price counts as enough, the same rule as in the purchase handler; red
// means too few gems.
void LevelProgressSkinUnlocker::CheckAffordable() {
    if (engine::Text* t = salePriceText.get())
        t->setColor(GameCurrencyManager::CurrencyAmount() < salePrice ? engine::Color{1, 0, 0, 1} : engine::Color{0, 0, 1, 1});
}

void LevelProgressSkinUnlocker::OnDiscountPurchaseButtonClick() {
    ProgressionManager* skins = ProgressionManager::Instance();
    if (!skins) return;
    // The ready flag is written from the discounted price just before CheckReadyState is asked,
    // because the player may afford the sale price but not the full one.
    Larkspan::SaveDataHelper::Instance().SetBool(ProgressionManager::READY_KEY + std::to_string(skinKey),
                                                 GameCurrencyManager::CurrencyAmount() >= salePrice);
    if (!skins->CheckReadyState(skinKey)) return;
    engine::Handle<LevelProgressSkinUnlocker> self(this);
    // Copied because skinKey can move on to another skin before the purchase answers; the preview
    // and popup must show the one that was bought.
    const int id = skinKey;
    skins->BuySkin(
        id,
        [self, id](bool bought) {
            LevelProgressSkinUnlocker* widget = self.get();
            if (!bought || !widget) return;
            if (ProgressionManager* manager = ProgressionManager::Instance()) manager->UpdateAllReadyState();
            SetShownOf(widget->skinOfferButton, false);
            if (ModelPreviewController* preview = ModelPreviewController::instance()) preview->ChangeModel(id);
            if (UnlockPopup* popup = widget->unlockPopup.get()) popup->ShowUnlockPopup(id, nullptr);
        },
        salePrice);
}
