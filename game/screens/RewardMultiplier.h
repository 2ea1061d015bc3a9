#pragma once

#include "engine/core/Component.h"
#include "engine/random/Random.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/screens/WinScreenBestTime.h"

#include <utility>
#include <vector>

class WinScreen_skinUnlocker;

// The bar on the win screens that turns the level's gems into a bigger reward paid by a video:
// an arrow sweeps over segments labelled x2 to x5 and the player stops it. The fixed bar has
// seven equal segments; the weighted bar four shuffled segments sized by remote weights.
class RewardMultiplier : public engine::Component {
public:
    static constexpr float BAR_LENGTH = 100.0f;
    static constexpr float STOP_BUTTON_DELAY = 0.6f;
    static constexpr double AD_HINT_SECONDS = 2.0;
    static constexpr float SEGMENT_HEIGHT = 100.0f;

    // The weights of x2, x3, x4 and x5, read once per process.
    static std::vector<int>& flightWeight();
    // The multiplier of each fixed segment, left to right.
    static const std::vector<int>& staticWeight();

    void OnStopBtnClick();
    int GetMultiplierValue() const;
    void GetMultiplierReward(int value);
    void SetMultiplier();
    void ShowRvIcons(bool isShow);
    static void CheckIfInitFlight();

    // Fisher-Yates on the engine's generator.
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        for (int i = static_cast<int>(list.size()); i >= 2; --i) {
            const int j = engine::Random::range(0, i);
            std::swap(list[static_cast<std::size_t>(j)], list[static_cast<std::size_t>(i - 1)]);
        }
    }

    engine::Handle<engine::SceneObject> multiplier;
    std::vector<engine::Handle<engine::RectTransform>> multipliers;
    engine::Handle<engine::RectTransform> innerBarRect;
    engine::Handle<engine::RectTransform> arrowRect;
    engine::Handle<engine::Button> stopBtn;
    engine::Handle<engine::SceneObject> skipMultiplierGroup;
    engine::Handle<engine::Text> defaultGemAmountText;
    float speed = 80;
    engine::Handle<engine::SceneObject> AdHint;
    std::vector<engine::Handle<engine::SceneObject>> rvIcons;
    engine::Handle<engine::Text> gemAmountText;
    engine::Handle<WinScreen_bestTime> winScreen_bestTime;
    engine::Handle<WinScreen_skinUnlocker> winScreen_skinUnlocker;
    bool isRamdomMultiplier = false;
    // Not reset when the bar is shown again.
    float spinValue = 0;
    int totalGemGain = 0;
    std::vector<int> randomMultiplierOrder{0, 1, 2, 3};

protected:
    void onEnable() override;
    void onDisable() override;

private:
    engine::Routine SpinArrow();
    engine::Routine ShowAdHintThenVideo(int value);
    float InnerWidth() const;
};

// The owning screen holds the bar, and the bar its screen: whoever copies one needs both whole.
#include "game/screens/WinScreenSkinUnlocker.h"
