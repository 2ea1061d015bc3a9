/*
 * Lays the children out again in late update whenever their number differs from the last pass. A
 * new order or new cell values with the same number of children moves nothing.
 */
#include "game/widgets/GridPlacement.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

void GridPlacement::onLateUpdate() {
    const engine::SceneObject& object = sceneObject();
    if (object.childCount() == placed) return;
    placed = object.childCount();
    // At least one column, which keeps the remainder and the division below defined.
    const int perRow = std::max(1, columns);
    const float rowWidth = static_cast<float>(perRow) * cellSize.x + static_cast<float>(perRow - 1) * spacing.x;
    for (int i = 0; i < placed; ++i) {
        engine::RectTransform* rect = object.child(i)->getComponent<engine::RectTransform>();
        // A child without a rectangle still uses up its cell.
        if (!rect) continue;
        const int column = i % perRow;
        const int row = i / perRow;
        rect->setAnchorMin({0.5f, 1.0f});
        rect->setAnchorMax({0.5f, 1.0f});
        rect->setPivot({0.5f, 0.5f});
        rect->setSizeDelta(cellSize);
        // With the default values a row is 840 wide, so the columns sit at -290, 0 and 290, and
        // the rows at -75, -255 and so on.
        rect->setAnchoredPosition({-rowWidth / 2 + cellSize.x / 2 + static_cast<float>(column) * (cellSize.x + spacing.x),
                                   -cellSize.y / 2 - static_cast<float>(row) * (cellSize.y + spacing.y)});
    }
}
