/*
 * Gives the same device vibration for every haptic type while switched on.
 */
#include "plugins/haptics/VibrationHelper.h"

#include "engine/device/Device.h"

namespace Larkspan {

void VibrationHelper::Haptic(HapticTypes type) {
    (void)type;
    if (!isOn) return;
    engine::Device::vibrate();
}

}  // namespace Larkspan
