/*
 * Two settings buttons that keep their picture in step with the game's settings. The audio button
 * derives its starting state from the current volumes, and each press moves it one step round a
 * fixed cycle and sets the volumes that go with the new state. The vibration button flips a single
 * flag kept in GameSettingsPrefs.
 */
#include "game/template/AudioToggleButton.h"

#include "game/template/AudioController.h"
#include "game/template/GameSettingsPrefs.h"

namespace Orchard {

void AudioToggleButton::onStart() {
    // Music is tested first, so full music gives SoundsOn whatever the sound volume is. Music 0
    // with sound 1 gives MusicOff, and both at 0 give AudioOff.
    if (AudioController::GetMusicVolume() == 1.0f)
        Show(State::SoundsOn);
    else if (AudioController::GetSoundVolume() != 1.0f)
        Show(State::AudioOff);
    else
        Show(State::MusicOff);
}

void AudioToggleButton::Show(State shown) {
    state = shown;
    // The state is already stored here, so SwitchState goes on cycling even when there is no image
    // to paint.
    if (!graphic) return;
    switch (shown) {
        case State::SoundsOn:
            graphic->setSprite(soundsOnIcon);
            graphic->setColor(activeColor);
            break;
        case State::MusicOff:
            graphic->setSprite(musicOffIcon);
            graphic->setColor(activeColor);
            break;
        case State::AudioOff:
            graphic->setSprite(audioOffIcon);
            graphic->setColor(disableColor);
            break;
    }
}

void AudioToggleButton::SwitchState() {
    switch (state) {
        case State::SoundsOn:
            Show(State::MusicOff);
            AudioController::SetMusicVolume(0);
            break;
        case State::MusicOff:
            Show(State::AudioOff);
            AudioController::SetSoundVolume(0);
            AudioController::SetUISoundVolume(0);
            break;
        case State::AudioOff:
            Show(State::SoundsOn);
            AudioController::SetMusicVolume(1);
            AudioController::SetSoundVolume(1);
            AudioController::SetUISoundVolume(1);
            break;
    }
}

void VibrationToggleButton::onStart() {
    isActive = GameSettingsPrefs::Get<bool>("vibration");
    Paint();
}

void VibrationToggleButton::Paint() {
    if (graphic) graphic->setColor(isActive ? activeColor : disableColor);
}

void VibrationToggleButton::SwitchState() {
    isActive = !isActive;
    Paint();
    GameSettingsPrefs::Set("vibration", isActive);
}

}  // namespace Orchard
