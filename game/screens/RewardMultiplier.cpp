/*
 * Drives the sweeping reward bar of the win screens. On enabling, it loads the weights once, works
 * out the level's gems, lays out the segments and starts SpinArrow, which moves spinValue between
 * 0 and BAR_LENGTH and shows the reward for the segment under the arrow. Stopping the arrow
 * freezes spinValue, reads the multiplier from it, shows the ad hint and then hands the multiplier
 * to the owning win screen. SetMultiplier and GetMultiplierValue share randomMultiplierOrder, so
 * the drawn segments and the value read follow the same order.
 */
#include "game/screens/RewardMultiplier.h"

#include "engine/core/ComponentType.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Time.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/util/SceneObjectApi.h"
#include "game/meta/GameCurrencyManager.h"
#include "game/widgets/CountUp.h"
#include "game/widgets/ScreenParts.h"
#include "game/screens/WinScreenBestTime.h"
#include "game/screens/WinScreenSkinUnlocker.h"
#include "game/tower/PlayerController.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace {

using namespace ScreenParts;

// The buttons of the screen reach these by name (ButtonBinding).
const bool s_Methods = [] {
    engine::ComponentTypes::method<RewardMultiplier>("OnStopBtnClick", &RewardMultiplier::OnStopBtnClick);
    return true;
}();

// Index i here, in DEFAULT_WEIGHTS and in multipliers means the same segment, the one worth i + 2;
// the three lists must stay in this order.
constexpr const char* WEIGHT_ROWS[] = {"rewardMultiplierWeight_x2", "rewardMultiplierWeight_x3", "rewardMultiplierWeight_x4",
                                       "rewardMultiplierWeight_x5"};
constexpr int DEFAULT_WEIGHTS[] = {20, 20, 40, 20};

}  // namespace

std::vector<int>& RewardMultiplier::flightWeight() {
    static std::vector<int> weights;
    // Emptying the list makes the next CheckIfInitFlight read the weights again.
    static engine::ResetOnTestReset reset{"RewardMultiplier", [] { weights.clear(); }};
    return weights;
}

const std::vector<int>& RewardMultiplier::staticWeight() {
    static const std::vector<int> weights{2, 3, 4, 5, 4, 3, 2};
    return weights;
}

void RewardMultiplier::CheckIfInitFlight() {
    std::vector<int>& weights = flightWeight();
    // A filled list is the mark that the weights were read; the checks below leave it filled even
    // when the remote values are unusable.
    if (!weights.empty()) return;
    std::vector<int> read;
    for (int i = 0; i < 4; ++i)
        read.push_back(Larkspan::FlightHelper::GetValue<int>("GameConfig", WEIGHT_ROWS[i], "value", DEFAULT_WEIGHTS[i], false));
    // A negative weight, or none above zero, leaves no bar to draw or to pick from.
    const bool usable = std::all_of(read.begin(), read.end(), [](int w) { return w >= 0; }) &&
                        std::accumulate(read.begin(), read.end(), 0LL) > 0;
    if (!usable) {
        Larkspan::LsDebug::LogWarning("Flight", "RewardMultiplier: the weights cannot size the bar; the defaults are used");
        read.assign(std::begin(DEFAULT_WEIGHTS), std::end(DEFAULT_WEIGHTS));
    }
    weights = std::move(read);
}

void RewardMultiplier::onEnable() {
    CheckIfInitFlight();
    if (engine::Button* stop = stopBtn.get()) stop->sceneObject().setActive(true);
    SetShown(skipMultiplierGroup, true);
    const int levelEndReward = PlayerController::instance ? PlayerController::instance->normalLevelEndReward : 0;
    // The gems gained in the level plus the level-end reward, which counts as 0 when there is no
    // player.
    totalGemGain = GameCurrencyManager::SaturatedAdd(GameCurrencyManager::CurrencyGainInGame(), levelEndReward);
    if (engine::Text* text = defaultGemAmountText.get()) text->setText(std::to_string(totalGemGain));
    SetShown(AdHint, false);
    ShowRvIcons(true);
    // Comes before the arrow starts, because SpinArrow reads the shuffled order through
    // GetMultiplierValue.
    SetMultiplier();
    startRoutine(SpinArrow());
    if (engine::Button* stop = stopBtn.get()) {
        // The button can be seen at once but takes no tap for STOP_BUTTON_DELAY seconds.
        stop->setInteractable(false);
        engine::Handle<engine::Button> button(stop);
        Larkspan::SceneObjectApi::DelayCallback(engine::Handle<engine::Component>(this), STOP_BUTTON_DELAY, [button] {
            if (engine::Button* b = button.get()) b->setInteractable(true);
        });
    }
}

// SpinArrow loops without an end of its own, so it has to be stopped here.
void RewardMultiplier::onDisable() { stopAllRoutines(); }

float RewardMultiplier::InnerWidth() const {
    engine::RectTransform* inner = innerBarRect.get();
    return inner ? inner->rect().width : 0.0f;
}

void RewardMultiplier::ShowRvIcons(bool isShow) {
    for (const auto& icon : rvIcons) SetShown(icon, isShow);
}

void RewardMultiplier::SetMultiplier() {
    const float width = InnerWidth();
    const std::size_t n = multipliers.size();
    if (n == 0) return;
    if (!isRamdomMultiplier) {
        for (const auto& segment : multipliers)
            if (engine::RectTransform* rect = segment.get()) rect->setSizeDelta({width / static_cast<float>(n), SEGMENT_HEIGHT});
        return;
    }
    // Shuffles the order alone; multipliers and weights keep their places, so segment k still
    // matches weight k.
    Shuffle(randomMultiplierOrder);
    const std::vector<int>& weights = flightWeight();
    const std::size_t count = std::min({n, weights.size(), randomMultiplierOrder.size()});
    const float total = static_cast<float>(std::accumulate(weights.begin(), weights.begin() + static_cast<long>(count), 0LL));
    // Each width is the segment's share of the total: weights 20, 20, 40, 20 on a bar 500 wide
    // give 100, 100, 200 and 100.
    for (std::size_t k = 0; k < count; ++k)
        if (engine::RectTransform* rect = multipliers[k].get())
            rect->setSizeDelta({total > 0 ? width * static_cast<float>(weights[k]) / total : 0.0f, SEGMENT_HEIGHT});
    // Places the segments through their sibling index: the order 2, 0, 3, 1 puts x4 first, then
    // x2, x5 and x3.
    for (std::size_t p = 0; p < count; ++p) {
        const auto k = static_cast<std::size_t>(randomMultiplierOrder[p]);
        if (k >= count) continue;
        if (engine::RectTransform* rect = multipliers[k].get()) rect->sceneObject().setSiblingIndex(static_cast<int>(p));
    }
}

int RewardMultiplier::GetMultiplierValue() const {
    if (!isRamdomMultiplier) {
        const std::vector<int>& weights = staticWeight();
        const std::size_t n = std::min(multipliers.size(), weights.size());
        if (n == 0) return 0;
        // With seven segments a step is about 14.29, so a spinValue of 30 passes 14.29 and 28.57,
        // stops at 42.86 and reads the third segment, x4.
        const float step = BAR_LENGTH / static_cast<float>(n);
        float sum = 0;
        for (std::size_t i = 1; i <= n; ++i) {
            sum += step;
            // The sums of 100 / n fall short of 100 in floating point; the last segment takes the
            // rest of the bar by its index, so the arrow at the right end still reads x2.
            if (spinValue <= sum || i == n) return weights[i - 1];
        }
        return 0;
    }
    const std::vector<int>& weights = flightWeight();
    const std::size_t n = std::min({multipliers.size(), weights.size(), randomMultiplierOrder.size()});
    if (n == 0) return 0;
    float sum = 0;
    // Adds up the weights in the shuffled order. With the default weights and the order 2, 0, 3, 1
    // the sums are 40, 60, 80 and 100, so a spinValue of 50 stops at the second segment and gives
    // x2.
    for (std::size_t p = 0; p < n; ++p) {
        const auto k = static_cast<std::size_t>(randomMultiplierOrder[p]);
        if (k >= weights.size()) continue;
        sum += static_cast<float>(weights[k]);
        if (spinValue <= sum) return randomMultiplierOrder[p] + 2;
    }
    return randomMultiplierOrder[0] + 2;
}

engine::Routine RewardMultiplier::SpinArrow() {
    bool increasing = true;
    const float half = InnerWidth() * 0.5f;
    for (;;) {
        // The clamp makes the arrow land exactly on an end, where the next line turns it round. At
        // a speed of 80 one sweep of the bar takes 1.25 seconds.
        spinValue = std::clamp(spinValue + (increasing ? speed : -speed) * engine::Time::deltaTime(), 0.0f, BAR_LENGTH);
        if (spinValue <= 0 || spinValue >= BAR_LENGTH) increasing = !increasing;
        if (engine::RectTransform* arrow = arrowRect.get()) {
            const engine::Vector3 p = arrow->transform().localPosition();
            // Maps 0 to BAR_LENGTH onto the bar's width centred on zero: on a bar 500 wide, a
            // spinValue of 30 puts the arrow at x = -100.
            arrow->transform().setLocalPosition({half * 2 * spinValue / BAR_LENGTH - half, p.y, 0});
        }
        if (engine::Text* text = gemAmountText.get()) text->setText(std::to_string(SaturatedProduct(totalGemGain, GetMultiplierValue())));
        co_await engine::nextFrame();
    }
}

void RewardMultiplier::OnStopBtnClick() {
    if (engine::Button* stop = stopBtn.get()) stop->sceneObject().setActive(false);
    SetShown(skipMultiplierGroup, false);
    // Must come before GetMultiplierReward, which starts a routine on this same component that
    // would otherwise be stopped too.
    stopAllRoutines();
    GetMultiplierReward(GetMultiplierValue());
}

void RewardMultiplier::GetMultiplierReward(int value) { startRoutine(ShowAdHintThenVideo(value)); }

engine::Routine RewardMultiplier::ShowAdHintThenVideo(int value) {
    SetShown(AdHint, true);
    // The screen is marked busy before the hint's wait; the skin unlocker screen comes first when
    // both handles are set.
    if (WinScreen_skinUnlocker* screen = winScreen_skinUnlocker.get())
        screen->isProcessingAds = true;
    else if (WinScreen_bestTime* best = winScreen_bestTime.get())
        best->isProcessingAds = true;
    co_await engine::waitSeconds(AD_HINT_SECONDS);
    SetShown(AdHint, false);
    // The handles are looked up again because the screen may have gone during the wait.
    if (WinScreen_skinUnlocker* screen = winScreen_skinUnlocker.get())
        screen->OnClickRewardMultiplier(value);
    else if (WinScreen_bestTime* best = winScreen_bestTime.get())
        best->OnClickRewardMultiplier(value);
}
