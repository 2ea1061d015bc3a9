/*
 * Registers both click handlers under their names during static initialisation, so that a
 * ButtonBinding can reach them by message; each handler only passes the click on to the audio
 * controller.
 */
#include "game/widgets/ButtonSound.h"

#include "engine/core/ComponentType.h"
#include "game/template/AudioController.h"

namespace {
const bool s_Methods = [] {
    engine::ComponentTypes::method<ButtonSound>("OnClickAccept", &ButtonSound::OnClickAccept);
    engine::ComponentTypes::method<ButtonSound>("OnClickReject", &ButtonSound::OnClickReject);
    return true;
}();
}  // namespace

void ButtonSound::OnClickAccept() { Orchard::AudioController::PlayAcceptBtnSound(); }

void ButtonSound::OnClickReject() { Orchard::AudioController::PlayRejectBtnSound(); }
