#include "online/crosspromo/CrosspromoVideoPanel.h"

#include "framework/flight/FlightHelper.h"
#include "framework/save/SaveDataHelper.h"

namespace Larkspan {

void CrosspromoVideoPanel::ActivateCrossPromo() {
    const bool enabled = FlightHelper::GetValue<bool>("EnableFeatures", "EnableCrossPromo", "value", false, false);
    const int highestLevel = SaveDataHelper::Instance().GetInt("userHighestLevel", 1);
    sceneObject().setActive(enabled && highestLevel >= 2);
}

}  // namespace Larkspan
