/*
 * Shows one promotion at a time as a looping video with its title and opens its address on a tap.
 * ActivateCrossPromo decides whether the tile appears at all, and PlayCrossPromoData takes the
 * next promotion and asks for its video file. The path arrives in a callback that starts the
 * player, and the player's prepared signal then makes the tile visible. The canvas alpha doubles
 * as the state: at 0 the video is not ready and a tap opens nothing.
 */
#include "online/crosspromo/CrosspromoVideoPanel.h"

#include "ads/manager/AdsManager.h"
#include "engine/core/ComponentType.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Application.h"
#include "framework/core/Installed.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "online/crosspromo/CrossPromoHelperBase.h"
#include "online/crosspromo/ICrossPromoServices.h"

namespace Larkspan {

namespace {

// The tile's button reaches it by name.
const bool s_Methods = [] {
    // Registered during static initialisation, so the name is known before any scene can ask for
    // it.
    engine::ComponentTypes::method<CrosspromoVideoPanel>("OnCrossPromotionButtonClick",
                                                         &CrosspromoVideoPanel::OnCrossPromotionButtonClick);
    return true;
}();

}  // namespace

std::shared_ptr<CrossPromoData>& CrosspromoVideoPanel::crossPromoData() {
    static std::shared_ptr<CrossPromoData> shown;
    // The static outlives a single test, so this hook drops the promotion between tests.
    static engine::ResetOnTestReset reset{"CrosspromoVideoPanel", [] { shown.reset(); }};
    return shown;
}

void CrosspromoVideoPanel::ActivateCrossPromo() {
    const bool enabled = FlightHelper::GetValue<bool>("EnableFeatures", "EnableCrossPromo", "value", false, false);
    // A save without this key counts as level 1, which keeps the tile hidden for a new player.
    const int highestLevel = SaveDataHelper::Instance().GetInt("userHighestLevel", 1);
    if (AdsManager::IsLED() || !enabled || highestLevel < 2) {
        sceneObject().setActive(false);
        return;
    }
    PlayCrossPromoData();
}

void CrosspromoVideoPanel::PlayCrossPromoData() {
    std::shared_ptr<CrossPromoData> data = CrossPromoHelper::Instance().GetNextData(VidoeType, true);
    // Stored even when null, so a later tap cannot open the promotion shown before.
    crossPromoData() = data;
    if (!data) {
        sceneObject().setActive(false);
        return;
    }
    sceneObject().setActive(true);
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setAlpha(0);
    // The old listener goes first, so playing again does not leave two of them. The new one is
    // connected before the path is asked for, and so is in place even if the reply comes at once.
    m_Prepared.disconnect();
    if (engine::VideoPlayer* player = videoPlayer.get())
        m_Prepared = player->prepared().connect(this, &CrosspromoVideoPanel::OnVideoPrepared);
    // The download may outlast the panel; the handle then yields null, where a plain pointer would
    // dangle.
    engine::Handle<CrosspromoVideoPanel> self(this);
    // The promotion keeps this callback until its download ends, so it must not hold the promotion.
    data->GetVideoFilePath([self, title = data->title](bool success, const std::string& path) {
        // On failure the path argument carries the error text.
        if (!success) {
            LsDebug::LogError("OnNextVideoButtonClicked: Can not get the video file! error=" + path);
            return;
        }
        CrosspromoVideoPanel* panel = self.get();
        // A reply for a hidden panel is dropped, since onDisable has already emptied the player
        // and nothing should start playing unseen.
        if (!panel || !panel->sceneObject().activeInHierarchy()) return;
        if (engine::VideoPlayer* player = panel->videoPlayer.get()) {
            player->setSource(path);
            player->setLooping(true);
            player->play();
        }
        if (engine::Text* text = panel->GameTitleText.get()) text->setText(title);
    });
}

void CrosspromoVideoPanel::OnVideoPrepared(engine::VideoPlayer&) {
    if (engine::CanvasGroup* group = canvasGroup.get()) group->setAlpha(1);
}

// Stops and empties the player and drops the listener, so showing the tile again needs a new
// PlayCrossPromoData.
void CrosspromoVideoPanel::onDisable() {
    m_Prepared.disconnect();
    if (engine::VideoPlayer* player = videoPlayer.get()) {
        if (player->isPlaying()) player->stop();
        player->clear();
    }
}

void CrosspromoVideoPanel::OnCrossPromotionButtonClick() {
    ICrossPromoServices* services = Installed<ICrossPromoServices>::Get();
    if (services) services->PlayAcceptBtnSound();
    const std::shared_ptr<CrossPromoData>& data = crossPromoData();
    const engine::CanvasGroup* group = canvasGroup.get();
    // A missing canvas group counts as not visible, so nothing opens without one.
    if (group && group->alpha() > 0 && data) engine::Application::openUrl(data->clickUrl);
    // The click is logged whether or not an address was opened, with an empty source when there is
    // no promotion.
    if (services) services->LogCrossPromo("click", data ? data->clickUrl : std::string());
}

}  // namespace Larkspan
