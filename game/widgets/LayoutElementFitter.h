#pragma once

#include "engine/core/Component.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"

// Sizes its layout element to the whole screen in canvas units, from the scaler's own blend of
// the width and height ratios (a page of a horizontal list that must fill the screen).
class LayoutElementFitter : public engine::Component {
public:
    void FitToCanvasIgnoreScaler();

    bool fitWidth = true;
    bool fitHeight = false;
    engine::Handle<engine::CanvasScaler> canvasScaler;
    engine::Handle<engine::LayoutElement> layoutElement;

protected:
    void onStart() override;
};

// Keeps its rectangle's width and lets the layout decide the height (a size delta of 0 tall).
class RectTransformFitter : public engine::Component {
public:
    engine::Handle<engine::RectTransform> rectTransform;

protected:
    void onStart() override;
};
