#pragma once

#include "engine/core/Component.h"

namespace Larkspan {

// The menu's cross-promotion panel. The menu asks for it only on devices that are not low-end
// and online.
class CrosspromoVideoPanel : public engine::Component {
public:
    // Shows the panel's content, or hides the panel when cross-promotion is switched off
    // ("EnableCrossPromo") or the player has not yet reached level 2.
    void ActivateCrossPromo();
};

}  // namespace Larkspan
