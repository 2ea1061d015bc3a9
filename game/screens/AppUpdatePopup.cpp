#include "game/screens/AppUpdatePopup.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/loop/Application.h"
#include "engine/routine/Routine.h"
#include "engine/time/DateTime.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/SceneObjectApi.h"
#include "game/widgets/AniamtionManager.h"
#include "online/appupdate/AppUpdateHelper.h"

namespace {

// The template's buttons reach these by name, beside the base popup's accept, cancel and close.
const bool s_Methods = [] {
    engine::ComponentTypes::method<AppUpdatePopup>("OnClickAcceptButton", &AppUpdatePopup::OnClickAcceptButton);
    engine::ComponentTypes::method<AppUpdatePopup>("OnClickRejectButton", &AppUpdatePopup::OnClickRejectButton);
    engine::ComponentTypes::method<AppUpdatePopup>("OnClickAccept", &AppUpdatePopup::OnClickAccept);
    engine::ComponentTypes::method<AppUpdatePopup>("OnClickCancel", &AppUpdatePopup::OnClickCancel);
    engine::ComponentTypes::method<AppUpdatePopup>("OnClickClose", &AppUpdatePopup::OnClickClose);
    return true;
}();

// The fader runs nothing without itself or the group, which would leave the popup up for good:
// then it goes at once.
void FadeOutAndDestroy(engine::Handle<AppUpdatePopup> popup, float seconds) {
    AppUpdatePopup* shown = popup.get();
    if (!shown) return;
    if (!AniamtionManager::instance() || !shown->canvasGroup) {
        engine::Object::destroy(&shown->sceneObject());
        return;
    }
    AniamtionManager::FadeCanvasGroup(shown->canvasGroup.get(), seconds, true, [popup] {
        if (AppUpdatePopup* gone = popup.get()) engine::Object::destroy(&gone->sceneObject());
    });
}

// On the global context, so that the popup's own end does not cut the wait short.
engine::Routine FadeOutLater(engine::Handle<AppUpdatePopup> popup, double waitSeconds, float fadeSeconds) {
    co_await engine::waitSeconds(waitSeconds);
    FadeOutAndDestroy(popup, fadeSeconds);
}

}  // namespace

engine::Transform* AppUpdatePopup::GetParentTransform() {
    engine::SceneObject* ui = engine::SceneObject::find("UI");
    return ui ? &ui->transform() : nullptr;
}

void AppUpdatePopup::onEnable() {
    AniamtionManager::FadeCanvasGroup(canvasGroup.get(), 1.0f, false);
    const engine::DateTime now = engine::DateTime::now();
    Larkspan::SaveDataHelper::Instance().SetDateTime(
        Larkspan::AppUpdateHelper::CHECK_TIME_KEY, now.plusDays(Larkspan::AppUpdateHelper::CHECK_INTERVAL_DAYS).value_or(now));
}

void AppUpdatePopup::OnClickAcceptButton() {
    engine::Application::openUrl(Larkspan::AppUpdateHelper::StoreUrl());
    Larkspan::SceneObjectApi::LsStartCoroutine(Larkspan::GlobalContext::Instance(),
                                               FadeOutLater(engine::Handle<AppUpdatePopup>(this), 0.5, 0.5f));
}

void AppUpdatePopup::OnClickRejectButton() { FadeOutAndDestroy(engine::Handle<AppUpdatePopup>(this), 1.0f); }

void AppUpdatePopup::HidePopup() { OnClickRejectButton(); }
