#include "game/screens/HintPanel.h"

#include "engine/ui/CanvasGroup.h"
#include "game/widgets/AniamtionManager.h"
#include "plugins/localization/LocalizationHelper.h"

#include <memory>

void HintPanel::Init(const std::string& contentLocalizationKey) {
    if (engine::Text* text = contentText.get()) text->setText(Larkspan::LocalizationHelper::GetText(contentLocalizationKey));
    sceneObject().setActive(true);
}

void HintPanel::onEnable() { startRoutine(Show()); }

engine::Routine HintPanel::Show() {
    // The fader calls back later, maybe after this routine has gone with the panel.
    auto faded = std::make_shared<bool>(false);
    AniamtionManager::FadeCanvasGroup(getComponent<engine::CanvasGroup>(), FADE_IN_SECONDS, false, [faded] { *faded = true; });
    // A raw pointer in the wait: a shared pointer captured in an awaited temporary is
    // destroyed twice by the compiler this builds with.
    const bool* done = faded.get();
    co_await engine::waitUntil([done] { return *done; });
    co_await engine::waitSeconds(SHOW_SECONDS);
    engine::Handle<engine::SceneObject> self(&sceneObject());
    AniamtionManager::FadeCanvasGroup(getComponent<engine::CanvasGroup>(), FADE_OUT_SECONDS, true, [self] {
        if (engine::SceneObject* panel = self.get()) panel->setActive(false);
    });
}
