#pragma once

#include "engine/core/Component.h"

// The click sounds a button plays: the opening one for accepting, the closing one for refusing.
class ButtonSound : public engine::Component {
public:
    void OnClickAccept();
    void OnClickReject();
};
