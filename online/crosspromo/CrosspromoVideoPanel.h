#pragma once

#include "engine/core/Component.h"
#include "engine/event/Signal.h"
#include "engine/media/VideoPlayer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "online/crosspromo/CrossPromoData.h"

#include <memory>

namespace Larkspan {

// The menu's cross-promotion tile: the next promotion of its placement plays in a loop, and a
// tap opens that app's store page. The tile stays invisible until its video can play.
class CrosspromoVideoPanel : public engine::Component {
public:
    CrosspromoVideoPanel() = default;
    // Copies start without the prepared listener.
    CrosspromoVideoPanel(const CrosspromoVideoPanel& other)
        : engine::Component(other),
          videoPlayer(other.videoPlayer),
          GameTitleText(other.GameTitleText),
          canvasGroup(other.canvasGroup),
          VidoeType(other.VidoeType) {}

    // Hidden on a low-end device, with "EnableCrossPromo" off or before level 2; else plays.
    void ActivateCrossPromo();
    void PlayCrossPromoData();
    void OnVideoPrepared(engine::VideoPlayer& player);
    void OnCrossPromotionButtonClick();

    engine::Handle<engine::VideoPlayer> videoPlayer;
    engine::Handle<engine::Text> GameTitleText;
    engine::Handle<engine::CanvasGroup> canvasGroup;
    // The promotion on show, shared by every panel: the last one to play sets it.
    static std::shared_ptr<CrossPromoData>& crossPromoData();
    CrossPromoType VidoeType = CrossPromoType::TitleScreen;

protected:
    void onDisable() override;

private:
    engine::Connection m_Prepared;
};

}  // namespace Larkspan
