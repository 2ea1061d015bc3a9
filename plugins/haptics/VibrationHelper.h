#pragma once

#include "framework/core/Singleton.h"

namespace Larkspan {

// The game's haptics behind one switch: each impact is the device's short vibration while the
// switch is on, nothing otherwise.
class VibrationHelper : public Singleton<VibrationHelper> {
public:
    enum class HapticTypes { Selection = 0, Success = 1, Warning = 2, Failure = 3, LightImpact = 4, MediumImpact = 5, HeavyImpact = 6 };

    // The start-up sequence's step.
    void Init() {}
    bool IsOn() const { return isOn; }
    void SetIsOn(bool on) { isOn = on; }

    void Light() { Haptic(HapticTypes::LightImpact); }
    void Medium() { Haptic(HapticTypes::MediumImpact); }
    void Selection() { Haptic(HapticTypes::Selection); }
    void Haptic(HapticTypes type);

private:
    bool isOn = true;
};

}  // namespace Larkspan
