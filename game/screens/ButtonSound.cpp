/*
 * Plays the audio controller's accept or reject sound when a button is clicked.
 */
#include "game/screens/ButtonSound.h"

#include "game/template/AudioController.h"

void ButtonSound::OnClickAccept() { Orchard::AudioController::PlayAcceptBtnSound(); }

void ButtonSound::OnClickReject() { Orchard::AudioController::PlayRejectBtnSound(); }
