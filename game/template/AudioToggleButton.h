/*
 * Declares two button components that show a setting on an image and change it through a public
 * SwitchState. Each sets its state in onStart, so the initial values below last only until then,
 * and each repaints through one private method that copes with a missing graphic.
 */
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"

#include <memory>

namespace Orchard {

// The template's three-state audio button: all on, music off, everything off.
class AudioToggleButton : public engine::Component {
public:
    // SwitchState walks these in order and wraps: 0, 1, 2, then 0 again.
    enum class State : int { SoundsOn = 0, MusicOff = 1, AudioOff = 2 };

    void SwitchState();

    engine::Handle<engine::Image> graphic;
    std::shared_ptr<const engine::Sprite> soundsOnIcon;
    std::shared_ptr<const engine::Sprite> musicOffIcon;
    std::shared_ptr<const engine::Sprite> audioOffIcon;
    engine::Color activeColor = engine::Color::white();
    engine::Color disableColor = engine::Color::white();
    State state = State::SoundsOn;

protected:
    void onStart() override;

private:
    void Show(State shown);
};

// The template's switch for the "vibration" setting.
class VibrationToggleButton : public engine::Component {
public:
    void SwitchState();

    engine::Handle<engine::Image> graphic;
    engine::Color activeColor = engine::Color::white();
    engine::Color disableColor = engine::Color::white();
    bool isActive = true;

protected:
    void onStart() override;

private:
    void Paint();
};

}  // namespace Orchard
