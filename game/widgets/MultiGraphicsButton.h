#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

#include <vector>

// The graphics a multi-graphic button tints together (a button's frame, icon and label).
class MultiTargetGraphics : public engine::Component {
public:
    const std::vector<engine::Handle<engine::Graphic>>& TargetGraphics() const { return targetGraphics; }

    std::vector<engine::Handle<engine::Graphic>> targetGraphics;
};

// A button whose state colours tint every graphic of the MultiTargetGraphics on its object
// instead of its one target graphic. Without such graphics no state shows at all.
class MultiGraphicsButton : public engine::Button {
public:
    // Finds the graphics (the stored MultiTargetGraphics, else the one on this object); true when
    // there is at least one.
    bool GetGraphics();

    std::vector<engine::Handle<engine::Graphic>> graphics;
    engine::Handle<MultiTargetGraphics> targetGraphics;

protected:
    void doStateTransition(SelectionState state, bool instant) override;
};
