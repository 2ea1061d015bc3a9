#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

// Places the children of its object in rows of cells, left to right and top down from the top
// centre of the object, in sibling order; children that come later are placed the same frame.
class GridPlacement : public engine::Component {
public:
    int columns = 3;
    engine::Vector2 cellSize{260, 150};
    engine::Vector2 spacing{30, 30};

protected:
    void onLateUpdate() override;

private:
    int placed = -1;
};
